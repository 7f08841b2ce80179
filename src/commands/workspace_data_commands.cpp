#include "commands/workspace_data_commands.h"

#include "commands/folder_command.h"
#include "folder_store/folder_observation.h"
#include "folder_store/folder_registry.h"
#include "folder_store/portable_inspection.h"
#include "folder_store/transitions/transition_steps.h"
#include "folder_store/workspace_access/cell_reads.h"
#include "folder_store/workspace_access/workspace_resolution.h"
#include "folder_store/workspace_access/workspace_transitions.h"
#include "folder_store/workspace_access/note_writers.h"
#include "folder_store/workspace_access/open_snapshot.h"
#include "folder_store/workspace_access/workspace_readers.h"
#include "json/writer.h"
#include "workspace/services/file_notes.h"

namespace quorex::commands {

namespace fs = folder_store;

Result<workspace::WorkspaceCellResponse> get_workspace_cells_cmd(workspace::WorkspaceCellRequest request,
                                                                 AccessRef access) {
  return fs::read_workspace_cells(*access, std::move(request));
}

Result<JsonText> get_file_note_autosave_cmd(std::string workspace_path, std::string file_path, AccessRef access) {
  auto read = QX_TRY(fs::file_note_autosave_reader(*access, workspace_path, file_path));
  return JsonText{workspace::file_note_read_result_json(read)};
}

Result<JsonText> autosave_file_note_cmd(std::string workspace_path, std::string file_path, std::string content,
                                        std::string expected_revision, bool force, AccessRef access) {
  auto outcome = QX_TRY(fs::autosave_file_note_writer(*access, workspace_path, fs::WorkspaceChangeKind::Notes,
                                                      file_path, content, expected_revision, force));
  json::Writer w;
  w.begin_object();
  w.key("status");
  if (outcome.status == fs::FileNoteSaveOutcome::Status::Saved) {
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

Result<workspace::WorkspaceOpenSnapshot> get_workspace_open_snapshot_cmd(workspace::WorkspaceOpenSelector selector,
                                                                         AccessRef access) {
  return fs::read_workspace_open_snapshot(*access, std::move(selector));
}

bool probe_workspace_folder(const folder_store::FolderStore& store, const std::string& path) {
  try {
    auto found = fs::resolve_workspace_path(*store.profile, path);
    return found && found->has_value();
  } catch (...) {
    return false;
  }
}

void SharedProbes::join(const std::string& key, const Post& post, std::function<bool()> probe,
                        std::function<void(bool)> done) {
  {
    std::scoped_lock lock(mutex_);
    auto [waiting, first] = waiting_.try_emplace(key);
    waiting->second.push_back(std::move(done));
    if (!first) return;
  }
  post([this, key, probe = std::move(probe)] {
    bool answer = false;
    try {
      answer = probe();
    } catch (...) {
    }
    std::vector<std::function<void(bool)>> callers;
    {
      std::scoped_lock lock(mutex_);
      auto found = waiting_.find(key);
      callers = std::move(found->second);
      waiting_.erase(found);
    }
    for (auto& caller : callers) caller(answer);
  });
}

SharedProbes& workspace_probes() {
  static SharedProbes probes;
  return probes;
}

namespace {

Result<workspace::WorkspaceFolderSummary> summarize(const folder_store::FolderStore& store,
                                                    const fs::StructuredRootEntry& entry) {
  auto root = QX_TRY(store_answer(fs::ProfileResult<fs::StructuredRootSummary>(entry.summary)));
  workspace::WorkspaceFolderSummary summary;
  summary.workspaceId = root.folder_id.to_string();
  summary.rootPath = root.root_path;
  summary.storageMode = root.storage_mode == fs::StorageMode::Local ? "local" : "portable";
  summary.status = "active";
  summary.developerHidden = QX_TRY(store_answer(fs::read_developer_hidden(store, root.folder_id)));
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
  auto roots = QX_TRY(store_answer(fs::list_structured_folder_roots(*store)));
  std::vector<workspace::WorkspaceFolderSummary> summaries;
  for (const auto& entry : roots) {
    auto summary = summarize(*store, entry);
    if (!summary) {
      fs::transitions::log_warning("Workspace Folder left out of the summaries: " + entry.root_path + ": " + summary.error());
      continue;
    }
    summaries.push_back(std::move(*summary));
  }
  auto access = QX_TRY(fs::require_workspace_access(*store));
  QX_TRY_VOID(fs::refresh_workspace_runtimes(*access));
  return summaries;
}

Result<Uuid> FolderIdArg::read(const ArgumentItem& item) {
  auto text = QX_TRY((Arg<std::string, "folderId">::read(item)));
  auto id = parse_uuid(text);
  if (!id) return fail("Invalid Folder ID: " + id.error());
  return *id;
}

Result<JsonText> observe_folder_cmd(StoreRef store, Uuid folder_id) {
  auto observation = QX_TRY(store_answer(fs::observe_folder(*store, folder_id)));
  return JsonText{fs::encode_folder_observation(observation)};
}

Status release_folder_observe_cmd(StoreRef store, Uuid folder_id) {
  return store_answer(fs::release_folder_observation(*store, folder_id));
}

}  // namespace quorex::commands
