/*
 * Streams file data through an LZMA2 encoder to a descriptor while collecting names, sizes, CRCs
 * and attributes in memory, then writes them as a compressed header. The calls must run in order:
 * start, then the entries, then finish. A file is begun, fed and ended before the next entry,
 * because data is credited to the newest stream. Entries without data get no stream, so the stream
 * lists can be shorter than the entry list. The signature header goes in last, once the offsets
 * and checksums it holds are known.
 */
#include "services/archive/seven_zip_writer.h"

#include <unicode/ustring.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <optional>

#include "core/io_error.h"
#include "core/utf8.h"
#include "services/archive/lzma2_blocks.h"
#include "services/archive/seven_zip_format.h"

namespace quorex::services::archive {

namespace {

using namespace seven_zip;

constexpr std::uint8_t kLzma2Id = 0x21;
constexpr std::uint32_t kArchiveAttribute = 0x20;  // set on files, as 7-Zip and libarchive do
constexpr std::uint32_t kUnixExtension = 0x8000;  // the high 16 bits hold st_mode

class Bytes {
 public:
  void byte(std::uint8_t value) { out_.push_back(static_cast<char>(value)); }
  void raw(const std::string& bytes) { out_ += bytes; }
  void little_endian(std::uint64_t value, int size) {
    for (int i = 0; i < size; ++i) byte(static_cast<std::uint8_t>(value >> (8 * i)));
  }
  // 7z's variable-length number: the first byte's leading ones count the bytes that follow,
  // little-endian, and its remaining bits are the value's highest.
  void number(std::uint64_t value) {
    // Each turn adds one leading one and one following byte until the value fits. For 300, one
    // byte holds only values below 128, so first becomes 0x80; two bytes hold values below 16384,
    // so 300 >> 8 = 1 is added and the output is 81 2C. Values of 2^56 and up leave the loop with
    // first at 0xFF and take eight full bytes.
    std::uint8_t first = 0;
    std::uint8_t mask = 0x80;
    int extra = 0;
    for (; extra < 8; ++extra) {
      if (value < (std::uint64_t{1} << (7 * (extra + 1)))) {
        first |= static_cast<std::uint8_t>(value >> (8 * extra));
        break;
      }
      first |= mask;
      mask >>= 1;
    }
    byte(first);
    little_endian(value, extra);
  }
  // Bits from the highest of each byte down.
  void bits(const std::vector<bool>& values) {
    // The last byte is padded with zero bits: true, false, true becomes 0xA0.
    for (std::size_t i = 0; i < values.size(); i += 8) {
      std::uint8_t packed = 0;
      for (std::size_t j = 0; j < 8 && i + j < values.size(); ++j) {
        if (values[i + j]) packed |= static_cast<std::uint8_t>(0x80 >> j);
      }
      byte(packed);
    }
  }
  // A property of the files: its id, its size, then its data.
  void property(std::uint8_t id, const Bytes& data) {
    byte(id);
    number(data.out_.size());
    out_ += data.out_;
  }
  const std::string& text() const { return out_; }

