/*
 * Lists the entries of a 7z archive by reading its header alone, without unpacking file data. The
 * fixed signature header is checked first and gives the place, size and checksum of the main
 * header, which is unpacked as often as needed and then parsed. Parsing runs through one
 * bounds-checked cursor: the stream records yield a flat list of file sizes, and the file records
 * are then matched to that list in order. Counts and sizes come from the archive, so they are
 * checked against the bytes at hand or a fixed limit before they shape memory, and a failure ends
 * the whole listing.
 */
#include "services/archive/seven_zip_header.h"

#include <fcntl.h>
#include <lzma.h>
#include <sys/stat.h>
#include <unicode/ustring.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <limits>
#include <memory>

#include "core/io_error.h"
#include "platform/linux/unique_fd.h"
#include "services/archive/seven_zip_format.h"

namespace quorex::services::archive {

namespace {
namespace header_reading {

namespace fs = std::filesystem;

using namespace seven_zip;

constexpr char kSignature[] = {'7', 'z', '\xBC', '\xAF', '\x27', '\x1C'};
// A header past this is not one a real archive has; it bounds what a damaged one can cost.
constexpr std::uint64_t kMaxHeaderSize = std::uint64_t{256} << 20;

// Sums of sizes from the header stick at the largest value; wrapping round to a small one would
// let them pass later comparisons.
std::uint64_t saturating_sum(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

tl::unexpected<std::string> damaged(const char* what) { return fail(std::string("damaged header: ") + what); }

// A cursor over bytes it does not own: the data must outlive it and the views that take returns.
// Reads go through byte or take, which refuse to pass the end.
class Reader {
 public:
  explicit Reader(std::string_view data) : data_(data) {}

  std::size_t left() const { return data_.size() - at_; }

  Result<std::uint8_t> byte() {
    if (at_ >= data_.size()) return damaged("it ends early");
    return static_cast<std::uint8_t>(data_[at_++]);
  }

  Result<std::string_view> take(std::uint64_t size) {
    // Comparing with what is left, not adding size to the position, keeps a huge size from
    // overflowing the test.
    if (size > left()) return damaged("it ends early");
    const auto part = data_.substr(at_, size);
    at_ += size;
    return part;
  }

  // 7z's variable-length number: the first byte's leading ones count the bytes that follow.
  Result<std::uint64_t> number() {
    // The bytes 81 02 give 258: one leading one means one further byte, 02, as the low part, and
    // the remaining bits of the first byte add 1 << 8. A first byte of FF is followed by eight
    // bytes that hold the whole value.
    const std::uint8_t first = QX_TRY(byte());
    std::uint8_t mask = 0x80;
    std::uint64_t value = 0;
    for (int i = 0; i < 8; ++i) {
      if ((first & mask) == 0) {
        const std::uint64_t high = first & (mask - 1u);
        return value | (high << (8 * i));
      }
      value |= std::uint64_t{QX_TRY(byte())} << (8 * i);
      mask >>= 1;
    }
    return value;
  }

  // A count of things that each take at least one byte of what is left.
  Result<std::uint64_t> count() {
    const auto n = QX_TRY(number());
    // Refusing here keeps callers from allocating for a count the header can't back up.
    if (n > left()) return damaged("a count is larger than the header");
    return n;
  }

  Result<std::uint32_t> u32() {
    const auto bytes = QX_TRY(take(4));
    std::uint32_t value = 0;
    // The lowest byte comes first, so the loop runs from the last: 78 56 34 12 gives 0x12345678.
    for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<std::uint8_t>(bytes[i]);
    return value;
  }

  Result<std::vector<bool>> bits(std::uint64_t n) {
    // Bits run from the highest of each byte: A0 with n = 3 gives true, false, true. The bytes are
    // taken before the vector is made, so a header that is too short fails first.
    const auto bytes = QX_TRY(take((n + 7) / 8));
    std::vector<bool> out(n);
    for (std::uint64_t i = 0; i < n; ++i) out[i] = (static_cast<std::uint8_t>(bytes[i / 8]) & (0x80 >> (i % 8))) != 0;
    return out;
  }

  // "All are defined" as one byte, else a bit for each.
  Result<std::vector<bool>> defined(std::uint64_t n) {
    if (QX_TRY(byte()) != 0) return std::vector<bool>(n, true);
    return bits(n);
  }

  Status skip_digests(std::uint64_t n) {
    // The values are read only to move the cursor past them. Absent ones take no bytes: of three
    // digests with the second missing, 8 bytes follow.
    const auto present = QX_TRY(defined(n));
    for (const bool here : present) {
      if (here) QX_TRY(u32());
    }
    return {};
  }

 private:
  std::string_view data_;
  std::size_t at_ = 0;
};

struct Coder {
  std::string id;
  std::string properties;
  std::uint64_t in_streams = 1;
  std::uint64_t out_streams = 1;
};

// A chain of coders that unpacks together. In and out streams are numbered across all its coders
// in the order they are listed, and the bind pairs use those numbers to join one coder's output to
// another's input.
struct Folder {
  std::vector<Coder> coders;
  std::vector<std::uint64_t> unpack_sizes;  // one per out stream of all coders
  std::vector<std::pair<std::uint64_t, std::uint64_t>> bind_pairs;  // in index, out index
  std::uint64_t packed_streams = 1;
  bool crc_defined = false;
  std::uint32_t crc = 0;
  std::uint64_t unpack_streams = 1;  // files whose data it holds

  // The out stream no coder reads: the folder's result.
  std::uint64_t unpack_size() const {
    // A single coder has no bind pairs, so its only size is the answer. If all the out streams
    // were bound, the result would be 0.
    for (std::uint64_t out = 0; out < unpack_sizes.size(); ++out) {
      bool bound = false;
      for (const auto& pair : bind_pairs) bound = bound || pair.second == out;
      if (!bound) return unpack_sizes[out];
    }
    return 0;
  }
};

struct StreamsInfo {
  std::uint64_t pack_position = 0;
  std::vector<std::uint64_t> pack_sizes;
  std::vector<Folder> folders;
  std::vector<std::uint64_t> stream_sizes;  // the files' sizes, folder by folder
};

// Reads the coders, then the pairs that join them, then the indexes of the packed streams. The
// unpack sizes are not stored here; they follow after the last folder.
Result<Folder> read_folder(Reader& in) {
  Folder folder;
  const auto coders = QX_TRY(in.count());
  if (coders == 0 || coders > 64) return damaged("a folder's coder count");
  std::uint64_t ins = 0, outs = 0;
  for (std::uint64_t i = 0; i < coders; ++i) {
    const std::uint8_t flags = QX_TRY(in.byte());
    if ((flags & 0x80) != 0) return damaged("alternative coders");
    Coder coder;
    // The low four bits give the length of the id, 0x10 announces stream counts and 0x20 announces
    // properties. A flag byte of 23 thus means a 3-byte id with properties, and one stream each
    // way.
    coder.id = std::string(QX_TRY(in.take(flags & 0x0F)));
    if ((flags & 0x10) != 0) {
      coder.in_streams = QX_TRY(in.number());
      coder.out_streams = QX_TRY(in.number());
      // With at most 64 coders of at most 64 streams, the sums below stay within 4096 and can't
      // overflow.
      if (coder.in_streams > 64 || coder.out_streams > 64) return damaged("a coder's stream count");
    }
    if ((flags & 0x20) != 0) coder.properties = std::string(QX_TRY(in.take(QX_TRY(in.number()))));
    ins += coder.in_streams;
    outs += coder.out_streams;
    folder.coders.push_back(std::move(coder));
  }
  // This also protects the subtraction that gives packed_streams, which would wrap if the pairs
  // outnumbered the in streams.
  if (outs == 0 || outs - 1 > ins) return damaged("a folder's streams");
  for (std::uint64_t i = 0; i + 1 < outs; ++i) {
    const auto in_index = QX_TRY(in.number());
    const auto out_index = QX_TRY(in.number());
    folder.bind_pairs.emplace_back(in_index, out_index);
  }
  // In streams fed by no other coder read packed data. Two simple coders in a row have 2 in
  // streams and one pair, which leaves 1.
  folder.packed_streams = ins - (outs - 1);
  // The indexes are written only when there are several packed streams. The listing has no use for
  // them, but they must be read to reach what follows.
  if (folder.packed_streams > 1) {
    for (std::uint64_t i = 0; i < folder.packed_streams; ++i) QX_TRY(in.number());
  }
  // Sets the number of sizes that read_unpack_info fills in later.
  folder.unpack_sizes.resize(outs);
  return folder;
}

// The order is fixed: all the folders, then the sizes of all their out streams, then optional
// checksums up to the end mark.
Status read_unpack_info(Reader& in, StreamsInfo& info) {
  if (QX_TRY(in.byte()) != kFolder) return damaged("folders expected");
  const auto count = QX_TRY(in.count());
  if (QX_TRY(in.byte()) != 0) return damaged("external folders");
  for (std::uint64_t i = 0; i < count; ++i) info.folders.push_back(QX_TRY(read_folder(in)));
  if (QX_TRY(in.byte()) != kCodersUnpackSize) return damaged("unpack sizes expected");
  for (auto& folder : info.folders) {
    for (auto& size : folder.unpack_sizes) size = QX_TRY(in.number());
  }
  while (true) {
    const auto id = QX_TRY(in.byte());
    if (id == kEnd) return {};
    if (id != kCrc) return damaged("an unknown folder property");
    const auto present = QX_TRY(in.defined(info.folders.size()));
    for (std::size_t i = 0; i < info.folders.size(); ++i) {
      info.folders[i].crc_defined = present[i];
      if (present[i]) info.folders[i].crc = QX_TRY(in.u32());
    }
  }
}

Status read_sub_streams_info(Reader& in, StreamsInfo& info) {
  auto id = QX_TRY(in.byte());
  if (id == kNumUnpackStream) {
    // Without this record each folder keeps its default of one stream.
    for (auto& folder : info.folders) folder.unpack_streams = QX_TRY(in.number());
    id = QX_TRY(in.byte());
  }
  // Each stream is a file's, and each file takes bytes of the header still to come.
  std::uint64_t streams = 0;
  for (const auto& folder : info.folders) {
    streams = saturating_sum(streams, folder.unpack_streams);
    // Checked before the sizes are stored, so a few bytes declaring billions of streams can't fill
    // the memory.
    if (streams > in.left()) return damaged("more streams than the header holds");
  }
  const bool sizes_given = id == kSize;
  // The size of a folder's last stream is not written but worked out: a folder of 100 bytes with
  // three streams and the sizes 30 and 50 leaves 20. A folder without streams adds nothing to the
  // list.
  for (const auto& folder : info.folders) {
    if (folder.unpack_streams == 0) continue;
    std::uint64_t sum = 0;
    for (std::uint64_t i = 1; i < folder.unpack_streams; ++i) {
      const auto size = sizes_given ? QX_TRY(in.number()) : 0;
      info.stream_sizes.push_back(size);
      sum = saturating_sum(sum, size);
    }
    const auto total = folder.unpack_size();
    // Without this test the subtraction below would wrap to an enormous size.
    if (sum > total) return damaged("file sizes larger than their folder");
    info.stream_sizes.push_back(total - sum);
  }
  // The size id has been used up, so the next one is read; otherwise id still holds a property the
  // loop has to look at.
  if (sizes_given) id = QX_TRY(in.byte());
  while (id != kEnd) {
    if (id != kCrc) return damaged("an unknown stream property");
    std::uint64_t unknown = 0;
    for (const auto& folder : info.folders) {
      // A folder with one stream and its own checksum is not listed again. One such folder beside
      // a folder of three streams leaves 3 digests to skip.
      if (folder.unpack_streams != 1 || !folder.crc_defined) unknown += folder.unpack_streams;
    }
    QX_TRY_VOID(in.skip_digests(unknown));
    id = QX_TRY(in.byte());
  }
  return {};
}

// Reads records until the end mark. It serves the main header's streams as well as the record that
// describes a packed header.
Result<StreamsInfo> read_streams_info(Reader& in) {
  StreamsInfo info;
  bool sub_streams = false;
  while (true) {
    const auto id = QX_TRY(in.byte());
    if (id == kEnd) break;
    if (id == kPackInfo) {
      info.pack_position = QX_TRY(in.number());
      const auto count = QX_TRY(in.count());
      // The sizes start at zero and stay so when no size record follows.
      info.pack_sizes.assign(count, 0);
      for (auto property = QX_TRY(in.byte()); property != kEnd; property = QX_TRY(in.byte())) {
        if (property == kSize) {
          for (auto& size : info.pack_sizes) size = QX_TRY(in.number());
        } else if (property == kCrc) {
          QX_TRY_VOID(in.skip_digests(count));
        } else {
          return damaged("an unknown pack property");
        }
      }
    } else if (id == kUnpackInfo) {
      QX_TRY_VOID(read_unpack_info(in, info));
    } else if (id == kSubStreamsInfo) {
      QX_TRY_VOID(read_sub_streams_info(in, info));
      sub_streams = true;
    } else {
      return damaged("an unknown streams property");
    }
  }
  // Without the sub-streams record each folder holds one file.
  if (!sub_streams) {
    for (const auto& folder : info.folders) info.stream_sizes.push_back(folder.unpack_size());
  }
  return info;
}

std::string utf8_of_utf16le(std::string_view bytes) {
  std::u16string units(bytes.size() / 2, u'\0');
  for (std::size_t i = 0; i < units.size(); ++i) {
    units[i] = static_cast<char16_t>(static_cast<std::uint8_t>(bytes[2 * i]) |
                                     (static_cast<std::uint8_t>(bytes[2 * i + 1]) << 8));
  }
  // Three bytes per unit is enough: a unit alone needs at most three, and a surrogate pair, which
  // is two units, needs four.
  std::string out(units.size() * 3, '\0');
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strToUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &length, reinterpret_cast<const UChar*>(units.data()),
                     static_cast<int32_t>(units.size()), 0xFFFD, nullptr, &status);
  // A failed conversion gives an empty name and does not stop the listing; a lone surrogate has
  // already been replaced by U+FFFD.
  if (U_FAILURE(status)) return {};
  out.resize(static_cast<std::size_t>(length));
  return out;
}

Result<std::vector<std::string>> read_names(std::string_view data, std::uint64_t files) {
  Reader in(data);
  if (QX_TRY(in.byte()) != 0) return damaged("external names");
  std::vector<std::string> names;
  std::string_view rest = data.substr(1);
  while (names.size() < files) {
    // The search moves by whole units. "A" and its end are 41 00 00 00, and a search by single
    // bytes would find two zeros at offset 1 and cut the letter in half.
    std::size_t end = 0;
    while (end + 1 < rest.size() && !(rest[end] == 0 && rest[end + 1] == 0)) end += 2;
    if (end + 1 >= rest.size()) return damaged("a name without its end");
    names.push_back(utf8_of_utf16le(rest.substr(0, end)));
    // Skips the name and its two zero bytes. Fewer names than files is an error, while bytes after
    // the last name are ignored.
    rest.remove_prefix(end + 2);
  }
  return names;
}

// The sections come in a fixed order and most may be absent, so id holds the next one not yet
// handled. The streams have to be read before the files, which take their sizes from them.
Result<SevenZipListing> read_header(Reader& in) {
  SevenZipListing listing;
  StreamsInfo streams;
  auto id = QX_TRY(in.byte());
  if (id == kArchiveProperties) {
    for (auto type = QX_TRY(in.byte()); type != kEnd; type = QX_TRY(in.byte())) QX_TRY(in.take(QX_TRY(in.number())));
    id = QX_TRY(in.byte());
  }
  if (id == kAdditionalStreamsInfo) {
    // Read only to get past it; the result is dropped.
    QX_TRY(read_streams_info(in));
    id = QX_TRY(in.byte());
  }
  if (id == kMainStreamsInfo) {
    streams = QX_TRY(read_streams_info(in));
    id = QX_TRY(in.byte());
  }
  for (const auto size : streams.pack_sizes) listing.packed_total = saturating_sum(listing.packed_total, size);
  if (id == kEnd) return listing;
  if (id != kFilesInfo) return damaged("files expected");

  const auto files = QX_TRY(in.number());
  // Bounds the vectors below, which are sized by this count.
  if (files > in.left()) return damaged("more files than the header holds");
  std::vector<bool> empty_stream(files, false), empty_file, anti;
  std::vector<std::string> names;
  std::vector<std::optional<std::uint32_t>> attributes(files);
  std::uint64_t empty_streams = 0;
  for (auto type = QX_TRY(in.number()); type != kEnd; type = QX_TRY(in.number())) {
    // Each property gets a cursor over just its own bytes, so one that is unknown or only partly
    // read still leaves the outer cursor at the next.
    Reader property(QX_TRY(in.take(QX_TRY(in.number()))));
    switch (type) {
      case kEmptyStream:
        empty_stream = QX_TRY(property.bits(files));
        empty_streams = 0;
        // The two bit lists below have one bit per entry without data, not per file, so they can
        // be read only once this count is known.
        for (const bool empty : empty_stream) empty_streams += empty ? 1 : 0;
        break;
      case kEmptyFile: empty_file = QX_TRY(property.bits(empty_streams)); break;
      case kAnti: anti = QX_TRY(property.bits(empty_streams)); break;
      case kName: {
        const auto rest = QX_TRY(property.take(property.left()));
        names = QX_TRY(read_names(rest, files));
        break;
      }
      case kAttributes: {
        const auto present = QX_TRY(property.defined(files));
        if (QX_TRY(property.byte()) != 0) return damaged("external attributes");
        for (std::uint64_t i = 0; i < files; ++i) {
          // Values are stored only for the entries marked present; the others stay unset, which
          // differs from an attribute of 0.
          if (present[i]) attributes[i] = QX_TRY(property.u32());
        }
        break;
      }
      default: break;  // times, start positions, padding: not needed here
    }
  }

  // Two positions advance separately: entries with data take the next stream size, the others the
  // next bit of the empty lists. For a file with data, a folder and an empty file, the
  // empty-stream bits are 0 1 1 and the empty-file bits 0 1.
  std::size_t stream = 0, empty_index = 0;
  for (std::uint64_t i = 0; i < files; ++i) {
    SevenZipEntry entry;
    if (i < names.size()) entry.name = std::move(names[i]);
    if (empty_stream[i]) {
      // An entry without data counts as a folder unless its bit says it is an empty file, also
      // when that list is missing.
      const bool is_file = empty_index < empty_file.size() && empty_file[empty_index];
      entry.is_anti = empty_index < anti.size() && anti[empty_index];
      entry.is_dir = !is_file;
      ++empty_index;
    } else {
      if (stream >= streams.stream_sizes.size()) return damaged("more files than data streams");
      entry.size = streams.stream_sizes[stream++];
    }
    // The attribute can turn an entry with data into a folder. Its stream size has been taken by
    // then, so the entries after it still get their own.
    if (attributes[i] && (*attributes[i] & kDirectoryAttribute) != 0) entry.is_dir = true;
    if (entry.is_dir) entry.size = 0;
    listing.entries.push_back(std::move(entry));
  }
  return listing;
}

Result<std::string> read_at(int fd, std::uint64_t offset, std::uint64_t size) {
  std::string bytes(size, '\0');
  std::size_t done = 0;
  while (done < size) {
    // A read may return less than asked, so it goes on from where it stopped. The offset is passed
    // each time and the descriptor's own position stays unchanged.
    const ssize_t n = ::pread(fd, bytes.data() + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(io_error_text(errno));
    }
    if (n == 0) return fail("the archive ends before its header");
    done += static_cast<std::size_t>(n);
  }
  return bytes;
}

// A packed header unpacks to at most this many times the archive's size (names, sizes and
// times compress well, checksums not at all) and never past kMaxHeaderSize.
constexpr std::uint64_t kMaxHeaderExpansion = 256;
// What the decoder may hold besides the header: its dictionary is cut to the header's size.
constexpr std::uint64_t kMaxDecoderMemory = std::uint64_t{96} << 20;
// The output grows by this much at a time, so memory follows what decodes, not what is declared.
constexpr std::size_t kDecodeStep = std::size_t{1} << 20;

// The packed header: one folder of one LZMA, LZMA2 or stored coder.
Result<std::string> decode_header(int fd, std::uint64_t file_size, const StreamsInfo& info) {
  if (info.folders.size() != 1 || info.pack_sizes.size() != 1) return damaged("a packed header of several parts");
  const Folder& folder = info.folders.front();
  for (const auto& coder : folder.coders) {
    // Looked for before the coders are counted, so that an encrypted header made with several
    // coders is reported as needing a password and not as an unsupported chain.
    if (coder.id == std::string("\x06\xF1\x07\x01", 4)) return fail("the header is encrypted, a password is required");
  }
  if (folder.coders.size() != 1) return fail("unsupported header method: a chain of coders");
  const Coder& coder = folder.coders.front();
  const std::uint64_t packed = info.pack_sizes.front();
  const std::uint64_t unpacked = folder.unpack_size();
  // Pack positions count from the end of the signature header, not from the start of the file.
  const std::uint64_t start = saturating_sum(kSignatureHeaderSize, info.pack_position);
  // The first comparison keeps the subtraction in the second from wrapping.
  if (start > file_size || packed > file_size - start) return fail("the archive ends before its header");
  // Dividing the declared size avoids the overflow that multiplying the file's could cause. An
  // archive of 1024 bytes may hold a header of about 256 KiB.
  if (unpacked > kMaxHeaderSize || unpacked / kMaxHeaderExpansion > file_size) return damaged("it is too large");
  const auto input = QX_TRY(read_at(fd, start, packed));
  std::string output;
  if (coder.id == std::string(1, '\0')) {
    // A stored header may come out shorter than declared, which the size test after this branch
    // catches.
    output = input.substr(0, unpacked);
  } else {
    lzma_vli filter_id = 0;
    if (coder.id == std::string("\x03\x01\x01", 3)) {
      filter_id = LZMA_FILTER_LZMA1;
    } else if (coder.id == std::string("\x21", 1)) {
      filter_id = LZMA_FILTER_LZMA2;
    } else {
      return fail("unsupported header method");
    }
    lzma_filter filters[2] = {{filter_id, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};
    if (lzma_properties_decode(&filters[0], nullptr, reinterpret_cast<const std::uint8_t*>(coder.properties.data()),
                               coder.properties.size()) != LZMA_OK) {
      return damaged("the header's coder properties");
    }
    // With no allocator given, liblzma takes the options from malloc, so free releases them on
    // each return below.
    std::unique_ptr<lzma_options_lzma, decltype(&std::free)> options(
        static_cast<lzma_options_lzma*>(filters[0].options), &std::free);
    // No match reaches further back than the output's start, so a dictionary past the header's
    // size (up to 4 GiB as written) is never needed.
    options->dict_size = static_cast<std::uint32_t>(
        std::clamp<std::uint64_t>(unpacked, LZMA_DICT_SIZE_MIN, options->dict_size));
    // Measured after the dictionary has been cut, so a small header written with a huge dictionary
    // is still accepted.
    if (lzma_raw_decoder_memusage(filters) > kMaxDecoderMemory) return damaged("its coder needs too much memory");
    lzma_stream stream = LZMA_STREAM_INIT;
    if (lzma_raw_decoder(&stream, filters) != LZMA_OK) return damaged("the header's coder");
    stream.next_in = reinterpret_cast<const std::uint8_t*>(input.data());
    stream.avail_in = input.size();
    lzma_ret ran = LZMA_OK;
    while (ran == LZMA_OK && output.size() < unpacked) {
      const std::size_t done = output.size();
      // A header of 2.5 MiB decodes in steps of 1, 1 and 0.5 MiB.
      output.resize(done + static_cast<std::size_t>(std::min<std::uint64_t>(kDecodeStep, unpacked - done)));
      stream.next_out = reinterpret_cast<std::uint8_t*>(output.data() + done);
      stream.avail_out = output.size() - done;
      ran = lzma_code(&stream, LZMA_FINISH);
      // Drops the part of the step that was not filled, so the size always tells how much has been
      // decoded.
      output.resize(output.size() - stream.avail_out);
      // No progress without an error means the input has run out; going on would loop forever.
      if (output.size() == done && ran == LZMA_OK) break;
    }
    lzma_end(&stream);
    // LZMA1 without an end marker stops when the output is full.
    if ((ran != LZMA_OK && ran != LZMA_STREAM_END && ran != LZMA_BUF_ERROR) || output.size() != unpacked) {
      return damaged("the packed header does not decode");
    }
  }
  if (output.size() != unpacked) return damaged("the packed header is short");
  if (folder.crc_defined &&
      ::crc32(0, reinterpret_cast<const Bytef*>(output.data()), static_cast<uInt>(output.size())) != folder.crc) {
    return damaged("the packed header's checksum");
  }
  return output;
}

}  // namespace header_reading
}  // namespace

Result<SevenZipListing> read_seven_zip_listing(const std::filesystem::path& archive) {
  using namespace header_reading;
  // O_NONBLOCK keeps the open from hanging on a named pipe. The type is then checked on the open
  // descriptor, so it is the type of the very file that is read.
  platform::UniqueFd fd(::open(archive.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd) return fail(io_error_text(errno));
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return fail(io_error_text(errno));
  if (!S_ISREG(info.st_mode)) return fail("not a regular file");
  if (static_cast<std::uint64_t>(info.st_size) < kSignatureHeaderSize) return fail("not a 7z archive");
  const auto start = QX_TRY(read_at(fd.get(), 0, kSignatureHeaderSize));
  if (std::memcmp(start.data(), kSignature, sizeof kSignature) != 0) return fail("not a 7z archive");
  std::uint64_t next_offset = 0, next_size = 0;
  // Both numbers are stored lowest byte first: the header's offset at byte 12 and its size at byte
  // 20. The header's checksum follows at byte 28.
  for (int i = 7; i >= 0; --i) next_offset = (next_offset << 8) | static_cast<std::uint8_t>(start[12 + i]);
  for (int i = 7; i >= 0; --i) next_size = (next_size << 8) | static_cast<std::uint8_t>(start[20 + i]);
  std::uint32_t next_crc = 0;
  for (int i = 3; i >= 0; --i) next_crc = (next_crc << 8) | static_cast<std::uint8_t>(start[28 + i]);
  // This checksum, stored in bytes 8 to 11, covers the 20 bytes from 12 on, which are the three
  // values just read.
  if (::crc32(0, reinterpret_cast<const Bytef*>(start.data() + 12), 20) !=
      (static_cast<std::uint32_t>(static_cast<std::uint8_t>(start[8])) |
       static_cast<std::uint32_t>(static_cast<std::uint8_t>(start[9])) << 8 |
       static_cast<std::uint32_t>(static_cast<std::uint8_t>(start[10])) << 16 |
       static_cast<std::uint32_t>(static_cast<std::uint8_t>(start[11])) << 24)) {
    return damaged("the start header's checksum");
  }
  // An archive without a main header is valid and has no entries.
  if (next_size == 0) return SevenZipListing{};
  // Tested before read_at allocates a string of this size.
  if (next_size > kMaxHeaderSize) return damaged("it is too large");
  const std::uint64_t file_size = static_cast<std::uint64_t>(info.st_size);
  if (next_offset > file_size || next_size > file_size - kSignatureHeaderSize - std::min(next_offset, file_size)) {
    return fail("the archive ends before its header");
  }
  std::string header = QX_TRY(read_at(fd.get(), kSignatureHeaderSize + next_offset, next_size));
  if (::crc32(0, reinterpret_cast<const Bytef*>(header.data()), static_cast<uInt>(header.size())) != next_crc) {
    return damaged("its checksum");
  }
  // A packed header unpacks to the header itself (7-Zip packs at most once; twice is allowed).
  for (int depth = 0; depth < 4; ++depth) {
    // The cursor is made anew on each turn because header is replaced at the end of it. The first
    // byte decides: a packed header is unpacked and looked at again, while anything else goes
    // whole to the parser, which reads that byte itself. Four turns allow up to three layers of
    // packing.
    Reader in(header);
    if (QX_TRY(in.byte()) != kEncodedHeader) return parse_seven_zip_header(header);
    const auto packed = QX_TRY(read_streams_info(in));
    header = QX_TRY(decode_header(fd.get(), file_size, packed));
  }
  return damaged("it is packed too many times");
}

// Works on bytes that are already unpacked and opens no file. A header that is still packed is
// refused here, as only read_seven_zip_listing can unpack it.
Result<SevenZipListing> parse_seven_zip_header(std::string_view header) {
  using namespace header_reading;
  Reader in(header);
  if (QX_TRY(in.byte()) != kHeader) return damaged("it starts with an unknown property");
  return read_header(in);
}

}  // namespace quorex::services::archive
