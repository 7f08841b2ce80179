/*
 * Hands out, for each workspace, one shared runtime and through it a SQLite connection and an
 * immutable snapshot that the read functions copy from. A request turns a path or id into a
 * registered runtime, takes the cached snapshot or builds one on a lent connection, and copies the
 * wanted part out. Two numbers keep this consistent: the descriptor generation tells whether a
 * connection is stale, and the revisions tell whether a finished build may be cached. Changes
 * raise these numbers and clear the cache in one step under the state lock. Locks are taken in the
 * order the header gives, so connections are closed after the state lock is released and the
 * registry is not held while a path is resolved.
 */
#include "folder_store/workspace_access/workspace_runtime.h"

#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <limits>

#include "core/utf8.h"
#include "folder_store/workspace_access/registry_steps.h"
#include "folder_store/workspace_access/workspace_frames.h"
#include "folder_store/workspace_access/workspace_store_callbacks.h"

namespace quorex::folder_store {
namespace {

constexpr const char* kNotAWorkspace = "Not a Quorex Workspace Folder (descriptor not found)";
constexpr int kMaxSnapshotBuilds = 8;

// Stops at the maximum instead of wrapping to 0. Generations start at 1, and 0 stands for "no
// checked connection", so a wrapped generation would be mistaken for that mark.
void raise(std::uint64_t& counter) {
  if (counter != std::numeric_limits<std::uint64_t>::max()) ++counter;
}

void raise_all(WorkspaceRevisions& revisions) {
  raise(revisions.snapshot);
  raise(revisions.schema);
  raise(revisions.properties);
  raise(revisions.catalog);
  raise(revisions.notes);
}

// realpath needs the whole path to exist, so a deleted folder gives none here. Called with a null
// buffer, it allocates the result, which has to go back through free.
std::optional<std::string> canonical_path(const std::string& path) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (!resolved) return std::nullopt;
  std::string out(resolved);
  ::free(resolved);
  return out;
}

}  // namespace

// The connection under `lock`, opened or reopened for `touched` when the slot is empty or stale.
Result<WorkspaceConnectionLease> lend_workspace_connection(WorkspaceRuntime& runtime, const TouchedDescriptor& touched,
                                                           std::unique_lock<FifoMutex> lock);

// Only the exact text "portable" counts; any other storage mode is handled as a home-folder bundle
// and gets WAL.
bool is_portable(const WorkspaceDescriptor& descriptor) { return descriptor.storageMode == "portable"; }

std::string_view workspace_journal_mode(const WorkspaceDescriptor& descriptor) {
  return is_portable(descriptor) ? "DELETE" : "WAL";
}

// SQLite counts from the moment the connection was opened, so only two readings from the same
// connection can be compared. A reopened connection starts again at 0.
std::int64_t workspace_connection_changes(sqlite::Database& db) { return sqlite3_total_changes64(db.handle()); }

// ---- runtime -------------------------------------------------------------------------------

WorkspaceRuntime::WorkspaceRuntime(WorkspaceDescriptor descriptor, WorkspaceConnectionSteps steps,
                                   WorkspaceClock clock)
    : workspace_id(descriptor.workspaceId), connection_steps(std::move(steps)), clock_(std::move(clock)) {
  // The descriptor is moved only here, after the initializer list has copied its id into the
  // constant member.
  state_.descriptor = std::move(descriptor);
  // Without this stamp a new runtime would carry the clock's epoch as its last use and look long
  // idle.
  state_.last_used = clock_();
}

// The lock is tried, not waited for, and let go again on return, so the answer may be outdated as
// soon as the caller has it. Reads running on the second connection do not count as use here.
bool WorkspaceRuntime::connection_idle() {
  std::unique_lock lock(connection_mutex_, std::try_to_lock);
  return lock.owns_lock();
}

