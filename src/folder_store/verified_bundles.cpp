#include "folder_store/verified_bundles.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <chrono>
#include <tuple>

#include "core/sqlite/database.h"

namespace quorex::folder_store {

namespace fs = std::filesystem;

namespace {

constexpr std::chrono::milliseconds kBusyTimeout{5000};

std::int64_t nanoseconds(const struct timespec& time) {
  return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

std::string read_database_header(sqlite::Database& db) {
  sqlite3_file* file = nullptr;
  if (sqlite3_file_control(db.handle(), "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || file == nullptr ||
      file->pMethods == nullptr) {
    return {};
  }
  char header[100] = {};
  // A short read fills the rest with zeros and answers SQLITE_IOERR_SHORT_READ.
  const int rc = file->pMethods->xRead(file, header, sizeof header, 0);
  if (rc != SQLITE_OK && rc != SQLITE_IOERR_SHORT_READ) return {};
  return std::string(header, sizeof header);
}

}  // namespace

FileStamp read_file_stamp(const fs::path& path, bool empty_is_absent) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return {};
  if (empty_is_absent && S_ISREG(info.st_mode) && info.st_size == 0) return {};
  return {true,
          static_cast<std::uint64_t>(info.st_dev),
          static_cast<std::uint64_t>(info.st_ino),
          static_cast<std::uint32_t>(info.st_mode & S_IFMT),
          static_cast<std::int64_t>(info.st_size),
          nanoseconds(info.st_mtim),
          nanoseconds(info.st_ctim)};
}

std::optional<BundleStamp> read_bundle_stamp(const fs::path& bundle_root, sqlite::Database* open) {
  const fs::path database = bundle_root / "metadata.db";
  BundleStamp stamp;
  // The folder by identity only: its times move whenever a connection's log and index files come
  // and go, which any read of an unopened bundle does. The files inside are stamped one by one.
  stamp.root = read_file_stamp(bundle_root);
  stamp.root.size = stamp.root.mtime_ns = stamp.root.ctime_ns = 0;
  stamp.database = read_file_stamp(database);
  if (!stamp.root.exists || !stamp.database.exists || stamp.database.mode != S_IFREG) return std::nullopt;
  const auto read_rows = [&](sqlite::Database& db) {
    auto row = db.query_row<std::string, std::int64_t>(
        "SELECT store_generation, commit_revision FROM workspace_state WHERE singleton = 1");
    if (!row) return false;
    std::tie(stamp.store_generation, stamp.commit_revision) = std::move(*row);
    // Through SQLite's own descriptor: closing a second one on the file would drop the POSIX locks
    // that every connection of this process holds, and the next closer would take itself for the
    // last and delete the log that a live connection still writes.
    stamp.header = read_database_header(db);
    return true;
  };
  // A connection inside a transaction would read what it has not committed.
  if (open != nullptr && sqlite3_get_autocommit(open->handle()) != 0) {
    if (!read_rows(*open)) return std::nullopt;
  } else {
    auto db = sqlite::Database::open(database, {.read_only = true, .threading = sqlite::Threading::MultiThread});
    // A commit holds the file briefly: waited for, not read as a changed bundle (whose pages would
    // all be checked again).
    if (!db || !db->set_busy_timeout(kBusyTimeout) || !read_rows(*db)) return std::nullopt;
  }
  // After the read: opening the database may leave an empty log behind.
  stamp.wal = read_file_stamp(fs::path(database.native() + "-wal"), true);
  // Every connection that opens the log gives it the database's owner again when the process runs
  // as root, which moves its change time: a write still moves its size or modification time.
  stamp.wal.ctime_ns = 0;
  stamp.journal = read_file_stamp(fs::path(database.native() + "-journal"), true);
  stamp.presentation = read_file_stamp(bundle_root / "presentation.json");
  stamp.legacy_schema = read_file_stamp(bundle_root / "schema.json");
  return stamp;
}

VerifiedBundles& VerifiedBundles::shared() {
  static VerifiedBundles table;
  return table;
}

bool VerifiedBundles::holds(const std::string& root_path, const fs::path& bundle_root, const Uuid& folder_id,
                            const Uuid& bundle_generation) const {
  std::optional<BundleStamp> held;
  {
    std::lock_guard lock(mutex_);
    auto found = bundles_.find(root_path);
    if (found == bundles_.end()) return false;
    const Verified& verified = found->second;
    if (verified.bundle_root != bundle_root || verified.folder_id != folder_id ||
        verified.bundle_generation != bundle_generation) {
      return false;
    }
    held = verified.stamp;
  }
  auto now = read_bundle_stamp(bundle_root);
  return now && *now == *held;
}

void VerifiedBundles::remember(const std::string& root_path, const fs::path& bundle_root, const Uuid& folder_id,
                               const Uuid& bundle_generation, BundleStamp stamp) {
  std::lock_guard lock(mutex_);
  if (bundles_.size() >= kMaxBundles && !bundles_.contains(root_path)) bundles_.clear();
  bundles_[root_path] = Verified{bundle_root, folder_id, bundle_generation, std::move(stamp)};
}

void VerifiedBundles::forget(const std::string& root_path) {
  std::lock_guard lock(mutex_);
  bundles_.erase(root_path);
}

}  // namespace quorex::folder_store
