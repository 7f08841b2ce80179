/*
 * Takes the program from its start to a prepared profile and registered stores. A run reads the
 * startup log, performs the pending jobs, records them, prepares the profile and calls
 * activate_app_stores; a mutex lets one run through at a time. begin_startup_updates does this
 * early on the blocking pool and keeps the outcome in a shared future registered with the app.
 * take_startup_updates hands that outcome out once, and later calls start a new run, as they do
 * once the log has changed or the user's data was reset.
 */
#include "lib/startup_updates.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <system_error>

#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

#include "app_store/app_database.h"
#include "app_store/app_db_state.h"
#include "artifact_cache/artifact_cache.h"
#include "capture_host/capture_host_registration.h"
#include "core/quorex_home.h"
#include "folder_store/folder_store.h"
#include "folder_store/profile_database.h"
#include "folder_store/structured/bundle_verification.h"
#include "folder_store/transitions/transition_recovery.h"
#include "lib/pending_opens.h"
#include "lib/profile_bootstrap.h"
#include "lib/service_activation.h"
#include "lib/startup_log.h"
#include "plugin_store/plugin_database.h"
#include "services/directory_runtime/directory_runtime.h"
#include "shell/app.h"
#include "shell/startup_context.h"
#include "startup_updates/jobs/hard_profile_reset.h"
#include "startup_updates/startup_job.h"

