/*
 * Decodes 4x4 BC1 to BC7 texture blocks into RGBA bytes, one block at a time or as a whole image.
 * decode_blocks checks the sizes, walks the blocks row by row, hands each to the decoder of its
 * format and copies the visible texels into the caller's buffer. BC1 to BC5 share two helpers, one
 * for colour and one for interpolated channels. BC6H and BC7 pull their fields through a BitReader
 * in stream order, so their reads must not be reordered; they share the partition, anchor and
 * weight tables. All tables are constant, so no state survives a call.
 */
#include "services/media/bc_decoders.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <fmt/format.h>

namespace quorex::media {

namespace {

// Reads a 128-bit little-endian block from its lowest bit up.
class BitReader {
 public:
  // Sixteen bytes must be readable. The halves are copied as native integers, so the bit order
  // below holds on little-endian hosts.
  explicit BitReader(const std::uint8_t* block) {
    std::memcpy(&low_, block, 8);
    std::memcpy(&high_, block + 8, 8);
  }
  // The first bit read becomes the lowest bit of the result, so stream bits 1, 0, 1 give 5. A
  // count of 0 returns 0 and consumes nothing, which the BC7 decoder relies on for fields its mode
  // lacks.
  std::uint32_t read(int count) {
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i) value |= std::uint32_t(bit()) << i;
    return value;
  }
  // Past bit 127 the result is 0, which also keeps the shift below 64.
  int bit() {
    const int at = position_++;
    if (at >= 128) return 0;
    return at < 64 ? int((low_ >> at) & 1) : int((high_ >> (at - 64)) & 1);
  }
  int position() const { return position_; }

