/*
 * Checks the block decoders first on single hand-built blocks, then the DDS reader on whole files
 * assembled in memory. Expected values come from libsquish for BC1 to BC3 colours and from worked
 * arithmetic for the other formats. Block tests pack fields with a bit writer, decode into sixteen
 * RGBA texels and compare some or all of them. File tests wrap pixel data in a generated header,
 * so one helper serves both accepted layouts and refusals.
 */
#include "services/media/dds_decoder.h"

#include <gtest/gtest.h>
#include <squish.h>

#include <cstring>
#include <random>

#include "services/media/bc_decoders.h"

namespace quorex::media {
namespace {

// Writes fields from the lowest bit of a 128-bit block up.
class BitWriter {
 public:
  // The lowest bit of value goes in first and fields may cross bytes: put(3, 5) on an empty block
  // sets bits 0 and 1 of byte 0 and moves on by five. A width of 0 writes nothing, which the BC7
  // table relies on. Set bits must stay below position 128, the end of the array.
  BitWriter& put(std::uint32_t value, int bits) {
    for (int i = 0; i < bits; ++i, ++at_) {
      if ((value >> i) & 1) block_[at_ / 8] |= std::uint8_t(1 << (at_ % 8));
    }
    return *this;
  }
  const std::uint8_t* data() const { return block_.data(); }
  int written() const { return at_; }