namespace quorex::lib {

namespace fs = std::filesystem;

namespace {

const std::string& identifier(const shell::App& app) { return app.context().identity.identifier; }

// One run of the updates at a time: the early run and a window's call both register stores.
std::mutex& updates_mutex() {
  static std::mutex mutex;
  return mutex;
}

// The run started with the program, until a window takes it or the log changes.
struct EarlyStartupUpdates {
  // Shared, because wait_for_startup_updates may wait on it before or after take_startup_updates
  // has read it; get() would leave a plain future unusable.
  std::shared_future<Result<StartupUpdatesResult>> run;
  // Atomic, so that of several callers at once exactly one finds it false and gets the early
  // result.
  std::atomic<bool> taken{false};
};

// Who holds the start-up folder's reference in the directory runtime: no window has this label.
constexpr const char* kStartupFolderHolder = "quorex-startup";
constexpr std::chrono::seconds kStartupFolderHold{30};

// The early run itself goes on; only its result is no longer handed out.
void forget_early_run(shell::App& app) {
  if (auto early = app.state<EarlyStartupUpdates>()) early->taken = true;
}

// Reads the first folder the program was started with into the directory runtime, and gives
// the reference back after a while; the window's own open takes its reference meanwhile.
void open_startup_folder(shell::App& app) {
  const auto state = app.state<directory_runtime::DirectoryRuntimeState>();
  if (!state) return;
  // Files are passed over, and the loop ends at the first folder whether or not it opens: given a
  // file and two folders, the second folder is not tried.
  for (const auto& path : pending_opens::args_to_paths(app.args())) {
    std::error_code error;
    if (!fs::is_directory(path, error)) continue;
    if (!directory_runtime::open_directory_session(*state, kStartupFolderHolder, path, std::nullopt, false)) return;
    auto timer = std::make_shared<boost::asio::steady_timer>(app.io(), kStartupFolderHold);
    // The handler holds the timer, which would otherwise be destroyed on return, cancelling the
    // wait and giving the reference back at once. It holds the runtime only weakly, so a pending
    // wait does not keep it alive.
    timer->async_wait([timer, weak = std::weak_ptr(state), path](const boost::system::error_code&) {
      if (auto held = weak.lock()) (void)directory_runtime::unwatch_directory(*held, kStartupFolderHolder, path);
    });
    return;
  }
}

// Declared ahead because run_startup_updates calls it; the later unnamed namespace is the same
// one, so this is the same function.
Result<StartupUpdatesResult> run_startup_updates_now(shell::App& app);

}  // namespace

Status activate_app_stores(shell::App& app) {
  const auto home = QX_TRY(home::resolve_quorex_home());

  // The Folder Store is opened first but registered last. If a step in between fails, it stays
  // unregistered and the next call opens it again, while the stores registered so far are skipped.
  std::optional<folder_store::FolderStore> opened;
  if (!app.state<folder_store::FolderStore>()) {
    const auto path = folder_store::profile_database_path(home);
    auto store = folder_store::migrate_profile_store_v3(home, path);
    if (!store) return fail("failed to activate Folder Store at " + path.string() + ": " + store.error().message());
    // A transition a crash left unfinished is settled before anything reads the store; a row
    // that cannot be settled now stays open for the next start.
    if (auto settled = folder_store::settle_unfinished_folder_transitions(*store, folder_store::structured::unix_now_ms());
        !settled) {
      std::fprintf(stderr, "quorex: unfinished folder transitions were not settled: %s\n",
                   settled.error().message().c_str());
    }
    opened = std::move(*store);
  }
  if (!app.state<app_store::AppDbState>()) {
    const auto path = home / "data" / "app.db";
    auto db = app_store::open_app_db(path);
    if (!db) return fail("failed to activate app.db at " + path.string() + ": " + db.error());
    // A refusal means that someone else registered this state after the check above.
    if (!app.manage(std::make_shared<app_store::AppDbState>(std::move(*db)))) {
      return fail("app.db state was already registered");
    }
  }
  if (!app.state<plugin_store::PluginStore>()) {
    const auto path = home / "data" / "plugins.db";
    auto store = plugin_store::activate_plugin_store(path);
    // Without a usable plug-in database the program still starts: the plug-ins' database
    // commands answer why, and every other store is registered as usual.
    if (!store) {
      auto reason = "failed to activate Plugin Store at " + path.string() + ": " + store.error().message();
      std::fprintf(stderr, "quorex: %s\n", reason.c_str());
      // The unavailable store is registered like a working one, so later calls find it and do not
      // try plugins.db again in this process.
      store = plugin_store::PluginStore::unavailable(std::move(reason));
    }
    if (!app.manage(std::make_shared<plugin_store::PluginStore>(std::move(*store)))) {
      return fail("Plugin Store state was already registered");
    }
  }
  if (!app.state<artifact_cache::ArtifactCache>()) {
    const auto cache_dir = QX_TRY(home::resolve_app_cache_dir(identifier(app)));
    auto cache = QX_TRY(artifact_cache::activate_artifact_cache(cache_dir));
    if (!app.manage(cache)) return fail(std::string(artifact_cache::kArtifactCacheAlreadyRegistered));
  }
  // No check for an earlier registration here: both activations are called again on a repeated
  // call.
  QX_TRY_VOID(activate_metadata_service(app));
  QX_TRY_VOID(activate_volume_monitor(app));

  // Marked ready and given its reconciler before it is registered, so code that finds the store
  // through app.state does not meet it earlier than that. A store registered by an earlier call
  // goes through the same two steps again.
  if (opened) {
    folder_store::mark_folder_store_ready(*opened);
    QX_TRY_VOID(folder_store::start_member_catalog_reconciler(*opened, app.events()));
    if (!app.manage(std::make_shared<folder_store::FolderStore>(std::move(*opened)))) {
      return fail("Folder Store state was already registered");
    }
  } else if (auto registered = app.state<folder_store::FolderStore>()) {
    folder_store::mark_folder_store_ready(*registered);
    QX_TRY_VOID(folder_store::start_member_catalog_reconciler(*registered, app.events()));
  }
  // Browsers find the capture host again after the program moved; the outcome is ignored.
  (void)capture_host::register_capture_host();
  return {};
}

void begin_startup_updates(shell::App& app) {
  auto early = std::make_shared<EarlyStartupUpdates>();
  auto promise = std::make_shared<std::promise<Result<StartupUpdatesResult>>>();
  early->run = promise->get_future().share();
  // Registered before the work is posted, so a waiter can find the future as soon as the run may
  // begin. If an early run is already registered, nothing is posted.
  if (!app.manage(early)) return;
  // The job holds `app` by reference, so the app must outlive the work on its pool.
  boost::asio::post(app.blocking_pool(), [&app, promise] {
    bool ran = false;
    try {
      auto result = run_startup_updates(app);
      // Noted before the next line moves the result away.
      ran = result.has_value();
      promise->set_value(std::move(result));
    } catch (...) {
      // Kept in the future, so take_startup_updates throws it again to its caller.
      promise->set_exception(std::current_exception());
    }
    // After the promise is set, so those waiting for the stores do not also wait for the folder to
    // be read; a failed run opens no folder.
    if (ran) open_startup_folder(app);
  });
}

// Leaves `taken` alone, so the result can still be taken afterwards. Calling this from within the
// early run would block for good, as the future is set only after that run returns.
void wait_for_startup_updates(shell::App& app) {
  if (auto early = app.state<EarlyStartupUpdates>()) early->run.wait();
}

Result<StartupUpdatesResult> take_startup_updates(shell::App& app) {
  // When two calls come together, one waits for the early run and the other starts its own, which
  // queues at the mutex if the early one is under way. An early failure is answered once; asking
  // again tries afresh.
  if (auto early = app.state<EarlyStartupUpdates>(); early && !early->taken.exchange(true)) return early->run.get();
  return run_startup_updates(app);
}

Result<StartupUpdatesResult> run_startup_updates(shell::App& app) {
  // The mutex is not recursive: nothing called during a run may call run_startup_updates again.
  std::scoped_lock lock(updates_mutex());
  return run_startup_updates_now(app);
}

namespace {

Result<StartupUpdatesResult> run_startup_updates_now(shell::App& app) {
  const auto home = QX_TRY(home::resolve_quorex_home());
  const auto cache_roots = QX_TRY(startup_updates::jobs::hard_reset_cache_roots(identifier(app)));
  const auto log_path = QX_TRY(home::startup_log_path(identifier(app)));
  const auto log = QX_TRY(read_startup_log(log_path));
  const startup_updates::StartupJobContext context{home, cache_roots};
  const auto ran = QX_TRY(startup_updates::build_startup_update_jobs(log.completed_job_ids, context));
  // Recorded before the profile and the stores are prepared: if either fails, the next run still
  // finds these jobs completed and does not repeat them.
  const auto written = QX_TRY(write_startup_log(log_path, ran, app.context().identity.version));
  // Takes the first cache root, so the list must not be empty.
  QX_TRY_VOID(bootstrap_profile(home, cache_roots.front()));
  QX_TRY_VOID(activate_app_stores(app));
  // The whole log, not just this run: with [a] recorded and b run now, the answer is [a, b].
  return StartupUpdatesResult{written.completed_job_ids};
}

}  // namespace

Status record_completed_startup_updates(shell::App& app, const std::vector<std::string>& job_ids) {
  // Comes before the write, since an early result would lack these ids; the next
  // take_startup_updates then reads the log anew, even if the write fails.
  forget_early_run(app);
  const auto log_path = QX_TRY(home::startup_log_path(identifier(app)));
  QX_TRY(write_startup_log(log_path, job_ids, std::nullopt));
  return {};
}

Status reset_user_data(shell::App& app) {
  forget_early_run(app);
  // The home folder and the cache roots are both resolved before anything is cleared, so a failure
  // to find them leaves the user's data as it was.
  const auto home = QX_TRY(home::resolve_quorex_home());
  const auto cache_roots = QX_TRY(startup_updates::jobs::hard_reset_cache_roots(identifier(app)));
  QX_TRY_VOID(startup_updates::jobs::hard_reset_profile(home, cache_roots));
  const auto cache_dir = QX_TRY(home::resolve_app_cache_dir(identifier(app)));
  return bootstrap_profile(home, cache_dir);
}

}  // namespace quorex::lib
