#include "folder_store/workspace_access/bundle_checks.h"

#include <sys/stat.h>

#include <filesystem>
#include <tuple>

#include <fmt/format.h>

#include "folder_store/structured/bundle_lifecycle.h"
#include "folder_store/structured/structured_error.h"
#include "folder_store/workspace_access/connection_configuration.h"
#include "folder_store/workspace_access/workspace_runtime.h"

namespace quorex::folder_store {

namespace fs = std::filesystem;

namespace {

constexpr const char* kIncompatibleBundle = "Incompatible Structured Folder bundle; use in-app recovery: ";
constexpr std::int32_t kBundleApplicationId = sqlite::application_id_from_tag("QXWS");

}  // namespace

Result<sqlite::Database> check_structured_folder_bundle(ProfileStoreLock& profile,
                                                        const workspace::WorkspaceDescriptor& descriptor) {
  const fs::path root(descriptor.storageRoot);
  // Under the Folder Store lock: opening a bundle may finish a presentation write that a
  // holder of the lock would otherwise be running at the same time.
  auto verified = profile.with([&](ProfileStore&) -> Result<Uuid> {
    auto opened = structured::open_structured_folder_database(root);
    if (!opened) return fail(kIncompatibleBundle + structured::structured_error_text(std::move(opened).error()));
    return opened->integrity.folder_id;
  });
  if (!verified) return fail(std::move(verified).error());
  const Uuid folder_id = QX_TRY(std::move(*verified));
  if (folder_id.to_string() != descriptor.workspaceId) {
    return fail("Incompatible Structured Folder identity; use in-app recovery");
  }

  const fs::path database = root / "metadata.db";
  struct stat info {};
  if (::lstat(database.c_str(), &info) != 0) return fail("Not a Quorex Workspace Folder (metadata.db not found)");
  return open_configured_sqlite_connection(
      database, workspace_journal_mode(descriptor) == "WAL" ? JournalModeChoice::Wal : JournalModeChoice::Delete);
}

Status check_legacy_workspace_bundle(const workspace::WorkspaceDescriptor&, sqlite::Database& db) {
  auto id = db.application_id();
  if (!id) return fail("Failed to read Structured Folder application ID: " + id.error().message);
  // The bundle check refused every other id; one seen here means the file changed since.
  if (*id != kBundleApplicationId) return fail(fmt::format("{}unexpected SQLite application ID {}", kIncompatibleBundle, *id));
  return {};
}

Result<std::optional<std::string>> read_legacy_workspace_id(sqlite::Database& db) {
  auto row = db.query_row<std::optional<std::string>>("SELECT value FROM collection_meta WHERE key = 'workspace_id'");
  if (!row) {
    if (row.error().is_no_rows()) return std::nullopt;
    return fail("Failed to read workspace_id: " + row.error().message);
  }
  return std::get<0>(std::move(*row));
}

}  // namespace quorex::folder_store
