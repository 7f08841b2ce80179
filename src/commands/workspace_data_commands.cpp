/*
 * Answers the workspace commands by calling the folder store and the workspace services, whose
 * failures are mostly passed straight on. Three parts have logic of their own. The open snapshot
 * joins values from two readers into one column order. The shared probes let callers with the same
 * key wait on one run. The folder summaries and the cleanup go on past an entry that fails, and
 * refresh the workspace runtimes once after their loop, so that the runtimes follow the registry
 * as it then stands.
 */
#include "commands/workspace_data_commands.h"

#include <algorithm>
#include <filesystem>

#include "commands/folder_command.h"
#include "folder_store/folder_observation.h"
#include "folder_store/folder_registry.h"
#include "folder_store/missing_workspace_removal.h"
#include "folder_store/portable_inspection.h"
#include "folder_store/transitions/transition_steps.h"
#include "folder_store/workspace_access/cell_reads.h"
#include "folder_store/workspace_access/note_writers.h"
#include "folder_store/workspace_access/open_snapshot.h"
#include "folder_store/workspace_access/workspace_readers.h"
#include "folder_store/workspace_access/workspace_resolution.h"
#include "folder_store/workspace_access/workspace_transitions.h"
#include "folder_store/workspace_data/file_notes.h"
#include "folder_store/workspace_health.h"
#include "folder_store/workspace_lifecycle.h"
#include "workspace/services/workspace_moves.h"
#include "json/writer.h"
#include "workspace/services/property_browser.h"

