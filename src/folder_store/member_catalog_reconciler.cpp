/*
 * Runs member catalog reconciles for workspace folders on two detached workers that share one
 * scheduler. A request marks its path in a table and puts it in a queue; a worker takes the first
 * path that is due, runs it without the lock, publishes the result, answers the waiting callers
 * and then settles whether the path runs again. Queue, table and counters are touched under the
 * scheduler's mutex. Threads hold the scheduler by shared pointer, and shutdown waits until the
 * workers have ended. The run itself takes the workspace's maintenance lock, a place in the global
 * gate and the writer lock, in that order.
 */
#include "folder_store/member_catalog_reconciler.h"

#include <algorithm>
#include <array>
#include <exception>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "folder_store/folder_availability.h"
#include "folder_store/structured/bundle_verification.h"

namespace quorex::folder_store {

namespace {

constexpr const char* kSchedulerPoisoned = "Member catalog scheduler lock is poisoned";
constexpr const char* kWorkerStopped = "Member catalog reconciliation worker stopped";
constexpr const char* kSpawnFailed = "failed to spawn thread";
constexpr const char* kReconciledEvent = "workspace-catalog-reconciled";
constexpr unsigned kWorkers = 2;
// Indexed by the entry's retry count: the first failure waits 100 ms, the second 250 and the third
// 500. A fourth in a row gets no further retry.
constexpr std::array<std::chrono::milliseconds, 3> kRetryDelays{std::chrono::milliseconds(100),
                                                                std::chrono::milliseconds(250),
                                                                std::chrono::milliseconds(500)};

using Reply = std::promise<Result<ReconcileResult>>;

using Clock = std::chrono::steady_clock;

// The state of one path. A path stands in the queue once exactly when queued is true, and queued
// and running are never both true, so two workers cannot reconcile the same folder at once.
struct ReconcileQueueEntry {
  // Callers whose run has not started yet. Destroying an unanswered promise wakes its caller with
  // a broken promise, which is how waiters are released without a result.
  std::vector<Reply> waiters;
  std::uint64_t retry_count = 0;
  bool queued = false;
  bool running = false;
  // Set by a request that comes during a run, because that run may already have passed what the
  // request is about.
  bool rerun_requested = false;
  // A queued run that is not taken before then; none: taken in its turn.
  std::optional<Clock::time_point> not_before;
};

}  // namespace

// Everything below the mutex is guarded by it. An exception while it is held poisons it.
struct MemberCatalogReconciler::Scheduler {
  MemberCatalogRun run;
  // Weak, so that workers do not keep the profile store open after its owners let it go.
  std::weak_ptr<ProfileStoreLock> profile;
  EventSink* events = nullptr;
  ThreadStarter start_thread;

