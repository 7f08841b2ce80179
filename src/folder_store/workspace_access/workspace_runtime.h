#pragma once

// One runtime per Workspace Folder in use: its descriptor, five revisions, the cached open
// snapshot, its one SQLite connection and the named locks that order all work on it; the
// registry that finds a runtime by root path or by workspace id.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/fifo_mutex.h"
#include "core/result.h"
#include "core/sqlite/database.h"
#include "folder_store/folder_store.h"
#include "folder_store/workspace_access/lock_order.h"
#include "folder_store/workspace_access/named_lock.h"
#include "workspace/model/results.h"

namespace quorex::folder_store {

using workspace::WorkspaceDescriptor;
using workspace::WorkspaceOpenSnapshot;
using workspace::WorkspaceRevisions;

using WorkspaceClock = std::function<std::chrono::steady_clock::time_point()>;

// What a change touched; each kind raises `snapshot` and the revisions named.
enum class WorkspaceChangeKind : std::uint8_t {
  Snapshot = 0,    // none besides `snapshot`
  Schema = 1,      // saved views, page configuration, the schema document
  Properties = 2,  // property, option and relation definitions
  Catalog = 3,     // members, values, relations, tags
  Notes = 4,       // file notes
  All = 5,         // schema, properties, catalog and notes
};

bool is_portable(const WorkspaceDescriptor& descriptor);
// "WAL" for a bundle in the home folder, "DELETE" for a portable one.
std::string_view workspace_journal_mode(const WorkspaceDescriptor& descriptor);

// The descriptor as a reader or writer holds it, with the generation it was copied under.
struct TouchedDescriptor {
  WorkspaceDescriptor descriptor;
  std::uint64_t generation = 0;
  friend bool operator==(const TouchedDescriptor&, const TouchedDescriptor&) = default;
};

// The callbacks through which the runtimes reach the Folder Store.
struct WorkspaceStoreCallbacks {
  // None when the path is no Workspace Folder.
  std::function<Result<std::optional<WorkspaceDescriptor>>(const std::string& path)> resolve_workspace_path;
  // None when no registered Workspace Folder has the id.
  std::function<Result<std::optional<WorkspaceDescriptor>>(const std::string& workspace_id)> resolve_workspace_id;
  std::function<Result<WorkspaceOpenSnapshot>(const WorkspaceDescriptor&, const WorkspaceRevisions&,
                                              sqlite::Database&)>
      build_open_snapshot;
};

// How a runtime opens its connection: the bundle check that opens metadata.db, then the check
// of the fresh connection. Either failing leaves the slot empty.
// `open_reader`, when given, opens a read-only second connection to a bundle whose first
// connection passed both checks in the same generation.
struct WorkspaceConnectionSteps {
  std::function<Result<sqlite::Database>(const WorkspaceDescriptor&)> open;
  std::function<Status(const WorkspaceDescriptor&, sqlite::Database&)> prepare;
  std::function<Result<sqlite::Database>(const WorkspaceDescriptor&)> open_reader;
};

class WorkspaceAccess;
class WorkspaceConnectionLease;
class WorkspaceReadLease;

class WorkspaceRuntime {
 public:
  WorkspaceRuntime(WorkspaceDescriptor descriptor, WorkspaceConnectionSteps steps, WorkspaceClock clock);
  WorkspaceRuntime(const WorkspaceRuntime&) = delete;
  WorkspaceRuntime& operator=(const WorkspaceRuntime&) = delete;

  const std::string workspace_id;
  const WorkspaceConnectionSteps connection_steps;

  // Named locks that guard nothing but exclusivity. Order: "descriptor transition", then
  // "maintenance", then the global maintenance gate, then "writer", then the connection lock,
  // then "state"; "registry" after "descriptor transition" and "writer" only.
  NamedLock descriptor_transition{"descriptor transition"};
  NamedLock maintenance{"maintenance"};
  NamedLock writer{"writer", check_workspace_lock_before_folder_store_lock};

  std::atomic<std::uint64_t> maintenance_requests{0};

  // The data behind "state".
  struct State {
    WorkspaceDescriptor descriptor;
    std::chrono::steady_clock::time_point last_used;
    std::uint64_t descriptor_generation = 1;
    WorkspaceRevisions revisions{1, 1, 1, 1, 1};
    std::shared_ptr<const WorkspaceOpenSnapshot> cached_snapshot;
    std::optional<std::string> last_load_error;
  };

  // Runs fn(State&) under "state"; a poisoned lock runs nothing.
  template <class Fn>
  auto with_state(Fn&& fn) -> Result<decltype(fn(std::declval<State&>()))> {
    auto guard = QX_TRY(state_lock_.lock());
    if constexpr (std::is_void_v<decltype(fn(state_))>) {
      fn(state_);
      return {};
    } else {
      return fn(state_);
    }
  }

  std::chrono::steady_clock::time_point now() const { return clock_(); }
  // True while the connection lock is free (the idle sweep's test).
  bool connection_idle();