 private:
  std::uint64_t low_ = 0;
  std::uint64_t high_ = 0;
  int position_ = 0;
};

// ---- BC1 to BC5 ----------------------------------------------------------------------

void unpack_565(std::uint16_t v, std::uint8_t* rgb) {
  // Widening repeats the top bits in the freed low ones, so full scale stays full: 31 becomes 248
  // | 7 = 255, and 16 becomes 128 | 4 = 132.
  const int r = (v >> 11) & 31, g = (v >> 5) & 63, b = v & 31;
  rgb[0] = std::uint8_t((r << 3) | (r >> 2));
  rgb[1] = std::uint8_t((g << 2) | (g >> 4));
  rgb[2] = std::uint8_t((b << 3) | (b >> 2));
}

// The colour half of BC1, BC2 and BC3; only BC1 has the three-colour mode.
void decode_colour(const std::uint8_t* block, bool three_colour_allowed, TexelBlock& out) {
  const std::uint16_t a = std::uint16_t(block[0] | (block[1] << 8));
  const std::uint16_t b = std::uint16_t(block[2] | (block[3] << 8));
  std::uint8_t codes[16];
  unpack_565(a, codes);
  unpack_565(b, codes + 4);
  codes[3] = codes[7] = 255;
  // The raw 16-bit words are compared, not the unpacked colours, and equal words choose the
  // three-colour mode too. The order of the end points is thus the mode flag.
  const bool three = three_colour_allowed && a <= b;
  for (int i = 0; i < 3; ++i) {
    const int c = codes[i], d = codes[4 + i];
    if (three) {
      codes[8 + i] = std::uint8_t((c + d) / 2);
      codes[12 + i] = 0;
    } else {
      // Thirds are truncated: end points 255 and 0 give 170 and 85.
      codes[8 + i] = std::uint8_t((2 * c + d) / 3);
      codes[12 + i] = std::uint8_t((c + 2 * d) / 3);
    }
  }
  codes[11] = 255;
  // In three-colour mode, index 3 is black with alpha 0; otherwise it is the second opaque
  // in-between colour.
  codes[15] = three ? 0 : 255;
  for (int t = 0; t < 16; ++t) {
    // Each byte holds one row of four 2-bit indices, leftmost texel lowest: texel 6 is in
    // block[5], shifted by 4.
    const int index = (block[4 + t / 4] >> (2 * (t % 4))) & 3;
    // Alpha is copied along with the colour, so a format with its own alpha must write it after
    // this call.
    std::memcpy(&out[t * 4], &codes[index * 4], 4);
  }
}

// Eight values between two end points (or six and the extremes), 3-bit indices.
void decode_interpolated_channel(const std::uint8_t* block, std::uint8_t* values16) {
  const int a0 = block[0], a1 = block[1];
  int codes[8] = {a0, a1};
  // The order of the end points picks the mode here as well. With 0 and 255, codes 2 to 5 are 51,
  // 102, 153 and 204, and codes 6 and 7 are the fixed extremes. With 255 and 0 there are six
  // in-between values, beginning at 218.
  if (a0 <= a1) {
    for (int i = 1; i < 5; ++i) codes[1 + i] = ((5 - i) * a0 + i * a1) / 5;
    codes[6] = 0;
    codes[7] = 255;
  } else {
    for (int i = 1; i < 7; ++i) codes[1 + i] = ((7 - i) * a0 + i * a1) / 7;
  }
  std::uint64_t bits = 0;
  // The six index bytes are joined first because a 3-bit index can straddle two bytes: texel 2
  // uses bits 6 to 8.
  for (int i = 0; i < 6; ++i) bits |= std::uint64_t(block[2 + i]) << (8 * i);
  for (int t = 0; t < 16; ++t) values16[t] = std::uint8_t(codes[(bits >> (3 * t)) & 7]);
}

// ---- partition tables of BC6H and BC7 ------------------------------------------------

constexpr std::uint16_t kPartitions2[64] = {
    0xcccc, 0x8888, 0xeeee, 0xecc8, 0xc880, 0xfeec, 0xfec8, 0xec80, 0xc800, 0xffec, 0xfe80, 0xe800, 0xffe8,
    0xff00, 0xfff0, 0xf000, 0xf710, 0x008e, 0x7100, 0x08ce, 0x008c, 0x7310, 0x3100, 0x8cce, 0x088c, 0x3110,
    0x6666, 0x366c, 0x17e8, 0x0ff0, 0x718e, 0x399c, 0xaaaa, 0xf0f0, 0x5a5a, 0x33cc, 0x3c3c, 0x55aa, 0x9696,
    0xa55a, 0x73ce, 0x13c8, 0x324c, 0x3bdc, 0x6996, 0xc33c, 0x9966, 0x0660, 0x0272, 0x04e4, 0x4e40, 0x2720,
    0xc936, 0x936c, 0x39c6, 0x639c, 0x9336, 0x9cc6, 0x817e, 0xe718, 0xccf0, 0x0fcc, 0x7744, 0xee22};

// One row per partition, giving the subset of each texel from left to right, top to bottom. The
// two-subset table above packs the same information as one bit per texel, texel 0 lowest.
constexpr std::uint8_t kPartitions3[64][16] = {
    {0, 0, 1, 1, 0, 0, 1, 1, 0, 2, 2, 1, 2, 2, 2, 2}, {0, 0, 0, 1, 0, 0, 1, 1, 2, 2, 1, 1, 2, 2, 2, 1},
    {0, 0, 0, 0, 2, 0, 0, 1, 2, 2, 1, 1, 2, 2, 1, 1}, {0, 2, 2, 2, 0, 0, 2, 2, 0, 0, 1, 1, 0, 1, 1, 1},
    {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 2, 2, 1, 1, 2, 2}, {0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 2, 2, 0, 0, 2, 2},
    {0, 0, 2, 2, 0, 0, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1}, {0, 0, 1, 1, 0, 0, 1, 1, 2, 2, 1, 1, 2, 2, 1, 1},
    {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2}, {0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2},
    {0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2}, {0, 0, 1, 2, 0, 0, 1, 2, 0, 0, 1, 2, 0, 0, 1, 2},
    {0, 1, 1, 2, 0, 1, 1, 2, 0, 1, 1, 2, 0, 1, 1, 2}, {0, 1, 2, 2, 0, 1, 2, 2, 0, 1, 2, 2, 0, 1, 2, 2},
    {0, 0, 1, 1, 0, 1, 1, 2, 1, 1, 2, 2, 1, 2, 2, 2}, {0, 0, 1, 1, 2, 0, 0, 1, 2, 2, 0, 0, 2, 2, 2, 0},
    {0, 0, 0, 1, 0, 0, 1, 1, 0, 1, 1, 2, 1, 1, 2, 2}, {0, 1, 1, 1, 0, 0, 1, 1, 2, 0, 0, 1, 2, 2, 0, 0},
    {0, 0, 0, 0, 1, 1, 2, 2, 1, 1, 2, 2, 1, 1, 2, 2}, {0, 0, 2, 2, 0, 0, 2, 2, 0, 0, 2, 2, 1, 1, 1, 1},
    {0, 1, 1, 1, 0, 1, 1, 1, 0, 2, 2, 2, 0, 2, 2, 2}, {0, 0, 0, 1, 0, 0, 0, 1, 2, 2, 2, 1, 2, 2, 2, 1},
    {0, 0, 0, 0, 0, 0, 1, 1, 0, 1, 2, 2, 0, 1, 2, 2}, {0, 0, 0, 0, 1, 1, 0, 0, 2, 2, 1, 0, 2, 2, 1, 0},
    {0, 1, 2, 2, 0, 1, 2, 2, 0, 0, 1, 1, 0, 0, 0, 0}, {0, 0, 1, 2, 0, 0, 1, 2, 1, 1, 2, 2, 2, 2, 2, 2},
    {0, 1, 1, 0, 1, 2, 2, 1, 1, 2, 2, 1, 0, 1, 1, 0}, {0, 0, 0, 0, 0, 1, 1, 0, 1, 2, 2, 1, 1, 2, 2, 1},
    {0, 0, 2, 2, 1, 1, 0, 2, 1, 1, 0, 2, 0, 0, 2, 2}, {0, 1, 1, 0, 0, 1, 1, 0, 2, 0, 0, 2, 2, 2, 2, 2},
    {0, 0, 1, 1, 0, 1, 2, 2, 0, 1, 2, 2, 0, 0, 1, 1}, {0, 0, 0, 0, 2, 0, 0, 0, 2, 2, 1, 1, 2, 2, 2, 1},
    {0, 0, 0, 0, 0, 0, 0, 2, 1, 1, 2, 2, 1, 2, 2, 2}, {0, 2, 2, 2, 0, 0, 2, 2, 0, 0, 1, 2, 0, 0, 1, 1},
    {0, 0, 1, 1, 0, 0, 1, 2, 0, 0, 2, 2, 0, 2, 2, 2}, {0, 1, 2, 0, 0, 1, 2, 0, 0, 1, 2, 0, 0, 1, 2, 0},
    {0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 0, 0, 0, 0}, {0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0},
    {0, 1, 2, 0, 2, 0, 1, 2, 1, 2, 0, 1, 0, 1, 2, 0}, {0, 0, 1, 1, 2, 2, 0, 0, 1, 1, 2, 2, 0, 0, 1, 1},
    {0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 0, 0, 0, 0, 1, 1}, {0, 1, 0, 1, 0, 1, 0, 1, 2, 2, 2, 2, 2, 2, 2, 2},
    {0, 0, 0, 0, 0, 0, 0, 0, 2, 1, 2, 1, 2, 1, 2, 1}, {0, 0, 2, 2, 1, 1, 2, 2, 0, 0, 2, 2, 1, 1, 2, 2},
    {0, 0, 2, 2, 0, 0, 1, 1, 0, 0, 2, 2, 0, 0, 1, 1}, {0, 2, 2, 0, 1, 2, 2, 1, 0, 2, 2, 0, 1, 2, 2, 1},
    {0, 1, 0, 1, 2, 2, 2, 2, 2, 2, 2, 2, 0, 1, 0, 1}, {0, 0, 0, 0, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1},
    {0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 2, 2, 2, 2}, {0, 2, 2, 2, 0, 1, 1, 1, 0, 2, 2, 2, 0, 1, 1, 1},
    {0, 0, 0, 2, 1, 1, 1, 2, 0, 0, 0, 2, 1, 1, 1, 2}, {0, 0, 0, 0, 2, 1, 1, 2, 2, 1, 1, 2, 2, 1, 1, 2},
    {0, 2, 2, 2, 0, 1, 1, 1, 0, 1, 1, 1, 0, 2, 2, 2}, {0, 0, 0, 2, 1, 1, 1, 2, 1, 1, 1, 2, 0, 0, 0, 2},
    {0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 2, 2, 2, 2}, {0, 0, 0, 0, 0, 0, 0, 0, 2, 1, 1, 2, 2, 1, 1, 2},
    {0, 1, 1, 0, 0, 1, 1, 0, 2, 2, 2, 2, 2, 2, 2, 2}, {0, 0, 2, 2, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 2, 2},
    {0, 0, 2, 2, 1, 1, 2, 2, 1, 1, 2, 2, 0, 0, 2, 2}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 1, 1, 2},
    {0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 1}, {0, 2, 2, 2, 1, 2, 2, 2, 0, 2, 2, 2, 1, 2, 2, 2},
    {0, 1, 0, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2}, {0, 1, 1, 1, 2, 0, 1, 1, 2, 2, 0, 1, 2, 2, 2, 0}};