  std::mutex mutex;
  std::condition_variable wake;
  std::condition_variable workers_changed;
  std::deque<std::string> queue;
  std::unordered_map<std::string, ReconcileQueueEntry> table;
  // Final once set: workers stop taking paths, waiting requests fail and background ones are
  // dropped.
  bool poisoned = false;
  bool stopping = false;
  // Counts a worker from just before its thread starts until worker_ended, so shutdown also waits
  // for one that has not run yet.
  unsigned alive = 0;
  // Workers still to be started. It stays above zero when a thread could not start, and a later
  // waiting request tries again if none is alive.
  unsigned unstarted = kWorkers;
  bool workers_ended = false;
};

using Scheduler = MemberCatalogReconciler::Scheduler;

namespace {

void member_catalog_reconciliation_worker(const std::shared_ptr<Scheduler>& scheduler);

// Called with the lock held; the new workers wait for it.
void start_missing_workers(const std::shared_ptr<Scheduler>& scheduler) {
  auto& s = *scheduler;
  while (s.unstarted > 0) {
    ++s.alive;
    --s.unstarted;
    // The thread's copy of the shared pointer keeps the mutex and queue valid for as long as the
    // detached worker uses them.
    if (!s.start_thread([scheduler] { member_catalog_reconciliation_worker(scheduler); })) {
      --s.alive;
      ++s.unstarted;
      return;
    }
  }
}

void requeue_at_front(Scheduler& s, ReconcileQueueEntry& entry, const std::string& path) {
  entry.rerun_requested = false;
  entry.queued = true;
  entry.not_before.reset();
  s.queue.push_front(path);
  s.wake.notify_one();
}

// What follows a run, decided with the lock held; a delay asks for a delayed retry.
std::optional<std::chrono::milliseconds> settle_run(Scheduler& s, const std::string& path, bool succeeded,
                                                    bool served) {
  auto& entry = s.table[path];
  entry.running = false;
  // The worker took the earlier waiters before the run, so those found here arrived during it and
  // need a run of their own.
  const bool asked_again = !entry.waiters.empty() || entry.rerun_requested;
  if (succeeded) {
    entry.retry_count = 0;
  } else if (!served && entry.waiters.empty()) {
    // Only a failed run that answered nobody and has nobody waiting is retried; callers who got
    // the error can ask again themselves. With a count of 0 this returns 100 ms and leaves 1; with
    // 3 it gives no delay. If a rerun was requested, the count still rises but the path goes back
    // at once.
    if (entry.retry_count < kRetryDelays.size()) {
      const auto delay = kRetryDelays[entry.retry_count];
      ++entry.retry_count;
      if (!entry.rerun_requested) return delay;
    }
  }
  if (asked_again) requeue_at_front(s, entry, path);
  return std::nullopt;
}

// Sleeps on a thread of its own, so neither worker is held up. shutdown does not count this
// thread: it owns a share of the scheduler and returns on waking once stopping is set.
void retry_member_catalog_reconcile_later(const std::shared_ptr<Scheduler>& scheduler, const std::string& path,
                                          std::chrono::milliseconds delay) {
  std::this_thread::sleep_for(delay);
  auto& s = *scheduler;
  std::scoped_lock lock(s.mutex);
  if (s.poisoned || s.stopping) return;
  try {
    auto& entry = s.table[path];
    // A request made during the sleep has already brought the path back, and queueing it again
    // would put it in the queue twice.
    if (entry.running || entry.queued) return;
    entry.queued = true;
    s.queue.push_back(path);
    s.wake.notify_one();
  } catch (...) {
    s.poisoned = true;
  }
}

bool catalog_changed(const ReconcileResult& result) {
  return result.indexed != 0 || result.missing != 0 || result.recovered != 0;
}

// After a successful run: the folder is available again, and a changed catalog is announced.
// Neither outcome changes the run's.
void publish_run(Scheduler& s, const std::string& path, const MemberCatalogReconcileReport& report) {
  // Called without the scheduler's mutex, so a slow database or event sink does not block new
  // requests. Exceptions stop here because the waiters have yet to be answered.
  try {
    (void)update_folder_availability(s.profile, path, true);
  } catch (...) {
  }
  if (!catalog_changed(report.result) || s.events == nullptr) return;
  try {
    s.events->emit_all(kReconciledEvent, workspace::encode_catalog_reconciled_payload(
                                             {report.workspace_id, path, report.catalog_revision, report.result}));
  } catch (...) {
  }
}

// The last worker to end releases every waiter; later waiting requests fail at once.
void worker_ended(Scheduler& s) {
  std::scoped_lock lock(s.mutex);
  --s.alive;
  if (s.alive == 0) {
    s.workers_ended = true;
    // Without a worker these promises would never be set; clearing them breaks them and wakes
    // their callers.
    for (auto& [path, entry] : s.table) entry.waiters.clear();
  }
  s.workers_changed.notify_all();
}

// The first queued path whose run may start, taken off the queue; waits until one may, and gives
// none once the scheduler stops or is poisoned.
std::optional<std::string> next_due_path(Scheduler& s, std::unique_lock<std::mutex>& lock) {
  for (;;) {
    if (s.poisoned || s.stopping) return std::nullopt;
    const auto now = Clock::now();
    std::optional<Clock::time_point> soonest;
    // Looks past delayed paths, so one that is settling does not hold up those behind it. With now
    // at 1000, A due at 1500 and B without a time, B is taken and A keeps its place.
    const auto due = std::ranges::find_if(s.queue, [&](const std::string& path) {
      const auto found = s.table.find(path);
      if (found == s.table.end() || !found->second.not_before || *found->second.not_before <= now) return true;
      soonest = std::min(soonest.value_or(*found->second.not_before), *found->second.not_before);
      return false;
    });
    if (due != s.queue.end()) {
      std::string path = std::move(*due);
      s.queue.erase(due);
      return path;
    }
    // No path was due, so the search saw the whole queue and soonest is the earliest time in it.
    // Each wake starts the search again, which makes early or spurious wakes harmless.
    if (soonest) s.wake.wait_until(lock, *soonest);
    else s.wake.wait(lock);
  }
}

// Each way out of the loop is a break that ends in worker_ended, which keeps the alive count right
// for shutdown.
void member_catalog_reconciliation_worker(const std::shared_ptr<Scheduler>& scheduler) {
  auto& s = *scheduler;
  for (;;) {
    std::string path;
    std::vector<Reply> taken;
    {
      std::unique_lock lock(s.mutex);
      auto next = next_due_path(s, lock);
      if (!next) break;
      try {
        path = std::move(*next);
        auto& entry = s.table[path];
        entry.queued = false;
        entry.not_before.reset();
        entry.running = true;
        // Taking the waiters now separates those this run answers from those who ask while it is
        // going on.
        taken = std::exchange(entry.waiters, {});
      } catch (...) {
        s.poisoned = true;
        break;
      }
    }

    Result<MemberCatalogReconcileReport> report = fail(std::string());
    try {
      // The lock is not held here, so requests are accepted and the other worker goes on during a
      // long run.
      report = s.run(path);
    } catch (...) {
      // This worker ends. Its waiters hear that it stopped; the path is left to the other.
      taken.clear();
      std::scoped_lock lock(s.mutex);
      if (!s.poisoned) {
        try {
          auto& entry = s.table[path];
          entry.running = false;
          // Requests that came during the failed run would otherwise be stranded, since they only
          // marked the entry and did not queue the path.
          if (!entry.waiters.empty() || entry.rerun_requested) requeue_at_front(s, entry, path);
        } catch (...) {
          s.poisoned = true;
        }
      }
      break;
    }
    // Published before the waiters are answered, so a caller that returns with success finds the
    // availability update and the event already attempted.
    if (report) publish_run(s, path, *report);
    // Noted before the list is cleared; settle_run uses it to tell a background run from one that
    // callers waited for.
    const bool served = !taken.empty();
    for (auto& waiter : taken) {
      if (report) {
        waiter.set_value(report->result);
      } else {
        waiter.set_value(fail(report.error()));
      }
    }
    taken.clear();

    std::optional<std::chrono::milliseconds> retry;
    {
      std::scoped_lock lock(s.mutex);
      if (s.poisoned) break;
      try {
        retry = settle_run(s, path, report.has_value(), served);
      } catch (...) {
        s.poisoned = true;
        break;
      }
    }
    // A retry that cannot start leaves the entry idle for the next request.
    if (retry) {
      (void)s.start_thread([scheduler, path, delay = *retry] {
        retry_member_catalog_reconcile_later(scheduler, path, delay);
      });
    }
  }
  worker_ended(s);
}

}  // namespace

// Turns the failure to create a thread into false. The body must keep its exceptions in, because
// one that leaves a thread's function ends the process.
bool start_detached_thread(std::function<void()> body) {
  try {
    std::thread(std::move(body)).detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

// Blocks until a place is free. Each successful call must be paired with one release.
Status GlobalMaintenanceGate::enter() {
  // Nothing that can throw runs while the gate's mutex is held, so it is never poisoned.
  std::unique_lock lock(mutex_);
  left_.wait(lock, [&] { return count_ < kLimit; });
  ++count_;
  return {};
}

void GlobalMaintenanceGate::release() {
  std::scoped_lock lock(mutex_);
  // The check keeps the unsigned count from wrapping below zero, which would shut the gate to
  // everyone.
  if (count_ > 0) --count_;
  left_.notify_one();
}

std::uint32_t GlobalMaintenanceGate::inside() {
  std::scoped_lock lock(mutex_);
  return count_;
}

GlobalMaintenanceGate& global_maintenance_gate() {
  // One gate for the whole process, created on first use, so the limit spans workspaces.
  static GlobalMaintenanceGate gate;
  return gate;
}

// The maintenance lock comes before the gate, so a run that waits for its own workspace does not
// use up a place others could have. The error of a lock call itself replaces whatever outcome
// holds.
Result<MemberCatalogReconcileReport> run_member_catalog_reconcile(MaintainedWorkspace& runtime,
                                                                  GlobalMaintenanceGate& gate) {
  QX_TRY_VOID(runtime.snapshot_workspace_descriptor());
  Result<MemberCatalogReconcileReport> outcome = fail(std::string());
  auto maintained = runtime.with_workspace_runtime_lock("maintenance", [&] {
    auto entered = gate.enter();
    if (!entered) {
      outcome = fail(entered.error());
      return;
    }
    // Gives the place back on early returns and exceptions too. It is created only after enter
    // succeeded, and it goes after the writer lock's call has returned but while still inside the
    // maintenance lock's.
    struct Leave {
      GlobalMaintenanceGate& gate;
      ~Leave() { gate.release(); }
    } leave{gate};
    auto written = runtime.with_workspace_runtime_lock("writer", [&] {
      auto workspace_id = runtime.touch_workspace_runtime();
      if (!workspace_id) {
        outcome = fail(workspace_id.error());
        return;
      }
      auto found = runtime.reconcile_workspace_members();
      if (!found) {
        outcome = fail(found.error());
        return;
      }
      // The change is recorded only after the members were reconciled, and a failure to record it
      // fails the run although the reconcile itself went through.
      auto recorded = runtime.record_workspace_catalog_change();
      if (!recorded) {
        outcome = fail(recorded.error());
        return;
      }
      outcome = MemberCatalogReconcileReport{std::move(*workspace_id), found->catalog_revision, found->counts};
    });
    if (!written) outcome = fail(written.error());
  });
  if (!maintained) return fail(maintained.error());
  return outcome;
}

Result<MemberCatalogReconcileReport> reconcile_member_catalog(WorkspaceAccess& access, const std::string& path) {
  auto runtime = QX_TRY(acquire_maintained_workspace(access, path));
  return run_member_catalog_reconcile(*runtime, global_maintenance_gate());
}

Status update_folder_availability(const std::weak_ptr<ProfileStoreLock>& profile, const std::string& path,
                                  bool available) {
  auto store = profile.lock();
  if (!store) return fail("Folder Store is no longer available");
  // The answer has two layers: the outer error is the lock's, the inner one comes from the write,
  // and both end as a plain message.
  auto written = store->with([&](ProfileStore& held) {
    return set_folder_availability(held, path, available, structured::unix_now_ms());
  });
  if (!written) return fail(std::move(written).error());
  if (!*written) return fail(written->error().message());
  return {};
}

// Nobody waits for the result, so errors, exceptions and a thread that cannot start are all
// ignored. The path is owned by the thread's function, which may outlive the caller's string.
void mark_folder_unavailable_in_background(const std::weak_ptr<ProfileStoreLock>& profile, std::string path,
                                           const ThreadStarter& start) {
  (void)start([profile, path = std::move(path)] {
    try {
      (void)update_folder_availability(profile, path, false);
    } catch (...) {
    }
  });
}

MemberCatalogReconciler::MemberCatalogReconciler(Parts parts)
    : scheduler_(std::make_shared<Scheduler>()), workspace_access_(std::move(parts.workspace_access)) {
  scheduler_->run = std::move(parts.run);
  scheduler_->profile = std::move(parts.profile);
  scheduler_->events = parts.events;
  scheduler_->start_thread = std::move(parts.start_thread);
  // The workers read the parts set above, so they start last, and the lock is held as
  // start_missing_workers expects.
  std::scoped_lock lock(scheduler_->mutex);
  start_missing_workers(scheduler_);
}

MemberCatalogReconciler::~MemberCatalogReconciler() { shutdown(); }

const std::weak_ptr<ProfileStoreLock>& MemberCatalogReconciler::profile() const { return scheduler_->profile; }

// Queued paths are not run any more, but a run in progress is waited for. Calling it twice is
// harmless, as the destructor may do after an explicit stop. A worker must not call it, since it
// would wait for itself.
void MemberCatalogReconciler::shutdown() {
  auto& s = *scheduler_;
  std::unique_lock lock(s.mutex);
  s.stopping = true;
  s.wake.notify_all();
  s.workers_changed.wait(lock, [&] { return s.alive == 0; });
}

// Leaves out callers already taken by a run in progress.
std::size_t MemberCatalogReconciler::waiting_for(const std::string& path) const {
  auto& s = *scheduler_;
  std::scoped_lock lock(s.mutex);
  auto found = s.table.find(path);
  return found == s.table.end() ? 0 : found->second.waiters.size();
}

// Blocks the caller until a run that starts after this request has finished. Waiting requests go
// to the front of the queue, ahead of background ones.
Result<ReconcileResult> queue_member_catalog_reconcile(MemberCatalogReconciler& reconciler, const std::string& path) {
  auto& s = *reconciler.scheduler_;
  std::future<Result<ReconcileResult>> reply;
  {
    std::scoped_lock lock(s.mutex);
    if (s.poisoned) return fail(kSchedulerPoisoned);
    try {
      if (s.stopping || s.workers_ended) return fail(kWorkerStopped);
      // Tried only when no worker is alive, which covers thread starts that failed earlier.
      // Workers that ran and ended are not replaced; workers_ended has already refused the
      // request.
      if (s.alive == 0) start_missing_workers(reconciler.scheduler_);
      if (s.alive == 0) return fail(kSpawnFailed);
      auto& entry = s.table[path];
      Reply waiter;
      reply = waiter.get_future();
      entry.waiters.push_back(std::move(waiter));
      if (entry.running) {
        entry.rerun_requested = true;
      } else {
        // Moves a path that is already queued to the front instead of adding it twice, and the
        // reset below ends its settling delay.
        if (entry.queued) s.queue.erase(std::find(s.queue.begin(), s.queue.end(), path));
        entry.queued = true;
        entry.not_before.reset();
        s.queue.push_front(path);
        s.wake.notify_one();
      }
    } catch (...) {
      s.poisoned = true;
      return fail(kSchedulerPoisoned);
    }
  }
  try {
    // Waits after the lock is released; the workers need that lock to take the path and answer.
    return reply.get();
  } catch (const std::future_error&) {
    return fail(kWorkerStopped);
  }
}

// Returns at once and reports nothing. While the path is running, settle has no effect: the rerun
// follows directly after the run.
void queue_member_catalog_reconcile_in_background(MemberCatalogReconciler& reconciler, const std::string& path,
                                                  std::chrono::milliseconds settle) {
  auto& s = *reconciler.scheduler_;
  std::scoped_lock lock(s.mutex);
  if (s.poisoned || s.stopping) return;
  try {
    auto& entry = s.table[path];
    const auto not_before =
        settle > std::chrono::milliseconds::zero() ? std::optional{Clock::now() + settle} : std::nullopt;
    if (entry.running) {
      entry.rerun_requested = true;
    } else if (!entry.queued) {
      // A new request for an idle path gets the full series of retries again, even after earlier
      // ones were used up.
      entry.retry_count = 0;
      entry.queued = true;
      entry.not_before = not_before;
      s.queue.push_back(path);
      s.wake.notify_one();
    } else if (entry.not_before && (!not_before || *not_before < *entry.not_before)) {
      // Asked sooner than it was waiting to run: it runs then.
      entry.not_before = not_before;
      // Sleeping workers may be waiting for the old, later time and must work out a new one. A
      // path due at 1500 moves to 1200 when asked for then, stays at 1500 when asked for 1800, and
      // becomes due at once without a settle time.
      s.wake.notify_all();
    }
  } catch (...) {
    s.poisoned = true;
  }
}

std::shared_ptr<MemberCatalogReconciler> spawn_member_catalog_workers(std::shared_ptr<WorkspaceAccess> access,
                                                                      std::weak_ptr<ProfileStoreLock> profile,
                                                                      EventSink& events) {
  // The function keeps its own share of the access service, which is why access can still be moved
  // into the parts below.
  MemberCatalogRun run = [access](const std::string& path) { return reconcile_member_catalog(*access, path); };
  return std::make_shared<MemberCatalogReconciler>(MemberCatalogReconciler::Parts{
      .run = std::move(run),
      .profile = std::move(profile),
      .events = &events,
      .start_thread = start_detached_thread,
      .workspace_access = std::move(access),
  });
}

}  // namespace quorex::folder_store
