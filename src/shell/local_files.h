#pragma once

// The pieces of the local-file route that decide: opening a file to serve without ever
// waiting on it, and the part of it a Range header asks for.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/linux/unique_fd.h"

namespace quorex::shell {

// A local file opened for serving, or why it cannot be.
struct OpenedFile {
  platform::UniqueFd fd;
  std::uint64_t size = 0;
  std::string error;  // "Failed to open <path>: <reason>"
  bool refused = false;  // a guard refused it, rather than the file being unreadable
};

// Opens without blocking (a FIFO or a device never holds the caller) and serves regular
// files only. Blocks on a slow disk: call it on the blocking pool.
OpenedFile open_local_file(const std::string& path);

// A descriptor opened elsewhere, served when it is a regular file.
OpenedFile served_file(platform::UniqueFd fd, const std::string& path);

// What a request answers with: the whole file, one part of it, or 416.
struct ServedRange {
  enum class Kind { Whole, Partial, Unsatisfiable };
  Kind kind = Kind::Whole;
  std::uint64_t first = 0;
  std::uint64_t last = 0;  // inclusive; a part never spans more than `cap` bytes
};

// One "bytes=A-B", "bytes=A-" or "bytes=-N" range; any other header is ignored.
ServedRange choose_range(std::optional<std::string_view> range, std::uint64_t size, std::uint64_t cap);

}  // namespace quorex::shell
