/*
 * Opens a SQLite file of unknown origin for reading along one of two routes, chosen by whether a
 * log or journal with bytes lies beside it. Without one, SQLite opens the file itself as
 * immutable; with one, the file and its side files are first copied into a temporary folder and
 * the copy is opened. Both routes then share the same settings, size limits and progress handler.
 * The handler reads a deadline that is set before the file is touched, and the flags it leaves
 * there later explain why a statement was interrupted.
 */
#include "core/sqlite/foreign_database.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "core/file_bytes.h"
#include "core/io_error.h"
#include "core/write_all.h"
#include "platform/linux/unique_fd.h"

namespace quorex::sqlite {

namespace {

constexpr char kHeader[] = "SQLite format 3";  // with its NUL, the file's first 16 bytes
// A smaller number would notice the limit or a cancel sooner, at the price of reading the clock
// more often.
constexpr int kProgressSteps = 1000;           // virtual-machine steps between two clock reads
constexpr std::chrono::milliseconds kBusyTimeout{5000};
// The files SQLite keeps beside a database while it changes it.
constexpr std::string_view kSideFiles[] = {"-wal", "-journal"};

using platform::UniqueFd;

tl::unexpected<Error> refuse(std::string message) { return tl::unexpected(Error::misuse(std::move(message))); }

// A descriptor of `path` that is a regular file, opened without waiting on a pipe or device.
Result<int> open_regular_file(const std::filesystem::path& path) {
  // The caller owns the returned descriptor and must close it; the callers here wrap it in a
  // UniqueFd at once.
  auto fd = open_file_for_reading(path);
  if (!fd) return refuse(io_error_text(fd.error()));
  struct stat info {};
  // Checked on the descriptor, not the path, so the file examined is the very one that will be
  // read.
  if (::fstat(*fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(*fd);
    return refuse(make_error_code(FileReadError::NotRegular).message());
  }
  return *fd;
}

// An SQLite URI naming the absolute `path`, every byte but the plain ones escaped.
std::string file_uri(const std::string& path, std::string_view parameters) {
  std::string uri = "file://";
  // Unsigned, so that a byte above 0x7F formats as two hex digits and not as a negative number.
  for (const unsigned char c : path) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '/' || c == '-' || c == '.' || c == '_' || c == '~';
    if (plain) {
      uri += static_cast<char>(c);
    } else {
      uri += fmt::format("%{:02X}", c);
    }
  }
  return uri + "?" + std::string(parameters);
}

// The log or journal files beside `path` that hold bytes: while one does, the database file
// alone may not be whole.
std::vector<std::string_view> side_files_in_use(const std::string& path) {
  std::vector<std::string_view> found;
  for (const auto suffix : kSideFiles) {
    struct stat info {};
    // An empty side file holds nothing to recover and does not count. Something that is not a
    // regular file does count, which sends the open to the copying route, where open_regular_file
    // refuses it.
    if (::stat((path + std::string(suffix)).c_str(), &info) == 0 && (!S_ISREG(info.st_mode) || info.st_size > 0)) {
      found.push_back(suffix);
    }
  }
  return found;
}

// Copies what `from` holds into the new file `to`, taking its bytes from `budget`.
Result<void> copy_into(int from, const std::filesystem::path& to, std::uint64_t& budget) {
  // O_EXCL makes an existing file an error instead of overwriting it, and mode 0600 keeps the
  // copied data readable by its owner only.
  UniqueFd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (out.get() < 0) return refuse(fmt::format("Failed to create {}: {}", to.string(), io_error_text(errno)));
  std::vector<char> buffer(std::size_t{1} << 20);
  while (true) {
    const ssize_t got = ::read(from, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return refuse("Failed to read the database: " + io_error_text(errno));
    if (got == 0) return {};
    // Tested before the write, so the copy never grows past the limit. The budget belongs to the
    // caller and shrinks across calls: after a 200 MiB database, 56 of the 256 MiB remain for its
    // log and journal.
    if (static_cast<std::uint64_t>(got) > budget) {
      return refuse(fmt::format(
          "the database has a write-ahead log or a journal beside it and is larger than the {} MiB "
          "that are read from a private copy",
          kForeignCopyLimit >> 20));
    }
    budget -= static_cast<std::uint64_t>(got);
    if (int error = write_all(out.get(), {buffer.data(), static_cast<std::size_t>(got)}); error != 0) {
      return refuse(fmt::format("Failed to write {}: {}", to.string(), io_error_text(error)));
    }
  }
}

}  // namespace

// The database read from `main` and its side files, copied into a folder of its own.
struct ForeignDatabase::PrivateCopy {
  std::filesystem::path dir;

