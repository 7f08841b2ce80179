#pragma once

// The answers of the workspace commands: written cells and their dependents, the cell
// response, the open snapshot, the file list, backlinks and the relation property results.
// Each is written in one pass into the reply text.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "formula/evaluation_result.h"
#include "json/json.h"
#include "workspace/model/property.h"
#include "workspace/model/view.h"
#include "workspace/model/writing.h"

namespace quorex::workspace {

enum class CellOperation { Set, Clear, Pending };

// One changed or announced cell. Two deltas are the same cell when `workspaceId`, `fileId`
// and `propertyId` are equal.
struct WorkspaceCellDelta {
  std::string workspaceId;
  std::string workspacePath;
  std::string fileId;  // empty when the file is no member
  std::string filePath;
  std::string propertyId;
  CellOperation operation = CellOperation::Set;
  std::optional<PropertyValue> value;
  std::uint64_t mutationVersion = 0;
  friend bool operator==(const WorkspaceCellDelta&, const WorkspaceCellDelta&) = default;
};

struct WorkspaceMutationResult {
  WorkspaceCellDelta cell;
  std::vector<WorkspaceCellDelta> dependentDeltas;
};

struct WorkspaceBatchMutationResult {
  std::vector<WorkspaceCellDelta> cells;
  std::vector<WorkspaceCellDelta> dependentDeltas;
};

using WorkspaceCellValue = formula::WorkspaceCellValue<PropertyValue>;

struct WorkspaceCellResponse {
  std::uint32_t version = 1;
  std::string workspaceId;
  std::uint64_t requestRevision = 0;
  std::uint64_t schemaRevision = 0;
  std::uint64_t catalogRevision = 0;
  std::vector<WorkspaceCellValue> cells;
};

// Equal when all four texts are equal, byte for byte.
struct WorkspaceDescriptor {
  std::string workspaceId;
  std::string rootPath;
  std::string storageMode;  // "local" or "portable"
  std::string storageRoot;
  friend bool operator==(const WorkspaceDescriptor&, const WorkspaceDescriptor&) = default;
};

// One entry of a workspace's file list.
struct WorkspaceFile {
  std::string id;
  std::string path;
  std::string filename;
  std::optional<std::string> contentHash;  // left out when absent, never null
  std::optional<std::int64_t> fileSize;    // null when unknown
  std::optional<std::int64_t> modifiedAt;  // null when unknown
  std::int64_t createdAt = 0;
  std::string status;
  bool isDir = false;
  bool isChildWorkspace = false;
};

struct WorkspaceRevisions {
  std::uint64_t snapshot = 0;
  std::uint64_t schema = 0;
  std::uint64_t properties = 0;
  std::uint64_t catalog = 0;
  std::uint64_t notes = 0;
  friend bool operator==(const WorkspaceRevisions&, const WorkspaceRevisions&) = default;
};

// One property's values, one per member in the order of the snapshot's `files` (none: empty).
struct WorkspaceValueColumn {
  std::string propertyId;
  std::vector<std::optional<PropertyValue>> cells;
};

struct WorkspaceOpenSnapshot {
  std::uint32_t version = 1;
  WorkspaceDescriptor descriptor;
  std::string storageMode;
  WorkspaceSchema schema;
  std::vector<PropertyDef> properties;
  std::vector<WorkspaceFile> files;  // written with their identity keys only
  std::vector<std::string> notedFileIds;
  WorkspaceRevisions revisions;
  // Every member's values of the properties asked for with the snapshot; written only when asked.
  std::optional<std::vector<WorkspaceValueColumn>> values;
};

struct Backlink {
  std::string sourceCollection;
  std::string sourceFileId;
  std::string sourceFilePath;
  std::string sourceFilename;
  std::string propertyId;
  std::string propertyName;
};

struct RelationPropertyCreateResult {
  PropertyDef property;
  std::optional<PropertyDef> counterpart;
  std::optional<std::string> counterpartWorkspaceId;
};

struct RelationPairLifecycleResult {
  std::optional<PropertyDef> property;  // none once it no longer exists
  std::optional<PropertyDef> counterpart;
  std::vector<std::string> affectedWorkspaceIds;
};

template <class W>
void write_json(W& w, const WorkspaceCellDelta& delta);
template <class W>
void write_json(W& w, const WorkspaceMutationResult& result);
template <class W>
void write_json(W& w, const WorkspaceBatchMutationResult& result);
template <class W>
void write_json(W& w, const WorkspaceCellResponse& response);
template <class W>
void write_json(W& w, const WorkspaceDescriptor& descriptor);
// All ten keys; `contentHash` only when present.
template <class W>
void write_json(W& w, const WorkspaceFile& file);
// The snapshot's form of a file: "id", "path", "filename", "status", "isDir", "isChildWorkspace".
template <class W>
void write_file_identity(W& w, const WorkspaceFile& file);
template <class W>
void write_json(W& w, const WorkspaceRevisions& revisions);
template <class W>
void write_json(W& w, const WorkspaceOpenSnapshot& snapshot);
template <class W>
void write_json(W& w, const Backlink& backlink);
template <class W>
void write_json(W& w, const RelationPropertyCreateResult& result);
template <class W>
void write_json(W& w, const RelationPairLifecycleResult& result);

// The reply text of a list of cell deltas (the two invalidation commands, "[]" when empty).
std::string encode_property_value_changes_reply(const std::vector<WorkspaceCellDelta>& deltas);

}  // namespace quorex::workspace

QX_WORKSPACE_WRITE(quorex::workspace::WorkspaceCellDelta)
QX_WORKSPACE_WRITE(quorex::workspace::WorkspaceMutationResult)
QX_WORKSPACE_WRITE(quorex::workspace::WorkspaceBatchMutationResult)
QX_WORKSPACE_WRITE(quorex::workspace::WorkspaceCellResponse)
QX_WORKSPACE_WRITE(quorex::workspace::WorkspaceDescriptor)
QX_WORKSPACE_WRITE(quorex::workspace::WorkspaceFile)
QX_WORKSPACE_WRITE(quorex::workspace::WorkspaceRevisions)
QX_WORKSPACE_WRITE(quorex::workspace::WorkspaceOpenSnapshot)
QX_WORKSPACE_WRITE(quorex::workspace::Backlink)
QX_WORKSPACE_WRITE(quorex::workspace::RelationPropertyCreateResult)
QX_WORKSPACE_WRITE(quorex::workspace::RelationPairLifecycleResult)