// The anchor texel of subset 1 in each two-subset partition; the anchor of subset 0 is texel 0. An
// entry must lie inside its subset: partition 17 is 0x008e, with bits 1, 2, 3 and 7 set, and its
// anchor is 2.
constexpr std::uint8_t kAnchor2[64] = {15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15,
                                       15, 2,  8,  2,  2,  8,  8,  15, 2,  8,  2,  2,  8,  8,  2,  2,
                                       15, 15, 6,  8,  2,  8,  15, 15, 2,  8,  2,  2,  2,  15, 15, 6,
                                       6,  2,  6,  8,  15, 15, 2,  2,  15, 15, 15, 15, 15, 2,  2,  15};
// Anchor of subset 1 in the three-subset partitions. In partition 0 it is texel 3, which that row
// of kPartitions3 assigns to subset 1.
constexpr std::uint8_t kAnchor3Second[64] = {3,  3,  15, 15, 8,  3,  15, 15, 8,  8,  6,  6,  6,  5,  3,  3,
                                             3,  3,  8,  15, 3,  3,  6,  10, 5,  8,  8,  6,  8,  5,  15, 15,
                                             8,  15, 3,  5,  6,  10, 8,  15, 15, 3,  15, 5,  15, 15, 15, 15,
                                             3,  15, 5,  5,  5,  8,  5,  10, 5,  10, 8,  13, 15, 12, 3,  3};
// Anchor of subset 2 in the three-subset partitions; for partition 0 it is texel 15.
constexpr std::uint8_t kAnchor3Third[64] = {15, 8,  8,  3,  15, 15, 3,  8,  15, 15, 15, 15, 15, 15, 15, 8,
                                            15, 8,  15, 3,  15, 8,  15, 8,  3,  15, 6,  10, 15, 15, 10, 8,
                                            15, 3,  15, 10, 10, 8,  9,  10, 6,  15, 8,  15, 3,  6,  6,  8,
                                            15, 3,  15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 3,  15, 15, 8};

// Weights of the second end point, in 64ths. Each table is symmetric, entry i and its mirror
// adding up to 64, as in 21 + 43.
constexpr int kWeights2[4] = {0, 21, 43, 64};
constexpr int kWeights3[8] = {0, 9, 18, 27, 37, 46, 55, 64};
constexpr int kWeights4[16] = {0, 4, 9, 13, 17, 21, 26, 30, 34, 38, 43, 47, 51, 55, 60, 64};

// Any width other than 2 or 3 gets the 16-entry table, so callers must pass 2, 3 or 4.
const int* weights_for(int bits) { return bits == 2 ? kWeights2 : bits == 3 ? kWeights3 : kWeights4; }