  static Result<std::unique_ptr<PrivateCopy>> make(int main, const std::string& path,
                                                   const std::vector<std::string_view>& sides) {
    std::error_code error;
    const auto temporary = std::filesystem::temp_directory_path(error);
    if (error) return refuse("Failed to find the temporary folder: " + io_error_text(error));
    std::string pattern = (temporary / "quorex-foreign-XXXXXX").string();
    // mkdtemp replaces the X's in place, so the string must be writable and afterwards holds the
    // name of the new folder.
    if (::mkdtemp(pattern.data()) == nullptr) {
      return refuse(fmt::format("Failed to create {}: {}", pattern, io_error_text(errno)));
    }
    // From here on the object owns the folder: any failed copy below returns early and its
    // destructor removes what was written so far.
    auto copy = std::make_unique<PrivateCopy>();
    copy->dir = pattern;
    std::uint64_t budget = kForeignCopyLimit;
    QX_TRY_VOID(copy_into(main, copy->database(), budget));
    for (const auto suffix : sides) {
      UniqueFd side(QX_TRY(open_regular_file(path + std::string(suffix))));
      // The suffix is kept, giving "db-wal" or "db-journal" beside "db", because SQLite finds
      // these files by name alone. A "-shm" file is not needed, as SQLite rebuilds that index from
      // the log.
      QX_TRY_VOID(copy_into(side.get(), copy->database().string() + std::string(suffix), budget));
    }
    return copy;
  }

  ~PrivateCopy() {
    std::error_code ignored;
    // The error-code form does not throw for a file system failure, which a destructor must not
    // let out.
    std::filesystem::remove_all(dir, ignored);
  }
  std::filesystem::path database() const { return dir / "db"; }
};

// The time and cancel state shared by the progress handler, which sets the flags, and explain(),
// which reads them. The flags are never cleared, so the reason is still known after the statement
// has failed.
struct ForeignDatabase::Deadline {
  std::chrono::steady_clock::time_point until;
  std::chrono::milliseconds limit;
  const std::atomic_bool* cancel = nullptr;
  bool expired = false;
  bool cancelled = false;

