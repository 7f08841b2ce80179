#pragma once

// The runtime's own record, shared by the session operations and the change worker.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/strand.hpp>

#include "core/poison_mutex.h"
#include "platform/folder_watcher.h"
#include "services/directory_runtime/directory_runtime.h"

namespace quorex::directory_runtime {

using Clock = std::chrono::steady_clock;

// The meeting point of the open that reads a folder and the opens that arrive meanwhile.
struct PendingDirectoryRead {
  enum class Outcome { Pending, Listed, Unlisted };
  std::mutex mutex;  // the Directory read wait lock
  std::condition_variable finished;
  Outcome outcome = Outcome::Pending;
  std::vector<FileEntry> listing;
};

struct DirectorySession {
  std::vector<FileEntry> entries;
  std::vector<FolderWatchEvent> pending_events;
  std::optional<std::string> active_workspace_root;
  std::optional<Clock::time_point> refresh_due;
  std::uint64_t filesystem_generation = 0;
  std::uint64_t watch_count = 0;
  std::map<std::string, std::uint64_t> references;  // window label to its share of watch_count
  std::shared_ptr<PendingDirectoryRead> read_in_progress;
  bool folder_unavailable = false;
  bool refresh_scheduled = false;
  bool loaded = false;
};

struct RuntimeRecord {
  std::map<std::string, DirectorySession> sessions;
  std::map<std::string, std::unique_ptr<platform::FolderWatcher>> watchers;
  // Emissions go through one strand so that they reach the windows in the order posted.
  std::optional<boost::asio::strand<boost::asio::io_context::executor_type>> emitter;
  bool shut_down = false;
};

struct Runtime {
  explicit Runtime(RuntimeOptions options) : options(std::move(options)) {}
  const RuntimeOptions options;
  PoisonMutex<RuntimeRecord> record{"Directory Runtime lock is poisoned"};
};

inline std::uint64_t saturating_increment(std::uint64_t value) {
  return value == UINT64_MAX ? value : value + 1;
}

// The watcher's handler for the folder `key` (see directory_worker.cpp).
platform::FolderWatcher::Handler folder_watch_handler(std::weak_ptr<Runtime> runtime, shell::App& app, std::string key);

// Starts the watcher of `key` unless it has one; called with the record locked.
Status ensure_watcher(RuntimeRecord& record, const std::shared_ptr<Runtime>& runtime, shell::App& app,
                      const std::string& key);

// The Folder Store's side: the Structured root set, reconciliation and availability.
folder_store::StructuredRootIndex structured_roots(shell::App& app);
void request_root_reconcile(shell::App& app, const std::string& key);
void mark_root_unavailable(shell::App& app, const std::string& key);

}  // namespace quorex::directory_runtime