 private:
  friend class WorkspaceConnectionLease;
  friend void close_workspace_connection(WorkspaceRuntime& runtime);
  friend Result<WorkspaceConnectionLease> check_out_workspace_connection(WorkspaceRuntime& runtime,
                                                                         const TouchedDescriptor& touched);
  friend Result<WorkspaceReadLease> check_out_workspace_read_connection(WorkspaceRuntime& runtime,
                                                                        const TouchedDescriptor& touched);
  friend Result<WorkspaceConnectionLease> lend_workspace_connection(WorkspaceRuntime& runtime,
                                                                    const TouchedDescriptor& touched,
                                                                    std::unique_lock<FifoMutex> lock);
  void mark_connection_checked(std::uint64_t generation);
  void note_connection_released();

  WorkspaceClock clock_;
  NamedLock state_lock_{"state"};
  State state_;

  // The connection lock never reports poisoning: the next holder clears the mark and empties
  // the slot. Taken in turn, so a reader gets in between a reconcile's batches.
  FifoMutex connection_mutex_;
  bool connection_failed_ = false;
  std::optional<sqlite::Database> connection_;
  std::uint64_t connection_generation_ = 0;
  bool cell_request_ready_ = false;

  // Under `checks_mutex_`: the generation whose connection passed its checks (0: none), and a
  // count of the connection's releases, which wake the reads waiting for either.
  std::mutex checks_mutex_;
  std::condition_variable checks_changed_;
  std::uint64_t checked_generation_ = 0;
  std::uint64_t releases_ = 0;
  // The read-only second connection, lent under its own lock.
  std::mutex reader_mutex_;
  std::optional<sqlite::Database> reader_;
  std::uint64_t reader_generation_ = 0;
};

// The runtime's connection, lent under its connection lock; released when dropped. Dropped
// while an exception unwinds, it leaves the failed mark so the next checkout reopens.
class WorkspaceConnectionLease {
 public:
  WorkspaceConnectionLease(WorkspaceConnectionLease&& other) noexcept;
  WorkspaceConnectionLease& operator=(WorkspaceConnectionLease&&) = delete;
  ~WorkspaceConnectionLease();

  sqlite::Database& db() const { return *runtime_->connection_; }
  // The flag the cell reads keep on the slot: their request table exists on this connection.
  bool& cell_request_ready() const { return runtime_->cell_request_ready_; }
  void release();

 private:
  friend Result<WorkspaceConnectionLease> lend_workspace_connection(WorkspaceRuntime& runtime,
                                                                    const TouchedDescriptor& touched,
                                                                    std::unique_lock<FifoMutex> lock);
  WorkspaceConnectionLease(WorkspaceRuntime& runtime, std::unique_lock<FifoMutex> lock);
  WorkspaceRuntime* runtime_;
  std::unique_lock<FifoMutex> lock_;
  int exceptions_;
};

// The shared checkout of readers and writers: the connection opened under `touched`'s
// generation, opening or reopening it when the slot is empty or stale.
Result<WorkspaceConnectionLease> check_out_workspace_connection(WorkspaceRuntime& runtime,
                                                                const TouchedDescriptor& touched);

// A connection lent to one read: the runtime's own, or its read-only second connection.
class WorkspaceReadLease {
 public:
  explicit WorkspaceReadLease(WorkspaceConnectionLease lease) : own_(std::move(lease)) {}
  WorkspaceReadLease(sqlite::Database& reader, std::unique_lock<std::mutex> lock)
      : reader_(&reader), reader_lock_(std::move(lock)) {}

  sqlite::Database& db() const { return own_ ? own_->db() : *reader_; }

 private:
  std::optional<WorkspaceConnectionLease> own_;
  sqlite::Database* reader_ = nullptr;
  std::unique_lock<std::mutex> reader_lock_;
};

// For a read that need not see the connection holder's uncommitted work: the runtime's own
// connection when it is free; else, for a WAL bundle with a second-connection step, once the own
// connection of `touched`'s generation has passed its checks, the read-only second connection, so
// the read waits neither for a snapshot build nor for a reconcile's batch. Otherwise it queues for
// the own connection as any reader does.
Result<WorkspaceReadLease> check_out_workspace_read_connection(WorkspaceRuntime& runtime,
                                                               const TouchedDescriptor& touched);

// State operations. Each answers "Workspace runtime state lock was poisoned" when "state" is.
// Stamps the last use; the descriptor and its generation.
Result<TouchedDescriptor> touch_workspace_runtime(WorkspaceRuntime& runtime);
// No stamp.
Result<WorkspaceDescriptor> read_workspace_descriptor_copy(WorkspaceRuntime& runtime);
Result<WorkspaceRevisions> read_workspace_revisions(WorkspaceRuntime& runtime);
// Raises the revisions of the kind (saturating), drops the cached snapshot, stamps the use.
Status record_workspace_change(WorkspaceRuntime& runtime, WorkspaceChangeKind kind);
// A different descriptor replaces the stored one, raises its generation and all five
// revisions, drops the snapshot and closes the connection; an equal one only stamps the use.
Status apply_workspace_descriptor(WorkspaceRuntime& runtime, WorkspaceDescriptor descriptor);
// Empties the connection slot. Never fails.
void close_workspace_connection(WorkspaceRuntime& runtime);

// The cached open snapshot (without waiting for "writer"), or one built under "writer" and cached
// while no change arrives meanwhile (at most 8 builds, the last one without letting "writer" go).
Result<std::shared_ptr<const WorkspaceOpenSnapshot>> open_workspace_handle(WorkspaceRuntime& runtime,
                                                                           const WorkspaceStoreCallbacks& store);
// The same for a caller that already holds the runtime's "writer" lock.
Result<std::shared_ptr<const WorkspaceOpenSnapshot>> open_workspace_handle_under_writer(
    WorkspaceRuntime& runtime, const WorkspaceStoreCallbacks& store);

// The registry key of a path: its canonical form; else the canonical parent joined with the
// last component; else the path as given; invalid UTF-8 replaced.
std::string workspace_runtime_key(std::string_view path);

class WorkspaceAccess {
 public:
  // Weak, because the service lives in the store's own slot and must not keep the profile
  // alive for the reconciler workers, which notice when the store is gone.
  struct StoreParts {
    std::weak_ptr<ProfileStoreLock> profile;
    std::weak_ptr<StructuredRootIndexLock> structured_root_index;
  };

