#pragma once

// File metadata with and without following links, link texts, canonical paths, and
// folders read in large batches with metadata reads and renames relative to the open folder.
// Failures are the system's error numbers.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace quorex::platform {

enum class FileKind { regular, directory, symlink, other };

// A point in time as the file system keeps it; `seconds` is negative before 1970.
struct FileTime {
  std::int64_t seconds = 0;
  std::uint32_t nanoseconds = 0;
};

struct FileStatus {
  FileKind kind = FileKind::other;
  std::uint64_t size = 0;
  std::optional<FileTime> created;  // none where the file system keeps no birth time
  std::optional<FileTime> modified;
  bool online_only = false;  // a placeholder whose data is not on the disk
};

enum class Follow { no, yes };

Result<FileStatus, int> file_status(const std::string& path, Follow follow);
// The stored text of a symbolic link.
Result<std::string, int> read_link_text(const std::string& path);
// The absolute path with every link resolved.
Result<std::string, int> canonical_path(const std::string& path);

// One name yielded by a folder read; `name` stays valid until the next read.
struct DirectoryItem {
  const char* name = nullptr;
  std::size_t length = 0;
  std::optional<FileKind> kind;  // when the enumeration tells it without a metadata read

  std::string_view view() const { return {name, length}; }
};

// An open folder. "." and ".." are never yielded.
class Directory {
 public:
  // `batch_bytes` is the size of one enumeration read.
  static Result<Directory, int> open(const std::string& path, std::size_t batch_bytes = kDefaultBatch);

  Directory(Directory&&) noexcept;
  Directory& operator=(Directory&&) noexcept;
  ~Directory();

  // The next item, none at the end; an enumeration error ends the folder.
  Result<std::optional<DirectoryItem>, int> next();

  Result<FileStatus, int> status_of(const char* name, Follow follow) const;
  Result<std::string, int> link_text_of(const char* name) const;
  // Renames the item `name` to `new_name` in `folder`, never replacing: an existing target
  // fails with EEXIST.
  Result<void, int> move_to(const char* name, const Directory& folder, const char* new_name) const;

  static constexpr std::size_t kDefaultBatch = 64 * 1024;
  static constexpr std::size_t kLargeBatch = 1024 * 1024;

 private:
  struct State;
  explicit Directory(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace quorex::platform
