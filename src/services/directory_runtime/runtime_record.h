#pragma once

// The runtime's own record, shared by the session operations, the watcher's handler and the
// change workers.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <boost/asio/strand.hpp>

#include "core/poison_mutex.h"
#include "platform/folder_watcher.h"
#include "services/directory_runtime/directory_runtime.h"
#include "services/directory_runtime/pending_changes.h"

namespace quorex::directory_runtime {

using Clock = std::chrono::steady_clock;

// The meeting point of the open that reads a folder and the opens that arrive meanwhile.
struct PendingDirectoryRead {
  enum class Outcome { Pending, Listed, Unlisted };
  std::mutex mutex;  // the Directory read wait lock
  std::condition_variable finished;
  Outcome outcome = Outcome::Pending;
  SharedListing listing;
};

struct DirectorySession {
  SharedListing entries;
  PendingChanges pending;
  std::optional<std::string> active_workspace_root;
  // When the oldest and the newest waiting change arrived.
  Clock::time_point first_pending;
  Clock::time_point last_pending;
  std::uint64_t filesystem_generation = 0;
  // Set anew (from the runtime's counter) by every write of `entries`, so that a worker can
  // tell its base was replaced and a window can tell which listing a change follows.
  std::uint64_t listing_version = 0;
  std::uint64_t watch_count = 0;
  std::map<std::string, std::uint64_t> references;  // window label to its share of watch_count
  // Windows that opened the folder asking for the columns form: they are sent its changes in
  // that form, as a difference from the listing last sent where that is smaller.
  std::set<std::string> columns_windows;
  std::shared_ptr<PendingDirectoryRead> read_in_progress;
  // The session's one worker, while it runs; 0 when none does.
  std::uint64_t worker = 0;
  bool folder_unavailable = false;
  bool watched = false;
  bool loaded = false;
};

using Emitter = boost::asio::strand<boost::asio::any_io_executor>;

struct RuntimeRecord {
  std::map<std::string, DirectorySession> sessions;
  // One watcher for every folder of the runtime, made on first use.
  std::unique_ptr<platform::FolderWatcher> watcher;
  // Reached only under the lock and before shut-down: the application may be gone after it.
  RuntimeHost host;
  // Emissions go through one strand so that they reach the windows in the order posted.
  std::optional<Emitter> emitter;
  std::uint64_t last_worker = 0;
  // Listing versions are unique across sessions, so a folder released and opened again never
  // repeats one a window still holds.
  std::uint64_t last_listing_version = 0;
  // Listings let go of under the lock, freed by with_record once the lock is released.
  std::vector<SharedListing> retired;
  bool shut_down = false;
};

struct Runtime {
  Runtime(RuntimeHost host, RuntimeOptions options);
  const RuntimeOptions options;
  PoisonMutex<RuntimeRecord> record;
};

// Runs fn(RuntimeRecord&) under the runtime lock, as PoisonMutex::with does, and frees the
// listings it retired after the lock is released: freeing a large listing takes a while.
template <class Fn>
auto with_record(Runtime& runtime, Fn&& fn) -> decltype(runtime.record.with(fn)) {
  std::vector<SharedListing> retired;
  return runtime.record.with([&](RuntimeRecord& record) -> decltype(fn(record)) {
    struct TakeRetired {
      RuntimeRecord& record;
      std::vector<SharedListing>& retired;
      ~TakeRetired() { retired.swap(record.retired); }
    } take{record, retired};
    return fn(record);
  });
}

// Lets go of `listing` once the lock is released; called with the record locked.
inline void retire(RuntimeRecord& record, SharedListing listing) {
  if (!listing.empty()) record.retired.push_back(std::move(listing));
}

inline std::uint64_t saturating_increment(std::uint64_t value) {
  return value == UINT64_MAX ? value : value + 1;
}

// Gives the session's listing a new version; called with the record locked after every write
// of its entries.
inline void bump_listing_version(RuntimeRecord& record, DirectorySession& session) {
  record.last_listing_version = saturating_increment(record.last_listing_version);
  session.listing_version = record.last_listing_version;
}

// The live session of `key`, or none once the runtime shut down.
DirectorySession* find_session(RuntimeRecord& record, const std::string& key);

// Queues a notification of the watcher on its folder's session and starts the session's
// worker when none runs (see directory_worker.cpp).
void handle_folder_notification(const std::weak_ptr<Runtime>& runtime, const std::string& key,
                                const Result<platform::FolderNotification>& notification);

// Starts watching `key` for its session unless it is watched; called with the record locked.
// `open_as`: the name the folder is watched through (a held descriptor's), when not `key`.
Status ensure_watched(RuntimeRecord& record, const std::shared_ptr<Runtime>& runtime, DirectorySession& session,
                      const std::string& key, const std::string& open_as = {});

// Stops watching `key`; called with the record locked.
void stop_watching(RuntimeRecord& record, DirectorySession& session, const std::string& key);

// The Folder Store's side: the Structured root set, reconciliation and availability. Called
// with the record locked; failures (an exception included) leave the listing side alone.
folder_store::StructuredRootIndex structured_roots(const RuntimeHost& host);
// A Workspace Folder's root asked to be reconciled; `settle`: how long the run may wait first.
void request_root_reconcile(const RuntimeHost& host, const std::string& key,
                            std::chrono::milliseconds settle = std::chrono::milliseconds::zero());
void mark_root_unavailable(const RuntimeHost& host, const std::string& key);

}  // namespace quorex::directory_runtime
