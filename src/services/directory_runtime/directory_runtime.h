#pragma once

// The directory runtime: one live session per open folder, keyed by its canonical path. A
// session is read once however many panes open it, watched while anyone holds a reference
// to it, and re-read or patched after changes, each new listing pushed as "directory-change"
// to the windows that hold the folder and then as "fs-change" to every window ("fs-rename"
// ahead of it for each entry renamed within the folder).
//
// References are counted per window: every open and every watch takes one, every release
// or unwatch of the same window gives one back, and a window whose event channel closes
// gives back all of its own.

#include <concepts>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/any_io_executor.hpp>

#include "core/event_sink.h"
#include "core/result.h"
#include "json/json.h"
#include "services/directory_runtime/directory_reader.h"
#include "services/directory_runtime/folder_watch_event.h"
#include "services/directory_runtime/shared_listing.h"

namespace quorex::folder_store {
struct FolderStore;
}

namespace quorex::directory_runtime {

struct DirectoryListingRevision {
  std::uint64_t filesystem_generation = 0;
  friend bool operator==(const DirectoryListingRevision&, const DirectoryListingRevision&) = default;
};

struct DirectoryOpenResult {
  std::string path;
  SharedListing entries;
  DirectoryListingRevision revision;
  bool folder_unavailable = false;
  // Which listing `entries` is, for the columns form; not part of the reply's JSON.
  std::uint64_t listing_version = 0;
};

// How a window is sent a folder's changes: the payload as "directory-change" gives it, or the
// columns form, as a difference from the listing it was last sent where that is smaller.
enum class ChangeForm { Entries, Columns };

// The payload of "directory-change".
struct DirectoryChangePayload {
  std::string path;
  DirectoryListingRevision revision;
  std::vector<FolderWatchEvent> evidence;
  SharedListing entries;
  bool folder_unavailable = false;
};

template <std::same_as<DirectoryListingRevision> T>
auto json_description(json::Tag<T>) {
  return json::record<T>("DirectoryListingRevision", json::required("filesystemGeneration", &T::filesystem_generation));
}

template <std::same_as<DirectoryOpenResult> T>
auto json_description(json::Tag<T>) {
  return json::record<T>("DirectoryOpenResult", json::required("path", &T::path),
                         json::required("entries", &T::entries), json::required("revision", &T::revision),
                         json::required("folderUnavailable", &T::folder_unavailable));
}

template <std::same_as<DirectoryChangePayload> T>
auto json_description(json::Tag<T>) {
  return json::record<T>("DirectoryChangePayload", json::required("path", &T::path),
                         json::required("revision", &T::revision), json::required("evidence", &T::evidence),
                         json::required("entries", &T::entries),
                         json::required("folderUnavailable", &T::folder_unavailable));
}

// What the runtime needs of the program around it.
struct RuntimeHost {
  // Where changes are announced; without a sink or an executor they are dropped.
  EventSink* events = nullptr;
  // Announcements run here, one at a time in the order the refreshes finished.
  boost::asio::any_io_executor executor;
  // The Folder Store, once start-up has registered one.
  std::function<std::shared_ptr<folder_store::FolderStore>()> folder_store;
};

struct RuntimeOptions {
  DirectoryReader reader = system_directory_reader();
  // How long an open waits for a folder before it answers unavailable.
  std::chrono::milliseconds read_limit{8000};
  // Quiet time after the last change before a folder is refreshed.
  std::chrono::milliseconds quiet_period{75};
  // The longest a change waits while further changes keep the folder from being quiet.
  std::chrono::milliseconds longest_wait{1000};
};

struct Runtime;

// The managed state: a handle to the runtime shared with every command, the watcher and the
// workers. Destroying it stops the watcher; workers still running end without emitting.
struct DirectoryRuntimeState {
  explicit DirectoryRuntimeState(RuntimeHost host, RuntimeOptions options = {});
  ~DirectoryRuntimeState();
  DirectoryRuntimeState(const DirectoryRuntimeState&) = delete;
  DirectoryRuntimeState& operator=(const DirectoryRuntimeState&) = delete;

  std::shared_ptr<Runtime> runtime;
};

// The session key of a folder: its canonical path when it exists, otherwise the trimmed
// text without trailing separators.
std::string normalize_directory_path(std::string_view path);

// Opens (or joins) the folder's session for `window`, taking one reference. A folder that
// cannot be listed within the read limit answers `folder_unavailable` with no entries; a
// folder that is listed but cannot be watched is answered all the same, and read again by
// the next open. `form` sets how `window` is sent the folder's changes for as long as it
// holds a reference.
Result<DirectoryOpenResult> open_directory_session(const DirectoryRuntimeState& state, const std::string& window,
                                                   std::string_view path,
                                                   std::optional<std::string> active_workspace_root, bool force,
                                                   ChangeForm form = ChangeForm::Entries);

// Takes one reference on the folder for `window` and starts watching it on the first use. A
// folder that cannot be watched fails with "Failed to watch path '<key>': <error>" and keeps
// no reference.
Status watch_directory(const DirectoryRuntimeState& state, const std::string& window, std::string_view path);

// Gives back one of `window`'s references; the last reference ends the session and its watch.
Status unwatch_directory(const DirectoryRuntimeState& state, const std::string& window, std::string_view path);

// Gives back every reference `window` holds.
Status release_window_directories(const DirectoryRuntimeState& state, const std::string& window);

// What the runtime holds for a folder: for tests and diagnostics.
struct SessionSnapshot {
  std::uint64_t watch_count = 0;
  std::uint64_t filesystem_generation = 0;
  bool watched = false;
  bool loaded = false;
  bool folder_unavailable = false;
};
std::optional<SessionSnapshot> inspect_session(const DirectoryRuntimeState& state, std::string_view path);

}  // namespace quorex::directory_runtime
