/*
 * Thin command entry points over the application database: most pass their arguments to one
 * app_store function and return its result or error unchanged. The backup and plugin path commands
 * do more, as they prepare the home folder's layout first and answer with a path as text.
 */
#include "commands/app_store_commands.h"

#include <chrono>
#include <filesystem>
#include <system_error>

#include "app_store/app_db_backup.h"
#include "app_store/dock_arrangement.h"
#include "app_store/layout_catalog.h"
#include "core/quorex_home.h"
#include "core/utf8.h"

namespace quorex::commands {

Status commit_layout_cmd(AppDb app_db, app_store::LayoutCommit commit) {
  return app_store::commit_layout(*app_db, commit);
}

Result<std::optional<std::string>> get_layout_snapshot_cmd(AppDb app_db, std::string layout_id) {
  return app_store::get_layout_snapshot(*app_db, layout_id);
}

Result<JsonText> list_work_environment_catalog_cmd(AppDb app_db) {
  auto catalog = QX_TRY(app_store::list_work_environment_catalog(*app_db));
  // The catalog is encoded here, so the caller receives finished JSON text; a failed read or
  // encoding returns its own error.
  return JsonText{QX_TRY(app_store::encode_work_environment_catalog_reply(catalog))};
}

Result<std::optional<std::string>> get_dock_arrangement_cmd(AppDb app_db) {
  return app_store::get_dock_arrangement(*app_db);
}

Status set_dock_arrangement_cmd(AppDb app_db, std::string snapshot_json) {
  return app_store::set_dock_arrangement(*app_db, snapshot_json);
}

Result<std::string> backup_app_database_cmd(AppDb app_db) {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const std::int64_t unix_ms = std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count();
  // The count is signed, so a clock set before 1970 gives a negative value, which is refused
  // before any folder or file is touched.
  if (unix_ms < 0) return fail("System time is before Unix epoch: the clock reads before 1970");
  QX_TRY_VOID(home::ensure_quorex_home_layout());
  const auto home = QX_TRY(home::resolve_quorex_home());
  const auto target = QX_TRY(app_store::choose_app_db_backup_path(home / "state", unix_ms));
  QX_TRY_VOID(app_store::write_app_database_backup(*app_db, target));
  if (!is_valid_utf8(target.native())) return fail("app.db backup path is not valid UTF-8");
  return target.string();
}

Result<std::string> get_plugins_db_path_cmd() {
  QX_TRY_VOID(home::ensure_quorex_home_layout());
  auto path = QX_TRY(home::plugins_db_path());
  std::error_code error;
  // A failure to make the path absolute is not an error: the path stays as it was resolved.
  if (auto absolute = std::filesystem::absolute(path, error); !error) path = std::move(absolute);
  if (!is_valid_utf8(path.native())) return fail("plugins.db path is not valid UTF-8");
  return path.string();
}

}  // namespace quorex::commands
