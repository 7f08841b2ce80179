#include "folder_store/workspace_access/bundle_checks.h"

#include <sys/stat.h>

#include <filesystem>
#include <tuple>

#include <fmt/format.h>

#include "folder_store/structured/bundle_lifecycle.h"
#include "folder_store/structured/bundle_page_checks.h"
#include "folder_store/structured/member_notes.h"
#include "folder_store/structured/presentation_write.h"
#include "folder_store/structured/structured_error.h"
#include "folder_store/workspace_access/connection_configuration.h"
#include "folder_store/workspace_access/workspace_runtime.h"
#include "folder_store/workspace_data/member_relocation.h"

namespace quorex::folder_store {

namespace fs = std::filesystem;

namespace {

constexpr const char* kIncompatibleBundle = "Incompatible Structured Folder bundle; use in-app recovery: ";
constexpr std::int32_t kBundleApplicationId = sqlite::application_id_from_tag("QXWS");

}  // namespace

Result<sqlite::Database> check_structured_folder_bundle(ProfileStoreLock& profile,
                                                        const workspace::WorkspaceDescriptor& descriptor) {
  const fs::path root(descriptor.storageRoot);
  auto incompatible = [](StructuredFolderError error) {
    return fail(kIncompatibleBundle + structured::structured_error_text(std::move(error)));
  };
  if (auto identity = structured::check_structured_folder_identity(root); !identity) {
    return incompatible(std::move(identity).error());
  }
  const fs::path database = root / "metadata.db";
  struct stat info {};
  if (::lstat(database.c_str(), &info) != 0) return fail("Not a Quorex Workspace Folder (metadata.db not found)");
  if (!S_ISREG(info.st_mode)) {
    return incompatible(
        structured::invalid_message_error("Structured Folder metadata.db must be a regular file inside its bundle")
            .value());
  }
  // Taken before the connection opens, which may leave an empty log behind; a check another caller
  // runs now is waited for, not repeated.
  structured::preverify_structured_folder_pages(root);
  const auto held = structured::held_structured_folder_pages(root);
  const bool pages_checked = held.has_value();
  const auto ahead = held ? held : structured::stamp_ahead_of_write(root);
  sqlite::Database db = QX_TRY(open_configured_sqlite_connection(database, JournalModeChoice::Unchanged));
  // The page checks read the whole file: once for this connection, and outside the Folder Store lock.
  if (!pages_checked) {
    if (auto checked = structured::check_structured_folder_pages(db); !checked) {
      return incompatible(std::move(checked).error());
    }
  }
  // Under the Folder Store lock, on this same connection: finishing a presentation write left
  // pending would otherwise race a holder of the lock writing one.
  auto verified = profile.with([&](ProfileStore&) -> Result<Uuid> {
    structured::StructuredFolderDatabase bundle{root, std::move(db)};
    auto settled = [&]() -> structured::StructuredResult<Uuid> {
      QX_TRY(structured::check_structured_folder_state(bundle.connection));
      QX_TRY_VOID(structured::resume_pending_presentation_write(bundle, structured::unix_now_ms()));
      QX_TRY_VOID(structured::reconcile_external_presentation(bundle, structured::unix_now_ms()));
      return QX_TRY(structured::check_structured_folder_state(bundle.connection)).folder_id;
    }();
    db = std::move(bundle.connection);
    if (!settled) return incompatible(std::move(settled).error());
    return *settled;
  });
  if (!verified) return fail(std::move(verified).error());
  const Uuid folder_id = QX_TRY(std::move(*verified));
  if (folder_id.to_string() != descriptor.workspaceId) {
    return fail("Incompatible Structured Folder identity; use in-app recovery");
  }
  // Note writes a crash left unfinished are settled only here, on the runtime's own connection
  // under its connection lock, so no note write of this runtime is under way; the note-write
  // lock waits out one that another process has under way.
  if (auto settled = structured::settle_unfinished_note_writes(db, root,
                                                               static_cast<std::int64_t>(structured::unix_now_ms()));
      !settled) {
    return incompatible(std::move(settled).error());
  }
  QX_TRY_VOID(configure_sqlite_connection(
      db, workspace_journal_mode(descriptor) == "WAL" ? JournalModeChoice::Wal : JournalModeChoice::Delete));
  // So are the members' relocations of a move a crash cut short.
  QX_TRY_VOID(workspace::settle_member_moves(db, descriptor));
  // What the steps above wrote, the journal mode among it, went through this connection: the
  // passed checks follow.
  if (ahead) structured::carry_structured_folder_pages(root, *ahead);
  return db;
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
