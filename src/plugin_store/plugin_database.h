#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "core/poison_mutex.h"
#include "core/sqlite/database.h"
#include "plugin_store/plugin_store_error.h"

namespace quorex::plugin_store {

inline constexpr std::int32_t kPluginStoreApplicationId = sqlite::application_id_from_tag("QXPL");
inline constexpr std::int32_t kPluginStoreSchemaVersion = 1;

// The two host tables, CR LF line ends, exactly as every plugins.db stores them.
std::string_view plugin_host_schema_sql();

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
};

// The managed Plugin Store state.
class PluginStore {
 public:
  explicit PluginStore(sqlite::Database db)
      : guarded_(std::make_unique<PoisonMutex<PluginConnection>>("plugin store lock was poisoned",
                                                                 PluginConnection{.db = std::move(db), .transaction_owner = {}, .transaction_poisoned = false, .transaction_window = {}})) {}

  // Runs fn(PluginConnection&), which returns a PluginResult, under the plugin store lock. A
  // lock left unusable by a failed holder answers Invalid "plugin store lock was poisoned"
  // without running fn.
  template <class Fn>
  std::invoke_result_t<Fn, PluginConnection&> with_lock(Fn&& fn) {
    auto outcome = guarded_->with(std::forward<Fn>(fn));
    if (!outcome) return tl::unexpected(PluginStoreError::invalid(std::move(outcome).error()));
    return std::move(*outcome);
  }

 private:
  std::unique_ptr<PoisonMutex<PluginConnection>> guarded_;
};

// Creates a fresh plugins.db at `path` (never over anything there) and checks it. Any failure
// after the path was reserved closes the connection and removes the file and its -wal and -shm.
PluginResult<PluginStore> create_plugin_store(const std::filesystem::path& path);

// Opens and checks an existing plugins.db; a failure closes it and deletes nothing.
PluginResult<PluginStore> activate_plugin_store(const std::filesystem::path& path);

// Foreign keys on, trusted schema off, 5 s busy timeout, WAL, synchronous FULL; defensive,
// no attached databases and no extensions.
PluginResult<void> configure_plugin_connection(sqlite::Database& db);

// Proves that a host table exists and can be read; the count itself is not used.
PluginResult<std::uint64_t> count_plugin_store_rows(sqlite::Database& db, std::string_view table);

// Deletes the file and its "-wal" and "-shm" companions, ignoring every failure.
void remove_plugin_store_files(const std::filesystem::path& path);

}  // namespace quorex::plugin_store
