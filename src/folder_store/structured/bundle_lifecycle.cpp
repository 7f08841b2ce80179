/*
 * Opens and creates the SQLite database of a bundle, and remembers for the whole process which
 * bundles have passed the costly page checks. A passed check is kept as a stamp of the bundle's
 * files and counts while a fresh stamp equals it; a write made through this code carries the stamp
 * forward. An open verifies the pages or relies on that record, then checks the state rows, runs
 * the two presentation steps and checks the rows again. Creation builds everything in a staging
 * folder and publishes it by a rename.
 */
#include "folder_store/structured/bundle_lifecycle.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "core/sqlite/transaction.h"
#include "folder_store/structured/bundle_durability.h"
#include "folder_store/structured/bundle_schema.h"
#include "folder_store/structured/presentation_write.h"
#include "folder_store/structured/bundle_page_checks.h"
#include "folder_store/verified_bundles.h"
#include "platform/file_ops.h"

namespace quorex::folder_store::structured {

namespace fs = std::filesystem;

namespace {

std::error_code last_error() { return {errno, std::generic_category()}; }

bool is_nil(const Uuid& id) { return id == Uuid{}; }

// The bundles whose pages passed the page checks, by bundle folder, with their stamps then.
constexpr std::size_t kMaxCheckedPages = 1024;
// Guards checked_pages and checking_pages. It covers just the lookups and updates, not the stamp
// reads or page checks, so a slow check of one bundle does not hold up the others.
std::mutex pages_mutex;
std::unordered_map<std::string, BundleStamp> checked_pages;
// The bundles whose page checks run now: a second caller waits for that check to end instead of
// reading the whole file again beside it.
std::unordered_set<std::string> checking_pages;
std::condition_variable pages_checked;

// Strips both ends and keeps inner space: " a b " has its first character at 1 and its last at 3,
// so three characters are taken, "a b". Text of nothing but space gives an empty string.
std::string trimmed(std::string_view text) {
  const char* space = " \t\n\r\f\v";
  auto first = text.find_first_not_of(space);
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(space) - first + 1));
}

// Errors are ignored because the caller is already reporting the failure that led here, and some
// of these files may not exist.
void remove_database_files(const fs::path& staging_root) {
  for (const char* name : {"metadata.db", "metadata.db-journal", "metadata.db-wal", "metadata.db-shm"}) {
    std::error_code ignored;
    fs::remove(staging_root / name, ignored);
  }
}

// Steps 4 to 12 of creation: the schema, the seed rows and the identity, proven by the check.
StructuredResult<void> build_database(StructuredFolderDatabase& bundle, const StructuredFolderCreation& c) {
  // Refused before the database is opened; the unsigned cast of this time in
  // create_structured_folder_database relies on it.
  if (c.created_at_unix_ms < 0) return invalid_message_error("Structured Folder creation time exceeds SQLite range");
  auto db = sqlite::Database::open(bundle.root / "metadata.db", {.threading = sqlite::Threading::MultiThread});
  if (!db) return sqlite_failure("failed to create Structured Folder database", std::move(db).error());
  bundle.connection = std::move(db).value();
  auto& conn = bundle.connection;
  QX_TRY_VOID(configure_structured_connection(conn));
  {
    auto tx = QX_TRY(in_context(sqlite::Transaction::begin(conn), "failed to begin Structured Folder schema transaction"));
    QX_TRY_VOID(in_context(conn.execute(bundle_schema_sql()), "failed to apply Structured Folder schema snapshot"));
    QX_TRY_VOID(in_context(conn.run("INSERT INTO workspace_state (singleton, folder_id, store_generation,"
                                    " schema_version, commit_revision, outbox_retention_floor, created_at_unix_ms,"
                                    " updated_at_unix_ms) VALUES (1, ?1, ?2, 1, 0, 0, ?3, ?3)",
                                    c.folder_id.to_string(), c.store_generation.to_string(), c.created_at_unix_ms),
                           "failed to initialize Structured Folder state"));
    // Seeds revision 0, which the first presentation write of the creation names as the revision
    // it expects.
    QX_TRY_VOID(in_context(conn.run("INSERT INTO presentation_coordination (singleton, observed_hash,"
                                    " presentation_revision, pending_operation_id, updated_at_unix_ms)"
                                    " VALUES (1, NULL, 0, NULL, ?1)",
                                    c.created_at_unix_ms),
                           "failed to initialize Structured Folder state"));
    QX_TRY_VOID(in_context(conn.execute("PRAGMA application_id = " + std::to_string(kBundleApplicationId)),
                           "failed to identify Structured Folder database"));
    QX_TRY_VOID(in_context(conn.execute("PRAGMA user_version = 1"), "failed to identify Structured Folder database"));
    QX_TRY_VOID(in_context(tx.commit(), "failed to commit Structured Folder schema snapshot"));
  }
  QX_TRY(check_structured_folder_integrity(conn));
  return {};
}

