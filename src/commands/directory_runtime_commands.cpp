#include "commands/directory_runtime_commands.h"

#include <atomic>
#include <future>
#include <memory>

#include <boost/asio/post.hpp>

#include "commands/asked_ahead.h"
#include "folder_store/folder_store.h"
#include "folder_store/workspace_access/listing_ranks.h"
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

namespace {

using StoredKeys = std::optional<folder_store::LeadSortKeys>;

// Where the listing's places come from: a property named by the caller, or the view it restores.
struct PlaceBy {
  std::optional<std::string> property;
  std::optional<std::string> restored_view;
};

// The stored sort keys the listing is placed by; none when they cannot be given (the listing
// still answers, and the interface orders it itself).
StoredKeys stored_sort_keys(shell::App& app, const std::string& workspace_root, const PlaceBy& by) {
  const auto store = app.state<folder_store::FolderStore>();
  if (!store) return std::nullopt;
  try {
    auto access = folder_store::require_workspace_access(*store);
    if (!access) return std::nullopt;
    if (!by.property) {
      auto keys = folder_store::read_restored_view_sort_keys(**access, workspace_root, *by.restored_view);
      return keys ? std::move(*keys) : std::nullopt;
    }
    auto keys = folder_store::read_stored_sort_keys(**access, workspace_root, *by.property);
    if (!keys || !*keys) return std::nullopt;
    return folder_store::LeadSortKeys{*by.property, std::move(**keys)};
  } catch (...) {
    return std::nullopt;
  }
}

// The keys read on the blocking pool while the folder is listed. A pool thread that has not taken
// the read when the listing is done leaves it to this one, which reads them itself: a command on
// the pool never waits for a task queued behind it.
class KeysBeside {
 public:
  KeysBeside(shell::App& app, std::string workspace_root, PlaceBy by)
      : read_(std::make_shared<Read>(app, std::move(workspace_root), std::move(by))) {
    boost::asio::post(app.blocking_pool(), [read = read_] { read->run(); });
  }
  KeysBeside(const KeysBeside&) = delete;
  KeysBeside& operator=(const KeysBeside&) = delete;
  // Keys no longer wanted (the listing failed) are not read.
  ~KeysBeside() { read_->taken.exchange(true); }

  StoredKeys get() {
    read_->run();
    return read_->result.get();
  }

 private:
  struct Read {
    Read(shell::App& app, std::string root, PlaceBy by)
        : app(app), root(std::move(root)), by(std::move(by)), result(promise.get_future()) {}
    void run() {
      if (taken.exchange(true)) return;
      promise.set_value(stored_sort_keys(app, root, by));
    }
    shell::App& app;
    const std::string root;
    const PlaceBy by;
    std::atomic<bool> taken{false};
    std::promise<StoredKeys> promise;
    std::future<StoredKeys> result;
  };
  std::shared_ptr<Read> read_;
};

std::vector<std::uint32_t> entry_ranks(const folder_store::StoredSortKeys& keys,
                                       const std::vector<files::FileEntry>& entries) {
  std::vector<std::string_view> paths;
  paths.reserve(entries.size());
  for (const auto& entry : entries) paths.push_back(entry.path);
  return folder_store::rank_paths(keys, paths);
}

}  // namespace

// The application handle stays in the bindings' arguments; the runtime holds its own view of it.
Result<JsonTextOrBytes> open_directory_cmd(std::reference_wrapper<shell::App> app, DirectoryRuntimeParam runtime,
                                           std::string path, std::optional<std::string> active_workspace_root,
                                           std::optional<bool> force, std::optional<std::string> sort_by_property,
                                           std::optional<std::string> restored_view,
                                           std::optional<bool> only_if_workspace, std::string window,
                                           ListingForm form) {
  // Answered, not failed: the page asks it on every start, for any folder.
  if (asked_ahead_elsewhere(app.get(), only_if_workspace, active_workspace_root)) return JsonText{"null"};
  const auto changes =
      form == ListingForm::Entries ? directory_runtime::ChangeForm::Entries : directory_runtime::ChangeForm::Columns;
  std::optional<KeysBeside> stored;
  if ((sort_by_property || restored_view) && active_workspace_root && form != ListingForm::Entries)
    stored.emplace(app.get(), *active_workspace_root, PlaceBy{std::move(sort_by_property), std::move(restored_view)});
  auto opened = QX_TRY(directory_runtime::open_directory_session(*runtime, window, path, std::move(active_workspace_root),
                                                                 force.value_or(false), changes));
  if (form == ListingForm::Entries) return JsonText{QX_TRY(json::to_json(opened))};
  const auto& entries = *opened.entries;
  const auto keys = stored ? stored->get() : std::nullopt;
  const auto ranks = keys ? std::optional{entry_ranks(keys->keys, entries)} : std::nullopt;
  // The members beside the listing, in both forms.
  const auto members = [&](json::Writer& w) -> Status {
    w.key("path");
    w.string(opened.path);
    w.key("revision");
    QX_TRY_VOID(json::write_with(w, opened.revision));
    w.key("folderUnavailable");
    w.boolean(opened.folder_unavailable);
    w.key("listingVersion");
    w.integer(opened.listing_version);
    if (ranks) {
      w.key("sortRanks");
      w.begin_object();
      w.key("property");
      w.string(keys->property);
      w.key("ranks");
      w.begin_array();
      for (auto rank : *ranks) w.integer(rank);
      w.end_array();
      w.end_object();
    }
    return {};
  };
  if (form == ListingForm::Packed) return RawBytes{QX_TRY(files::pack_listing(opened.path, entries, members))};
  json::Writer w;
  w.begin_object();
  QX_TRY_VOID(members(w));
  w.key("entryColumns");
  QX_TRY_VOID(files::write_listing_columns(w, opened.path, entries));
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
