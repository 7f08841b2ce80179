#include "commands/directory_runtime_commands.h"

#include "folder_store/folder_store.h"
#include "shell/events.h"

namespace quorex::commands {

directory_runtime::RuntimeHost directory_runtime_host(shell::App& app) {
  return directory_runtime::RuntimeHost{
      &app.events(),
      app.io().get_executor(),
      [&app] { return app.state<folder_store::FolderStore>(); },
  };
}

void release_directories_when_channels_close(shell::EventHub& hub, shell::App& app) {
  hub.on_window_channel_closed([&app](const std::string& label) {
    if (auto state = app.state<directory_runtime::DirectoryRuntimeState>()) {
      (void)directory_runtime::release_window_directories(*state, label);
    }
  });
}

// The application handle stays in the bindings' arguments; the runtime holds its own view of it.
Result<JsonText> open_directory_cmd(std::reference_wrapper<shell::App>, DirectoryRuntimeParam runtime,
                                    std::string path, std::optional<std::string> active_workspace_root,
                                    std::optional<bool> force, std::string window, bool columns) {
  const auto form = columns ? directory_runtime::ChangeForm::Columns : directory_runtime::ChangeForm::Entries;
  auto opened = QX_TRY(directory_runtime::open_directory_session(*runtime, window, path, std::move(active_workspace_root),
                                                                 force.value_or(false), form));
  if (!columns) return JsonText{QX_TRY(json::to_json(opened))};
  json::Writer w;
  w.begin_object();
  w.key("path");
  w.string(opened.path);
  w.key("entryColumns");
  QX_TRY_VOID(files::write_listing_columns(w, opened.path, *opened.entries));
  w.key("revision");
  QX_TRY_VOID(json::write_with(w, opened.revision));
  w.key("folderUnavailable");
  w.boolean(opened.folder_unavailable);
  w.key("listingVersion");
  w.integer(opened.listing_version);
  w.end_object();
  return JsonText{std::move(w).take()};
}

Status release_directory_cmd(DirectoryRuntimeParam runtime, std::string path, std::string window) {
  return directory_runtime::unwatch_directory(*runtime, window, path);
}

Status watch_directory_cmd(std::reference_wrapper<shell::App>, DirectoryRuntimeParam runtime, std::string path,
                           std::string window) {
  return directory_runtime::watch_directory(*runtime, window, path);
}

Status unwatch_directory_cmd(DirectoryRuntimeParam runtime, std::string path, std::string window) {
  return directory_runtime::unwatch_directory(*runtime, window, path);
}

}  // namespace quorex::commands