  static constexpr std::chrono::seconds kIdlePeriod{300};

  WorkspaceAccess(StoreParts parts, WorkspaceStoreCallbacks store,
                  std::function<WorkspaceConnectionSteps(const std::string& workspace_id)> runtime_factory,
                  WorkspaceClock clock = [] { return std::chrono::steady_clock::now(); });

  const StoreParts& store_parts() const { return parts_; }
  const WorkspaceStoreCallbacks& store() const { return store_; }
  std::chrono::steady_clock::time_point now() const { return clock_(); }

  // The registry's maps, under "registry".
  struct Registry {
    std::unordered_map<std::string, std::shared_ptr<WorkspaceRuntime>> runtimes;  // by workspace id
    std::unordered_map<std::string, std::string> paths;                            // root key to id
    std::vector<std::string> order;  // ids in the order they were first registered
    // Drops the id from both maps; closing the runtime's connection is the caller's part.
    std::shared_ptr<WorkspaceRuntime> erase(const std::string& id);
  };
  template <class Fn>
  auto with_registry(Fn&& fn) -> Result<decltype(fn(std::declval<Registry&>()))> {
    auto guard = QX_TRY(registry_lock_.lock());
    if constexpr (std::is_void_v<decltype(fn(registry_))>) {
      fn(registry_);
      return {};
    } else {
      return fn(registry_);
    }
  }

  // New references to every registered runtime, in registration order.
  Result<std::vector<std::shared_ptr<WorkspaceRuntime>>> registered_runtimes();
  std::size_t open_runtime_count();
  std::shared_ptr<WorkspaceRuntime> make_runtime(WorkspaceDescriptor descriptor) const;

 private:
  StoreParts parts_;
  WorkspaceStoreCallbacks store_;
  std::function<WorkspaceConnectionSteps(const std::string&)> runtime_factory_;
  WorkspaceClock clock_;
  NamedLock registry_lock_{"registry"};
  Registry registry_;
};

// The service over the Folder Store's callbacks; it does not fail.
std::shared_ptr<WorkspaceAccess> create_workspace_access(const FolderStore& store);

// Acquisition. Failures: "Not a Quorex Workspace Folder (descriptor not found)",
// "Workspace '<id>' is not registered", a poisoned lock, or the store's own text.
Result<std::shared_ptr<WorkspaceRuntime>> acquire_workspace_runtime(WorkspaceAccess& access, std::string_view path);
Result<std::shared_ptr<WorkspaceRuntime>> acquire_workspace_runtime_by_id(WorkspaceAccess& access,
                                                                          std::string_view workspace_id);
Result<std::shared_ptr<WorkspaceRuntime>> get_or_create_workspace_runtime(WorkspaceAccess& access,
                                                                          WorkspaceDescriptor descriptor);

// Reads answered from the cached snapshot.
Result<WorkspaceDescriptor> read_workspace_descriptor(WorkspaceAccess& access, std::string_view path);
// The descriptor the runtime holds, without building the open snapshot (which waits for
// "writer", held by a reconcile for as long as it walks the folder).
Result<WorkspaceDescriptor> read_workspace_identity(WorkspaceAccess& access, std::string_view path);
// Builds and caches the open snapshot when none is cached, for a read that follows; errors are
// left to that read.
void prepare_workspace_open_snapshot(WorkspaceAccess& access, std::string_view path);
Result<std::vector<workspace::PropertyDef>> read_workspace_schema(WorkspaceAccess& access, std::string_view path);
Result<std::vector<workspace::WorkspaceFile>> read_workspace_files(WorkspaceAccess& access, std::string_view path);
Result<std::vector<std::string>> read_noted_file_ids(WorkspaceAccess& access, std::string_view path);

}  // namespace quorex::folder_store