// Remembers how many exceptions are already in flight. A lease taken during unwinding can then
// tell an older exception from one raised while it was held.
WorkspaceConnectionLease::WorkspaceConnectionLease(WorkspaceRuntime& runtime, std::unique_lock<FifoMutex> lock)
    : runtime_(&runtime), lock_(std::move(lock)), exceptions_(std::uncaught_exceptions()) {}

// The moved-from lease no longer owns the lock, so its destructor returns early and the release is
// counted once.
WorkspaceConnectionLease::WorkspaceConnectionLease(WorkspaceConnectionLease&& other) noexcept
    : runtime_(other.runtime_), lock_(std::move(other.lock_)), exceptions_(other.exceptions_) {}

WorkspaceConnectionLease::~WorkspaceConnectionLease() { release(); }

void WorkspaceConnectionLease::release() {
  if (!lock_.owns_lock()) return;
  // Compares with the count at checkout: taken at 0 and dropped at 1 marks the connection as
  // failed, taken at 1 and dropped at 1 does not. The mark is written before the unlock because
  // the connection lock guards it.
  if (std::uncaught_exceptions() > exceptions_) runtime_->connection_failed_ = true;
  // The unlock comes before the wake-up, so that a woken read can find the lock free when it tries
  // again.
  lock_.unlock();
  runtime_->note_connection_released();
}

// The count changes under the checks lock, so a read that has tested its condition but is not yet
// asleep cannot miss the release.
void WorkspaceRuntime::note_connection_released() {
  {
    std::scoped_lock checks(checks_mutex_);
    ++releases_;
  }
  checks_changed_.notify_all();
}

// Called with the connection lock held. Passing 0 withdraws the approval, and reads that have not
// yet seen it wait until a connection passes its checks again.
void WorkspaceRuntime::mark_connection_checked(std::uint64_t generation) {
  {
    std::scoped_lock checks(checks_mutex_);
    checked_generation_ = generation;
  }
  checks_changed_.notify_all();
}

Result<WorkspaceConnectionLease> check_out_workspace_connection(WorkspaceRuntime& runtime,
                                                                const TouchedDescriptor& touched) {
  // The lock-order check runs before the connection lock is requested, since that request may
  // block.
  check_workspace_lock_before_folder_store_lock();
  return lend_workspace_connection(runtime, touched, std::unique_lock(runtime.connection_mutex_));
}

Result<WorkspaceConnectionLease> lend_workspace_connection(WorkspaceRuntime& runtime, const TouchedDescriptor& touched,
                                                           std::unique_lock<FifoMutex> lock) {
  // A checkout that fails lets go of the lock as a lease does, waking the reads that wait for it.
  struct LetGo {
    // Both members are references: the guard watches the caller's lock object itself. On success
    // that lock has been moved into the lease, so the destructor finds nothing owned and does
    // nothing; on a failed open or prepare it unlocks and counts the release.
    WorkspaceRuntime& runtime;
    std::unique_lock<FifoMutex>& lock;
    ~LetGo() {
      if (!lock.owns_lock()) return;
      lock.unlock();
      runtime.note_connection_released();
    }
  } let_go{runtime, lock};
  // The last holder was unwound by an exception, so the connection may be in the middle of a
  // transaction. It is dropped and the code below opens a new one.
  if (runtime.connection_failed_) {
    runtime.connection_failed_ = false;
    runtime.connection_.reset();
  }
  // A connection opened for generation 1 is not lent to a caller holding generation 2, whose
  // descriptor may name another root or storage mode.
  if (runtime.connection_ && runtime.connection_generation_ != touched.generation) runtime.connection_.reset();
  if (!runtime.connection_) {
    // Approval is withdrawn before the open, so reads are not sent to the second connection while
    // the bundle is still being checked.
    runtime.mark_connection_checked(0);
    auto opened = runtime.connection_steps.open(touched.descriptor);
    if (!opened) return fail(std::move(opened).error());
    sqlite::Database db = std::move(*opened);
    if (runtime.connection_steps.prepare) {
      auto prepared = runtime.connection_steps.prepare(touched.descriptor, db);
      if (!prepared) return fail(std::move(prepared).error());
    }
    // The slot is filled only after both steps have succeeded. A failure above leaves it empty,
    // and the next checkout starts over with the open.
    runtime.connection_.emplace(std::move(db));
    runtime.connection_generation_ = touched.generation;
    // The request table belonged to the previous connection, so the flag must not carry over to
    // the new one.
    runtime.cell_request_ready_ = false;
    runtime.mark_connection_checked(touched.generation);
  }
  // The lease dereferences the slot without testing it, so an empty slot or a database that is not
  // open has to be turned away here.
  if (!runtime.connection_ || !runtime.connection_->is_open()) {
    return fail("Workspace connection initialized before callback");
  }
  return WorkspaceConnectionLease(runtime, std::move(lock));
}

