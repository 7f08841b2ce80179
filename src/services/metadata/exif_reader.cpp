/*
 * Finds the EXIF block of a JPEG, TIFF or WebP file and decodes its directories into one list of
 * fields. The opened file is wrapped in a windowed reader, the container search yields the block's
 * position, and a walker then follows the directory offsets inside that block. Reads are checked
 * against the file's size, and the walker's also against the block, so a damaged offset ends as a
 * failed read. A value that cannot be read costs only its own field, whereas a missing block or a
 * bad TIFF header gives no list at all.
 */
#include "services/metadata/exif_reader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <set>
#include <string>

#include "core/file_bytes.h"
#include "platform/linux/unique_fd.h"

namespace quorex::metadata {
namespace {

constexpr std::size_t kBufferBytes = 8192;
// How many JPEG markers or RIFF chunks are looked at before giving up on finding the block.
constexpr int kContainerSteps = 65536;

// Reads of a regular file through one 8 KiB window; a read past the end fails.
class FileReader {
 public:
  FileReader(platform::UniqueFd fd, std::uint64_t size) : fd_(std::move(fd)), size_(size) {}

  std::uint64_t size() const { return size_; }

  bool read(std::uint64_t offset, std::size_t length, std::string& out) {
    out.clear();
    // Written as a subtraction because `offset + length` could wrap around for a huge offset; the
    // first test keeps the subtraction itself from going below zero.
    if (offset > size_ || length > size_ - offset) return false;
    if (length > kBufferBytes) return read_direct(offset, length, out);
    // Small neighbouring reads are served from memory. With the window at 0 to 8191, a read of 4
    // bytes at 8190 reaches past it, so the window is filled again from 8190.
    if (offset < window_start_ || offset + length > window_start_ + window_.size()) {
      if (!read_direct(offset, static_cast<std::size_t>(std::min<std::uint64_t>(kBufferBytes, size_ - offset)),
                       window_)) {
        // A failed fill leaves the window at full size with bytes that were never read; without
        // clearing it, a later read could be served from them.
        window_.clear();
        return false;
      }
      window_start_ = offset;
    }
    out.assign(window_, static_cast<std::size_t>(offset - window_start_), length);
    return true;
  }

 private:
  // The file may shrink while read; a short read is a failure.
  bool read_direct(std::uint64_t offset, std::size_t length, std::string& out) const {
    out.resize(length);
    std::size_t filled = 0;
    while (filled < length) {
      const ssize_t n = ::pread(fd_.get(), out.data() + filled, length - filled, static_cast<off_t>(offset + filled));
      // A signal may interrupt the call before any byte arrives, which is no failure. A result of
      // 0 below means the file now ends earlier than its recorded size.
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      filled += static_cast<std::size_t>(n);
    }
    return true;
  }