  // Called by SQLite with the pointer registered in open(). A non-zero return ends the running
  // statement with SQLITE_INTERRUPT.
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
  // A file shorter than 16 bytes gives a short read and so counts as having no header.
  return got == static_cast<ssize_t>(sizeof header) && std::memcmp(header, kHeader, sizeof header) == 0;
}

ForeignDatabase::ForeignDatabase(std::unique_ptr<Deadline> deadline, std::unique_ptr<PrivateCopy> copy, Database db)
    : deadline_(std::move(deadline)), copy_(std::move(copy)), db_(std::move(db)) {}

ForeignDatabase::ForeignDatabase(ForeignDatabase&&) noexcept = default;

// Closes the connection while the deadline its handler points to and the copied files still exist.
ForeignDatabase::~ForeignDatabase() { db_.close(); }

Result<ForeignDatabase> ForeignDatabase::open(const std::filesystem::path& path, ForeignOptions options) {
  // The C calls below stop at the first NUL and would open a different, shorter path.
  if (path.native().find('\0') != std::string::npos) return tl::unexpected(Error::misuse("path holds a NUL byte"));
  std::error_code error;
  const auto absolute = std::filesystem::absolute(path, error);
  if (error) return tl::unexpected(Error::misuse(error.message()));
  auto deadline = std::make_unique<Deadline>();
  deadline->limit = options.time_limit;
  deadline->until = std::chrono::steady_clock::now() + options.time_limit;
  deadline->cancel = options.cancel;

  // Held until this function returns: while the descriptor is open the inode cannot be reused, so
  // the device and inode comparison below is meaningful.
  UniqueFd file(QX_TRY(open_regular_file(absolute)));
  const auto sides = side_files_in_use(absolute.string());
  std::unique_ptr<PrivateCopy> copy;
  Database db;
  // An immutable database is read without looking at any log or journal, so this route is right
  // only when neither holds bytes.
  if (sides.empty()) {
    db = QX_TRY(Database::open(file_uri(absolute.string(), "immutable=1"),
                               {.read_only = true, .uri = true, .threading = options.threading}));
    // SQLite opened the path again: it must still name the file checked above.
    struct stat checked {}, opened {};
    if (::fstat(file.get(), &checked) != 0 || ::stat(absolute.c_str(), &opened) != 0 ||
        checked.st_dev != opened.st_dev || checked.st_ino != opened.st_ino) {
      return refuse("the file was replaced while it was opened");
    }
  } else {
    copy = QX_TRY(PrivateCopy::make(file.get(), absolute.string(), sides));
    // Writable so that SQLite may settle the copied log or journal; the connection itself writes nothing.
    db = QX_TRY(Database::open(copy->database(), {.threading = options.threading}));
  }
  sqlite3* raw = db.handle();
  auto config = [&](int option, int value) -> Result<void> {
    // SQLite writes the setting now in force into `applied`. Starting at -1, which is neither 0
    // nor 1, makes a value that was never written count as a failure.
    int applied = -1;
    const int rc = sqlite3_db_config(raw, option, value, &applied);
    if (rc != SQLITE_OK) return tl::unexpected(Error::from_connection(raw, rc));
    if (applied != value) return tl::unexpected(Error::misuse("SQLite kept a setting of a foreign connection"));
    return {};
  };
  QX_TRY_VOID(config(SQLITE_DBCONFIG_DEFENSIVE, 1));
  // Trust needs both conditions: a schema that calls JSON functions and a library that would
  // refuse them. In every other case the value is 0.
  const bool trust_schema = options.schema_checks_json && !json_functions_allowed_in_untrusted_schema();
  QX_TRY_VOID(config(SQLITE_DBCONFIG_TRUSTED_SCHEMA, trust_schema ? 1 : 0));
  QX_TRY_VOID(config(SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0));
  QX_TRY_VOID(config(SQLITE_DBCONFIG_ENABLE_VIEW, 0));
  // SQLite leaves a limit unchanged when given a negative number, so length_limit must not be
  // negative if it is to bound anything.
  sqlite3_limit(raw, SQLITE_LIMIT_LENGTH, options.length_limit);
  sqlite3_limit(raw, SQLITE_LIMIT_COLUMN, kForeignColumnLimit);
  // The handler keeps this raw address. The deadline lives on the heap, so moving its unique_ptr
  // into the result, or moving the ForeignDatabase later, does not change it.
  sqlite3_progress_handler(raw, kProgressSteps, &Deadline::check, deadline.get());
  QX_TRY_VOID(db.set_busy_timeout(kBusyTimeout));
  if (copy) QX_TRY_VOID(db.execute("PRAGMA query_only = ON"));
  return ForeignDatabase(std::move(deadline), std::move(copy), std::move(db));
}

std::string ForeignDatabase::explain(std::string_view sqlite_message) const {
  // Cancelling takes precedence when both flags are set. With only the 5000 ms limit reached,
  // "interrupted" becomes "interrupted (the 5000 ms time limit for reading this database ran
  // out)".
  if (deadline_ && deadline_->cancelled) return fmt::format("{} (cancelled)", sqlite_message);
  if (deadline_ && deadline_->expired) {
    return fmt::format("{} (the {} ms time limit for reading this database ran out)", sqlite_message,
                       deadline_->limit.count());
  }
  return std::string(sqlite_message);
}

std::string ForeignDatabase::last_error() const { return explain(sqlite3_errmsg(db_.handle())); }

}  // namespace quorex::sqlite