Result<WorkspaceReadLease> check_out_workspace_read_connection(WorkspaceRuntime& runtime,
                                                               const TouchedDescriptor& touched) {
  check_workspace_lock_before_folder_store_lock();
  const auto own = [&](std::unique_lock<FifoMutex> lock) -> Result<WorkspaceReadLease> {
    return WorkspaceReadLease(QX_TRY(lend_workspace_connection(runtime, touched, std::move(lock))));
  };
  // In WAL mode a second connection can read the last committed state while the first one writes.
  // With a rollback journal the two would block each other, so such reads queue for the single
  // connection.
  if (!runtime.connection_steps.open_reader || workspace_journal_mode(touched.descriptor) != "WAL") {
    return own(std::unique_lock(runtime.connection_mutex_));
  }
  // The own connection while it is free; the second one once the own has passed its checks.
  {
    std::unique_lock checks(runtime.checks_mutex_);
    while (runtime.checked_generation_ != touched.generation) {
      // The count is noted before the lock is tried. If it is 7, the try fails and the holder then
      // lets go, the count becomes 8 and the wait below returns at once instead of missing that
      // release.
      const std::uint64_t seen = runtime.releases_;
      // The checks lock has to be free here: lending the connection may call
      // mark_connection_checked, which takes the same non-recursive mutex.
      checks.unlock();
      std::unique_lock lock(runtime.connection_mutex_, std::try_to_lock);
      if (lock.owns_lock()) return own(std::move(lock));
      checks.lock();
      runtime.checks_changed_.wait(checks, [&] {
        return runtime.checked_generation_ == touched.generation || runtime.releases_ != seen;
      });
    }
  }
  // The bundle has passed its checks by now. The own connection is still preferred when free;
  // otherwise the read moves on to the second one.
  std::unique_lock lock(runtime.connection_mutex_, std::try_to_lock);
  if (lock.owns_lock()) return own(std::move(lock));
  // There is one second connection, so reads that share it run one after another.
  std::unique_lock reading(runtime.reader_mutex_);
  if (runtime.reader_ && runtime.reader_generation_ != touched.generation) runtime.reader_.reset();
  if (!runtime.reader_) {
    // If the open fails, the slot stays empty and the reader lock is released on return, so a
    // later read tries again.
    runtime.reader_.emplace(QX_TRY(runtime.connection_steps.open_reader(touched.descriptor)));
    runtime.reader_generation_ = touched.generation;
  }
  // The lease points into the runtime's slot. Its lock keeps close_workspace_connection from
  // emptying that slot while the read runs.
  return WorkspaceReadLease(*runtime.reader_, std::move(reading));
}

// Waits for the holders of both connections, one after the other and never with both locks held.
// The calling thread must have dropped its own leases first, or it would wait for itself.
void close_workspace_connection(WorkspaceRuntime& runtime) {
  {
    std::scoped_lock lock(runtime.connection_mutex_);
    runtime.connection_failed_ = false;
    runtime.connection_.reset();
    runtime.cell_request_ready_ = false;
    runtime.mark_connection_checked(0);
  }
  std::scoped_lock reading(runtime.reader_mutex_);
  runtime.reader_.reset();
}

