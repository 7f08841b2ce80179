/*
 * Reads a ZIP file's central directory into a list of entries without touching their data. The end
 * record is located from the back of the file, with its ZIP64 form followed when needed, and
 * yields the entry count and the directory's place and size. The directory is then loaded in one
 * piece and walked record by record. Offsets and lengths from the file are checked against the
 * real sizes before use, and the first mismatch fails the whole read.
 */
#include "services/archive/zip_directory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "core/io_error.h"
#include "platform/linux/unique_fd.h"

namespace quorex::services::archive {

namespace {

constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kZip64EndSignature = 0x06064b50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr std::uint32_t kEntrySignature = 0x02014b50;
constexpr std::size_t kEndSize = 22;
// A directory may take 512 MiB at most, which bounds the memory that a size stated in the file can
// claim.
constexpr std::uint64_t kMaxDirectoryBytes = std::uint64_t{512} << 20;

using platform::UniqueFd;

// Builds the value from the highest byte down, so the bytes 50 4B 01 02 give 0x02014b50. It works
// at any alignment and for up to 8 bytes.
std::uint64_t le(const unsigned char* p, int bytes) {
  std::uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

std::string broken(std::string_view why) { return "Failed to read ZIP archive: " + std::string(why); }

// Returns exactly size bytes or fails: short reads are continued, and reaching the end of the file
// early is an error. The buffer is allocated up front, so callers bound the size first.
Result<std::string> read_at(int fd, std::uint64_t offset, std::uint64_t size) {
  std::string out(size, '\0');
  std::uint64_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(fd, out.data() + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(broken(io_error_text(errno)));
    }
    if (n == 0) return fail(broken("unexpected end of file"));
    done += static_cast<std::uint64_t>(n);
  }
  return out;
}

struct EndRecord {
  std::uint64_t count = 0;
  std::uint64_t size = 0;
  std::uint64_t offset = 0;
};

Result<EndRecord> find_end(int fd, std::uint64_t file_size) {
  if (file_size < kEndSize) return fail(broken("invalid Zip archive: not a ZIP file"));
  // The end record is 22 bytes plus a comment of up to 65535, so it must start within the last
  // 65557 bytes.
  const std::uint64_t tail_size = std::min<std::uint64_t>(file_size, kEndSize + 0xFFFF);
  const std::string tail = QX_TRY(read_at(fd, file_size - tail_size, tail_size));
  const auto* bytes = reinterpret_cast<const unsigned char*>(tail.data());
  // Walks backwards, so the signature nearest the end of the file wins. The first position tried
  // is the last one with room for 22 bytes, and position 0 is included: a 22-byte tail starts at 1
  // and is tested at 0.
  for (std::size_t at = tail.size() - kEndSize + 1; at-- > 0;) {
    if (le(bytes + at, 4) != kEndSignature) continue;
    EndRecord end{le(bytes + at + 10, 2), le(bytes + at + 12, 4), le(bytes + at + 16, 4)};
    const std::uint64_t end_offset = file_size - tail_size + at;
    // A field of all ones means the value did not fit and is kept in the ZIP64 record. That is
    // reached through a 20-byte locator directly before the end record.
    if (end.count == 0xFFFF || end.size == 0xFFFFFFFF || end.offset == 0xFFFFFFFF) {
      if (end_offset < 20) return fail(broken("missing ZIP64 end of central directory locator"));
      const std::string locator = QX_TRY(read_at(fd, end_offset - 20, 20));
      const auto* l = reinterpret_cast<const unsigned char*>(locator.data());
      if (le(l, 4) != kZip64LocatorSignature) return fail(broken("missing ZIP64 end of central directory locator"));
      const std::uint64_t record_offset = le(l + 8, 8);
      // The first test keeps the subtraction in the second from wrapping below zero.
      if (record_offset > file_size || file_size - record_offset < 56) {
        return fail(broken("invalid ZIP64 end of central directory"));
      }
      const std::string record = QX_TRY(read_at(fd, record_offset, 56));
      const auto* r = reinterpret_cast<const unsigned char*>(record.data());
      if (le(r, 4) != kZip64EndSignature) return fail(broken("invalid ZIP64 end of central directory"));
      // All three values are taken from the ZIP64 record, even if only one was all ones.
      end = EndRecord{le(r + 32, 8), le(r + 40, 8), le(r + 48, 8)};
    }
    // Comparing with the space left after the offset avoids adding two 64-bit values from the
    // file, which could wrap.
    if (end.offset > file_size || end.size > file_size - end.offset) {
      return fail(broken("central directory lies outside the file"));
    }
    return end;
  }
  return fail(broken("invalid Zip archive: could not find central directory end"));
}

// The ZIP64 extra field replaces the values stored as all ones, in this order.
void apply_zip64(std::string_view extra, bool need_uncompressed, bool need_compressed, ZipDirectoryEntry& entry) {
  const auto* p = reinterpret_cast<const unsigned char*>(extra.data());
  std::size_t at = 0;
  while (at + 4 <= extra.size()) {
    const std::uint64_t id = le(p + at, 2);
    const std::size_t size = le(p + at + 2, 2);
    // A field that runs past the extra data ends the search, and the entry keeps its all-ones
    // sizes.
    if (at + 4 + size > extra.size()) return;
    if (id == 0x0001) {
      std::size_t field = at + 4;
      const std::size_t end = at + 4 + size;
      // Only the values that were all ones are present, so positions shift: if just the compressed
      // size is wide, it is in the first 8 bytes; if both are, it is in the second 8.
      if (need_uncompressed && field + 8 <= end) {
        entry.uncompressed = le(p + field, 8);
        field += 8;
      }
      if (need_compressed && field + 8 <= end) entry.compressed = le(p + field, 8);
      return;
    }
    at += 4 + size;
  }
}

}  // namespace

Result<ZipDirectory> read_zip_directory(const std::filesystem::path& path) {
  // O_NONBLOCK keeps the open from waiting on a FIFO without a writer; the file type check below
  // then rejects it.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) return fail("Failed to open archive: " + io_error_text(errno));
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return fail("Failed to open archive: " + io_error_text(errno));
  if (!S_ISREG(info.st_mode)) return fail(broken("not a regular file"));
  const EndRecord end = QX_TRY(find_end(fd.get(), static_cast<std::uint64_t>(info.st_size)));
  if (end.size > kMaxDirectoryBytes) return fail(broken("central directory is too large"));
  const std::string directory = QX_TRY(read_at(fd.get(), end.offset, end.size));
  const auto* bytes = reinterpret_cast<const unsigned char*>(directory.data());

  ZipDirectory out;
  out.entry_count = end.count;
  // Each record takes at least 46 bytes, so the count cannot make us reserve more than the bytes allow.
  out.entries.reserve(std::min<std::uint64_t>(end.count, directory.size() / 46));
  std::size_t at = 0;
  // The stated count drives the loop, so on success entries holds exactly entry_count items. Too
  // few records is an error, while bytes after the last counted record are ignored.
  for (std::uint64_t i = 0; i < end.count; ++i) {
    if (at + 46 > directory.size() || le(bytes + at, 4) != kEntrySignature) {
      return fail(broken("truncated central directory"));
    }
    const std::uint64_t flags = le(bytes + at + 8, 2);
    const std::size_t name_size = le(bytes + at + 28, 2);
    const std::size_t extra_size = le(bytes + at + 30, 2);
    const std::size_t comment_size = le(bytes + at + 32, 2);
    // The three lengths are 16-bit values, so the sum cannot overflow. This check must precede the
    // copy of the name and the use of the extra data.
    if (at + 46 + name_size + extra_size + comment_size > directory.size()) {
      return fail(broken("truncated central directory"));
    }
    ZipDirectoryEntry entry;
    entry.encrypted = (flags & 0x1) != 0;
    entry.utf8 = (flags & 0x800) != 0;
    entry.compressed = le(bytes + at + 20, 4);
    entry.uncompressed = le(bytes + at + 24, 4);
    // The name is kept as raw bytes; the utf8 flag, bit 11, tells the caller how they are encoded.
    entry.name.assign(directory, at + 46, name_size);
    const bool wide_uncompressed = entry.uncompressed == 0xFFFFFFFF;
    const bool wide_compressed = entry.compressed == 0xFFFFFFFF;
    if (wide_uncompressed || wide_compressed) {
      apply_zip64(std::string_view(directory).substr(at + 46 + name_size, extra_size), wide_uncompressed,
                  wide_compressed, entry);
    }
    out.entries.push_back(std::move(entry));
    // Name, extra data and comment follow the 46 fixed bytes, so skipping all of them lands on the
    // next record.
    at += 46 + name_size + extra_size + comment_size;
  }
  return out;
}

}  // namespace quorex::services::archive
