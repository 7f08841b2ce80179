/*
 * Serves the commands for cell values, schema and saved views, notes, backlinks, listings and
 * membership, mostly by passing checked arguments to a folder store reader or writer. A value
 * write first proves the file lies inside the workspace root, then reads the property definitions,
 * and then either hands a Relation value to set_file_relations_cmd or calls the ordinary writer.
 * After an ordinary write it adds a pending delta for the formula cells that depend on what
 * changed, using the descriptor and definitions read before the write. The order matters: the
 * definitions decide the route, so they must be known before anything is stored. The functions
 * keep no state between calls; what they share is the store and the access passed in.
 */
#include "commands/workspace_store_commands.h"

#include <algorithm>
#include <filesystem>
#include <utility>

#include "commands/asked_ahead.h"
#include "commands/reply_encoders.h"
#include "commands/workspace_property_commands.h"
#include "core/utf8.h"
#include "folder_store/workspace_access/listing_ranks.h"
#include "folder_store/workspace_access/note_writers.h"
#include "folder_store/workspace_access/value_writers.h"
#include "folder_store/workspace_access/workspace_document_writers.h"
#include "folder_store/workspace_access/workspace_readers.h"
#include "folder_store/workspace_data/workspace_schema.h"
#include "workspace/computations/member_paths.h"
#include "workspace/computations/record_steps.h"
#include "workspace/services/file_listings.h"