Result<TouchedDescriptor> touch_workspace_runtime(WorkspaceRuntime& runtime) {
  // The clock is a supplied function, so it is called before the state lock is taken.
  const auto now = runtime.now();
  return runtime.with_state([&](WorkspaceRuntime::State& state) {
    state.last_used = now;
    // Both values are copied under one lock, so the generation always belongs to this descriptor.
    return TouchedDescriptor{state.descriptor, state.descriptor_generation};
  });
}

Result<WorkspaceDescriptor> read_workspace_descriptor_copy(WorkspaceRuntime& runtime) {
  return runtime.with_state([](WorkspaceRuntime::State& state) { return state.descriptor; });
}

Result<WorkspaceRevisions> read_workspace_revisions(WorkspaceRuntime& runtime) {
  return runtime.with_state([](WorkspaceRuntime::State& state) { return state.revisions; });
}

Status record_workspace_change(WorkspaceRuntime& runtime, WorkspaceChangeKind kind) {
  const auto now = runtime.now();
  return runtime.with_state([&](WorkspaceRuntime::State& state) {
    WorkspaceRevisions& revisions = state.revisions;
    // Raised for every kind, so any change can be noticed by this number. With all five at 1, a
    // Notes change gives snapshot 2 and notes 2, and the rest stay at 1.
    raise(revisions.snapshot);
    switch (kind) {
      case WorkspaceChangeKind::Snapshot: break;
      case WorkspaceChangeKind::Schema: raise(revisions.schema); break;
      case WorkspaceChangeKind::Properties: raise(revisions.properties); break;
      case WorkspaceChangeKind::Catalog: raise(revisions.catalog); break;
      case WorkspaceChangeKind::Notes: raise(revisions.notes); break;
      case WorkspaceChangeKind::All:
        raise(revisions.schema);
        raise(revisions.properties);
        raise(revisions.catalog);
        raise(revisions.notes);
        break;
    }
    // Clearing the cache in the same locked step as raising the revisions also covers a build in
    // progress: it finds the revisions changed and does not store its result.
    state.cached_snapshot.reset();
    state.last_used = now;
  });
}

Status apply_workspace_descriptor(WorkspaceRuntime& runtime, WorkspaceDescriptor descriptor) {
  const auto now = runtime.now();
  auto changed = runtime.with_state([&](WorkspaceRuntime::State& state) {
    state.last_used = now;
    // Compared by value, so applying the same descriptor again keeps the connection and the cached
    // snapshot.
    if (state.descriptor == descriptor) return false;
    state.descriptor = std::move(descriptor);
    raise(state.descriptor_generation);
    raise_all(state.revisions);
    state.cached_snapshot.reset();
    return true;
  });
  if (!changed) return fail(std::move(changed).error());
  // Closing happens outside the state lock, because the connection lock comes before it in the
  // lock order. A checkout that slips in between is covered by the raised generation, which makes
  // it reopen. The result holds a flag: the test above asks whether the lock failed, this one
  // whether the descriptor changed.
  if (*changed) close_workspace_connection(runtime);
  return {};
}

Result<std::shared_ptr<const WorkspaceOpenSnapshot>> open_workspace_handle(WorkspaceRuntime& runtime,
                                                                           const WorkspaceStoreCallbacks& store) {
  // A built snapshot is answered without waiting for a writer (a reconcile holds it for long):
  // every change clears it before its writer lets go, so a reader never sees one older than a
  // change that was answered.
  const auto now = runtime.now();
  auto cached = QX_TRY(runtime.with_state([&](WorkspaceRuntime::State& state) {
    state.last_used = now;
    return state.cached_snapshot;
  }));
  // A writer unwound by an exception may have left rows its snapshot does not show.
  if (cached && !runtime.writer.seen_poisoned()) return cached;
  auto writing = QX_TRY(runtime.writer.lock());
  return open_workspace_handle_under_writer(runtime, store);
}