// An anchor's index is stored without its top bit, which is implied to be 0. A wrong answer here
// shifts every later index in the block by one bit.
bool is_anchor(int subsets, int partition, int texel) {
  if (texel == 0) return true;
  if (subsets == 2) return texel == kAnchor2[partition];
  if (subsets == 3) return texel == kAnchor3Second[partition] || texel == kAnchor3Third[partition];
  return false;
}

// ---- BC7 -----------------------------------------------------------------------------

struct Bc7Mode {
  // Widths are in bits, and 0 means the mode lacks the field. endpoint_pbits gives every end point
  // its own extra low bit, while shared_pbits gives one to both end points of a subset.
  // index2_bits is the width of a second index set.
  int subsets, partition_bits, rotation_bits, selector_bits, colour_bits, alpha_bits, endpoint_pbits, shared_pbits,
      index_bits, index2_bits;
};
// Indexed by mode number. Each row must account for exactly 128 bits: mode 6 has 7 mode bits, 42
// colour, 14 alpha, 2 extra low bits and 63 index bits, one being saved at the anchor.
constexpr Bc7Mode kBc7Modes[8] = {
    {3, 4, 0, 0, 4, 0, 1, 0, 3, 0}, {2, 6, 0, 0, 6, 0, 0, 1, 3, 0}, {3, 6, 0, 0, 5, 0, 0, 0, 2, 0},
    {2, 6, 0, 0, 7, 0, 1, 0, 2, 0}, {1, 0, 2, 1, 5, 6, 0, 0, 2, 3}, {1, 0, 2, 0, 7, 8, 0, 0, 2, 2},
    {1, 0, 0, 0, 7, 7, 1, 0, 4, 0}, {2, 6, 0, 0, 5, 5, 1, 0, 2, 0}};

// One repetition of the top bits fills the gap only if bits is at least 4. For example, 19 in 5
// bits becomes 152 | 4 = 156, and an 8-bit value is unchanged.
int expand_to_8(int value, int bits) {
  value <<= (8 - bits);
  return value | (value >> bits);
}

// Adding 32 rounds to nearest. Weights 0 and 64 return a and b exactly; 0 and 255 at weight 21
// give 5387 >> 6 = 84. BC6H also passes negative values.
int interpolate(int a, int b, int weight) { return ((64 - weight) * a + weight * b + 32) >> 6; }

// ---- BC6H ----------------------------------------------------------------------------

struct Bc6Mode {
  int mode_bits;  // 2 or 5
  // Width of end point 0 once all its pieces are put together, and the width at which the other
  // end points wrap.
  int endpoint_bits;
  // Stored width of the other end points, separately for red, green and blue.
  int delta_bits[3];
  // When set, end points 1 and up are stored as signed offsets from end point 0.
  bool transformed;
  int regions;
  const char* layout;  // fields in stream order: "r0[9:0]" reads bit 0 first, "r0[10:15]" bit 15 first
};

