#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include <boost/asio/thread_pool.hpp>

#include "core/poison_mutex.h"
#include "core/sqlite/database.h"
#include "plugin_store/plugin_store_error.h"

namespace quorex::plugin_store {

inline constexpr std::int32_t kPluginStoreApplicationId = sqlite::application_id_from_tag("QXPL");
inline constexpr std::int32_t kPluginStoreSchemaVersion = 1;

// The two host tables, CR LF line ends, exactly as every plugins.db stores them.
std::string_view plugin_host_schema_sql();

// The longest a plug-in statement may run before it is interrupted.
inline constexpr std::chrono::seconds kPluginStatementTimeLimit{5};

// The longest text or blob a plug-in statement may make or store (SQLITE_LIMIT_LENGTH).
inline constexpr int kPluginValueByteLimit = 8 * 1024 * 1024;

// What the plugin store lock guards: the one connection to plugins.db, the owner token of
// the transaction open on it, and whether a failed rollback left the transaction state unknown.
// The open transaction also records the window that began it and when its owner last used it,
// so a window that goes away, or an owner that stops, does not lock everyone out.
struct PluginConnection {
  sqlite::Database db;
  std::optional<std::string> transaction_owner;
  bool transaction_poisoned = false;
  std::string transaction_window;
  std::chrono::steady_clock::time_point transaction_used{};
  std::chrono::steady_clock::duration transaction_idle_limit = std::chrono::seconds(60);
  std::chrono::steady_clock::duration statement_time_limit = kPluginStatementTimeLimit;
  // Plug-ins whose tables failed a start-up check, with the failure: their statements are refused.
  std::map<std::string, std::string> quarantined;
};

// Why the plug-in statement now running must stop: read on the statement's own thread by
// SQLite's progress handler, set from other threads without the plugin store lock (which the
// running statement holds).
class StatementWatch {
 public:
  enum class Stop { None, Deadline, WindowClosed, ShuttingDown };

  // Marks the start and the end of a statement run for `window`.
  void start(std::string_view window, std::chrono::steady_clock::time_point deadline);
  void finish();
  // Stops the running statement when `window` sent it.
  void stop_window(std::string_view window);
  // Stops the running statement and every later one.
  void stop_all() { shutting_down_ = true; }
  bool shutting_down() const { return shutting_down_; }
  // What stops the running statement now, if anything.
  Stop reason() const;

 private:
  std::mutex mutex_;
  std::string window_;
  bool running_ = false;
  std::atomic<bool> window_closed_{false};
  std::atomic<bool> shutting_down_{false};
  std::chrono::steady_clock::time_point deadline_{};
};

// The managed Plugin Store state. Plug-in commands run on its own one-thread executor, so a
// slow statement and the calls queued behind it never hold the shared blocking pool.
class PluginStore {
 public:
  explicit PluginStore(sqlite::Database db, std::map<std::string, std::string> quarantined = {})
      : guarded_(std::make_unique<PoisonMutex<PluginConnection>>(
            "plugin store lock was poisoned",
            PluginConnection{.db = std::move(db), .transaction_owner = {}, .transaction_poisoned = false,
                             .transaction_window = {}, .quarantined = std::move(quarantined)})),
        host_token_(new_host_token()),
        watch_(std::make_unique<StatementWatch>()),
        executor_(std::make_unique<boost::asio::thread_pool>(1)) {}

  // A store that could not be activated: every operation answers `reason`.
  static PluginStore unavailable(std::string reason) { return PluginStore(std::move(reason)); }

  PluginStore(PluginStore&&) = default;
  PluginStore& operator=(PluginStore&&) = default;
  ~PluginStore() { stop(); }

  // Runs fn(PluginConnection&), which returns a PluginResult, under the plugin store lock. A
  // lock left unusable by a failed holder answers Invalid "plugin store lock was poisoned"
  // without running fn.
  template <class Fn>
  std::invoke_result_t<Fn, PluginConnection&> with_lock(Fn&& fn) {
    if (!guarded_) return tl::unexpected(PluginStoreError::unavailable(unavailable_reason_));
    auto outcome = guarded_->with(std::forward<Fn>(fn));
    if (!outcome) return tl::unexpected(PluginStoreError::invalid(std::move(outcome).error()));
    return std::move(*outcome);
  }

  StatementWatch& watch() { return *watch_; }

  // The capability of the interface's own plug-in database layer: a statement that names no
  // plug-in runs only with it. Random per run, handed to the program's pages on request.
  const std::string& host_token() const { return host_token_; }
  bool is_host_token(std::string_view token) const;
  boost::asio::thread_pool& executor() { return *executor_; }

  // Interrupts the running statement, drops the queued calls and waits for the executor.
  void stop();

 private:
  explicit PluginStore(std::string reason)
      : unavailable_reason_(std::move(reason)),
        host_token_(new_host_token()),
        watch_(std::make_unique<StatementWatch>()),
        executor_(std::make_unique<boost::asio::thread_pool>(1)) {}

  static std::string new_host_token();

  std::unique_ptr<PoisonMutex<PluginConnection>> guarded_;
  std::string unavailable_reason_;
  std::string host_token_;
  std::unique_ptr<StatementWatch> watch_;
  std::unique_ptr<boost::asio::thread_pool> executor_;
};

// Creates a fresh plugins.db at `path` (never over anything there) and checks it. Any failure
// after the path was reserved closes the connection and removes the file and its -wal and -shm.
PluginResult<PluginStore> create_plugin_store(const std::filesystem::path& path);

// Opens and checks an existing plugins.db; a failure closes it and deletes nothing. A table
// that fails the foreign-key check quarantines the plug-ins that record it (the others keep
// working); one that no plug-in records fails the activation.
PluginResult<PluginStore> activate_plugin_store(const std::filesystem::path& path);

// Foreign keys on, trusted schema off, 5 s busy timeout, WAL, synchronous FULL; defensive,
// no attached databases, no extensions, and no text or blob above kPluginValueByteLimit.
PluginResult<void> configure_plugin_connection(sqlite::Database& db);

// Proves that a host table exists and can be read; the count itself is not used.
PluginResult<std::uint64_t> count_plugin_store_rows(sqlite::Database& db, std::string_view table);

// Deletes the file and its "-wal" and "-shm" companions, ignoring every failure.
void remove_plugin_store_files(const std::filesystem::path& path);

}  // namespace quorex::plugin_store