Result<std::shared_ptr<const WorkspaceOpenSnapshot>> open_workspace_handle_under_writer(
    WorkspaceRuntime& runtime, const WorkspaceStoreCallbacks& store) {
  // Only changes recorded without "writer" (a descriptor refresh, a rename outside any writer)
  // can overtake a build, so the loop ends; the last build is answered uncached.
  for (int build = 1;; ++build) {
    const auto now = runtime.now();
    struct Start {
      std::shared_ptr<const WorkspaceOpenSnapshot> cached;
      TouchedDescriptor touched;
      WorkspaceRevisions revisions;
    };
    auto start = QX_TRY(runtime.with_state([&](WorkspaceRuntime::State& state) {
      state.last_used = now;
      // Descriptor, generation and revisions are taken together, as the baseline the finished
      // build is compared with.
      return Start{state.cached_snapshot, {state.descriptor, state.descriptor_generation}, state.revisions};
    }));
    // Looked up again under the writer lock: of several callers that waited for it, the first
    // builds and the others get that snapshot here.
    if (start.cached) return start.cached;

    // A placeholder that both branches below replace.
    Result<WorkspaceOpenSnapshot> built = fail(std::string());
    {
      // The inner scope gives the connection back before the result is settled, so waiting readers
      // can go on.
      auto lease = check_out_workspace_connection(runtime, start.touched);
      if (!lease) {
        built = fail(std::move(lease).error());
      } else {
        built = store.build_open_snapshot(start.touched.descriptor, start.revisions, lease->db());
      }
    }
    auto snapshot = built ? std::make_shared<const WorkspaceOpenSnapshot>(std::move(*built)) : nullptr;
    // An empty optional means "build again". A failed build is recorded and returned at once,
    // without another attempt.
    auto settled = QX_TRY(runtime.with_state([&](WorkspaceRuntime::State& state) -> std::optional<Result<std::shared_ptr<const WorkspaceOpenSnapshot>>> {
      if (!snapshot) {
        state.last_load_error = built.error();
        return Result<std::shared_ptr<const WorkspaceOpenSnapshot>>(fail(built.error()));
      }
      // A build begun at snapshot revision 4 is not stored if a rename has raised it to 5
      // meanwhile; the next round starts from 5. Storing it would hide the rename from later
      // readers until another change.
      if (state.descriptor_generation == start.touched.generation && state.revisions == start.revisions) {
        state.last_load_error.reset();
        state.cached_snapshot = snapshot;
        return Result<std::shared_ptr<const WorkspaceOpenSnapshot>>(snapshot);
      }
      return std::nullopt;
    }));
    if (settled) return std::move(*settled);
    if (build == kMaxSnapshotBuilds) return snapshot;
  }
}

// ---- registry ------------------------------------------------------------------------------

std::string workspace_runtime_key(std::string_view path) {
  const std::string given(path);
  // Resolves symbolic links and "..", so different spellings of an existing folder share one key.
  if (auto canonical = canonical_path(given)) return to_utf8_lossy(*canonical);
  std::string trimmed = given;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  const std::filesystem::path as_path(trimmed);
  // For a folder that is gone but whose parent remains. If "/data" links to "/mnt/data", the path
  // "/data/team/" is trimmed to "/data/team" and gives "/mnt/data/team". Without trimming the last
  // component would be empty. "." and ".." are left out because they are not names of an entry in
  // the parent.
  if (as_path.has_parent_path() && as_path.has_filename() && as_path.filename() != "." &&
      as_path.filename() != "..") {
    if (auto parent = canonical_path(as_path.parent_path().string())) {
      return to_utf8_lossy((std::filesystem::path(*parent) / as_path.filename()).string());
    }
  }
  return to_utf8_lossy(given);
}