// The order must match the numbers returned by bc6_mode_index. A layout leaves out the mode bits
// and the partition. Together with the mode bits it takes 77 bits with two regions, leaving 5 for
// the partition and 46 for indices, or 65 with one region, leaving 63.
constexpr Bc6Mode kBc6Modes[14] = {
    {2, 10, {5, 5, 5}, true, 2,
     "g2[4] b2[4] b3[4] r0[9:0] g0[9:0] b0[9:0] r1[4:0] g3[4] g2[3:0] g1[4:0] b3[0] g3[3:0] b1[4:0] b3[1] b2[3:0] "
     "r2[4:0] b3[2] r3[4:0] b3[3]"},
    {2, 7, {6, 6, 6}, true, 2,
     "g2[5] g3[4] g3[5] r0[6:0] b3[0] b3[1] b2[4] g0[6:0] b2[5] b3[2] g2[4] b0[6:0] b3[3] b3[5] b3[4] r1[5:0] "
     "g2[3:0] g1[5:0] g3[3:0] b1[5:0] b2[3:0] r2[5:0] r3[5:0]"},
    {5, 11, {5, 4, 4}, true, 2,
     "r0[9:0] g0[9:0] b0[9:0] r1[4:0] r0[10] g2[3:0] g1[3:0] g0[10] b3[0] g3[3:0] b1[3:0] b0[10] b3[1] b2[3:0] "
     "r2[4:0] b3[2] r3[4:0] b3[3]"},
    {5, 11, {4, 5, 4}, true, 2,
     "r0[9:0] g0[9:0] b0[9:0] r1[3:0] r0[10] g3[4] g2[3:0] g1[4:0] g0[10] g3[3:0] b1[3:0] b0[10] b3[1] b2[3:0] "
     "r2[3:0] b3[0] b3[2] r3[3:0] g2[4] b3[3]"},
    {5, 11, {4, 4, 5}, true, 2,
     "r0[9:0] g0[9:0] b0[9:0] r1[3:0] r0[10] b2[4] g2[3:0] g1[3:0] g0[10] b3[0] g3[3:0] b1[4:0] b0[10] b2[3:0] "
     "r2[3:0] b3[1] b3[2] r3[3:0] b3[4] b3[3]"},
    {5, 9, {5, 5, 5}, true, 2,
     "r0[8:0] b2[4] g0[8:0] g2[4] b0[8:0] b3[4] r1[4:0] g3[4] g2[3:0] g1[4:0] b3[0] g3[3:0] b1[4:0] b3[1] b2[3:0] "
     "r2[4:0] b3[2] r3[4:0] b3[3]"},
    {5, 8, {6, 5, 5}, true, 2,
     "r0[7:0] g3[4] b2[4] g0[7:0] b3[2] g2[4] b0[7:0] b3[3] b3[4] r1[5:0] g2[3:0] g1[4:0] b3[0] g3[3:0] b1[4:0] "
     "b3[1] b2[3:0] r2[5:0] r3[5:0]"},
    {5, 8, {5, 6, 5}, true, 2,
     "r0[7:0] b3[0] b2[4] g0[7:0] g2[5] g2[4] b0[7:0] g3[5] b3[4] r1[4:0] g3[4] g2[3:0] g1[5:0] g3[3:0] b1[4:0] "
     "b3[1] b2[3:0] r2[4:0] b3[2] r3[4:0] b3[3]"},
    {5, 8, {5, 5, 6}, true, 2,
     "r0[7:0] b3[1] b2[4] g0[7:0] b2[5] g2[4] b0[7:0] b3[5] b3[4] r1[4:0] g3[4] g2[3:0] g1[4:0] b3[0] g3[3:0] "
     "b1[5:0] b2[3:0] r2[4:0] b3[2] r3[4:0] b3[3]"},
    {5, 6, {6, 6, 6}, false, 2,
     "r0[5:0] g3[4] b3[0] b3[1] b2[4] g0[5:0] g2[5] b2[5] b3[2] g2[4] b0[5:0] g3[5] b3[3] b3[5] b3[4] r1[5:0] "
     "g2[3:0] g1[5:0] g3[3:0] b1[5:0] b2[3:0] r2[5:0] r3[5:0]"},
    {5, 10, {10, 10, 10}, false, 1, "r0[9:0] g0[9:0] b0[9:0] r1[9:0] g1[9:0] b1[9:0]"},
    {5, 11, {9, 9, 9}, true, 1, "r0[9:0] g0[9:0] b0[9:0] r1[8:0] r0[10] g1[8:0] g0[10] b1[8:0] b0[10]"},
    {5, 12, {8, 8, 8}, true, 1, "r0[9:0] g0[9:0] b0[9:0] r1[7:0] r0[10:11] g1[7:0] g0[10:11] b1[7:0] b0[10:11]"},
    {5, 16, {4, 4, 4}, true, 1, "r0[9:0] g0[9:0] b0[9:0] r1[3:0] r0[10:15] g1[3:0] g0[10:15] b1[3:0] b0[10:15]"}};

// The table entry of a block's mode bits, or -1 for the reserved ones.
int bc6_mode_index(std::uint8_t first_byte) {
  // Low bits 00 and 01 identify a mode by themselves, so bits 2 to 4 already belong to end points.
  // They must be tested before the five-bit codes, which all end in 10 or 11.
  if ((first_byte & 3) == 0) return 0;
  if ((first_byte & 3) == 1) return 1;
  switch (first_byte & 31) {
    case 2: return 2;
    case 6: return 3;
    case 10: return 4;
    case 14: return 5;
    case 18: return 6;
    case 22: return 7;
    case 26: return 8;
    case 30: return 9;
    case 3: return 10;
    case 7: return 11;
    case 11: return 12;
    case 15: return 13;
    default: return -1;
  }
}

// Interprets a layout string from kBc6Modes and consumes exactly the bits it names. Bits are ORed
// in because one value may arrive in several pieces, so the caller must pass zeroed end points.
// The string is not validated.
void read_bc6_layout(const char* layout, BitReader& bits, int endpoints[4][3]) {
  const char* p = layout;
  while (*p != '\0') {
    while (*p == ' ') ++p;
    if (*p == '\0') break;
    const int channel = *p == 'r' ? 0 : *p == 'g' ? 1 : 2;
    const int which = p[1] - '0';
    p += 3;  // past "x0["
    int first = 0;
    while (*p >= '0' && *p <= '9') first = first * 10 + (*p++ - '0');
    // A single position such as "b3[4]" is a range of one bit.
    int last = first;
    if (*p == ':') {
      ++p;
      last = 0;
      while (*p >= '0' && *p <= '9') last = last * 10 + (*p++ - '0');
    }
    ++p;  // past "]"
    // [a:b] reads bit b first and moves towards a.
    const int step = first >= last ? 1 : -1;
    // The end test follows the read, so both ends are included in either direction: "r0[9:0]" goes
    // from 0 up to 9, "r0[10:15]" from 15 down to 10.
    for (int at = last;; at += step) {
      endpoints[which][channel] |= bits.bit() << at;
      if (at == first) break;
    }
  }
}

// Bits above the given width are dropped and its top bit becomes the sign: 19 in 5 bits gives -13.
// The left shift is done unsigned to avoid signed overflow.
int sign_extend(int value, int bits) {
  const int shift = 32 - bits;
  return int(std::uint32_t(value) << shift) >> shift;
}

