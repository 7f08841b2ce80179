#pragma once

// Connections on SQLite files the program did not make (a file the user previews, a bundle
// found on disk): read-only, writing nothing beside the file, the schema distrusted, every
// value and row bounded in size and all the work of the connection bounded in time.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "core/sqlite/database.h"

namespace quorex::sqlite {

inline constexpr std::chrono::milliseconds kForeignTimeLimit{5000};
// The largest string, blob or row such a connection reads or makes (SQLITE_LIMIT_LENGTH).
inline constexpr int kForeignLengthLimit = 4 << 20;
// The most columns of a table, index or result row (SQLITE_LIMIT_COLUMN); a schema with a
// wider table is not read.
inline constexpr int kForeignColumnLimit = 1000;
// A database with a write-ahead log or a journal beside it is read from a private copy of
// both, so that nothing is written beside it; at most this many bytes are copied.
inline constexpr std::uint64_t kForeignCopyLimit = std::uint64_t{256} << 20;

struct ForeignOptions {
  // Counted from the open, for every statement of the connection together.
  std::chrono::milliseconds time_limit = kForeignTimeLimit;
  int length_limit = kForeignLengthLimit;
  // Once set, the running statement stops as it does at the time limit.
  const std::atomic_bool* cancel = nullptr;
  Threading threading = Threading::MultiThread;
  // The schema's CHECK constraints call SQLite's JSON functions, as the program's own bundles
  // do. SQLite before 3.41 does not mark them innocuous and refuses such a schema with trust
  // off, so there the schema stays trusted (the connection is still read-only, defensive,
  // without views or extensions).
  bool schema_checks_json = false;
};

// True when `path` is a regular file that begins with SQLite's 16-byte header string. Reads
// those bytes only, without waiting on a pipe or device.
bool has_sqlite_header(const std::filesystem::path& path);

class ForeignDatabase {
 public:
  // Opens read-only; the path is made absolute so no "file:" text is taken for a URI. Only a
  // regular file is opened (checked on a descriptor opened without waiting, so a named pipe
  // or a device is refused at once). A file with no log or journal beside it is opened as
  // immutable: no lock, no "-wal" or "-shm" made. One with a "-wal" or "-journal" is read from
  // a private copy, removed with the connection. Views are refused, the schema may call no
  // function that is not innocuous, and no extension loads.
  static Result<ForeignDatabase> open(const std::filesystem::path& path, ForeignOptions options = {});

  ForeignDatabase(ForeignDatabase&&) noexcept;
  ForeignDatabase& operator=(ForeignDatabase&&) = delete;
  ~ForeignDatabase();

  Database& database() { return db_; }
  sqlite3* handle() const { return db_.handle(); }

  // SQLite's message for a failure on this connection, saying so when the time limit or the
  // cancel flag is what stopped the statement ("interrupted" alone says nothing).
  std::string explain(std::string_view sqlite_message) const;
  // The connection's last error message, explained.
  std::string last_error() const;

 private:
  struct Deadline;
  struct PrivateCopy;
  ForeignDatabase(std::unique_ptr<Deadline> deadline, std::unique_ptr<PrivateCopy> copy, Database db);

  // Declared before the connection so that they outlive it: its progress handler reads the
  // deadline, and it reads the copy.
  std::unique_ptr<Deadline> deadline_;
  std::unique_ptr<PrivateCopy> copy_;
  Database db_;
};

}  // namespace quorex::sqlite
