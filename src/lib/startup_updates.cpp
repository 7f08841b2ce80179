#include "lib/startup_updates.h"

#include <cstdio>
#include <system_error>

#include "app_store/app_database.h"
#include "app_store/app_db_state.h"
#include "capture_host/capture_host_registration.h"
#include "folder_store/folder_store.h"
#include "folder_store/profile_database.h"
#include "folder_store/structured/bundle_verification.h"
#include "folder_store/transitions/transition_recovery.h"
#include "lib/artifact_cache/artifact_cache.h"
#include "lib/profile_bootstrap.h"
#include "lib/quorex_home.h"
#include "lib/service_activation.h"
#include "lib/startup_log.h"
#include "plugin_store/plugin_database.h"
#include "shell/app.h"
#include "shell/startup_context.h"
#include "startup_updates/jobs/hard_profile_reset.h"
#include "startup_updates/startup_job.h"

namespace quorex::lib {

namespace fs = std::filesystem;

namespace {

const std::string& identifier(const shell::App& app) { return app.context().identity.identifier; }

}  // namespace

Status activate_app_stores(shell::App& app) {
  const auto home = QX_TRY(home::resolve_quorex_home());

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
  QX_TRY_VOID(activate_metadata_service(app));
  QX_TRY_VOID(activate_volume_monitor(app));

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

Result<StartupUpdatesResult> run_startup_updates(shell::App& app) {
  const auto home = QX_TRY(home::resolve_quorex_home());
  const auto cache_roots = QX_TRY(startup_updates::jobs::hard_reset_cache_roots(identifier(app)));
  const auto log_path = QX_TRY(home::startup_log_path(identifier(app)));
  const auto log = QX_TRY(read_startup_log(log_path));
  const startup_updates::StartupJobContext context{home, cache_roots};
  const auto ran = QX_TRY(startup_updates::build_startup_update_jobs(log.completed_job_ids, context));
  const auto written = QX_TRY(write_startup_log(log_path, ran, app.context().identity.version));
  QX_TRY_VOID(bootstrap_profile(home, cache_roots.front()));
  QX_TRY_VOID(activate_app_stores(app));
  return StartupUpdatesResult{written.completed_job_ids};
}

Status record_completed_startup_updates(shell::App& app, const std::vector<std::string>& job_ids) {
  const auto log_path = QX_TRY(home::startup_log_path(identifier(app)));
  QX_TRY(write_startup_log(log_path, job_ids, std::nullopt));
  return {};
}

Status reset_user_data(shell::App& app) {
  const auto home = QX_TRY(home::resolve_quorex_home());
  const auto cache_roots = QX_TRY(startup_updates::jobs::hard_reset_cache_roots(identifier(app)));
  QX_TRY_VOID(startup_updates::jobs::hard_reset_profile(home, cache_roots));
  const auto cache_dir = QX_TRY(home::resolve_app_cache_dir(identifier(app)));
  return bootstrap_profile(home, cache_dir);
}

}  // namespace quorex::lib