  platform::UniqueFd fd_;
  std::uint64_t size_ = 0;
  std::string window_;
  std::uint64_t window_start_ = 0;
};

// The EXIF block: a TIFF structure at `base` of `length` bytes in the file; offsets inside it
// count from its start.
struct Block {
  std::uint64_t base = 0;
  std::uint64_t length = 0;
};

std::uint16_t be16(std::string_view b, std::size_t at) {
  // The casts to unsigned keep a byte from 0x80 up from being sign-extended into the other one.
  // The caller must have read both bytes.
  return static_cast<std::uint16_t>((static_cast<unsigned char>(b[at]) << 8) | static_cast<unsigned char>(b[at + 1]));
}
std::uint32_t le32(std::string_view b, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
  return v;
}

// The payload of the first APP1 segment that starts with "Exif\0\0", before the scan data.
std::optional<Block> jpeg_exif_block(FileReader& file) {
  std::string bytes;
  // Skips the two-byte start-of-image marker that `find_exif_block` has already matched.
  std::uint64_t at = 2;
  for (int step = 0; step < kContainerSteps && file.read(at, 2, bytes); ++step) {
    if (static_cast<unsigned char>(bytes[0]) != 0xFF) return std::nullopt;
    const unsigned char marker = static_cast<unsigned char>(bytes[1]);
    if (marker == 0xFF) {  // fill byte
      at += 1;
      continue;
    }
    // End of image or start of scan: no metadata segment is looked for beyond either.
    if (marker == 0xD9 || marker == 0xDA) return std::nullopt;
    // These markers stand alone without a length field, so reading one would take the following
    // bytes for a size.
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      at += 2;
      continue;
    }
    if (!file.read(at + 2, 2, bytes)) return std::nullopt;
    const std::uint16_t length = be16(bytes, 0);
    // The length counts its own two bytes, so less than 2 is malformed. A segment at 2 with length
    // 16 is followed by the next marker at 2 + 2 + 16 = 20.
    if (length < 2) return std::nullopt;
    // Eight is the length field plus the six signature bytes. APP1 segments also carry other data
    // such as XMP; those fail the comparison and are stepped over.
    if (marker == 0xE1 && length >= 8 && file.read(at + 4, 6, bytes) && bytes == std::string_view("Exif\0\0", 6)) {
      // A file cut inside the segment keeps what it holds.
      const std::uint64_t start = at + 10;
      return Block{start, std::min<std::uint64_t>(length - 8u, file.size() - std::min(start, file.size()))};
    }
    at += 2u + length;
  }
  return std::nullopt;
}

// The EXIF chunk of a RIFF WebP file, without the "Exif\0\0" some writers put first.
std::optional<Block> webp_exif_block(FileReader& file) {
  std::string bytes;
  // The first chunk follows "RIFF", the four-byte size and "WEBP".
  std::uint64_t at = 12;
  for (int step = 0; step < kContainerSteps && file.read(at, 8, bytes); ++step) {
    const std::uint64_t length = le32(bytes, 4);
    const std::uint64_t start = at + 8;
    if (bytes.starts_with("EXIF")) {
      // The subtraction cannot wrap, because the eight header bytes just read end at `start`. A
      // chunk that claims more than the file holds is shortened.
      Block block{start, std::min(length, file.size() - start)};
      if (block.length >= 6 && file.read(start, 6, bytes) && bytes == std::string_view("Exif\0\0", 6)) {
        block.base += 6;
        block.length -= 6;
      }
      return block;
    }
    // RIFF pads chunks to an even length: a chunk at 12 with 5 bytes of data starts them at 20 and
    // is followed by the next at 26.
    at = start + length + (length & 1);
  }
  return std::nullopt;
}

std::optional<Block> find_exif_block(FileReader& file) {
  std::string head;
  // A file shorter than 12 bytes is still examined with what it has, which is why the WebP test
  // checks the size before `substr(8)`.
  if (!file.read(0, std::min<std::uint64_t>(12, file.size()), head)) return std::nullopt;
  if (head.starts_with("\xFF\xD8")) return jpeg_exif_block(file);
  if (head.starts_with(std::string_view("II*\0", 4)) || head.starts_with(std::string_view("MM\0*", 4))) {
    // In a TIFF file offsets count from the start of the file, so the whole file is the block.
    return Block{0, file.size()};
  }
  if (head.size() == 12 && head.starts_with("RIFF") && head.substr(8) == "WEBP") return webp_exif_block(file);
  return std::nullopt;
}

// Sizes of the element of each TIFF type code 1 to 12.
constexpr std::array<std::uint8_t, 13> kTypeSizes{0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};

constexpr std::uint16_t kExifPointer = 34665;
constexpr std::uint16_t kGpsPointer = 34853;
constexpr std::uint16_t kInteropPointer = 40965;
// Lies outside `kTypeSizes`, so such an entry is recorded as ExifUnknown, yet `walk_ifd` still
// follows it when its tag is one of the pointers above.
constexpr std::uint16_t kIfdType = 13;

// Good for one walk: `walk` moves the collected fields out, and the byte order, visited offsets
// and value total carry over from one directory to the next.
class IfdWalker {
 public:
  IfdWalker(FileReader& file, Block block) : file_(file), block_(block) {}

  std::optional<std::vector<ExifField>> walk() {
    std::string header;
    if (!read(0, 8, header)) return std::nullopt;
    if (header.starts_with("II")) {
      little_ = true;
    } else if (!header.starts_with("MM")) {
      return std::nullopt;
    }
    if (u16(header, 2) != 42) return std::nullopt;
    const auto next = walk_ifd(u32(header, 4), ExifContext::tiff, 0);
    // Only the first two directories of the chain are read; the offset after the second is
    // ignored. If the first cannot be read, the answer is an empty list, not none.
    if (next && *next != 0) walk_ifd(*next, ExifContext::tiff, 1);
    return std::move(fields_);
  }