// Stretches an end point to the 16-bit working range: 0 to 0xffff unsigned, or about -0x7fff to
// 0x7fff signed. Signed input must already be sign-extended.
int bc6_unquantize(int value, int bits, bool is_signed) {
  if (!is_signed) {
    if (bits >= 15) return value;
    if (value == 0) return 0;
    // The largest code is mapped to the top exactly, since the formula below would fall short of
    // it. In 10 bits, 512 becomes 33587200 >> 10 = 32800.
    if (value == (1 << bits) - 1) return 0xffff;
    return ((value << 16) + 0x8000) >> bits;
  }
  if (bits >= 16) return value;
  const bool negative = value < 0;
  // Working on the magnitude keeps the result symmetric around zero; in 10 bits, 256 gives 16416
  // and -256 gives -16416.
  int magnitude = negative ? -value : value;
  int unq;
  if (magnitude == 0) {
    unq = 0;
  } else if (magnitude >= (1 << (bits - 1)) - 1) {
    unq = 0x7fff;
  } else {
    unq = ((magnitude << 15) + 0x4000) >> (bits - 1);
  }
  return negative ? -unq : unq;
}

// Exponent 0 covers zero and the subnormals, in steps of 2^-24. Otherwise the implied leading bit
// is added: 0x3c00 has exponent 15 and mantissa 0, so 1024 * 2^-10 = 1.
float half_to_float(std::uint16_t half) {
  const int sign = half >> 15, exponent = (half >> 10) & 31, mantissa = half & 1023;
  float value;
  if (exponent == 0) {
    value = std::ldexp(float(mantissa), -24);
  } else if (exponent == 31) {
    // NaN patterns are turned into zero.
    value = mantissa == 0 ? INFINITY : 0.0f;
  } else {
    value = std::ldexp(float(mantissa + 1024), exponent - 25);
  }
  return sign ? -value : value;
}

// Clips to the range 0 to 1, so brighter HDR values all become 255. The negated test also sends
// NaN to 0. A value of 0.5 gives 127.5, rounded to 128.
std::uint8_t unit_to_byte(float value) {
  if (!(value > 0.0f)) return 0;
  if (value >= 1.0f) return 255;
  return std::uint8_t(std::lround(value * 255.0f));
}

}  // namespace

std::size_t block_bytes(BlockFormat format) {
  return format == BlockFormat::Bc1 || format == BlockFormat::Bc4 ? 8 : 16;
}

void decode_bc1_block(const std::uint8_t* block, TexelBlock& out) { decode_colour(block, true, out); }

void decode_bc2_block(const std::uint8_t* block, TexelBlock& out) {
  // The colours go first because decode_colour sets every alpha to 255, which the loop then
  // replaces.
  decode_colour(block + 8, false, out);
  for (int i = 0; i < 8; ++i) {
    // Each byte holds the alpha of two texels, the left one in the low nibble. Repeating the
    // nibble scales 15 to 255 and 10 to 170.
    const int low = block[i] & 0x0f, high = block[i] & 0xf0;
    out[8 * i + 3] = std::uint8_t(low | (low << 4));
    out[8 * i + 7] = std::uint8_t(high | (high >> 4));
  }
}

void decode_bc3_block(const std::uint8_t* block, TexelBlock& out) {
  decode_colour(block + 8, false, out);
  std::uint8_t alpha[16];
  decode_interpolated_channel(block, alpha);
  // This has to follow decode_colour, which would otherwise overwrite the alpha.
  for (int t = 0; t < 16; ++t) out[t * 4 + 3] = alpha[t];
}

void decode_bc4_block(const std::uint8_t* block, TexelBlock& out) {
  std::uint8_t red[16];
  decode_interpolated_channel(block, red);
  for (int t = 0; t < 16; ++t) {
    // The single channel is repeated in red, green and blue, so the texture shows as grey.
    out[t * 4] = out[t * 4 + 1] = out[t * 4 + 2] = red[t];
    out[t * 4 + 3] = 255;
  }
}

void decode_bc5_block(const std::uint8_t* block, TexelBlock& out) {
  std::uint8_t red[16], green[16];
  decode_interpolated_channel(block, red);
  decode_interpolated_channel(block + 8, green);
  for (int t = 0; t < 16; ++t) {
    out[t * 4] = red[t];
    out[t * 4 + 1] = green[t];
    // Blue is fixed at 0 and not derived from the other two channels.
    out[t * 4 + 2] = 0;
    out[t * 4 + 3] = 255;
  }
}