namespace quorex::commands {

Result<workspace::WorkspaceCellResponse> get_workspace_cells_cmd(workspace::WorkspaceCellRequest request,
                                                                 AccessRef access) {
  return folder_store::read_workspace_cells(*access, std::move(request));
}

Result<JsonText> get_file_note_autosave_cmd(std::string workspace_path, std::string file_path, AccessRef access) {
  auto read = QX_TRY(folder_store::file_note_autosave_reader(*access, workspace_path, file_path));
  return JsonText{workspace::file_note_read_result_json(read)};
}

Result<JsonText> autosave_file_note_cmd(std::string workspace_path, std::string file_path, std::string content,
                                        std::string expected_revision, std::optional<bool> force, AccessRef access) {
  // Leaving `force` out means false, so overwriting past the revision check has to be asked for.
  auto outcome = QX_TRY(folder_store::autosave_file_note_writer(*access, workspace_path, folder_store::WorkspaceChangeKind::Notes,
                                                      file_path, content, expected_revision, force.value_or(false)));
  json::Writer w;
  w.begin_object();
  w.key("status");
  // A conflict is a normal answer, not an error. Both cases write the same outcome field, but
  // under different keys, so a caller cannot take the revision of a conflict for that of a
  // finished save.
  if (outcome.status == folder_store::FileNoteSaveOutcome::Status::Saved) {
    w.string("saved");
    w.key("revision");
  } else {
    w.string("conflict");
    w.key("actual_revision");
  }
  w.string(outcome.revision);
  w.end_object();
  return JsonText{std::move(w).take()};
}

// Reads the snapshot, then fills its value columns for the properties named in `values_of`.
// Leaving that out returns the snapshot as read; an empty list gives a set of columns that is
// present but empty.
Result<workspace::WorkspaceOpenSnapshot> get_workspace_open_snapshot_cmd(workspace::WorkspaceOpenSelector selector,
                                                                         std::optional<std::vector<std::string>> values_of,
                                                                         AccessRef access) {
  auto snapshot = QX_TRY(folder_store::read_workspace_open_snapshot(*access, std::move(selector)));
  if (!values_of) return snapshot;
  std::vector<std::string> wanted;
  for (auto& id : *values_of) {
    // Unknown ids are dropped and a repeated id counts once, at its first place: with properties a
    // and b, asking for b, x, a, b gives b, a.
    const bool known = std::ranges::any_of(snapshot.properties, [&](const auto& p) { return p.id == id; });
    if (known && std::ranges::find(wanted, id) == wanted.end()) wanted.push_back(std::move(id));
  }
  // Stored properties read whole columns straight from the store; formulas, rollups, relations
  // and global properties through the cell read, which computes or names their values.
  std::vector<std::string> stored;
  std::vector<std::string> computed;
  for (auto& id : wanted) {
    // The search cannot miss, because each id in `wanted` was matched against these same
    // properties above.
    const auto& def = *std::ranges::find_if(snapshot.properties, [&](const auto& p) { return p.id == id; });
    (folder_store::reads_as_stored(def) ? stored : computed).push_back(id);
  }
  const std::size_t count = snapshot.files.size();
  // One member list, in the order of `files`, serves both reads, so in the computed columns cell i
  // belongs to file i.
  std::vector<std::string> members;
  members.reserve(count);
  for (const auto& file : snapshot.files) members.push_back(file.id);
  std::vector<workspace::WorkspaceValueColumn> read;
  if (!stored.empty()) read = QX_TRY(folder_store::read_stored_columns(*access, snapshot.descriptor.workspaceId, stored, members));
  if (!computed.empty()) {
    workspace::WorkspaceCellRequest request{snapshot.descriptor.workspaceId, {}, workspace::WorkspaceCellDemand::Semantic, 0};
    // One cell for each pair of property and file: 2 computed properties over 3 files make 6
    // requests.
    request.cells.reserve(computed.size() * count);
    for (const auto& id : computed) {
      for (const auto& member : members) request.cells.push_back({member, id});
    }
    auto cells = QX_TRY(folder_store::read_workspace_cells(*access, std::move(request)));
    // The answers come in the request's order: property by property, each in the files' order.
    for (std::size_t p = 0; p < computed.size(); ++p) {
      auto& column = read.emplace_back(workspace::WorkspaceValueColumn{computed[p], {}});
      column.cells.reserve(count);
      // With 3 files, the second property (p = 1) has its cells at 3, 4 and 5. The index depends
      // on the nesting of the request loops above: swapping them would put values under the wrong
      // file or property.
      for (std::size_t i = 0; i < count; ++i) column.cells.push_back(std::move(cells.cells[p * count + i].value));
    }
  }
  // In the order asked.
  auto& columns = snapshot.values.emplace();
  columns.reserve(wanted.size());
  for (const auto& id : wanted) {
    // `read` holds the stored columns first and the computed ones after, so each column is looked
    // up by id to restore the asked order. It can be moved out because `wanted` holds no id twice.
    auto found = std::ranges::find_if(read, [&](const auto& c) { return c.propertyId == id; });
    columns.push_back(std::move(*found));
  }
  return snapshot;
}

bool probe_workspace_folder(const folder_store::FolderStore& store, const std::string& path) {
  try {
    auto found = folder_store::resolve_workspace_path(store, path);
    // `found` tells whether the lookup worked, and the value inside it whether a folder matched;
    // both must hold.
    return found && found->has_value();
  } catch (...) {
    return false;
  }
}

// The first caller of a key starts the run, and later ones just leave their callback in
// `waiting_`. When the run ends it takes the whole list and drops the key, so no answer is cached
// and the next call probes afresh. `post` is called after the lock is released, so one that runs
// its work at once does not deadlock on `mutex_`.
void SharedProbes::join(const std::string& key, const Post& post, std::function<bool()> probe,
                        std::function<void(bool)> done) {
  {
    std::scoped_lock lock(mutex_);
    // try_emplace leaves an existing list alone; `first` is true only when the key was not there
    // yet.
    auto [waiting, first] = waiting_.try_emplace(key);
    waiting->second.push_back(std::move(done));
    if (!first) return;
  }
  // The posted work holds `this`, so the object must outlive each run it has posted.
  post([this, key, probe = std::move(probe)] {
    // Stays false when the probe throws, so the waiting callers still get an answer.
    bool answer = false;
    try {
      answer = probe();
    } catch (...) {
    }
    std::vector<std::function<void(bool)>> callers;
    {
      // The list and the key go together under one lock. A caller is then either in the list taken
      // here or finds no key and starts its own run; none is left waiting on a run that has ended.
      std::scoped_lock lock(mutex_);
      auto found = waiting_.find(key);
      callers = std::move(found->second);
      waiting_.erase(found);
    }
    // Called with the mutex free, so a callback may join again, even with the same key.
    for (auto& caller : callers) caller(answer);
  });
}

SharedProbes& workspace_probes() {
  // A single instance for the whole process, since probes are shared only between callers of the
  // same object. Its creation on first use is thread-safe by the language.
  static SharedProbes probes;
  return probes;
}

namespace {

bool content_folder_exists(const std::string& root_path) {
  std::error_code ec;
  // With an error code this overload does not throw: a path that cannot be examined answers false
  // and so counts as missing.
  return std::filesystem::is_directory(root_path, ec);
}

// Built from the registry entry alone, as the folder itself is gone. Both `folder_id` and
// `storage_mode` are dereferenced, so the caller checks that they are set first.
workspace::WorkspaceFolderSummary missing_summary(const folder_store::StructuredRootEntry& entry) {
  workspace::WorkspaceFolderSummary summary;
  summary.workspaceId = entry.folder_id->to_string();
  summary.rootPath = entry.root_path;
  summary.storageMode = *entry.storage_mode == folder_store::StorageMode::Local ? "local" : "portable";
  summary.status = "missing";
  const std::filesystem::path root(entry.root_path);
  // A path that ends in a slash, or is just "/", has no last part, so the whole path serves as the
  // name.
  summary.name = root.has_filename() ? root.filename().native() : entry.root_path;
  return summary;
}

Result<workspace::WorkspaceFolderSummary> summarize(const folder_store::FolderStore& store,
                                                    const folder_store::StructuredRootEntry& entry) {
  auto root = QX_TRY(store_answer(folder_store::ProfileResult<folder_store::StructuredRootSummary>(entry.summary)));
  workspace::WorkspaceFolderSummary summary;
  summary.workspaceId = root.folder_id.to_string();
  summary.rootPath = root.root_path;
  summary.storageMode = root.storage_mode == folder_store::StorageMode::Local ? "local" : "portable";
  // A summary can be read and still be "missing": the status follows the content folder on disk,
  // not the success of the read.
  summary.status = content_folder_exists(root.root_path) ? "active" : "missing";
  summary.developerHidden = QX_TRY(store_answer(folder_store::read_developer_hidden(store, root.folder_id)));
  summary.name = root.name;
  summary.icon = root.icon;
  // A stored null is no colour.
  if (root.icon_color && !root.icon_color->is_null()) {
    auto color = json::from_value<workspace::OptionColor>(*root.icon_color);
    if (!color) return fail("Invalid Structured Folder icon color: " + color.error().display());
    summary.iconColor = std::move(*color);
  }
  return summary;
}

}  // namespace

Result<std::vector<workspace::WorkspaceFolderSummary>> list_workspace_folder_summaries_cmd(StoreRef store) {
  auto roots = QX_TRY(store_answer(folder_store::list_structured_folder_roots(*store)));
  std::vector<workspace::WorkspaceFolderSummary> summaries;
  for (const auto& entry : roots) {
    auto summary = summarize(*store, entry);
    // A folder that is gone stays listed as missing, so that it can be shown and forgotten.
    if (!summary && entry.folder_id && entry.storage_mode && !content_folder_exists(entry.root_path)) {
      summaries.push_back(missing_summary(entry));
      continue;
    }
    // Reached when the folder is still on disk, or when the entry lacks the ID or storage mode
    // that a missing summary needs.
    if (!summary) {
      folder_store::transitions::log_warning("Workspace Folder left out of the summaries: " + entry.root_path + ": " + summary.error());
      continue;
    }
    summaries.push_back(std::move(*summary));
  }
  // Unlike a failing entry, a failure from here on fails the whole command, and the summaries
  // already gathered are not returned.
  auto access = QX_TRY(folder_store::require_workspace_access(*store));
  QX_TRY_VOID(folder_store::refresh_workspace_runtimes(*access));
  return summaries;
}

Result<Uuid> FolderIdArg::read(const ArgumentItem& item) {
  // The plain string reader runs first under the same key, so an argument it refuses keeps that
  // reader's error; only text that does not parse as a UUID gets the "Invalid Folder ID" prefix.
  auto text = QX_TRY((Arg<std::string, "folderId">::read(item)));
  auto id = parse_uuid(text);
  if (!id) return fail("Invalid Folder ID: " + id.error());
  return *id;
}

Result<JsonText> observe_folder_cmd(StoreRef store, Uuid folder_id) {
  auto observation = QX_TRY(store_answer(folder_store::observe_folder(*store, folder_id)));
  return JsonText{folder_store::encode_folder_observation(observation)};
}

Status release_folder_observe_cmd(StoreRef store, Uuid folder_id) {
  return store_answer(folder_store::release_folder_observation(*store, folder_id));
}

Result<workspace::OpenWorkspaceAsCopyResult> open_workspace_as_copy_cmd(StoreRef store, std::string path,
                                                                        std::uint64_t now_ms, AccessRef access) {
  auto outcome = QX_TRY(store_answer(folder_store::run_folder_transition_locked(*store, path, folder_store::OpenAsCopyRequest{}, now_ms)));
  workspace::OpenWorkspaceAsCopyResult result{outcome.folder_id.to_string(), outcome.root_path, outcome.storage_root,
                                              std::move(outcome.tag_capsule_conflicts)};
  // Comes after the transition, so that the refresh takes in the folder it has just registered.
  QX_TRY_VOID(folder_store::refresh_workspace_runtimes(*access));
  return result;
}

Status mark_workspace_missing_cmd(StoreRef store, std::string workspace_id, AccessRef access) {
  QX_TRY_VOID(folder_store::mark_workspace_missing_transition(*access, workspace_id, *store));
  // Recorded only once the transition has succeeded, and as a change of every kind, since the
  // whole workspace is affected.
  return workspace::record_workspace_change_by_id(*access, workspace_id, folder_store::WorkspaceChangeKind::All);
}

Result<workspace::WorkspaceDescriptor> locate_missing_workspace_cmd(StoreRef store, std::string workspace_id,
                                                                    std::string root_path, AccessRef access) {
  return folder_store::locate_missing_workspace_transition(*access, workspace_id, *store, root_path);
}

Status forget_missing_portable_workspace_cmd(StoreRef store, std::string workspace_id, AccessRef access) {
  return folder_store::forget_missing_portable_workspace_transition(*access, workspace_id, *store);
}

namespace {

// Puts the separator before each name but the first: "A" and "B" give "A, B", and an empty list
// gives an empty string.
std::string joined(const std::vector<std::string>& names) {
  std::string out;
  for (const auto& name : names) out += (out.empty() ? "" : ", ") + name;
  return out;
}

Status refuse_two_way_names(const std::vector<std::string>& names) {
  if (names.empty()) return {};
  return fail("Convert or delete Two-way Relations before removing this Workspace Folder: " + joined(names));
}

Status refuse_two_way_relations(folder_store::WorkspaceAccess& access, const folder_store::FolderStore& store,
                                std::string_view workspace_id) {
  // A listing that fails is returned as the error, so a workspace whose Relations cannot be read
  // is not removed by this path. The cleanup of missing workspaces decides the other way and goes
  // on.
  return refuse_two_way_names(QX_TRY(folder_store::list_two_way_relation_names(access, workspace_id, store)));
}

}  // namespace

Status remove_workspace_cmd(StoreRef store, std::string workspace_id, AccessRef access) {
  // Has to come before the transition, as the names are read from the workspace that is about to
  // be removed.
  QX_TRY_VOID(refuse_two_way_relations(*access, *store, workspace_id));
  return folder_store::remove_workspace_transition(*access, workspace_id, *store);
}

Result<workspace::WorkspaceDescriptor> store_workspace_in_home_cmd(StoreRef store, std::string path,
                                                                   AccessRef access) {
  return folder_store::store_workspace_in_home_transition(*access, path, *store);
}

Result<workspace::WorkspaceDescriptor> make_workspace_portable_cmd(StoreRef store, std::string path,
                                                                   AccessRef access) {
  return folder_store::make_workspace_portable_transition(*access, path, *store);
}

Result<workspace::WorkspaceCleanupResult> cleanup_missing_workspaces_cmd(StoreRef store, AccessRef access) {
  auto candidates = QX_TRY(folder_store::list_missing_workspaces(*store));
  workspace::WorkspaceCleanupResult result;
  // Each candidate is handled by itself: a failure is noted with its ID, path and reason, and the
  // loop goes on to the next.
  for (const auto& candidate : candidates) {
    Status done;
    // These candidates go through the forget transition, with no check for two-way Relations.
    if (candidate.registry_only) {
      done = folder_store::forget_missing_portable_workspace_transition(*access, candidate.workspace_id, *store);
    } else {
      // A bundle that cannot be read holds no Relations anyone can follow: only a readable
      // one is checked.
      auto names = folder_store::list_two_way_relation_names(*access, candidate.workspace_id, *store);
      done = names ? refuse_two_way_names(*names) : Status{};
      // Runs only if the check above did not refuse, so a refusal is kept as this candidate's
      // failure.
      if (done) done = folder_store::remove_missing_workspace_transition(*access, candidate.workspace_id, *store);
    }
    if (!done) {
      result.failures.push_back({candidate.workspace_id, candidate.root_path, done.error()});
      continue;
    }
    ++result.removedCount;
    // Just one of the two counts rises with each removal, so together they equal `removedCount`: 3
    // removed, 1 of them registry-only, leaves 2 trashed bundles.
    ++(candidate.registry_only ? result.registryOnlyCount : result.trashedBundleCount);
  }
  QX_TRY_VOID(folder_store::refresh_workspace_runtimes(*access));
  return result;
}

Result<JsonText> get_property_browser_projection_cmd(StoreRef store,
                                                     std::optional<workspace::PropertyBrowserRequest> request) {
  // Groups are answered by a call of their own, without building the projection. Any other shape,
  // or no request at all, builds it, and the request decides whether that includes the order.
  if (request && request->shape == "groups") return JsonText{QX_TRY(workspace::property_browser_groups_reply(*store))};
  auto projection = QX_TRY(
      workspace::build_property_browser_projection(*store, workspace::property_browser_reply_needs_order(request)));
  return JsonText{QX_TRY(workspace::property_browser_reply(std::move(projection), request))};
}

Result<workspace::WikiLinkSearchResult> search_wiki_links_cmd(StoreRef store,
                                                             workspace::WikiLinkSearchRequest request) {
  return workspace::search_wiki_links(*store, request);
}

Result<workspace::WikiLinkResolveResult> resolve_wiki_link_cmd(StoreRef store,
                                                              workspace::WikiLinkResolveRequest request) {
  return workspace::resolve_wiki_link(*store, request);
}

Result<workspace::RelationTargetSearchResult> search_relation_targets_cmd(
    StoreRef store, workspace::RelationTargetSearchRequest request) {
  return workspace::search_relation_targets(*store, request);
}

}  // namespace quorex::commands
