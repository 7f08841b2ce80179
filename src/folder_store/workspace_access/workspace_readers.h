#pragma once

// The per-operation reads of one Workspace Folder, each one run of the reader frame. Every
// reader has a body on the connection and descriptor the frame lends, and the wrapper that
// runs it in the frame; the frame's failures come back as they are.

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/result.h"
#include "core/sqlite/database.h"
#include "folder_store/structured/catalog_readers.h"
#include "folder_store/workspace_access.h"
#include "folder_store/workspace_data/file_notes.h"
#include "folder_store/workspace_data/value_reads.h"
#include "workspace/model/property.h"
#include "workspace/model/registry.h"
#include "workspace/model/results.h"

namespace quorex::folder_store {

using workspace::Backlink;
using workspace::FileNoteReadResult;
using workspace::PropertyValueMap;
using workspace::RelationTarget;

// File path to Relation property id to its targets; only non-empty lists are held.
using FileRelationMap = std::unordered_map<std::string, std::unordered_map<std::string, std::vector<RelationTarget>>>;

// Bodies with logic of their own.

// The file's targets through one Relation property, in row order; empty for a file that is no
// member. The property id must be a UUID ("Invalid property ID <id>: <reason>"); a snapshot
// that does not read fails the read.
Result<std::vector<RelationTarget>> file_relations_for_property(sqlite::Database& db,
                                                                const WorkspaceDescriptor& descriptor,
                                                                std::string_view file_path,
                                                                std::string_view property_id);

// Every member's Relation targets; a snapshot that does not read fails the whole read.
Result<FileRelationMap> collect_all_file_relations(sqlite::Database& db, const WorkspaceDescriptor& descriptor);

// The members pointing at the target file through a Relation property, one backlink per
// member and property, sorted by file name in byte order. With a workspace id the targets
// match by it, else by their workspace path; texts compare as bytes. Targets whose snapshot
// does not read are passed over.
Result<std::vector<Backlink>> collect_backlinks(sqlite::Database& db, const WorkspaceDescriptor& descriptor,
                                                std::string_view target_collection,
                                                const std::optional<std::string>& target_workspace_id,
                                                std::string_view target_file_id);
// The same backlinks as the JSON array `get_backlinks_cmd` answers, written in one pass from the
// rows: no record per backlink is kept.
Result<std::string> write_backlinks(sqlite::Database& db, const WorkspaceDescriptor& descriptor,
                                    std::string_view target_collection,
                                    const std::optional<std::string>& target_workspace_id,
                                    std::string_view target_file_id);

// The edited file as a target of the counterpart side. Failure: "Relation source Member was
// not found" for a file that is no member.
Result<RelationTarget> describe_relation_source(sqlite::Database& db, const WorkspaceDescriptor& descriptor,
                                                std::string_view file_path, std::string_view file_name);

// The note text, or none when there is none or it is blank; a text is returned untrimmed.
Result<std::optional<std::string>> read_visible_file_note(sqlite::Database& db, const WorkspaceDescriptor& descriptor,
                                                          std::string_view file_path);

// The readers.

Result<std::optional<workspace::PropertyValue>> file_property_value_reader(WorkspaceAccess& access,
                                                                           std::string_view path,
                                                                           std::string_view file_path,
                                                                           std::string_view property_id);
Result<PropertyValueMap> all_file_property_values_reader(WorkspaceAccess& access, std::string_view path,
                                                         std::string_view file_path);
Result<std::vector<workspace::WorkspaceCellValue>> property_values_batch_reader(
    WorkspaceAccess& access, std::string_view path, const std::vector<std::string>& file_paths,
    const std::vector<std::string>& property_ids);
// Every member's values as the JSON object `get_all_property_values_cmd` answers.
Result<std::string> all_property_values_reader(WorkspaceAccess& access, std::string_view path);
Result<std::vector<RelationTarget>> file_relations_reader(WorkspaceAccess& access, std::string_view path,
                                                          std::string_view file_path, std::string_view property_id);
Result<FileRelationMap> all_file_relations_reader(WorkspaceAccess& access, std::string_view path);
Result<std::string> backlinks_reader(WorkspaceAccess& access, std::string_view path,
                                     std::string_view target_collection,
                                     const std::optional<std::string>& target_workspace_id,
                                     std::string_view target_file_id);
Result<RelationTarget> relation_source_target_reader(WorkspaceAccess& access, std::string_view path,
                                                     std::string_view file_path, std::string_view file_name);
// The cell as stored, labelled "set" unless it holds nothing; no dependent deltas.
Result<workspace::WorkspaceMutationResult> relation_cell_delta_reader(WorkspaceAccess& access, std::string_view path,
                                                                      std::string_view file_path,
                                                                      std::string_view property_id);
Result<std::optional<std::string>> file_note_reader(WorkspaceAccess& access, std::string_view path,
                                                    std::string_view file_path);
Result<FileNoteReadResult> file_note_autosave_reader(WorkspaceAccess& access, std::string_view path,
                                                     std::string_view file_path);

// The property definitions with the profile's global tag options, as the open snapshot holds
// them, read on the connection: a write's dependents are found without rebuilding the snapshot
// that the write then drops.
Result<std::vector<workspace::PropertyDef>> read_property_definitions(sqlite::Database& db, const FolderStore& store);
Result<std::vector<workspace::PropertyDef>> property_definitions_reader(WorkspaceAccess& access, std::string_view path,
                                                                        const FolderStore& store);

// One member's targets through one Relation property.
struct RelationValueGroup {
  std::string file_id;
  std::string path;  // workspace-relative
  std::string filename;
  std::vector<RelationTarget> targets;
  friend bool operator==(const RelationValueGroup&, const RelationValueGroup&) = default;
};
template <class Fn>
void each_relation_target(RelationValueGroup& group, Fn&& fn) {
  for (RelationTarget& target : group.targets) fn(target);
}

// Every active member holding targets through the property, in member id order. Failures:
// "Failed to inspect Relation values: ", "Failed to read Relation values: " and "Failed to
// decode Relation values: " with the cause.
Result<std::vector<RelationValueGroup>> list_property_relation_values(sqlite::Database& db,
                                                                      std::string_view property_id);
Result<std::vector<RelationValueGroup>> read_relation_values(WorkspaceAccess& access, std::string_view path,
                                                             std::string_view property_id);

// Reads by workspace id, for the folder observation and the removal of a Workspace Folder.

struct WorkspaceCommitState {
  std::int64_t commit_revision = 0;
  std::vector<structured::StructuredMember> members;
};

Result<WorkspaceCommitState> read_workspace_commit_state(WorkspaceAccess& access, std::string_view workspace_id);

// The display names of the two-way Relation properties, in definition order.
Result<std::vector<std::string>> list_two_way_relation_names(WorkspaceAccess& access, std::string_view workspace_id,
                                                             const FolderStore& store);

}  // namespace quorex::folder_store