 private:
  std::string out_;
};

// One packed stream at `position` (after the signature header) and its folder: one simple
// LZMA2 coder whose property is the dictionary size.
void pack_and_unpack_info(Bytes& out, std::uint64_t position, std::uint64_t packed_size, std::uint8_t dictionary,
                          std::uint64_t unpacked_size, std::optional<std::uint32_t> crc) {
  // Serves both the file data, at position 0 and without a CRC since each stream has its own, and
  // the compressed header, which lies right behind that data and has one CRC for the whole.
  out.byte(kPackInfo);
  out.number(position);
  out.number(1);
  out.byte(kSize);
  out.number(packed_size);
  out.byte(kEnd);

  out.byte(kUnpackInfo);
  out.byte(kFolder);
  out.number(1);
  out.byte(0);  // not external
  out.number(1);
  out.byte(0x20 | 1);  // a simple coder with properties, its id one byte long
  out.byte(kLzma2Id);
  out.number(1);
  out.byte(dictionary);
  out.byte(kCodersUnpackSize);
  out.number(unpacked_size);
  if (crc) {
    out.byte(kCrc);
    out.byte(1);  // all defined
    out.little_endian(*crc, 4);
  }
  out.byte(kEnd);
}

// Continues from the given crc, so a stream can be summed piece by piece starting at 0. The input
// is cut into steps of 1 GiB because zlib's length type is narrower than size_t.
std::uint32_t crc_of(std::uint32_t crc, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const Bytef*>(data);
  while (size > 0) {
    const auto n = static_cast<uInt>(std::min<std::size_t>(size, 1u << 30));
    crc = static_cast<std::uint32_t>(::crc32(crc, bytes, n));
    bytes += n;
    size -= n;
  }
  return crc;
}

std::uint64_t filetime_of(const struct timespec& time) {
  constexpr std::int64_t kSecondsFrom1601To1970 = 11'644'473'600;
  // Times before 1601 cannot be expressed in the unsigned result and become 0. The Unix epoch
  // becomes 116444736000000000.
  if (time.tv_sec < -kSecondsFrom1601To1970) return 0;
  return static_cast<std::uint64_t>(time.tv_sec + kSecondsFrom1601To1970) * 10'000'000 +
         static_cast<std::uint64_t>(time.tv_nsec / 100);
}

Result<std::string> utf16le_of(const std::string& name) {
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = 0;
  // This first pass only measures, so a buffer overflow status is the expected outcome. The status
  // must be reset before the second pass, as ICU functions do nothing when entered with a failure
  // code.
  u_strFromUTF8(nullptr, 0, &length, name.data(), static_cast<int32_t>(name.size()), &status);
  if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return fail(std::string("invalid UTF-8"));
  std::u16string units(static_cast<std::size_t>(length), u'\0');
  status = U_ZERO_ERROR;
  u_strFromUTF8(units.data(), length, &length, name.data(), static_cast<int32_t>(name.size()), &status);
  if (U_FAILURE(status)) return fail(std::string("invalid UTF-8"));
  std::string out;
  out.reserve(units.size() * 2);
  for (const char16_t unit : units) {
    out.push_back(static_cast<char>(unit & 0xFF));
    out.push_back(static_cast<char>(unit >> 8));
  }
  return out;
}

}  // namespace

SevenZipWriter::SevenZipWriter(int fd) : fd_(fd) {}
SevenZipWriter::~SevenZipWriter() = default;

Status SevenZipWriter::start() {
  // Writing zeros also moves the file position, so the packed data lands behind the space kept for
  // the signature header.
  const std::array<char, kSignatureHeaderSize> placeholder{};
  return write_fully(fd_, placeholder.data(), placeholder.size());
}

Status SevenZipWriter::add_entry(const std::string& name, const struct stat& info, bool has_stream, bool folder) {
  Entry entry;
  // The name is converted before anything is stored, so a bad name leaves the entry list
  // unchanged.
  auto utf16 = utf16le_of(name);
  if (!utf16) return fail(to_utf8_lossy(name) + " has a name that is not valid UTF-8");
  entry.name = std::move(*utf16);
  entry.has_stream = has_stream;
  entry.folder = folder;
  entry.mtime = filetime_of(info.st_mtim);
  // A regular file with mode 0644 has st_mode 0x81A4, which gives 0x81A48020.
  entry.attributes = kUnixExtension | (static_cast<std::uint32_t>(info.st_mode) << 16) |
                     (folder ? kDirectoryAttribute : kArchiveAttribute);
  entries_.push_back(std::move(entry));
  return {};
}

Status SevenZipWriter::add_folder(const std::string& name, const struct stat& info) {
  return add_entry(name, info, false, true);
}

Status SevenZipWriter::add_link(const std::string& name, const struct stat& info, const std::string& target) {
  // The link's target is its data, as readers of 7z expect.
  QX_TRY_VOID(add_entry(name, info, !target.empty(), false));
  if (target.empty()) return {};
  // Opens a new slot for size and CRC, which add_stream_bytes fills through back(). Every entry
  // marked as having a stream needs exactly one slot, in the same order, since the header pairs
  // them by position.
  stream_sizes_.push_back(0);
  stream_crcs_.push_back(0);
  return add_stream_bytes(target.data(), target.size());
}

Status SevenZipWriter::begin_file(const std::string& name, const struct stat& info) {
  // The size from stat is binding from here on: it decides whether the entry has a stream and how
  // many bytes that stream will hold.
  const auto size = static_cast<std::uint64_t>(info.st_size);
  QX_TRY_VOID(add_entry(name, info, size > 0, false));
  file_left_ = size;
  if (size > 0) {
    stream_sizes_.push_back(0);
    stream_crcs_.push_back(0);
  }
  return {};
}

Status SevenZipWriter::add_data(const char* data, std::size_t size) {
  // Bytes beyond the announced size are dropped, so a file that grew while being read keeps its
  // recorded length.
  size = static_cast<std::size_t>(std::min<std::uint64_t>(size, file_left_));
  file_left_ -= size;
  return add_stream_bytes(data, size);
}

Status SevenZipWriter::end_file() {
  static const std::array<char, 64 * 1024> zeros{};
  // A file that came up short is filled with zeros: 100 bytes announced and 60 delivered adds 40.
  // An entry marked as having a stream therefore never ends up with an empty one.
  while (file_left_ > 0) {
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(file_left_, zeros.size()));
    QX_TRY_VOID(add_stream_bytes(zeros.data(), n));
    file_left_ -= n;
  }
  return {};
}

Status SevenZipWriter::add_stream_bytes(const char* data, std::size_t size) {
  if (size == 0) return {};
  // The encoder is created with the first byte of data, so an archive of only folders and empty
  // files has none. The header may use blocks_ whenever streams exist, because each stream has
  // received data by then.
  if (!blocks_) blocks_ = std::make_unique<Lzma2Blocks>(fd_);
  stream_sizes_.back() += size;
  stream_crcs_.back() = crc_of(stream_crcs_.back(), data, size);
  unpacked_size_ += size;
  return blocks_->write(data, size);
}

