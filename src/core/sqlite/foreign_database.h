#pragma once

// Connections on SQLite files the program did not make (a file the user previews, a bundle
// found on disk): read-only, the schema distrusted, every value bounded in size and all the
// work of the connection bounded in time.

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "core/sqlite/database.h"

namespace quorex::sqlite {

inline constexpr std::chrono::milliseconds kForeignTimeLimit{5000};
// The largest string, blob or row such a connection reads or makes (SQLITE_LIMIT_LENGTH).
inline constexpr int kForeignLengthLimit = 16 << 20;

struct ForeignOptions {
  // Counted from the open, for every statement of the connection together.
  std::chrono::milliseconds time_limit = kForeignTimeLimit;
  int length_limit = kForeignLengthLimit;
  // Once set, the running statement stops as it does at the time limit.
  const std::atomic_bool* cancel = nullptr;
  Threading threading = Threading::MultiThread;
};

// True when `path` is a regular file that begins with SQLite's 16-byte header string. Reads
// those bytes only, without waiting on a pipe or device.
bool has_sqlite_header(const std::filesystem::path& path);

class ForeignDatabase {
 public:
  // Opens read-only; the path is made absolute so no "file:" text is taken for a URI. Views
  // are refused, the schema may call no function that is not innocuous, and no extension loads.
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
  ForeignDatabase(std::unique_ptr<Deadline> deadline, Database db);

  // Declared first so that it outlives the connection whose progress handler reads it.
  std::unique_ptr<Deadline> deadline_;
  Database db_;
};

}  // namespace quorex::sqlite