tl::unexpected<ProfileStoreError> store_error(StructuredFolderError error) {
  return tl::unexpected(to_profile_store_error(std::move(error)));
}

}  // namespace

StructuredResult<OpenedStructuredFolder> open_structured_folder_database(const fs::path& root) {
  QX_TRY_VOID(check_structured_folder_identity(root));
  QX_TRY_VOID(check_bundle_root(root));
  const fs::path file = root / "metadata.db";
  struct stat st {};
  // lstat does not follow a link, so a symbolic link named metadata.db is seen as one and refused
  // below instead of opening a file elsewhere.
  if (::lstat(file.c_str(), &st) != 0) {
    if (errno == ENOENT) return not_found_error(file);
    return io_failure("failed to inspect Structured Folder database", last_error());
  }
  if (S_ISDIR(st.st_mode) || S_ISLNK(st.st_mode)) {
    return invalid_message_error("Structured Folder metadata.db must be a regular file inside its bundle");
  }
  if (!S_ISREG(st.st_mode)) return not_found_error(file);
  // Before this connection opens: the stamp reads the files as a closed bundle leaves them. A check
  // another caller runs now is waited for, not repeated.
  preverify_structured_folder_pages(root);
  const auto held = held_structured_folder_pages(root);
  const bool pages_checked = held.has_value();
  // The stamp from before this connection writes anything. It is either the recorded one or a
  // fresh reading, and the carry at the end compares it with the record.
  const auto ahead = held ? held : stamp_ahead_of_write(root);
  auto db = sqlite::Database::open(file, {.threading = sqlite::Threading::MultiThread});
  if (!db) return sqlite_failure("failed to open Structured Folder database", std::move(db).error());
  OpenedStructuredFolder opened{StructuredFolderDatabase{root, std::move(db).value()}, {}};
  auto& bundle = opened.bundle;
  // A checkpoint as this short-lived connection closes would rewrite metadata.db and so void the
  // stamp of its checked pages; the log stays for the next writer to checkpoint.
  sqlite3_db_config(bundle.connection.handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, static_cast<int*>(nullptr));
  QX_TRY_VOID(configure_structured_connection(bundle.connection));
  // preverify_structured_folder_pages reports nothing, so a failed page check becomes an error
  // here. This also covers a bundle whose files changed after they were checked.
  if (!pages_checked) QX_TRY_VOID(check_structured_folder_pages(bundle.connection));
  // The two steps below work from the state rows, so these are checked first. The result is
  // dropped because the steps may change the rows; the second check supplies the one returned.
  QX_TRY(check_structured_folder_state(bundle.connection));
  QX_TRY_VOID(resume_pending_presentation_write(bundle, unix_now_ms()));
  QX_TRY_VOID(reconcile_external_presentation(bundle, unix_now_ms()));
  // The pages were read once above; what the two steps may have changed is in the state rows.
  opened.integrity = QX_TRY(check_structured_folder_state(bundle.connection));
  // The two steps write through this connection: the passed checks follow them.
  if (ahead) carry_structured_folder_pages(root, *ahead);
  return opened;
}

bool structured_folder_pages_hold(const fs::path& root) { return held_structured_folder_pages(root).has_value(); }

// None when the bundle has no recorded check, when its stamp cannot be read or when the stamp
// differs. The record is copied under the lock and the files are read after its release. The key
// is the path text, so two spellings of one folder are recorded separately.
std::optional<BundleStamp> held_structured_folder_pages(const fs::path& root, sqlite::Database* open) {
  std::optional<BundleStamp> held;
  {
    std::scoped_lock lock(pages_mutex);
    auto found = checked_pages.find(root.native());
    if (found == checked_pages.end()) return std::nullopt;
    held = found->second;
  }
  auto now = read_bundle_stamp(root, open);
  if (!now || *now != *held) return std::nullopt;
  return held;
}

// Has to run before the write begins: a stamp that already includes part of the write would not
// equal the recorded one, and the check could not be carried over.
std::optional<BundleStamp> stamp_ahead_of_write(const fs::path& root, sqlite::Database* open) {
  return read_bundle_stamp(root, open);
}

// Moves the record forward only if it still equals `before`, and does not add one. With S1
// recorded, a write from S1 to S2 leaves S2 recorded. If the files were already at S3 before the
// write, S1 stays, matches nothing on disk, and the next open checks the pages again.
void carry_structured_folder_pages(const fs::path& root, const BundleStamp& before, sqlite::Database* open) {
  auto after = read_bundle_stamp(root, open);
  if (!after) return;
  std::scoped_lock lock(pages_mutex);
  auto found = checked_pages.find(root.native());
  if (found != checked_pages.end() && found->second == before) found->second = std::move(*after);
}