WorkspaceAccess::WorkspaceAccess(StoreParts parts, WorkspaceStoreCallbacks store,
                                 std::function<WorkspaceConnectionSteps(const std::string&)> runtime_factory,
                                 WorkspaceClock clock)
    : parts_(std::move(parts)),
      store_(std::move(store)),
      runtime_factory_(std::move(runtime_factory)),
      clock_(std::move(clock)) {}

// Returns the runtime, or null for an unknown id, so the caller can close it after letting the
// registry go. The id must not refer to a string inside the registry, because the first erase
// could destroy it before the later ones use it.
std::shared_ptr<WorkspaceRuntime> WorkspaceAccess::Registry::erase(const std::string& id) {
  std::shared_ptr<WorkspaceRuntime> gone;
  if (auto found = runtimes.find(id); found != runtimes.end()) {
    gone = std::move(found->second);
    runtimes.erase(found);
  }
  std::erase_if(paths, [&](const auto& entry) { return entry.second == id; });
  std::erase(order, id);
  return gone;
}

std::shared_ptr<WorkspaceRuntime> WorkspaceAccess::make_runtime(WorkspaceDescriptor descriptor) const {
  // The factory needs the id, so it is called before the descriptor is moved away.
  WorkspaceConnectionSteps steps = runtime_factory_(descriptor.workspaceId);
  return std::make_shared<WorkspaceRuntime>(std::move(descriptor), std::move(steps), clock_);
}

Result<std::vector<std::shared_ptr<WorkspaceRuntime>>> WorkspaceAccess::registered_runtimes() {
  return with_registry([](Registry& registry) { return snapshot_registered_runtimes(registry); });
}

std::size_t WorkspaceAccess::open_runtime_count() {
  auto count = with_registry([](Registry& registry) { return registry.runtimes.size(); });
  // A failed registry lock is also reported as 0.
  return count ? *count : 0;
}

std::shared_ptr<WorkspaceAccess> create_workspace_access(const FolderStore& store) {
  WorkspaceConnectionSteps steps = make_workspace_connection_steps(store);
  return std::make_shared<WorkspaceAccess>(
      WorkspaceAccess::StoreParts{store.profile, store.structured_root_index}, make_workspace_store_callbacks(store),
      [steps](const std::string&) { return steps; });
}

Result<std::shared_ptr<WorkspaceRuntime>> acquire_workspace_runtime(WorkspaceAccess& access, std::string_view path) {
  const std::string key = workspace_runtime_key(path);
  auto known = QX_TRY(access.with_registry([&](WorkspaceAccess::Registry& registry) {
    std::shared_ptr<WorkspaceRuntime> found;
    // A path whose id has no runtime counts as unknown and is resolved again. A hit is returned
    // with the descriptor it already holds, without asking the store.
    if (auto id = registry.paths.find(key); id != registry.paths.end()) {
      if (auto runtime = registry.runtimes.find(id->second); runtime != registry.runtimes.end()) {
        found = runtime->second;
      }
    }
    return found;
  }));
  if (known) return known;
  // Runs without the registry lock, so a slow lookup does not hold up other workspaces. Two
  // threads may both resolve the same path; the creation step then gives them the same runtime.
  auto resolved = QX_TRY(access.store().resolve_workspace_path(std::string(path)));
  if (!resolved) return fail(kNotAWorkspace);
  return get_or_create_workspace_runtime(access, std::move(*resolved));
}

Result<std::shared_ptr<WorkspaceRuntime>> acquire_workspace_runtime_by_id(WorkspaceAccess& access,
                                                                          std::string_view workspace_id) {
  const std::string id(workspace_id);
  auto known = QX_TRY(access.with_registry([&](WorkspaceAccess::Registry& registry) {
    auto found = registry.runtimes.find(id);
    return found == registry.runtimes.end() ? nullptr : found->second;
  }));
  if (known) return known;
  auto resolved = QX_TRY(access.store().resolve_workspace_id(id));
  if (!resolved) return fail("Workspace '" + id + "' is not registered");
  return get_or_create_workspace_runtime(access, std::move(*resolved));
}

