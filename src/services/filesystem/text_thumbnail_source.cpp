/*
 * Reads the head of a file for a thumbnail, bounded by both a line count and a byte count, so a
 * huge file costs no more than a few reads. The byte reader fills a small buffer and copies it out
 * line by line; the text reader calls it and then checks the UTF-8, allowing for a character split
 * by the byte limit.
 */
#include "services/filesystem/text_thumbnail_source.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "core/file_bytes.h"
#include "core/io_error.h"
#include "core/utf8.h"
#include "platform/linux/unique_fd.h"

namespace quorex::services {

Result<std::vector<std::uint8_t>> read_text_thumbnail_source(const std::string& path) {
  auto opened = open_file_for_reading(path);
  if (!opened) return fail("Failed to open text thumbnail source '" + path + "': " + io_error_text(opened.error()));
  platform::UniqueFd fd(*opened);
  std::array<std::uint8_t, 8192> buffer;
  std::size_t start = 0, end = 0;
  std::vector<std::uint8_t> out;
  out.reserve(kThumbnailPrefixBytes);
  std::size_t lines = 0;
  bool at_end = false;
  while (lines < kThumbnailPrefixLines && out.size() < kThumbnailPrefixBytes && !at_end) {
    // One line: up to and including the next line feed, within the bytes still allowed.
    std::size_t taken = 0;
    while (out.size() < kThumbnailPrefixBytes) {
      // Bytes left after a line feed stay between start and end for the next line, so a new read
      // happens only once they are used up.
      if (start == end) {
        const ssize_t n = ::read(fd.get(), buffer.data(), buffer.size());
        if (n < 0) {
          if (errno == EINTR) continue;
          return fail("Failed to read text thumbnail source '" + path + "': " + io_error_text(errno));
        }
        if (n == 0) {
          at_end = true;
          break;
        }
        start = 0;
        end = static_cast<std::size_t>(n);
      }
      // The search covers only bytes that may still be taken: with 32,760 bytes in out, room is at
      // most 8, and a feed further on is not seen.
      const std::size_t room = std::min(end - start, kThumbnailPrefixBytes - out.size());
      const auto* first = buffer.data() + start;
      const auto* feed = static_cast<const std::uint8_t*>(std::memchr(first, '\n', room));
      const std::size_t count = feed != nullptr ? static_cast<std::size_t>(feed - first) + 1 : room;
      out.insert(out.end(), first, first + count);
      start += count;
      taken += count;
      if (feed != nullptr) break;
    }
    if (taken > 0) ++lines;
  }
  return out;
}

Result<std::string> read_text_thumbnail_prefix(const std::string& path) {
  auto bytes = QX_TRY(read_text_thumbnail_source(path));
  std::string text(bytes.begin(), bytes.end());
  if (auto bad = first_utf8_error(text)) {
    // An error with a length is a wrong sequence and fails. One without a length is a character
    // that stops short: if 2 of its 3 bytes fit before byte 32,768, the text is cut to 32,766.
    if (bad->error_length) return fail("Text thumbnail source '" + path + "' is not valid UTF-8");
    text.resize(bad->valid_up_to);
  }
  return text;
}

}  // namespace quorex::services