// The stream holds the mode, the end points, the partition and then the indices. End points are
// rebuilt at their stored precision, widened, and interpolated as integers; only the result is
// read as a half float and clipped to a byte.
void decode_bc6h_block(const std::uint8_t* block, bool is_signed, TexelBlock& out) {
  const int index = bc6_mode_index(block[0]);
  // A reserved mode gives a fully transparent black block, not an error.
  if (index < 0) {
    out.fill(0);
    return;
  }
  const Bc6Mode& mode = kBc6Modes[index];
  BitReader bits(block);
  // The mode is already known; this read only moves past its bits.
  bits.read(mode.mode_bits);
  int endpoints[4][3] = {};
  read_bc6_layout(mode.layout, bits, endpoints);
  const int partition = mode.regions == 2 ? int(bits.read(5)) : 0;
  const int count = mode.regions * 2;
  const int mask = (1 << mode.endpoint_bits) - 1;
  for (int c = 0; c < 3; ++c) {
    // End point 0 must be final before the inner loop adds offsets to it.
    if (is_signed) endpoints[0][c] = sign_extend(endpoints[0][c], mode.endpoint_bits);
    for (int e = 1; e < count; ++e) {
      if (mode.transformed) {
        // Offsets are signed even in the unsigned format, and the sum wraps at the end point
        // width: in 10 bits, base 5 with offset -7 gives 1022.
        const int delta = sign_extend(endpoints[e][c], mode.delta_bits[c]);
        endpoints[e][c] = (endpoints[0][c] + delta) & mask;
        if (is_signed) endpoints[e][c] = sign_extend(endpoints[e][c], mode.endpoint_bits);
      } else if (is_signed) {
        endpoints[e][c] = sign_extend(endpoints[e][c], mode.endpoint_bits);
      }
    }
  }
  // Widening waits until all offsets are applied, because they are relative to the stored, narrow
  // values.
  for (int e = 0; e < count; ++e) {
    for (int c = 0; c < 3; ++c) endpoints[e][c] = bc6_unquantize(endpoints[e][c], mode.endpoint_bits, is_signed);
  }
  const int index_bits = mode.regions == 2 ? 3 : 4;
  const int* weights = weights_for(index_bits);
  for (int t = 0; t < 16; ++t) {
    const bool anchor = is_anchor(mode.regions, partition, t);
    const int texel_index = int(bits.read(anchor ? index_bits - 1 : index_bits));
    // Region s uses end points 2s and 2s + 1.
    const int subset = mode.regions == 2 ? (kPartitions2[partition] >> t) & 1 : 0;
    for (int c = 0; c < 3; ++c) {
      const int value = interpolate(endpoints[subset * 2][c], endpoints[subset * 2 + 1][c], weights[texel_index]);
      std::uint16_t half;
      if (is_signed) {
        // Scaling by 31/32, or 31/64 when unsigned, puts the value in the range of half-float bit
        // patterns: 0x7fff and 0xffff both end at 0x7bff, the largest finite half. The shift is
        // applied to the magnitude because a half stores sign and magnitude, not two's complement.
        const int finished = value < 0 ? -(((-value) * 31) >> 5) : (value * 31) >> 5;
        half = finished < 0 ? std::uint16_t(0x8000 | (-finished)) : std::uint16_t(finished);
      } else {
        half = std::uint16_t((value * 31) >> 6);
      }
      out[t * 4 + c] = unit_to_byte(half_to_float(half));
    }
    out[t * 4 + 3] = 255;
  }
}

void decode_bc7_block(const std::uint8_t* block, TexelBlock& out) {
  // The mode is the number of zero bits below the lowest set bit: a first byte of 0x40 means mode
  // 6. A zero byte names no mode and yields transparent black.
  int mode_number = 0;
  while (mode_number < 8 && ((block[0] >> mode_number) & 1) == 0) ++mode_number;
  if (mode_number == 8) {
    out.fill(0);
    return;
  }
  const Bc7Mode& mode = kBc7Modes[mode_number];
  BitReader bits(block);
  bits.read(mode_number + 1);
  // These three reads must stay in this order. Fields the mode lacks have width 0 and come out as
  // 0, meaning partition 0, no rotation and no swap.
  const int partition = int(bits.read(mode.partition_bits));
  const int rotation = int(bits.read(mode.rotation_bits));
  const int selector = int(bits.read(mode.selector_bits));
  const int count = mode.subsets * 2;
  int endpoints[6][4] = {};
  // Values are grouped by channel: red for all end points, then green, then blue, with alpha after
  // them.
  for (int c = 0; c < 3; ++c) {
    for (int e = 0; e < count; ++e) endpoints[e][c] = int(bits.read(mode.colour_bits));
  }
  if (mode.alpha_bits > 0) {
    for (int e = 0; e < count; ++e) endpoints[e][3] = int(bits.read(mode.alpha_bits));
  }
  int pbits[6] = {};
  if (mode.endpoint_pbits) {
    for (int e = 0; e < count; ++e) pbits[e] = bits.bit();
  } else if (mode.shared_pbits) {
    // One bit serves both end points of a subset.
    for (int s = 0; s < mode.subsets; ++s) pbits[2 * s] = pbits[2 * s + 1] = bits.bit();
  }
  const bool has_pbits = mode.endpoint_pbits || mode.shared_pbits;
  for (int e = 0; e < count; ++e) {
    for (int c = 0; c < 4; ++c) {
      const int channel_bits = c < 3 ? mode.colour_bits : mode.alpha_bits;
      // Modes without alpha get 255 at both end points, which interpolates to 255 at any weight.
      if (channel_bits == 0) {
        endpoints[e][c] = 255;
        continue;
      }
      int value = endpoints[e][c];
      int n = channel_bits;
      if (has_pbits) {
        // The extra bit goes in below the stored bits, adding one bit of precision. In mode 0, a
        // stored 9 with extra bit 1 becomes 19 in 5 bits, which expands to 156.
        value = (value << 1) | pbits[e];
        ++n;
      }
      endpoints[e][c] = expand_to_8(value, n);
    }
  }
  int primary[16] = {}, secondary[16] = {};
  for (int t = 0; t < 16; ++t) {
    const bool anchor = is_anchor(mode.subsets, partition, t);
    // The whole first index set comes before the second one, so the two loops cannot be merged.
    primary[t] = int(bits.read(anchor ? mode.index_bits - 1 : mode.index_bits));
  }
  if (mode.index2_bits > 0) {
    // Only modes 4 and 5 have a second set, and both have a single subset, so texel 0 is the only
    // anchor.
    for (int t = 0; t < 16; ++t) secondary[t] = int(bits.read(t == 0 ? mode.index2_bits - 1 : mode.index2_bits));
  }
  for (int t = 0; t < 16; ++t) {
    const int subset = mode.subsets == 1   ? 0
                       : mode.subsets == 2 ? (kPartitions2[partition] >> t) & 1
                                           : kPartitions3[partition][t];
    int colour_index = primary[t], alpha_index = primary[t];
    int colour_bits = mode.index_bits, alpha_bits = mode.index_bits;
    if (mode.index2_bits > 0) {
      alpha_index = secondary[t];
      alpha_bits = mode.index2_bits;
      if (selector == 1) {
        // Normally colour uses the first set and alpha the second; the selector exchanges them.
        // The widths must move with the indices because they choose the weight table: in mode 4,
        // colour then gets 3-bit indices and alpha 2-bit ones.
        std::swap(colour_index, alpha_index);
        std::swap(colour_bits, alpha_bits);
      }
    }
    const int* a = endpoints[subset * 2];
    const int* b = endpoints[subset * 2 + 1];
    int rgba[4];
    for (int c = 0; c < 3; ++c) rgba[c] = interpolate(a[c], b[c], weights_for(colour_bits)[colour_index]);
    rgba[3] = interpolate(a[3], b[3], weights_for(alpha_bits)[alpha_index]);
    // Rotation 1, 2 or 3 exchanges alpha with red, green or blue. It comes after interpolation
    // because the channel stored as alpha has its own indices and precision.
    if (rotation > 0) std::swap(rgba[3], rgba[rotation - 1]);
    for (int c = 0; c < 4; ++c) out[t * 4 + c] = std::uint8_t(rgba[c]);
  }
}