 private:
  bool read(std::uint64_t offset, std::size_t length, std::string& out) {
    if (offset > block_.length || length > block_.length - offset) return false;
    return file_.read(block_.base + offset, length, out);
  }

  std::uint16_t u16(std::string_view b, std::size_t at) const {
    const auto b0 = static_cast<unsigned char>(b[at]);
    const auto b1 = static_cast<unsigned char>(b[at + 1]);
    return static_cast<std::uint16_t>(little_ ? (b1 << 8) | b0 : (b0 << 8) | b1);
  }
  std::uint32_t u32(std::string_view b, std::size_t at) const {
    std::uint32_t v = 0;
    // Takes the most significant byte first, which is the last of the four in little-endian data.
    for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(b[at + (little_ ? 3 - i : i)]);
    return v;
  }
  std::uint64_t u64(std::string_view b, std::size_t at) const {
    const std::uint64_t first = u32(b, at);
    const std::uint64_t second = u32(b, at + 4);
    return little_ ? (second << 32) | first : (first << 32) | second;
  }

  // The fields of one directory, then the directories it points to; answers the offset of the
  // next directory, none when this one could not be read.
  std::optional<std::uint32_t> walk_ifd(std::uint32_t offset, ExifContext context, std::uint8_t directory) {
    // Each offset is read at most once, so directories that point at themselves or each other
    // cannot loop.
    if (!visited_.insert(offset).second) return std::nullopt;
    std::string bytes;
    if (!read(offset, 2, bytes)) return std::nullopt;
    const std::size_t count = u16(bytes, 0);
    std::string entries;
    // The count has 16 bits, so this is at most 65,535 * 12 = 786,420 bytes. A directory that does
    // not fit in the block is dropped whole.
    if (!read(std::uint64_t{offset} + 2, count * 12, entries)) return std::nullopt;

    std::vector<std::pair<std::uint32_t, ExifContext>> children;
    for (std::size_t i = 0; i < count; ++i) {
      const std::string_view entry = std::string_view(entries).substr(i * 12, 12);
      const std::uint16_t tag = u16(entry, 0);
      const std::uint16_t type = u16(entry, 2);
      const std::uint32_t elements = u32(entry, 4);
      auto value = read_value(type, elements, entry.substr(8, 4));
      if (!value) continue;
      fields_.push_back(ExifField{context, tag, directory, std::move(*value)});
      // A pointer entry holds one offset directly in its value word; with more elements the word
      // would point to a list instead.
      if ((type == 4 || type == kIfdType) && elements == 1) {
        const std::uint32_t target = u32(entry, 8);
        if (context == ExifContext::tiff && tag == kExifPointer) children.emplace_back(target, ExifContext::exif);
        if (context == ExifContext::tiff && tag == kGpsPointer) children.emplace_back(target, ExifContext::gps);
        if (context == ExifContext::exif && tag == kInteropPointer) children.emplace_back(target, ExifContext::interop);
      }
    }
    std::optional<std::uint32_t> next;
    if (read(std::uint64_t{offset} + 2 + count * 12, 4, bytes)) next = u32(bytes, 0);
    // Followed after the loop, so a directory's own fields stay together ahead of its children's.
    // The contexts limit the depth to three: tiff, exif, interop.
    for (const auto& [target, child] : children) walk_ifd(target, child, directory);
    // 0 means that no directory follows, also when the block ends before the link; none is
    // reserved for an unreadable directory.
    return next.value_or(0);
  }

  std::optional<ExifValue> read_value(std::uint16_t type, std::uint32_t count, std::string_view word) {
    if (type == 0 || type >= kTypeSizes.size()) return ExifUnknown{type, count, u32(word, 0)};
    // Multiplied in 64 bits: 536,870,912 elements of 8 bytes would wrap to 0 in 32 bits and pass
    // the limits.
    const std::uint64_t length = std::uint64_t{count} * kTypeSizes[type];
    // The total never exceeds its limit, because each length added to it has passed this test, so
    // the subtraction cannot wrap.
    if (length > kExifFieldValueLimit || length > kExifTotalValueLimit - values_read_) return std::nullopt;
    std::string data;
    // Up to four bytes are stored in the entry itself, from its first byte on; two shorts fit,
    // while one rational of 8 bytes is found at the offset the word holds.
    if (length <= 4) {
      data.assign(word.substr(0, static_cast<std::size_t>(length)));
    } else if (!read(u32(word, 0), static_cast<std::size_t>(length), data)) {
      return std::nullopt;
    }
    values_read_ += length;
    return decode(type, count, data);
  }