// Leaves its result in checked_pages alone. Each failure returns silently, since the open that
// follows meets the same problem and can report it.
void preverify_structured_folder_pages(const fs::path& root) {
  if (structured_folder_pages_hold(root) || !check_structured_folder_identity(root)) return;
  {
    std::unique_lock lock(pages_mutex);
    if (checking_pages.contains(root.native())) {
      // The open that follows checks the pages itself should that check have failed.
      pages_checked.wait(lock, [&] { return !checking_pages.contains(root.native()); });
      return;
    }
    checking_pages.insert(root.native());
  }
  // Takes the key out on each return path below; a key left behind would keep waiting callers
  // blocked for good. It refers to the text of `root`, which outlives it, and wakes the waiters
  // after releasing the mutex so they can take it at once.
  struct EndOfCheck {
    const std::string& key;
    ~EndOfCheck() {
      {
        std::scoped_lock lock(pages_mutex);
        checking_pages.erase(key);
      }
      pages_checked.notify_all();
    }
  } end{root.native()};
  {
    // The block closes this connection before the stamp is read. Opening read-only keeps the check
    // from altering the pages it vouches for.
    auto db = sqlite::Database::open(root / "metadata.db",
                                     {.read_only = true, .threading = sqlite::Threading::MultiThread});
    if (!db || !configure_structured_connection(*db) || !check_structured_folder_pages(*db)) return;
  }
  // After the close, as the root listing's stamps are.
  auto stamp = read_bundle_stamp(root);
  if (!stamp) return;
  // Declared after `end` and so destroyed before it: the mutex is free again when the destructor
  // of `end` locks it, and the stamp is recorded by the time the waiters wake.
  std::scoped_lock lock(pages_mutex);
  // A full map is emptied rather than trimmed: with 1024 bundles recorded, a new one leaves a
  // single entry, while a bundle already in the map just gets its new stamp. The price is checking
  // the others again when they are next opened.
  if (checked_pages.size() >= kMaxCheckedPages && !checked_pages.contains(root.native())) checked_pages.clear();
  checked_pages[root.native()] = std::move(*stamp);
}

// Returns the presentation revision that the first write produced. The order is fixed: reserve the
// file, build the database, write the presentation, close, rename, then flush the parent folders.
ProfileResult<std::uint64_t> create_structured_folder_database(const StructuredFolderCreation& c) {
  if (auto checked = check_bundle_root(c.staging_root); !checked) return store_error(std::move(checked).error());
  if (is_nil(c.folder_id) || is_nil(c.store_generation)) {
    return store_error(
        invalid_message_error("Folder ID and workspace store generation must be non-nil UUIDs").value());
  }
  const fs::path file = c.staging_root / "metadata.db";
  // Creating with O_EXCL claims the name in one step and fails if a file or link is already there,
  // so the removal after a failed build cannot delete someone else's metadata.db. SQLite accepts
  // the empty file as a new database.
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) {
    if (errno == EEXIST) return tl::unexpected(ProfileStoreError::already_exists(file));
    return tl::unexpected(ProfileStoreError::io("failed to reserve Structured Folder database", last_error()));
  }
  ::close(fd);

  StructuredFolderDatabase bundle{c.staging_root, {}};
  if (auto built = build_database(bundle, c); !built) {
    // The connection is closed first so that SQLite no longer uses the files when they are
    // removed.
    bundle.connection.close();
    remove_database_files(c.staging_root);
    return store_error(std::move(built).error());
  }

  json::Value initial = json::Value::object();
  initial["documentVersion"] = 1;
  initial["presentationRevision"] = 0;
  // Without a header choice both parts are shown: each hidden flag falls back to false.
  initial["folderHeader"] = {{"fileHidden", c.header ? c.header->first : false},
                             {"pageHidden", c.header ? c.header->second : false}};
  initial["savedViews"] = json::Value::array();
  for (const auto& view : c.saved_views) initial["savedViews"].push_back(view);
  // Trimming serves just the test. A name of spaces alone leaves out folderDisplay, while " A " is
  // stored with its spaces.
  if (c.display_name && !trimmed(*c.display_name).empty()) initial["folderDisplay"] = {{"name", *c.display_name}};
  StructuredPresentationDocument document = QX_TRY(structured_presentation_from_value(initial));

  // The 0 is the revision seeded by build_database, which has also refused a negative time, so the
  // cast keeps its value.
  auto written = write_structured_presentation(bundle, 0, std::move(document),
                                               static_cast<std::uint64_t>(c.created_at_unix_ms));
  if (!written) return store_error(std::move(written).error());
  // SQLite finds its journal and log by path, so the connection must be gone before the folder
  // takes its final name.
  bundle.connection.close();
  // rename(2) would replace an empty directory at the final root.
  if (std::error_code moved = platform::error_code_of(platform::rename_no_replace(c.staging_root, c.final_root))) {
    return tl::unexpected(ProfileStoreError::io("failed to publish Structured Folder bundle", moved));
  }
  // A caller commits a profile switch naming the bundle next: the rename must outlast a power loss.
  if (auto synced = sync_bundle_parents(c.staging_root, c.final_root); !synced) {
    return store_error(std::move(synced).error());
  }
  return written->presentation_revision;
}

}  // namespace quorex::folder_store::structured