 private:
  std::array<std::uint8_t, 16> block_{};
  int at_ = 0;
};

std::array<std::uint8_t, 4> texel(const TexelBlock& block, int t) {
  return {block[t * 4], block[t * 4 + 1], block[t * 4 + 2], block[t * 4 + 3]};
}

TEST(BlockDecoders, Bc1ToBc3MatchLibsquishOnRandomBlocks) {
  // The fixed seed gives the same blocks on each run, so the round number in a failure message is
  // enough to reproduce it.
  std::mt19937 random(28);
  struct Case {
    int flags;
    std::size_t bytes;
    void (*decode)(const std::uint8_t*, TexelBlock&);
  };
  for (const Case& c : {Case{squish::kDxt1, 8, decode_bc1_block}, Case{squish::kDxt3, 16, decode_bc2_block},
                        Case{squish::kDxt5, 16, decode_bc3_block}}) {
    for (int round = 0; round < 2000; ++round) {
      std::uint8_t block[16];
      for (auto& b : block) b = std::uint8_t(random());
      if (round % 2 == 0 && c.flags == squish::kDxt1) std::swap(block[0], block[2]);  // both colour modes
      std::uint8_t expected[64];
      squish::Decompress(expected, block, c.flags);
      TexelBlock got{};
      c.decode(block, got);
      ASSERT_EQ(std::memcmp(expected, got.data(), 64), 0) << "flags " << c.flags << " round " << round;
    }
  }
}

TEST(BlockDecoders, Bc1OfACompressedPictureShowsItsColours) {
  std::uint8_t rgba[64];
  // Eight red texels above eight blue ones. Both colours survive BC1's 5:6:5 end points without
  // loss, so exact values can be expected after compression.
  for (int t = 0; t < 16; ++t) {
    rgba[t * 4] = t < 8 ? 255 : 0;
    rgba[t * 4 + 1] = 0;
    rgba[t * 4 + 2] = t < 8 ? 0 : 255;
    rgba[t * 4 + 3] = 255;
  }
  std::uint8_t block[8];
  squish::Compress(rgba, block, squish::kDxt1);
  TexelBlock got{};
  decode_bc1_block(block, got);
  EXPECT_EQ(texel(got, 0), (std::array<std::uint8_t, 4>{255, 0, 0, 255}));
  EXPECT_EQ(texel(got, 15), (std::array<std::uint8_t, 4>{0, 0, 255, 255}));
}

// Two end points, then 16 three-bit indices 0..7 repeating.
void interpolated_block(std::uint8_t* block, std::uint8_t a0, std::uint8_t a1) {
  block[0] = a0;
  block[1] = a1;
  std::uint64_t bits = 0;
  // Texel 0 takes the lowest three bits, and sixteen indices fill 48 bits, stored low byte first.
  // Indices 0, 1 and 2 give 0 + 8 + 128, so the first index byte is 0x88.
  for (int t = 0; t < 16; ++t) bits |= std::uint64_t(t % 8) << (3 * t);
  for (int i = 0; i < 6; ++i) block[2 + i] = std::uint8_t(bits >> (8 * i));
}

TEST(BlockDecoders, Bc4AndBc5InterpolateTheirEndPoints) {
  // Worked by hand: ((7 - i) a0 + i a1) / 7 and ((5 - i) a0 + i a1) / 5, rounded down.
  const std::uint8_t eight[8] = {200, 100, 185, 171, 157, 142, 128, 114};
  // With the first end point not larger, only four values are interpolated, such as (4 * 50 + 150)
  // / 5 = 70 at index 2. Indices 6 and 7 then mean 0 and 255.
  const std::uint8_t six[8] = {50, 150, 70, 90, 110, 130, 0, 255};
  std::uint8_t block[16];
  interpolated_block(block, 200, 100);
  // BC5 is two BC4 blocks in a row, red then green. The BC4 decode reads just the first eight
  // bytes and repeats its value as grey.
  interpolated_block(block + 8, 50, 150);
  TexelBlock bc4{}, bc5{};
  decode_bc4_block(block, bc4);
  decode_bc5_block(block, bc5);
  for (int t = 0; t < 16; ++t) {
    EXPECT_EQ(texel(bc4, t), (std::array<std::uint8_t, 4>{eight[t % 8], eight[t % 8], eight[t % 8], 255})) << t;
    EXPECT_EQ(texel(bc5, t), (std::array<std::uint8_t, 4>{eight[t % 8], six[t % 8], 0, 255})) << t;
  }
}

TEST(BlockDecoders, Bc2ReadsItsFourBitAlpha) {
  // The low nibble belongs to the earlier texel, and a nibble n widens to n * 17: byte 0x21 gives
  // texel 0 alpha 0x11 and texel 1 alpha 0x22. The colour half stays zero and is not compared.
  std::uint8_t block[16] = {0x21, 0x43, 0x65, 0x87, 0xa9, 0xcb, 0xed, 0x0f};
  TexelBlock got{};
  decode_bc2_block(block, got);
  const std::uint8_t expected[16] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88,
                                     0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff, 0x00};
  for (int t = 0; t < 16; ++t) EXPECT_EQ(got[t * 4 + 3], expected[t]) << t;
}

TEST(BlockDecoders, Bc6hMode11InterpolatesHalfFloats) {
  // Mode 11 (00011): ten-bit end points as they are, one region, four-bit indices.
  BitWriter bits;
  bits.put(3, 5).put(1023, 10).put(1023, 10).put(1023, 10).put(0, 10).put(0, 10).put(0, 10);
  // Texel 0 is the anchor: the top bit of its index is implied to be zero, so it takes three bits
  // where the others take four. Writing four here would shift the indices after it.
  bits.put(0, 3).put(15, 4).put(8, 4);
  TexelBlock got{};
  decode_bc6h_block(bits.data(), false, got);
  // The end point 1023 unquantizes to 65535 and finishes as 31743, the largest finite half float,
  // 65504. That is clamped to 1 and shown as 255.
  EXPECT_EQ(texel(got, 0), (std::array<std::uint8_t, 4>{255, 255, 255, 255}));
  EXPECT_EQ(texel(got, 1), (std::array<std::uint8_t, 4>{0, 0, 0, 255}));
  // Weight 34 of 64: 30720 unquantized, 14880 finished, the half 0.765625.
  EXPECT_EQ(texel(got, 2), (std::array<std::uint8_t, 4>{195, 195, 195, 255}));

  BitWriter signed_bits;
  // As signed ten-bit numbers, 511 is the largest value and 512 is the bit pattern of -512, the
  // smallest.
  signed_bits.put(3, 5).put(511, 10).put(511, 10).put(511, 10).put(512, 10).put(512, 10).put(512, 10);
  signed_bits.put(0, 3).put(15, 4);
  decode_bc6h_block(signed_bits.data(), true, got);
  EXPECT_EQ(texel(got, 0), (std::array<std::uint8_t, 4>{255, 255, 255, 255}));
  EXPECT_EQ(texel(got, 1), (std::array<std::uint8_t, 4>{0, 0, 0, 255}));  // negative clamps to 0

  // The low five bits, 10011, are a reserved mode, which decodes to transparent black. The texel
  // block still holds opaque white at texel 0 from the decode before, so the zeros must have been
  // written by this call.
  const std::uint8_t reserved[16] = {0x13};
  decode_bc6h_block(reserved, false, got);
  EXPECT_EQ(texel(got, 0), (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
}

TEST(BlockDecoders, Bc7Mode6WorkedByHand) {
  BitWriter bits;
  bits.put(1 << 6, 7);                                    // mode 6
  bits.put(127, 7).put(0, 7).put(0, 7).put(127, 7);       // red, green
  bits.put(64, 7).put(64, 7).put(127, 7).put(127, 7);     // blue, alpha
  // Each p-bit becomes the lowest bit of the four channels of its end point. End point 0 is
  // therefore 255, 1, 129, 255 (127 * 2 + 1, 0 * 2 + 1, 64 * 2 + 1, 127 * 2 + 1) and end point 1
  // is 0, 254, 128, 254.
  bits.put(1, 1).put(0, 1);                               // p-bits
  bits.put(0, 3).put(15, 4).put(8, 4);                    // texels 0, 1, 2
  ASSERT_LE(bits.written(), 128);
  TexelBlock got{};
  decode_bc7_block(bits.data(), got);
  EXPECT_EQ(texel(got, 0), (std::array<std::uint8_t, 4>{255, 1, 129, 255}));
  EXPECT_EQ(texel(got, 1), (std::array<std::uint8_t, 4>{0, 254, 128, 254}));
  // Index 8 weighs 34 of 64, rounded by adding 32: red is (30 * 255 + 34 * 0 + 32) / 64 = 120 and
  // green is (30 * 1 + 34 * 254 + 32) / 64 = 135.
  EXPECT_EQ(texel(got, 2), (std::array<std::uint8_t, 4>{120, 135, 128, 254}));
}

struct Bc7Layout {
  // For example, mode 0 has four colour bits and a p-bit, so the five-bit value 00001 widens to 8;
  // mode 7 has five and a p-bit, so 000001 widens to 4.
  int mode, subsets, partition_bits, rotation_bits, selector_bits, colour_bits, alpha_bits, pbits_per_endpoint,
      shared_pbits, other_subset_value;  // what an end point of all-zero colour and p-bit 1 expands to
};

// Every mode with partition 0, end point 0 of each channel all ones and the others all zero,
// every p-bit 1 and every index 0: subset 0 shows white, the other subsets their expanded p-bit.
TEST(BlockDecoders, Bc7EachModeReadsItsFieldWidths) {
  for (const Bc7Layout& m : {Bc7Layout{0, 3, 4, 0, 0, 4, 0, 1, 0, 8}, Bc7Layout{1, 2, 6, 0, 0, 6, 0, 0, 1, 2},
                             Bc7Layout{2, 3, 6, 0, 0, 5, 0, 0, 0, 0}, Bc7Layout{3, 2, 6, 0, 0, 7, 0, 1, 0, 1},
                             Bc7Layout{4, 1, 0, 2, 1, 5, 6, 0, 0, 0}, Bc7Layout{5, 1, 0, 2, 0, 7, 8, 0, 0, 0},
                             Bc7Layout{6, 1, 0, 0, 0, 7, 7, 1, 0, 0}, Bc7Layout{7, 2, 6, 0, 0, 5, 5, 1, 0, 4}}) {
    BitWriter bits;
    // A mode is written as that many zero bits followed by a one. The fields must then follow in
    // this order, and those a mode lacks have width 0.
    bits.put(1u << m.mode, m.mode + 1).put(0, m.partition_bits).put(0, m.rotation_bits).put(0, m.selector_bits);
    const int endpoints = m.subsets * 2;
    // End points are stored by channel: red of each end point, then green, then blue, with alpha
    // after them. A wrong width would shift the later fields and change the colours.
    for (int c = 0; c < 3; ++c) {
      for (int e = 0; e < endpoints; ++e) bits.put(e == 0 ? (1u << m.colour_bits) - 1 : 0, m.colour_bits);
    }
    for (int e = 0; e < endpoints; ++e) bits.put((1u << m.alpha_bits) - 1, m.alpha_bits);
    // At most six p-bits are needed (mode 0: three subsets with two end points each), so the eight
    // ones in 0xff are enough.
    bits.put(0xff, m.pbits_per_endpoint * endpoints + m.shared_pbits * m.subsets);
    TexelBlock got{};
    decode_bc7_block(bits.data(), got);
    for (int t = 0; t < 16; ++t) {
      const int subset = bc_partition_subset(m.subsets, 0, t);
      const std::uint8_t v = subset == 0 ? 255 : std::uint8_t(m.other_subset_value);
      EXPECT_EQ(texel(got, t), (std::array<std::uint8_t, 4>{v, v, v, 255})) << "mode " << m.mode << " texel " << t;
    }
  }
}

// An anchor's index is stored one bit short, so an anchor placed in the wrong subset would
// misalign the indices read after it. Texel 0 is the anchor of subset 0 in each partition.
TEST(BlockDecoders, PartitionAnchorsLieInTheirSubsets) {
  for (int subsets : {2, 3}) {
    for (int p = 0; p < 64; ++p) {
      EXPECT_EQ(bc_partition_subset(subsets, p, 0), 0) << subsets << "/" << p;
      for (int s = 1; s < subsets; ++s) {
        EXPECT_EQ(bc_partition_subset(subsets, p, bc_anchor_texel(subsets, p, s)), s) << subsets << "/" << p;
      }
    }
  }
}

// A DDS file: the 128-byte header (a DX10 extension when `dxgi` is set) and `data`.
struct DdsSpec {
  std::uint32_t width = 1, height = 1, mips = 0;
  std::uint32_t pf_flags = 0, four_cc = 0, bits = 0, r = 0, g = 0, b = 0, a = 0;
  std::optional<std::uint32_t> dxgi = std::nullopt;
};

// Offsets count from the start of the file, magic included. Sizes in the spec are written as given
// and never checked against the data, which lets the refusal cases describe files that are too
// short.
std::vector<std::uint8_t> dds_file(const DdsSpec& spec, const std::vector<std::uint8_t>& data) {
  std::vector<std::uint8_t> file(128, 0);
  auto put = [&](std::size_t at, std::uint32_t v) { std::memcpy(&file[at], &v, 4); };
  std::memcpy(file.data(), "DDS ", 4);
  put(4, 124);
  put(12, spec.height);
  put(16, spec.width);
  put(28, spec.mips);
  put(76, 32);
  // A DXGI format replaces the spec's own flags and code with the four characters DX10, which
  // announce the extension.
  put(80, spec.dxgi ? 4 : spec.pf_flags);
  put(84, spec.dxgi ? 0x30315844 : spec.four_cc);
  put(88, spec.bits);
  put(92, spec.r);
  put(96, spec.g);
  put(100, spec.b);
  put(104, spec.a);
  if (spec.dxgi) {
    // The file must grow before the extension is written, because put copies straight to its
    // offset. The pixel data is appended afterwards and so starts at byte 148 instead of 128.
    file.resize(148, 0);
    put(128, *spec.dxgi);
    put(132, 3);
    put(140, 1);
  }
  file.insert(file.end(), data.begin(), data.end());
  return file;
}

constexpr std::uint32_t kRgb = 0x40, kAlphaPixels = 0x1, kFourCc = 0x4;

TEST(DdsDecoder, UncompressedLayoutsBecomeRgba) {
  // Three different colours reveal swapped channels. The zero fourth byte separates real alpha,
  // which stays 0, from an unused byte, which must come out as 255.
  const std::vector<std::uint8_t> texel{10, 20, 30, 0};
  struct Case {
    const char* name;
    DdsSpec spec;
    std::vector<std::uint8_t> data;
    std::vector<std::uint8_t> rgba;
  };
  const std::vector<Case> cases{
      {"R8G8B8A8", {.dxgi = 28}, texel, {10, 20, 30, 0}},
      {"B8G8R8A8", {.dxgi = 87}, texel, {30, 20, 10, 0}},
      {"B8G8R8X8", {.dxgi = 88}, texel, {30, 20, 10, 255}},
      {"A8B8G8R8", {.pf_flags = kRgb | kAlphaPixels, .bits = 32, .r = 0xff, .g = 0xff00, .b = 0xff0000, .a = 0xff000000},
       texel, {10, 20, 30, 0}},
      {"X8B8G8R8", {.pf_flags = kRgb, .bits = 32, .r = 0xff, .g = 0xff00, .b = 0xff0000}, texel, {10, 20, 30, 255}},
      {"A8R8G8B8", {.pf_flags = kRgb | kAlphaPixels, .bits = 32, .r = 0xff0000, .g = 0xff00, .b = 0xff, .a = 0xff000000},
       texel, {30, 20, 10, 0}},
      {"X8R8G8B8", {.pf_flags = kRgb, .bits = 32, .r = 0xff0000, .g = 0xff00, .b = 0xff}, texel, {30, 20, 10, 255}},
      {"R8G8B8", {.pf_flags = kRgb, .bits = 24, .r = 0xff0000, .g = 0xff00, .b = 0xff}, {10, 20, 30}, {30, 20, 10, 255}},
  };
  for (const auto& c : cases) {
    auto image = decode_dds_bytes(dds_file(c.spec, c.data));
    ASSERT_TRUE(image) << c.name << ": " << image.error();
    EXPECT_EQ(image->pixels, c.rgba) << c.name;
  }
}

TEST(DdsDecoder, AFullMipChainDecodesItsLargestLevel) {
  // The three levels take 64 + 16 + 4 bytes, largest first. Only the first level counts upward
  // from 0, so pixels from a smaller level would show as 7s.
  std::vector<std::uint8_t> data(4 * 4 * 4 + 2 * 2 * 4 + 4, 7);
  for (int i = 0; i < 64; ++i) data[i] = std::uint8_t(i);
  auto image = decode_dds_bytes(dds_file({.width = 4, .height = 4, .mips = 3, .dxgi = 28}, data));
  ASSERT_TRUE(image) << image.error();
  EXPECT_EQ(image->width, 4u);
  EXPECT_EQ(image->pixels, std::vector<std::uint8_t>(data.begin(), data.begin() + 64));
}

TEST(DdsDecoder, BlockTexturesGoThroughTheirDecoders) {
  std::uint8_t block[8];
  std::uint8_t rgba[64];
  for (int t = 0; t < 16; ++t) std::memcpy(&rgba[t * 4], "\xff\x00\x00\xff", 4);
  squish::Compress(rgba, block, squish::kDxt1);
  const std::vector<std::uint8_t> data(block, block + 8);
  // A 3 × 2 texture uses part of one block.
  for (const DdsSpec& spec : {DdsSpec{.width = 3, .height = 2, .pf_flags = kFourCc, .four_cc = 0x31545844},
                              DdsSpec{.width = 3, .height = 2, .dxgi = 71}}) {
    auto image = decode_dds_bytes(dds_file(spec, data));
    ASSERT_TRUE(image) << image.error();
    // The decoded block has sixteen texels, but the image keeps just the 3 × 2 that belong to it,
    // 24 bytes.
    ASSERT_EQ(image->pixels.size(), 3u * 2 * 4);
    EXPECT_EQ(std::vector<std::uint8_t>(image->pixels.begin(), image->pixels.begin() + 4),
              (std::vector<std::uint8_t>{255, 0, 0, 255}));
  }
}

TEST(DdsDecoder, RefusalsNameWhatIsWrong) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> file;
    std::string message;  // a prefix when it ends in ": "
  };
  // The short files miss their needs by little: 4 × 4 BGRA takes 64 bytes and gets 60, and 8 × 4
  // BC7 takes two 16-byte blocks and gets one. The huge ones carry no data yet must report their
  // dimensions, so the limit is tested before the data length. 65536 * 65536 is 0 in 32 bits, so
  // the product needs a wider type.
  const std::vector<Case> cases{
      {"float DXGI", dds_file({.dxgi = 10}, std::vector<std::uint8_t>(8)),
       "Unsupported DXGI format: R16G16B16A16_Float"},
      {"R5G6B5", dds_file({.pf_flags = kRgb, .bits = 16, .r = 0xf800, .g = 0x7e0, .b = 0x1f}, {0, 0}),
       "Unsupported D3D format: R5G6B5"},
      {"L8", dds_file({.pf_flags = 0x20000, .bits = 8, .r = 0xff}, {0}), "Unsupported D3D format: L8"},
      {"zero width", dds_file({.width = 0, .dxgi = 28}, {}), "DDS has zero dimensions"},
      {"short BGRA", dds_file({.width = 4, .height = 4, .dxgi = 87}, std::vector<std::uint8_t>(60)),
       "DDS data error: "},
      {"short BC7", dds_file({.width = 8, .height = 4, .dxgi = 98}, std::vector<std::uint8_t>(16)),
       "DDS data error: "},
      {"no magic", std::vector<std::uint8_t>(200, 'x'), "Invalid DDS: "},
      {"short header", std::vector<std::uint8_t>{'D', 'D', 'S', ' '}, "Invalid DDS: "},
      {"odd masks", dds_file({.pf_flags = kRgb, .bits = 16, .r = 0x3, .g = 0xc, .b = 0x30}, {0, 0}),
       "Could not determine DDS pixel format"},
      {"unknown fourcc", dds_file({.pf_flags = kFourCc, .four_cc = 0x41424344}, {}), "DDS data error: "},
      {"huge header", dds_file({.width = 65536, .height = 65536, .dxgi = 28}, {}),
       "DDS dimensions 65536x65536 exceed the limit of 268435456 pixels"},
      {"huge without DX10", dds_file({.width = 4294967295u, .height = 4294967295u, .pf_flags = kFourCc,
                                      .four_cc = 0x31545844},
                                     {}),
       "DDS dimensions 4294967295x4294967295 exceed the limit of 268435456 pixels"},
  };
  for (const auto& c : cases) {
    auto image = decode_dds_bytes(c.file);
    ASSERT_FALSE(image) << c.name;
    if (c.message.ends_with(": ")) {
      EXPECT_TRUE(image.error().starts_with(c.message)) << c.name << ": " << image.error();
    } else {
      EXPECT_EQ(image.error(), c.message) << c.name;
    }
  }
  EXPECT_TRUE(decode_dds("/nonexistent/a.dds").error().starts_with("Failed to read DDS file: "));
}

}  // namespace
}  // namespace quorex::media