namespace quorex::commands {

namespace fs = std::filesystem;
using folder_store::WorkspaceChangeKind;
using workspace::PropertyDef;
using workspace::PropertyType;
using workspace::WorkspaceCellDelta;

namespace {

// The descriptor of the runtime, without building its open snapshot.
Result<workspace::WorkspaceDescriptor> runtime_descriptor(folder_store::WorkspaceAccess& access,
                                                          std::string_view workspace_path) {
  // QX_TRY returns early with the error, so the dereference below is reached only with a runtime
  // in hand. The descriptor is handed back by value, and callers need not hold the runtime pointer
  // afterwards.
  auto runtime = QX_TRY(folder_store::acquire_workspace_runtime(access, workspace_path));
  return folder_store::read_workspace_descriptor_copy(*runtime);
}

// The runtime's descriptor, once the file path is found strictly inside its root (lexically,
// then canonically): no command reads or writes the catalog on behalf of an outside file.
Result<workspace::WorkspaceDescriptor> require_inside_root(folder_store::WorkspaceAccess& access,
                                                           std::string_view workspace_path,
                                                           std::string_view file_path) {
  // The descriptor has to come first, because the check below measures the file path against the
  // descriptor and not against the caller's workspace_path text. Returning it after the check lets
  // write commands reuse it to label their deltas without a second lookup.
  auto descriptor = QX_TRY(runtime_descriptor(access, workspace_path));
  QX_TRY_VOID(workspace::require_inside_workspace_root(descriptor, fs::path(file_path)));
  return descriptor;
}

// Both the id and the type must match. An id that is not among the definitions gives false, so
// such a request takes the ordinary writer's route and that writer's answer decides.
bool is_relation_property(const std::vector<PropertyDef>& properties, std::string_view property_id) {
  return std::any_of(properties.begin(), properties.end(), [&](const PropertyDef& property) {
    return property.id == property_id && property.type == PropertyType::Relation;
  });
}

// Relation values keep both sides of a two-way pair consistent, which the value writers do
// not; until that road is bound here they are refused before anything is written.
// Every step that talks to the workspace asks for its access anew: the store may stop being
// Ready between them (a write already committed then stands).
Status ready(const StorePtr& store) {
  // The access obtained here is dropped at once; the call matters for its error alone, which
  // QX_TRY passes on to the caller.
  QX_TRY(folder_store::require_workspace_access(*store));
  return {};
}

// Carries the written cell's file, property and version over to the pending deltas. Sharing the
// version is what lets merge_cell_deltas decide which of two reports about the same formula cell
// is newer.
void add_pending_deltas(std::vector<WorkspaceCellDelta>& into, const workspace::WorkspaceDescriptor& descriptor,
                        const std::vector<PropertyDef>& properties, const WorkspaceCellDelta& cell) {
  merge_cell_deltas(into, collect_pending_formula_deltas(descriptor, properties, cell.fileId, cell.filePath,
                                                         cell.propertyId, cell.mutationVersion));
}

}  // namespace

// Walks the definitions once and reports, in their order, the formula cells of one file made stale
// by a change to property_id. Example: total is a formula listing price, and label is a formula
// listing total. A change to price gives one delta, for total; label is reported only if its own
// dependency list names price too, because chains are not followed here.
std::vector<WorkspaceCellDelta> collect_pending_formula_deltas(const workspace::WorkspaceDescriptor& descriptor,
                                                               const std::vector<PropertyDef>& properties,
                                                               std::string_view file_id, std::string_view file_path,
                                                               std::string_view property_id,
                                                               std::uint64_t mutation_version) {
  std::vector<WorkspaceCellDelta> deltas;
  for (const PropertyDef& property : properties) {
    if (property.type != PropertyType::Formula) continue;
    // A formula property also counts as affected when it is itself the changed property, even if
    // its dependency list is empty.
    bool depends = property.id == property_id;
    // Config and formula are both optional and are tested before being read. A formula property
    // without them has no dependencies to search and can match by its own id alone.
    if (!depends && property.config && property.config->formula) {
      const auto& dependencies = property.config->formula->dependencies;
      depends = std::find(dependencies.begin(), dependencies.end(), property_id) != dependencies.end();
    }
    if (!depends) continue;
    // The value is left at its default because the new result is not known yet. The Pending
    // operation carries the meaning, so this default must not be taken for a real, cleared value.
    deltas.push_back(WorkspaceCellDelta{.workspaceId = descriptor.workspaceId,
                                        .workspacePath = descriptor.rootPath,
                                        .fileId = std::string(file_id),
                                        .filePath = std::string(file_path),
                                        .propertyId = property.id,
                                        .operation = workspace::CellOperation::Pending,
                                        .value = workspace::PropertyValue{},
                                        .mutationVersion = mutation_version});
  }
  return deltas;
}

// Folds changes into a list with one entry per workspace, file id and property, keeping the higher
// version. With version 7 present, an incoming 8 replaces it in place, while 7 or 6 is dropped, so
// on a tie the entry already there wins. The file path is not part of the key: a delta with the
// same file id but another path still matches, and brings its path along if it is newer. The
// search is linear for each change, which suits short lists.
void merge_cell_deltas(std::vector<WorkspaceCellDelta>& into, const std::vector<WorkspaceCellDelta>& changes) {
  for (const WorkspaceCellDelta& change : changes) {
    auto same = std::find_if(into.begin(), into.end(), [&](const WorkspaceCellDelta& present) {
      return present.workspaceId == change.workspaceId && present.fileId == change.fileId &&
             present.propertyId == change.propertyId;
    });
    if (same == into.end()) {
      // Appending also makes later items of the same `changes` list compare against this one, so
      // duplicates within a single call are merged too.
      into.push_back(change);
    } else if (same->mutationVersion < change.mutationVersion) {
      *same = change;
    }
  }
}

// --- values

Result<JsonText> get_all_property_values_cmd(StorePtr, std::string workspace_path, AccessPtr access) {
  // The reader's text is already JSON and is wrapped as it is. The access pointer is dereferenced
  // without a test here and in the other commands that take one, so callers must pass a non-null
  // pointer.
  return JsonText{QX_TRY(folder_store::all_property_values_reader(*access, workspace_path))};
}

Result<std::optional<workspace::PropertyValue>> get_file_property_value_cmd(StorePtr, std::string workspace_path,
                                                                           std::string file_path,
                                                                           std::string property_id,
                                                                           AccessPtr access) {
  // The descriptor is not needed for a read; the call stands here for its check, and an outside
  // path ends the command before the reader runs.
  QX_TRY(require_inside_root(*access, workspace_path, file_path));
  // Two layers come back: an error when the read fails, and a successful but empty optional when
  // there is no value to give.
  return folder_store::file_property_value_reader(*access, workspace_path, file_path, property_id);
}

Result<PropertyValueMap> get_all_file_property_values_cmd(StorePtr, std::string workspace_path,
                                                          std::string file_path, AccessPtr access) {
  QX_TRY(require_inside_root(*access, workspace_path, file_path));
  return folder_store::all_file_property_values_reader(*access, workspace_path, file_path);
}

Result<std::vector<workspace::WorkspaceCellValue>> get_workspace_property_values_batch_cmd(
    StorePtr, std::string workspace_path, std::vector<std::string> file_paths, std::vector<std::string> property_ids,
    AccessPtr access) {
  return folder_store::property_values_batch_reader(*access, workspace_path, file_paths, property_ids);
}

Result<workspace::WorkspaceMutationResult> set_file_property_value_cmd(StorePtr store, std::string workspace_path,
                                                                       std::string file_path, std::string filename,
                                                                       std::string property_id,
                                                                       workspace::PropertyValue value,
                                                                       AccessPtr access) {
  // Kept for after the write, when its workspace id and root path go into the pending deltas.
  auto descriptor = QX_TRY(require_inside_root(*access, workspace_path, file_path));
  QX_TRY_VOID(ready(store));
  // Read once and used twice: to recognise a Relation property just below, and to find the
  // dependent formulas after the write.
  auto properties = QX_TRY(folder_store::property_definitions_reader(*access, workspace_path, *store));
  if (is_relation_property(properties, property_id)) {
    // This must return before the ordinary writer is reached, since that writer would leave the
    // other side of a two-way pair unchanged. Just the relation targets of the value are passed
    // on, and the result is returned as it comes, with no pending deltas added here. The strings
    // may be moved because nothing below runs on this path.
    return set_file_relations_cmd(store, std::move(workspace_path), std::move(file_path), std::move(filename),
                                  std::move(property_id), std::move(value.relations));
  }
  QX_TRY_VOID(ready(store));
  auto result = QX_TRY(folder_store::set_file_property_value_writer(*access, workspace_path, WorkspaceChangeKind::Catalog,
                                                                    *store, file_path, filename, property_id,
                                                                    std::move(value)));
  // Whatever dependents the writer reported are discarded and rebuilt from the definitions, so
  // this reply lists formula cells as pending only. The batch command below keeps the writer's
  // list and merges into it instead.
  result.dependentDeltas.clear();
  add_pending_deltas(result.dependentDeltas, descriptor, properties, result.cell);
  return result;
}

Result<workspace::WorkspaceMutationResult> clear_file_property_value_cmd(StorePtr store, std::string workspace_path,
                                                                         std::string file_path,
                                                                         std::string property_id, AccessPtr access) {
  auto descriptor = QX_TRY(require_inside_root(*access, workspace_path, file_path));
  QX_TRY_VOID(ready(store));
  auto properties = QX_TRY(folder_store::property_definitions_reader(*access, workspace_path, *store));
  // Clearing a Relation is done as setting it to an empty target list, so the two-way handling is
  // the same as for a normal relation write.
  if (is_relation_property(properties, property_id)) {
    // This command receives no filename, but the relation setter requires one, so it is taken from
    // the path: "/w/notes/a.md" gives "a.md", while "/w/notes/" gives an empty name. It is copied
    // out before file_path is moved into the call below.
    std::string name = fs::path(file_path).filename().native();
    // A POSIX filename may hold arbitrary bytes, so the name is tested as UTF-8 as well as for
    // being empty. Both cases fail before anything is written.
    if (name.empty() || !is_valid_utf8(name)) return fail("Relation source Member has no valid filename");
    return set_file_relations_cmd(store, std::move(workspace_path), std::move(file_path), std::move(name),
                                  std::move(property_id), {});
  }
  QX_TRY_VOID(ready(store));
  auto result = QX_TRY(folder_store::clear_file_property_value_writer(
      *access, workspace_path, WorkspaceChangeKind::Catalog, *store, file_path, property_id));
  result.dependentDeltas.clear();
  add_pending_deltas(result.dependentDeltas, descriptor, properties, result.cell);
  return result;
}

Result<workspace::WorkspaceBatchMutationResult> set_file_property_values_atomic_cmd(
    StorePtr store, std::string workspace_path, std::string file_path, std::string filename,
    std::vector<workspace::WorkspacePropertyValueMutation> mutations, AccessPtr access) {
  auto descriptor = QX_TRY(require_inside_root(*access, workspace_path, file_path));
  QX_TRY_VOID(ready(store));
  auto properties = QX_TRY(folder_store::property_definitions_reader(*access, workspace_path, *store));
  // One Relation among the mutations is enough to leave the atomic writer's route.
  if (!workspace::relation_mutations_of_batch(mutations, properties).empty()) {
    // A batch of a status and a Relation is refused whole, and so is a batch of two Relations,
    // because the relation setter handles one property per call and could not share the atomic
    // write. The refusal comes before any write, so no part of the batch is stored.
    if (mutations.size() > 1) {
      return fail("Relation values must be written separately so Two-way Relations stay consistent");
    }
    // front() is valid: a Relation mutation was found, and the size test above leaves exactly one
    // element.
    workspace::WorkspacePropertyValueMutation& only = mutations.front();
    // A mutation without a value means clearing, which for a Relation becomes an empty target
    // list.
    std::vector<workspace::RelationTarget> targets = only.value ? std::move(only.value->relations)
                                                                : std::vector<workspace::RelationTarget>{};
    auto written = QX_TRY(set_file_relations_cmd(store, std::move(workspace_path), std::move(file_path),
                                                 std::move(filename), std::move(only.propertyId), std::move(targets)));
    // The single-cell result is reshaped into the batch form, so callers see one reply type
    // whichever route was taken.
    return workspace::WorkspaceBatchMutationResult{.cells = {std::move(written.cell)},
                                                   .dependentDeltas = std::move(written.dependentDeltas)};
  }
  QX_TRY_VOID(ready(store));
  auto result = QX_TRY(folder_store::set_file_property_values_atomic_writer(
      *access, workspace_path, WorkspaceChangeKind::Catalog, *store, file_path, filename, mutations));
  // Two written cells can feed the same formula, and the merge keeps one delta for it. If price is
  // written at version 4 and quantity at version 5, a total depending on both is reported once, at
  // version 5. A delta the writer already returned for that cell stays unless the pending one has
  // a higher version.
  for (const WorkspaceCellDelta& cell : result.cells) {
    add_pending_deltas(result.dependentDeltas, descriptor, properties, cell);
  }
  return result;
}

// The caller sends tags and no property id, so there is no Relation branch to take here. The
// definitions are read just to find the formulas that depend on the cells the writer reports.
Result<workspace::WorkspaceBatchMutationResult> set_workspace_folder_tags_cmd(StorePtr store,
                                                                              std::string workspace_path,
                                                                              std::string file_path,
                                                                              std::string filename,
                                                                              std::vector<std::string> tags,
                                                                              AccessPtr access) {
  auto descriptor = QX_TRY(require_inside_root(*access, workspace_path, file_path));
  auto properties = QX_TRY(folder_store::property_definitions_reader(*access, workspace_path, *store));
  auto result = QX_TRY(folder_store::set_workspace_folder_tags_writer(
      *access, workspace_path, WorkspaceChangeKind::Catalog, *store, file_path, filename, tags));
  for (const WorkspaceCellDelta& cell : result.cells) {
    add_pending_deltas(result.dependentDeltas, descriptor, properties, cell);
  }
  return result;
}

// --- schema, page and saved views

Result<workspace::WorkspaceSchema> get_workspace_schema_cmd(StorePtr store, std::string path) {
  return workspace::load_workspace_schema(*store, path);
}

Result<std::vector<workspace::SavedWorkspaceView>> get_saved_views_cmd(StorePtr store, std::string path) {
  auto schema = QX_TRY(workspace::load_workspace_schema(*store, path));
  // The explicit move is needed: a member of a local is not moved implicitly on return, so without
  // it the whole list of views would be copied.
  return std::move(schema.savedViews);
}

// Has two modes. Without only_if_workspace, or with it false, a failed load is returned as an
// error. With it true, the question is whether there is a workspace at all, so missing access, a
// failed read or an absent result is answered with the JSON text null. A failure to encode the
// views is still an error in both modes.
Result<JsonText> saved_views_reply_cmd(std::reference_wrapper<shell::App> app, std::optional<bool> only_if_workspace,
                                       StorePtr store, std::string path) {
  // Comes before any work on the store, so a request answered this way costs no load.
  if (asked_ahead_elsewhere(app.get(), only_if_workspace, path)) return JsonText{"null"};
  if (!only_if_workspace.value_or(false)) {
    // The inner QX_TRY passes on a failed load and the outer one a failed encoding.
    return JsonText{QX_TRY(encode_saved_views_reply(QX_TRY(get_saved_views_cmd(std::move(store), std::move(path)))))};
  }
  auto access = folder_store::require_workspace_access(*store);
  if (!access) return JsonText{"null"};
  auto views = folder_store::read_bundle_saved_views(**access, path);
  // The order of the two tests matters: the first covers a failed read, and only after it may the
  // result be opened to see whether it holds a list. A list that is present but empty passes both
  // and is encoded like any other.
  if (!views || !*views) return JsonText{"null"};
  return JsonText{QX_TRY(encode_saved_views_reply(std::move(**views)))};
}

Status save_workspace_schema_cmd(StorePtr store, std::string path, workspace::WorkspaceSchema schema,
                                 AccessPtr access) {
  // The change kind names what sort of data was touched: Schema for schema, views and page
  // settings, Catalog for values and membership, Notes for notes. A new write command has to pass
  // the kind that fits its data.
  return folder_store::save_workspace_schema_writer(*access, *store, path, WorkspaceChangeKind::Schema, schema);
}

// The view is moved into the writer, so the returned one is what the caller should go on using.
Result<workspace::SavedWorkspaceView> save_workspace_view_cmd(StorePtr store, std::string path,
                                                              workspace::SavedWorkspaceView view, AccessPtr access) {
  return folder_store::save_workspace_view_writer(*access, *store, path, WorkspaceChangeKind::Schema,
                                                  std::move(view));
}

Status reorder_saved_views_cmd(StorePtr store, std::string path, std::vector<std::string> view_ids,
                               AccessPtr access) {
  // The sequence of view_ids is itself the request and is passed on unchanged.
  return folder_store::reorder_saved_views_writer(*access, *store, path, WorkspaceChangeKind::Schema, view_ids);
}

Status delete_workspace_view_cmd(StorePtr store, std::string path, std::string view_id, AccessPtr access) {
  return folder_store::delete_workspace_view_writer(*access, *store, path, WorkspaceChangeKind::Schema, view_id);
}

Status update_workspace_page_config_cmd(StorePtr store, std::string path, workspace::WorkspacePageConfig page,
                                        AccessPtr access) {
  return folder_store::update_workspace_page_config_writer(*access, *store, path, WorkspaceChangeKind::Schema, page);
}

// --- notes and backlinks

Result<std::optional<std::string>> get_file_note_cmd(StorePtr, std::string workspace_path, std::string file_path,
                                                     AccessPtr access) {
  QX_TRY(require_inside_root(*access, workspace_path, file_path));
  return folder_store::file_note_reader(*access, workspace_path, file_path);
}

Status set_file_note_cmd(StorePtr, std::string workspace_path, std::string file_path, std::string content,
                         AccessPtr access) {
  // Has to precede the writer, which is given the same path and stores the content under it.
  QX_TRY(require_inside_root(*access, workspace_path, file_path));
  return folder_store::set_file_note_writer(*access, workspace_path, WorkspaceChangeKind::Notes, file_path, content);
}

Result<std::vector<std::string>> get_noted_file_ids_cmd(StorePtr, std::string workspace_path, AccessPtr access) {
  return folder_store::read_noted_file_ids(*access, workspace_path);
}

Result<JsonText> get_backlinks_cmd(StorePtr, std::string workspace_path, std::string target_collection,
                                   std::string target_file_id, AccessPtr access) {
  // An unknown target only changes how targets are matched; its registered id is enough, so a
  // read after a write does not wait for the target's open snapshot to be built again.
  std::optional<std::string> target_workspace_id;
  // Tested with if and not QX_TRY on purpose of control flow: a failed lookup leaves the id empty
  // and the search goes on, where QX_TRY would end the command. The reader therefore has to accept
  // a missing target workspace id.
  if (auto target = runtime_descriptor(*access, target_collection)) {
    target_workspace_id = target->workspaceId;
  }
  return JsonText{QX_TRY(folder_store::backlinks_reader(*access, workspace_path, target_collection,
                                                       target_workspace_id, target_file_id))};
}

// --- listings and membership

Result<std::vector<workspace::WorkspaceFile>> get_workspace_files_cmd(StorePtr, std::string path,
                                                                      AccessPtr access) {
  return folder_store::read_workspace_files(*access, path);
}

Result<std::vector<workspace::FileBrief>> get_workspace_files_brief_cmd(StorePtr, std::string path,
                                                                        AccessPtr access) {
  return workspace::workspace_files_brief_reader(*access, path);
}

Result<std::vector<workspace::WorkspaceFile>> get_workspace_files_for_dir_cmd(StorePtr, std::string workspace_path,
                                                                              std::string dir_path,
                                                                              AccessPtr access) {
  return workspace::workspace_files_for_dir_reader(*access, workspace_path, dir_path);
}

Result<std::string> add_file_to_workspace_cmd(StorePtr, std::string workspace_path, std::string file_path,
                                              std::string filename, AccessPtr access) {
  // Membership is recorded only after this check passes. The reply is the writer's string alone;
  // unlike the value commands, it reads no definitions and reports no pending formula cells.
  QX_TRY(require_inside_root(*access, workspace_path, file_path));
  return folder_store::add_file_to_workspace_writer(*access, workspace_path, WorkspaceChangeKind::Catalog, file_path,
                                                    filename);
}

}  // namespace quorex::commands
