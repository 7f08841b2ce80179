/*
 * Turns a path or an open descriptor into a regular file ready to serve, and a Range header into
 * the span of bytes to send. open_local_file hands its descriptor to served_file for the checks,
 * while choose_range works from a size alone and touches no file.
 */
#include "shell/local_files.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <utility>

namespace quorex::shell {

OpenedFile open_local_file(const std::string& path) {
  // O_NONBLOCK lets the open of a FIFO without a writer return at once; served_file then turns it
  // down as not regular.
  return served_file(platform::UniqueFd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)), path);
}

OpenedFile served_file(platform::UniqueFd fd, const std::string& path) {
  OpenedFile opened;
  opened.fd = std::move(fd);
  struct stat info {};
  if (!opened.fd || ::fstat(opened.fd.get(), &info) != 0) {
    opened.error = "Failed to open " + path + ": " + std::strerror(errno);
  } else if (!S_ISREG(info.st_mode)) {
    opened.error = "Failed to open " + path + ": not a regular file";
  } else {
    opened.size = static_cast<std::uint64_t>(info.st_size);
  }
  return opened;
}

// With size 1000 and cap 100, "bytes=200-" gives 200 to 299, "bytes=-50" gives 950 to 999, and
// "bytes=1000-" is unsatisfiable.
ServedRange choose_range(std::optional<std::string_view> range, std::uint64_t size, std::uint64_t cap) {
  ServedRange whole{ServedRange::Kind::Whole, 0, size == 0 ? 0 : size - 1};
  if (!range || !range->starts_with("bytes=")) return whole;
  const std::string_view spec = range->substr(6);
  const auto dash = spec.find('-');
  if (dash == std::string_view::npos || spec.find(',') != std::string_view::npos) return whole;
  auto number = [](std::string_view text, std::uint64_t& out) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    // from_chars stops at the first non-digit, so the end check is what rejects "12x"; ec catches
    // overflow.
    return ec == std::errc() && end == text.data() + text.size() && !text.empty();
  };
  const auto left = spec.substr(0, dash), right = spec.substr(dash + 1);
  std::uint64_t a = 0, b = 0;
  ServedRange part{ServedRange::Kind::Partial, 0, whole.last};
  if (left.empty() && number(right, b) && b > 0) {  // the last b bytes
    part.first = b >= size ? 0 : size - b;
  } else if (number(left, a) && (right.empty() || number(right, b))) {
    part.first = a;
    if (!right.empty()) part.last = std::min(b, whole.last);
  } else {
    return whole;
  }
  if (size == 0 || part.first >= size || part.first > part.last) return ServedRange{ServedRange::Kind::Unsatisfiable};
  // cap must be at least 1, as the subtraction is unsigned.
  part.last = std::min(part.last, part.first + cap - 1);
  return part;
}

}  // namespace quorex::shell
