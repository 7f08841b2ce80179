#pragma once

#include <filesystem>
#include <string>
#include <system_error>

#include "core/result.h"

namespace quorex::platform {

// Why a lock was not taken: another handle holds it, or the file could not be opened or
// locked for another reason.
struct LockError {
  enum class Kind { Busy, Open, Lock };
  Kind kind;
  std::error_code error;  // empty for Busy

  bool busy() const { return kind == Kind::Busy; }
  // The I/O error text, as io_error_text gives it.
  std::string text() const;
};

// An exclusive lock on a whole file, held by one open file description: it excludes other
// processes and other handles of this process, and is released when the lock is destroyed.
class FileLock {
 public:
  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock();

 private:
  friend Result<FileLock, LockError> try_lock_exclusive(const std::filesystem::path& path);
  explicit FileLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

// Opens `path` for reading and writing (created when missing, never truncated) and takes an
// exclusive lock on all of it without waiting.
Result<FileLock, LockError> try_lock_exclusive(const std::filesystem::path& path);

}  // namespace quorex::platform
