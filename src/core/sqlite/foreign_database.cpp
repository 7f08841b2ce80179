#include "core/sqlite/foreign_database.h"

#include <sqlite3.h>
#include <unistd.h>

#include <cstring>

#include <fmt/format.h>

#include "core/file_bytes.h"

namespace quorex::sqlite {

namespace {

constexpr char kHeader[] = "SQLite format 3";  // with its NUL, the file's first 16 bytes
constexpr int kProgressSteps = 1000;           // virtual-machine steps between two clock reads
constexpr std::chrono::milliseconds kBusyTimeout{5000};

}  // namespace

struct ForeignDatabase::Deadline {
  std::chrono::steady_clock::time_point until;
  std::chrono::milliseconds limit;
  const std::atomic_bool* cancel = nullptr;
  bool expired = false;
  bool cancelled = false;

  static int check(void* self) {
    auto* deadline = static_cast<Deadline*>(self);
    if (deadline->cancel != nullptr && deadline->cancel->load()) deadline->cancelled = true;
    if (std::chrono::steady_clock::now() >= deadline->until) deadline->expired = true;
    return deadline->cancelled || deadline->expired ? 1 : 0;
  }
};

bool has_sqlite_header(const std::filesystem::path& path) {
  auto fd = open_file_for_reading(path);
  if (!fd) return false;
  char header[sizeof kHeader] = {};
  const ssize_t got = ::pread(*fd, header, sizeof header, 0);
  ::close(*fd);
  return got == static_cast<ssize_t>(sizeof header) && std::memcmp(header, kHeader, sizeof header) == 0;
}

ForeignDatabase::ForeignDatabase(std::unique_ptr<Deadline> deadline, Database db)
    : deadline_(std::move(deadline)), db_(std::move(db)) {}

ForeignDatabase::ForeignDatabase(ForeignDatabase&&) noexcept = default;

ForeignDatabase::~ForeignDatabase() { db_.close(); }

Result<ForeignDatabase> ForeignDatabase::open(const std::filesystem::path& path, ForeignOptions options) {
  if (path.native().find('\0') != std::string::npos) return tl::unexpected(Error::misuse("path holds a NUL byte"));
  std::error_code error;
  const auto absolute = std::filesystem::absolute(path, error);
  if (error) return tl::unexpected(Error::misuse(error.message()));
  auto deadline = std::make_unique<Deadline>();
  deadline->limit = options.time_limit;
  deadline->until = std::chrono::steady_clock::now() + options.time_limit;
  deadline->cancel = options.cancel;

  Database db = QX_TRY(Database::open(absolute, {.read_only = true, .threading = options.threading}));
  sqlite3* raw = db.handle();
  auto config = [&](int option, int value) -> Result<void> {
    int applied = -1;
    const int rc = sqlite3_db_config(raw, option, value, &applied);
    if (rc != SQLITE_OK) return tl::unexpected(Error::from_connection(raw, rc));
    if (applied != value) return tl::unexpected(Error::misuse("SQLite kept a setting of a foreign connection"));
    return {};
  };
  QX_TRY_VOID(config(SQLITE_DBCONFIG_DEFENSIVE, 1));
  QX_TRY_VOID(config(SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0));
  QX_TRY_VOID(config(SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0));
  QX_TRY_VOID(config(SQLITE_DBCONFIG_ENABLE_VIEW, 0));
  sqlite3_limit(raw, SQLITE_LIMIT_LENGTH, options.length_limit);
  sqlite3_progress_handler(raw, kProgressSteps, &Deadline::check, deadline.get());
  QX_TRY_VOID(db.set_busy_timeout(kBusyTimeout));
  return ForeignDatabase(std::move(deadline), std::move(db));
}

std::string ForeignDatabase::explain(std::string_view sqlite_message) const {
  if (deadline_ && deadline_->cancelled) return fmt::format("{} (cancelled)", sqlite_message);
  if (deadline_ && deadline_->expired) {
    return fmt::format("{} (the {} ms time limit for reading this database ran out)", sqlite_message,
                       deadline_->limit.count());
  }
  return std::string(sqlite_message);
}

std::string ForeignDatabase::last_error() const { return explain(sqlite3_errmsg(db_.handle())); }

}  // namespace quorex::sqlite