Result<std::shared_ptr<WorkspaceRuntime>> get_or_create_workspace_runtime(WorkspaceAccess& access,
                                                                          WorkspaceDescriptor descriptor) {
  auto runtime = QX_TRY(access.with_registry([&](WorkspaceAccess::Registry& registry) {
    // Finding and creating happen in one locked step, so concurrent callers for one id share a
    // runtime.
    auto& slot = registry.runtimes[descriptor.workspaceId];
    if (!slot) {
      slot = access.make_runtime(descriptor);
      registry.order.push_back(descriptor.workspaceId);
    }
    return slot;
  }));
  // Taken after the registry has been released, as the lock order asks, and held until return, so
  // that the descriptor and the path entry of two callers cannot get mixed.
  auto transition = QX_TRY(runtime->descriptor_transition.lock());
  // Changes nothing but the last use for a runtime just created from this descriptor. For an older
  // one with another root path it raises the generation and closes the connection.
  QX_TRY_VOID(apply_workspace_descriptor(*runtime, descriptor));
  // Computed outside the registry lock because it reads the file system.
  const std::string key = workspace_runtime_key(descriptor.rootPath);
  QX_TRY_VOID(access.with_registry([&](WorkspaceAccess::Registry& registry) {
    // Removes earlier roots of this id: after a move from "/a/old" to "/a/new" the old key no
    // longer leads to the runtime.
    std::erase_if(registry.paths, [&](const auto& entry) { return entry.second == descriptor.workspaceId; });
    registry.paths[key] = descriptor.workspaceId;
    auto& slot = registry.runtimes[descriptor.workspaceId];
    // The id may have been erased since the first registry step. It is then entered again, and
    // only in that case added to the order, which keeps it from being listed twice.
    if (!slot) registry.order.push_back(descriptor.workspaceId);
    slot = runtime;
  }));
  return runtime;
}

namespace {

template <class Copy>
auto read_from_snapshot(WorkspaceAccess& access, std::string_view path, Copy copy)
    -> Result<decltype(copy(std::declval<const WorkspaceOpenSnapshot&>()))> {
  auto runtime = QX_TRY(acquire_workspace_runtime(access, path));
  auto snapshot = QX_TRY(open_workspace_handle(*runtime, access.store()));
  // Copies from an immutable snapshot without holding a lock. The shared pointer keeps it alive
  // even if a change clears the cache meanwhile, and the result is a value that outlives it.
  return copy(*snapshot);
}

}  // namespace

Result<WorkspaceDescriptor> read_workspace_descriptor(WorkspaceAccess& access, std::string_view path) {
  return read_from_snapshot(access, path, [](const WorkspaceOpenSnapshot& s) { return s.descriptor; });
}

Result<WorkspaceDescriptor> read_workspace_identity(WorkspaceAccess& access, std::string_view path) {
  auto runtime = QX_TRY(acquire_workspace_runtime(access, path));
  return read_workspace_descriptor_copy(*runtime);
}

void prepare_workspace_open_snapshot(WorkspaceAccess& access, std::string_view path) {
  if (auto runtime = acquire_workspace_runtime(access, path)) (void)open_workspace_handle(**runtime, access.store());
}

Result<std::vector<workspace::PropertyDef>> read_workspace_schema(WorkspaceAccess& access, std::string_view path) {
  return read_from_snapshot(access, path, [](const WorkspaceOpenSnapshot& s) { return s.properties; });
}

Result<std::vector<workspace::WorkspaceFile>> read_workspace_files(WorkspaceAccess& access, std::string_view path) {
  return read_from_snapshot(access, path, [](const WorkspaceOpenSnapshot& s) { return s.files; });
}

Result<std::vector<std::string>> read_noted_file_ids(WorkspaceAccess& access, std::string_view path) {
  return read_from_snapshot(access, path, [](const WorkspaceOpenSnapshot& s) { return s.notedFileIds; });
}

}  // namespace quorex::folder_store