Status SevenZipWriter::finish() {
  std::uint64_t packed_size = 0;
  // The data stream must be closed first: its packed size is both part of the header and the
  // position of the compressed header.
  if (blocks_) packed_size = QX_TRY(blocks_->finish());
  // The header, mostly names, is compressed too: plain, it would be a fifth of an archive
  // of many small files.
  std::uint64_t header_offset = packed_size;
  Bytes next;
  // Without entries no header is written, and the signature header then records offset, size and
  // CRC as 0.
  if (!entries_.empty()) {
    const std::string plain = header(packed_size);
    Lzma2Blocks header_blocks(fd_);
    QX_TRY_VOID(header_blocks.write(plain.data(), plain.size()));
    const std::uint64_t header_size = QX_TRY(header_blocks.finish());
    header_offset += header_size;
    next.byte(kEncodedHeader);
    pack_and_unpack_info(next, packed_size, header_size, header_blocks.dictionary_property(), plain.size(),
                         crc_of(0, plain.data(), plain.size()));
    next.byte(kEnd);
  }
  QX_TRY_VOID(write_fully(fd_, next.text().data(), next.text().size()));

  Bytes start;
  // These 20 bytes locate the record just written: its offset counted from the end of the
  // signature header, its length and its CRC. They are built apart because the signature header
  // stores a CRC over them.
  start.little_endian(header_offset, 8);
  start.little_endian(next.text().size(), 8);
  start.little_endian(crc_of(0, next.text().data(), next.text().size()), 4);
  Bytes signature;
  signature.raw(std::string("7z\xBC\xAF\x27\x1C", 6));
  signature.byte(0);
  signature.byte(4);
  signature.little_endian(crc_of(0, start.text().data(), start.text().size()), 4);
  signature.raw(start.text());
  const std::string& bytes = signature.text();
  ssize_t n = 0;
  // Writes at offset 0 without moving the file position. Until this succeeds the file begins with
  // zeros, so an unfinished archive is not recognised as 7z.
  do n = ::pwrite(fd_, bytes.data(), bytes.size(), 0);
  while (n < 0 && errno == EINTR);
  if (n < 0) return fail(io_error_text(errno));
  if (static_cast<std::size_t>(n) != bytes.size()) return fail(io_error_text(EIO));
  return {};
}

std::string SevenZipWriter::header(std::uint64_t packed_size) const {
  Bytes out;
  out.byte(kHeader);
  if (!stream_sizes_.empty()) {
    out.byte(kMainStreamsInfo);
    pack_and_unpack_info(out, 0, packed_size, blocks_->dictionary_property(), unpacked_size_, std::nullopt);
    out.byte(kSubStreamsInfo);
    // A folder is taken to hold one stream unless a count is given, so a single stream needs
    // neither count nor sizes.
    if (stream_sizes_.size() != 1) {
      out.byte(kNumUnpackStream);
      out.number(stream_sizes_.size());
      out.byte(kSize);
      // The last size is left out because readers derive it from the folder's total: for 5, 7 and
      // 3 only 5 and 7 are written, and 15 - 12 gives 3.
      for (std::size_t i = 0; i + 1 < stream_sizes_.size(); ++i) out.number(stream_sizes_[i]);
    }
    out.byte(kCrc);
    out.byte(1);  // all defined
    for (const std::uint32_t crc : stream_crcs_) out.little_endian(crc, 4);
    out.byte(kEnd);
    out.byte(kEnd);
  }

  out.byte(kFilesInfo);
  out.number(entries_.size());
  // The first list has a bit for every entry, the second only for entries without a stream. A
  // folder, a file with data and an empty file give 1,0,1 and 0,1, packed as 0xA0 and 0x40.
  std::vector<bool> empty_stream;
  std::vector<bool> empty_file;
  for (const Entry& entry : entries_) {
    empty_stream.push_back(!entry.has_stream);
    if (!entry.has_stream) empty_file.push_back(!entry.folder);
  }
  if (!empty_file.empty()) {
    Bytes bits;
    bits.bits(empty_stream);
    out.property(kEmptyStream, bits);
    // Streamless entries count as folders unless marked here, so the property is needed only when
    // an empty file or link exists.
    if (std::find(empty_file.begin(), empty_file.end(), true) != empty_file.end()) {
      Bytes files;
      files.bits(empty_file);
      out.property(kEmptyFile, files);
    }
  }
  Bytes names;
  names.byte(0);  // not external
  for (const Entry& entry : entries_) {
    names.raw(entry.name);
    names.little_endian(0, 2);
  }
  out.property(kName, names);
  Bytes times;
  times.byte(1);  // all defined
  times.byte(0);  // not external
  for (const Entry& entry : entries_) times.little_endian(entry.mtime, 8);
  out.property(kMTime, times);
  Bytes attributes;
  attributes.byte(1);
  attributes.byte(0);
  for (const Entry& entry : entries_) attributes.little_endian(entry.attributes, 4);
  out.property(kAttributes, attributes);
  // The first end mark closes the files section, the second the whole header.
  out.byte(kEnd);
  out.byte(kEnd);
  return out.text();
}

}  // namespace quorex::services::archive