// The caller must size `out` to exactly width * height * 4 bytes beforehand. Both checks run
// before anything is written, so a failure leaves the buffer as it was. Surplus input is ignored,
// and a zero width or height succeeds without decoding.
Status decode_blocks(BlockFormat format, std::span<const std::uint8_t> data, std::uint32_t width,
                     std::uint32_t height, std::vector<std::uint8_t>& out) {
  // Partial blocks count as whole ones, so a width of 5 needs 2 blocks. Widening first keeps the +
  // 3 from wrapping near the 32-bit limit.
  const std::uint64_t blocks_wide = (std::uint64_t(width) + 3) / 4;
  const std::uint64_t blocks_high = (std::uint64_t(height) + 3) / 4;
  const std::uint64_t needed = blocks_wide * blocks_high * block_bytes(format);
  if (data.size() < needed) return fail(fmt::format("block data too short: {} < {}", data.size(), needed));
  if (out.size() != std::uint64_t(width) * height * 4) return fail("output buffer does not match the texture");
  TexelBlock texels{};
  const std::uint8_t* block = data.data();
  for (std::uint64_t by = 0; by < blocks_high; ++by) {
    // The pointer advances one full block even where the image edge cuts texels off.
    for (std::uint64_t bx = 0; bx < blocks_wide; ++bx, block += block_bytes(format)) {
      switch (format) {
        case BlockFormat::Bc1: decode_bc1_block(block, texels); break;
        case BlockFormat::Bc2: decode_bc2_block(block, texels); break;
        case BlockFormat::Bc3: decode_bc3_block(block, texels); break;
        case BlockFormat::Bc4: decode_bc4_block(block, texels); break;
        case BlockFormat::Bc5: decode_bc5_block(block, texels); break;
        case BlockFormat::Bc6hUnsigned: decode_bc6h_block(block, false, texels); break;
        case BlockFormat::Bc6hSigned: decode_bc6h_block(block, true, texels); break;
        case BlockFormat::Bc7: decode_bc7_block(block, texels); break;
      }
      for (int ty = 0; ty < 4; ++ty) {
        const std::uint64_t y = by * 4 + ty;
        // Texels beyond the bottom or right edge are padding and have no place in the buffer;
        // without these checks, those past the right edge would land in the next row.
        if (y >= height) break;
        for (int tx = 0; tx < 4; ++tx) {
          const std::uint64_t x = bx * 4 + tx;
          if (x >= width) break;
          std::memcpy(&out[(y * width + x) * 4], &texels[(ty * 4 + tx) * 4], 4);
        }
      }
    }
  }
  return {};
}

// Gives access to the partition tables used by the decoders. The partition must be 0 to 63 and the
// texel 0 to 15, as neither is checked; subset counts other than 2 and 3 give subset 0.
std::uint8_t bc_partition_subset(int subsets, int partition, int texel) {
  if (subsets == 2) return std::uint8_t((kPartitions2[partition] >> texel) & 1);
  if (subsets == 3) return kPartitions3[partition][texel];
  return 0;
}

// The counterpart of is_anchor: it returns the anchor of a given subset instead of testing a
// texel. For any nonzero subset, a count other than 2 is looked up in the three-subset tables.
int bc_anchor_texel(int subsets, int partition, int subset) {
  if (subset == 0) return 0;
  if (subsets == 2) return kAnchor2[partition];
  return subset == 1 ? kAnchor3Second[partition] : kAnchor3Third[partition];
}

}  // namespace quorex::media