  template <class Out, class F>
  Out elements(std::uint32_t count, std::size_t size, F&& element) const {
    Out out;
    out.values.reserve(count);
    for (std::size_t i = 0; i < count; ++i) out.values.push_back(element(i * size));
    return out;
  }

  // `read_value` guarantees a type from 1 to 12 and exactly `count` elements' worth of bytes, so
  // the indexing needs no checks and the default case is type 12.
  ExifValue decode(std::uint16_t type, std::uint32_t count, const std::string& d) const {
    switch (type) {
      case 1:
        return elements<ExifBytes>(count, 1, [&](std::size_t at) { return static_cast<std::uint8_t>(d[at]); });
      case 2: {
        ExifAscii ascii;
        std::string_view rest(d);
        while (!rest.empty() && rest.back() == '\0') rest.remove_suffix(1);
        // Trailing NULs are gone by now, but inner ones still separate: "a\0\0b" gives "a", "" and
        // "b", and text made of NULs alone gives no strings.
        while (!rest.empty()) {
          const auto end = rest.find('\0');
          ascii.strings.emplace_back(rest.substr(0, end));
          rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        }
        return ascii;
      }
      case 3:
        return elements<ExifShorts>(count, 2, [&](std::size_t at) { return u16(d, at); });
      case 4:
        return elements<ExifLongs>(count, 4, [&](std::size_t at) { return u32(d, at); });
      case 5:
        return elements<ExifRationals>(count, 8, [&](std::size_t at) {
          return ExifFraction<std::uint32_t>{u32(d, at), u32(d, at + 4)};
        });
      case 6:
        return elements<ExifSignedBytes>(count, 1, [&](std::size_t at) { return static_cast<std::int8_t>(d[at]); });
      case 7:
        return ExifUndefined{d};
      case 8:
        return elements<ExifSignedShorts>(count, 2,
                                          [&](std::size_t at) { return static_cast<std::int16_t>(u16(d, at)); });
      case 9:
        return elements<ExifSignedLongs>(count, 4,
                                         [&](std::size_t at) { return static_cast<std::int32_t>(u32(d, at)); });
      case 10:
        return elements<ExifSignedRationals>(count, 8, [&](std::size_t at) {
          return ExifFraction<std::int32_t>{static_cast<std::int32_t>(u32(d, at)),
                                            static_cast<std::int32_t>(u32(d, at + 4))};
        });
      case 11:
        // The number is first put together in the file's byte order, so the bit pattern is right
        // whatever the host's order is.
        return elements<ExifFloats>(count, 4, [&](std::size_t at) { return std::bit_cast<float>(u32(d, at)); });
      default:
        return elements<ExifDoubles>(count, 8, [&](std::size_t at) { return std::bit_cast<double>(u64(d, at)); });
    }
  }

  // Held by reference, so the reader must outlive the walker.
  FileReader& file_;
  Block block_;
  bool little_ = false;
  std::set<std::uint32_t> visited_;
  std::uint64_t values_read_ = 0;
  std::vector<ExifField> fields_;
};

}  // namespace

std::string_view exif_context_name(ExifContext context) {
  switch (context) {
    case ExifContext::tiff: return "Tiff";
    case ExifContext::exif: return "Exif";
    case ExifContext::gps: return "Gps";
    case ExifContext::interop: return "Interop";
  }
  return "Tiff";
}

std::optional<std::vector<ExifField>> read_exif_fields(const std::filesystem::path& path) {
  auto opened = open_file_for_reading(path);
  if (!opened) return std::nullopt;
  platform::UniqueFd fd(*opened);
  struct stat info {};
  // Asks the open descriptor rather than the path, so the size belongs to the very file being
  // read. Anything but a regular file is turned away, since the reader relies on a fixed size and
  // on reads at chosen offsets.
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  FileReader file(std::move(fd), static_cast<std::uint64_t>(info.st_size));
  const auto block = find_exif_block(file);
  if (!block) return std::nullopt;
  return IfdWalker(file, *block).walk();
}

}  // namespace quorex::metadata
