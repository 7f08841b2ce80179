/*
 * Builds small 7z files byte by byte, each with an LZMA-packed header, and checks which of them
 * read_seven_zip_listing accepts. The real header is packed once; each case then wraps it with the
 * sizes and dictionary it wants to declare, and the file is read back from disk. The checksums in
 * the signature header match the bytes written, so a refusal comes from the declared values and
 * not from a broken checksum.
 */
#include "services/archive/seven_zip_header.h"

#include <gtest/gtest.h>
#include <lzma.h>
#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace quorex::services::archive {
namespace {

namespace fs = std::filesystem;

// A plain header of three entries (a folder, two files), as 7-Zip writes it.
std::string plain_header() {
  static constexpr char kBytes[] =
      "\x01\x04\x06\x00\x01\x09\x0d\x00\x07\x0b\x01\x00\x01\x21\x21\x01\x00\x0c\x09\x00\x08\x0d\x02\x09"
      "\x05\x0a\x01\x53\x2f\xce\xa5\xc8\x50\x0a\x34\x00\x00\x05\x03\x0e\x01\x80\x19\x01\x00\x11\x31\x00"
      "\x6b\x00\x65\x00\x65\x00\x70\x00\x00\x00\x6b\x00\x65\x00\x65\x00\x70\x00\x2f\x00\x6b\x00\x2e\x00"
      "\x74\x00\x78\x00\x74\x00\x00\x00\x6e\x00\x65\x00\x77\x00\x2e\x00\x74\x00\x78\x00\x74\x00\x00\x00"
      "\x19\x02\x00\x00\x14\x1a\x01\x00\x5c\x3b\x7e\x31\x41\x97\xdd\x01\x5c\x3b\x7e\x31\x41\x97\xdd\x01"
      "\x5c\x8e\x85\x31\x41\x97\xdd\x01\x15\x0e\x01\x00\x10\x80\xed\x41\x20\x80\xa4\x81\x20\x80\xa4\x81"
      "\x00\x00";
  // The length is given because the table contains zero bytes; the 1 taken off is the terminator
  // that the literal adds.
  return std::string(kBytes, sizeof kBytes - 1);
}

// Writes 7z's variable-length integer: the leading one bits of the first byte tell how many bytes
// follow, low byte first, and its remaining bits hold the top of the value. For 300, one extra
// byte is needed, so the first is 0x80 | 1 = 0x81 and the second 0x2C.
std::string number(std::uint64_t value) {
  int extra = 0;
  while (extra < 8 && value >= (std::uint64_t{1} << (7 * (extra + 1)))) ++extra;
  // With eight extra bytes the first is 0xFF and holds no part of the value. The case stands apart
  // because shifting a 64-bit value by 64 is undefined.
  std::string out(1, static_cast<char>(extra == 8 ? 0xFF : ((0xFF00 >> extra) & 0xFF) | (value >> (8 * extra))));
  for (int i = 0; i < extra; ++i) out += static_cast<char>(value >> (8 * i));
  return out;
}

// Fixed width, low byte first: le(1 << 20, 4) gives 00 00 10 00.
std::string le(std::uint64_t value, int width) {
  std::string out;
  for (int i = 0; i < width; ++i) out += static_cast<char>(value >> (8 * i));
  return out;
}

std::uint32_t crc(const std::string& bytes) {
  return static_cast<std::uint32_t>(::crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
}

// LZMA1 without an end marker, as 7-Zip packs a header.
std::string lzma1(const std::string& bytes) {
  lzma_options_lzma options;
  lzma_lzma_preset(&options, 6);
  // The raw encoder writes no container around the data, so archive_with has to supply the
  // properties and sizes. The second filter only ends the chain.
  lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
  lzma_stream stream = LZMA_STREAM_INIT;
  EXPECT_EQ(lzma_raw_encoder(&stream, filters), LZMA_OK);
  // The spare 1024 bytes leave room for input that doesn't shrink, so a single call can finish the
  // stream.
  std::string out(bytes.size() + 1024, '\0');
  stream.next_in = reinterpret_cast<const std::uint8_t*>(bytes.data());
  stream.avail_in = bytes.size();
  stream.next_out = reinterpret_cast<std::uint8_t*>(out.data());
  stream.avail_out = out.size();
  EXPECT_EQ(lzma_code(&stream, LZMA_FINISH), LZMA_STREAM_END);
  out.resize(stream.total_out);
  lzma_end(&stream);
  return out;
}

// The declared sizes are kept apart from the real bytes, so a case can misstate one value while
// the rest stays true.
struct PackedHeader {
  std::string packed;           // the packed stream's bytes in the file
  std::uint64_t packed_size;    // as the header declares it
  std::uint64_t unpacked_size;  // as the header declares it
  std::uint32_t dictionary;
};

// Signature header, packed stream, then the encoded header that points at it.
std::string archive_with(const PackedHeader& h) {
  const std::string properties = std::string(1, '\x5D') + le(h.dictionary, 4);
  // Pieces with zero bytes are built with an explicit length; as plain literals they would end at
  // the first zero.
  const std::string encoded = std::string("\x17\x06", 2) + number(0) + number(1) + "\x09" + number(h.packed_size) +
                              std::string("\x00\x07\x0B", 3) + number(1) + std::string("\x00", 1) + number(1) +
                              "\x23\x03\x01\x01" + number(properties.size()) + properties + "\x0C" +
                              number(h.unpacked_size) + std::string("\x00\x00", 2);
  // The real packed size is used here, not the declared one, so the encoded header is found in
  // every case. The offset counts from the end of the signature header, which is 8 + 4 + 20 = 32
  // bytes long.
  const std::string tail = le(h.packed.size(), 8) + le(encoded.size(), 8) + le(crc(encoded), 4);
  return std::string("7z\xBC\xAF\x27\x1C\x00\x04", 8) + le(crc(tail), 4) + tail + h.packed + encoded;
}

// The archive preview zero-filled a packed header's declared size (257 MiB for a 116-byte file)
// before one byte decoded, and gave the decoder the dictionary as written (up to 4 GiB).
TEST(SevenZipHeader, APackedHeaderIsBoundByTheFileAndItsDecoderByTheHeader) {
  testing::TempDir dir;
  const std::string header = plain_header();
  ASSERT_FALSE(header.empty());
  const std::string packed = lzma1(header);
  struct Case {
    std::string name;
    PackedHeader archive;
    std::string error;  // empty: the three entries list
  };
  // The limits are tried one by one. For a packed stream of 100 bytes, (100 + 200) * 300 declares
  // 90,000 bytes, far below 257 MiB, so that case needs a bound that grows with the file. Adding
  // only 5000 bytes is refused later, when decoding yields less than was declared.
  const std::vector<Case> cases{
      {"as written", {packed, packed.size(), header.size(), 1u << 20}, ""},
      {"a 4 GiB dictionary", {packed, packed.size(), header.size(), 0xFFFFFFFFu}, ""},
      {"257 MiB declared", {packed, packed.size(), std::uint64_t{257} << 20, 1u << 20}, "damaged header: it is too large"},
      {"more than the file could unpack to",
       {packed, packed.size(), (packed.size() + 200) * 300, 1u << 20},
       "damaged header: it is too large"},
      {"a packed size past the file",
       {packed, std::uint64_t{1} << 30, header.size(), 1u << 20},
       "the archive ends before its header"},
      {"more than decodes", {packed, packed.size(), header.size() + 5000, 1u << 20},
       "damaged header: the packed header does not decode"},
  };
  for (const auto& c : cases) {
    const auto path = dir.path() / "a.7z";
    // The temporary stream is destroyed at the end of the statement, so the file is flushed and
    // closed before it is read. Truncation clears the previous case's bytes from the shared path.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << archive_with(c.archive);
    auto listing = read_seven_zip_listing(path);
    if (c.error.empty()) {
      ASSERT_TRUE(listing) << c.name << ": " << listing.error();
      EXPECT_EQ(listing->entries.size(), 3u) << c.name;
    } else {
      ASSERT_FALSE(listing) << c.name;
      EXPECT_EQ(listing.error(), c.error) << c.name;
    }
  }
}

}  // namespace
}  // namespace quorex::services::archive
