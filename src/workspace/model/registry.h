#pragma once

// The workspace registry's answers (location, navigation context, folder summaries, Open as
// Copy and the cleanup of missing folders), the catalog reconcile report with its event
// payload, the profile's folder presentation document, and the network bookmark and file
// brief forms. All are written with every key, in a fixed order.

#include <concepts>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "json/json.h"
#include "workspace/model/property.h"
#include "workspace/model/results.h"
#include "workspace/model/tag_capsule_conflict.h"
#include "workspace/model/writing.h"

namespace quorex::workspace {

// Where a Workspace Folder and its bundle are; also the open snapshot's descriptor.
using WorkspaceLocation = WorkspaceDescriptor;

struct WorkspaceNavContext {
  std::string workspaceRoot;
};

struct WorkspaceFolderSummary {
  std::string workspaceId;
  std::string rootPath;
  std::string storageMode;  // "local" or "portable"
  std::string status;       // "active" or "missing"
  bool developerHidden = false;
  std::string name;
  std::optional<std::string> icon;
  std::optional<OptionColor> iconColor;
};

struct OpenWorkspaceAsCopyResult {
  std::string workspaceId;
  std::string rootPath;
  std::string storageRoot;
  std::vector<TagCapsuleConflict> tagCapsuleConflicts;
};

struct WorkspaceCleanupFailure {
  std::string workspaceId;
  std::string rootPath;
  std::string error;
};

struct WorkspaceCleanupResult {
  std::uint64_t removedCount = 0;
  std::uint64_t trashedBundleCount = 0;
  std::uint64_t registryOnlyCount = 0;
  std::vector<WorkspaceCleanupFailure> failures;
};

// What a cleanup of missing Workspace Folders would do; candidates = trash + registry only.
struct WorkspaceCleanupPreview {
  std::uint64_t candidateCount = 0;
  std::uint64_t trashBundleCount = 0;
  std::uint64_t registryOnlyCount = 0;
};

// The counts of one member-catalog reconciliation pass.
struct ReconcileResult {
  std::uint32_t active = 0;
  std::uint32_t indexed = 0;
  std::uint32_t missing = 0;
  std::uint32_t recovered = 0;
};

// The payload of "workspace-catalog-reconciled".
struct WorkspaceCatalogReconciledPayload {
  std::string workspaceId;
  std::string rootPath;
  std::uint64_t catalogRevision = 0;
  ReconcileResult result;
};

// Members a document held that its reader does not know, written back after the known ones
// in byte order of their keys.
using KeptMembers = std::map<std::string, json::Value>;

struct FolderHeaderPresentation {
  bool fileHidden = false;
  bool pageHidden = false;
  KeptMembers unknown;
};

// The presentation of a folder whose presentation the profile holds.
struct FolderPresentationDocument {
  std::uint32_t documentVersion = 0;
  std::uint64_t presentationRevision = 0;
  FolderHeaderPresentation folderHeader;
  KeptMembers unknown;
};

struct NetworkBookmark {
  std::string id;
  std::string host;
  std::string share;
  std::optional<std::uint16_t> port;
  std::string label;
  std::string canonicalUrl;
};

struct UpsertNetworkBookmarkRequest {
  std::string host;
  std::string share;
  std::optional<std::uint16_t> port;
  std::optional<std::string> label;
};

// One file or folder of a Workspace Folder offered for choosing.
struct FileBrief {
  std::string id;
  std::string path;
  std::string filename;
  bool isDir = false;
};

template <class W>
void write_json(W& w, const WorkspaceNavContext& context);
template <class W>
void write_json(W& w, const WorkspaceFolderSummary& summary);
template <class W>
void write_json(W& w, const TagCapsuleConflict& conflict);
template <class W>
void write_json(W& w, const OpenWorkspaceAsCopyResult& result);
template <class W>
void write_json(W& w, const WorkspaceCleanupFailure& failure);
template <class W>
void write_json(W& w, const WorkspaceCleanupResult& result);
template <class W>
void write_json(W& w, const WorkspaceCleanupPreview& preview);
template <class W>
void write_json(W& w, const ReconcileResult& result);
template <class W>
void write_json(W& w, const WorkspaceCatalogReconciledPayload& payload);
template <class W>
void write_json(W& w, const FolderHeaderPresentation& header);
template <class W>
void write_json(W& w, const FolderPresentationDocument& document);
template <class W>
void write_json(W& w, const NetworkBookmark& bookmark);
template <class W>
void write_json(W& w, const FileBrief& brief);

// The channel forms of the registry's answers. A serializer appends one value to `w`; the
// ones that give text give a whole reply.
void serialize_workspace_location(json::Writer& w, const WorkspaceLocation& location);
std::string workspace_location_to_json(const WorkspaceLocation& location);
// The reply of `resolve_workspace_nav_context_cmd`: the record, or a bare null.
void serialize_workspace_root_result(json::Writer& w, const std::optional<WorkspaceNavContext>& context);
void serialize_workspace_registry_entry(json::Writer& w, const WorkspaceFolderSummary& summary);
std::string serialize_open_as_copy_result(const OpenWorkspaceAsCopyResult& result);
std::string serialize_missing_workspace_cleanup_result(const WorkspaceCleanupResult& result);
void serialize_workspace_cleanup_failure(json::Writer& w, const WorkspaceCleanupFailure& failure);
std::string encode_catalog_reconciled_payload(const WorkspaceCatalogReconciledPayload& payload);
std::string encode_folder_presentation_document(const FolderPresentationDocument& document);

// Reads the stored document, keeping the members it does not know (in the header too).
Result<FolderPresentationDocument> read_folder_presentation_document(std::string_view text);

template <std::same_as<UpsertNetworkBookmarkRequest> T>
auto json_description(json::Tag<T>) {
  using R = T;
  return json::record<R>("UpsertNetworkBookmarkRequest", json::required("host", &R::host),
                         json::required("share", &R::share), json::optional("port", &R::port),
                         json::optional("label", &R::label));
}

}  // namespace quorex::workspace

QX_WORKSPACE_WRITE(quorex::workspace::WorkspaceNavContext)
QX_WORKSPACE_WRITE(quorex::workspace::WorkspaceFolderSummary)
QX_WORKSPACE_WRITE(quorex::workspace::TagCapsuleConflict)
QX_WORKSPACE_WRITE(quorex::workspace::OpenWorkspaceAsCopyResult)
QX_WORKSPACE_WRITE(quorex::workspace::WorkspaceCleanupFailure)
QX_WORKSPACE_WRITE(quorex::workspace::WorkspaceCleanupResult)
QX_WORKSPACE_WRITE(quorex::workspace::WorkspaceCleanupPreview)
QX_WORKSPACE_WRITE(quorex::workspace::ReconcileResult)
QX_WORKSPACE_WRITE(quorex::workspace::WorkspaceCatalogReconciledPayload)
QX_WORKSPACE_WRITE(quorex::workspace::FolderHeaderPresentation)
QX_WORKSPACE_WRITE(quorex::workspace::FolderPresentationDocument)
QX_WORKSPACE_WRITE(quorex::workspace::NetworkBookmark)
QX_WORKSPACE_WRITE(quorex::workspace::FileBrief)
