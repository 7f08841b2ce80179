/*
 * Turns a DDS file into 8-bit RGBA pixels of its first layer's largest mip level. A path is read
 * whole into memory, then the header is checked and reduced to a size, a format and a view of the
 * first layer's bytes. That format picks either a plain texel copy or a block decoder, both of
 * which write into a pixel buffer sized beforehand. The layer view borrows the file bytes, so
 * those bytes must outlive the container. Size and length checks come before the pixel buffer is
 * allocated.
 */
#include "services/media/dds_decoder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstring>

#include <fmt/format.h>

#include "core/io_error.h"
#include "services/media/bc_decoders.h"

namespace quorex::media {

namespace {

// The 4-byte magic plus the 124-byte header; texel data starts here unless a DX10 header follows.
constexpr std::size_t kHeaderEnd = 128;
// The largest first layer the pixel limit allows (RGBA of 32-bit floats) and its mip levels.
constexpr std::uint64_t kMaxDdsFileBytes = kMaxDdsPixels * 16 * 2;
// The DX10 header adds 20 bytes after the first 128.
constexpr std::size_t kDx10End = 148;
constexpr std::uint32_t kPixelFormatAlphaPixels = 0x1, kPixelFormatAlpha = 0x2, kPixelFormatFourCc = 0x4,
                        kPixelFormatRgb = 0x40, kPixelFormatLuminance = 0x20000;

// Puts the first character in the lowest byte, as a little-endian read of the file gives it:
// "DXT1" becomes 0x31545844. It is constexpr so that codes can serve as case labels, and the array
// of five admits just four-letter literals.
constexpr std::uint32_t four_cc(const char (&text)[5]) {
  return std::uint32_t(std::uint8_t(text[0])) | std::uint32_t(std::uint8_t(text[1])) << 8 |
         std::uint32_t(std::uint8_t(text[2])) << 16 | std::uint32_t(std::uint8_t(text[3])) << 24;
}

// Copies the bytes because the offset may be unaligned for a 32-bit load. The value comes out in
// host byte order, which matches the file on little-endian machines. There is no bounds check: the
// caller must know that at + 4 bytes exist.
std::uint32_t u32_at(std::span<const std::uint8_t> bytes, std::size_t at) {
  std::uint32_t value;
  std::memcpy(&value, bytes.data() + at, 4);
  return value;
}

// Indexed by the numeric value of D3dFormat, so the order here must stay in step with the enum.
constexpr std::array<std::string_view, 37> kD3dNames = {
    "A8B8G8R8", "X8B8G8R8", "A8R8G8B8", "X8R8G8B8", "R8G8B8", "DXT1", "DXT2", "DXT3", "DXT4", "DXT5",
    "G16R16", "A2B10G10R10", "A1R5G5B5", "R5G6B5", "A8", "A2R10G10B10", "X1R5G5B5", "A4R4G4B4", "X4R4G4B4",
    "A8R3G3B2", "A8L8", "L16", "L8", "A4L4", "R8G8_B8G8", "G8R8_G8B8", "A16B16G16R16", "Q16W16V16U16", "R16F",
    "G16R16F", "A16B16G16R16F", "R32F", "G32R32F", "A32B32G32R32F", "UYVY", "YUY2", "CXV8U8"};

// The position is the DXGI format number, from 0 to 115. Inserting or dropping an entry would
// shift every later name.
constexpr std::string_view kDxgiNames[] = {
    "UNKNOWN", "R32G32B32A32_TYPELESS", "R32G32B32A32_FLOAT", "R32G32B32A32_UINT", "R32G32B32A32_SINT",
    "R32G32B32_TYPELESS", "R32G32B32_FLOAT", "R32G32B32_UINT", "R32G32B32_SINT", "R16G16B16A16_TYPELESS",
    "R16G16B16A16_FLOAT", "R16G16B16A16_UNORM", "R16G16B16A16_UINT", "R16G16B16A16_SNORM", "R16G16B16A16_SINT",
    "R32G32_TYPELESS", "R32G32_FLOAT", "R32G32_UINT", "R32G32_SINT", "R32G8X24_TYPELESS", "D32_FLOAT_S8X24_UINT",
    "R32_FLOAT_X8X24_TYPELESS", "X32_TYPELESS_G8X24_UINT", "R10G10B10A2_TYPELESS", "R10G10B10A2_UNORM",
    "R10G10B10A2_UINT", "R11G11B10_FLOAT", "R8G8B8A8_TYPELESS", "R8G8B8A8_UNORM", "R8G8B8A8_UNORM_SRGB",
    "R8G8B8A8_UINT", "R8G8B8A8_SNORM", "R8G8B8A8_SINT", "R16G16_TYPELESS", "R16G16_FLOAT", "R16G16_UNORM",
    "R16G16_UINT", "R16G16_SNORM", "R16G16_SINT", "R32_TYPELESS", "D32_FLOAT", "R32_FLOAT", "R32_UINT", "R32_SINT",
    "R24G8_TYPELESS", "D24_UNORM_S8_UINT", "R24_UNORM_X8_TYPELESS", "X24_TYPELESS_G8_UINT", "R8G8_TYPELESS",
    "R8G8_UNORM", "R8G8_UINT", "R8G8_SNORM", "R8G8_SINT", "R16_TYPELESS", "R16_FLOAT", "D16_UNORM", "R16_UNORM",
    "R16_UINT", "R16_SNORM", "R16_SINT", "R8_TYPELESS", "R8_UNORM", "R8_UINT", "R8_SNORM", "R8_SINT", "A8_UNORM",
    "R1_UNORM", "R9G9B9E5_SHAREDEXP", "R8G8_B8G8_UNORM", "G8R8_G8B8_UNORM", "BC1_TYPELESS", "BC1_UNORM",
    "BC1_UNORM_SRGB", "BC2_TYPELESS", "BC2_UNORM", "BC2_UNORM_SRGB", "BC3_TYPELESS", "BC3_UNORM", "BC3_UNORM_SRGB",
    "BC4_TYPELESS", "BC4_UNORM", "BC4_SNORM", "BC5_TYPELESS", "BC5_UNORM", "BC5_SNORM", "B5G6R5_UNORM",
    "B5G5R5A1_UNORM", "B8G8R8A8_UNORM", "B8G8R8X8_UNORM", "R10G10B10_XR_BIAS_A2_UNORM", "B8G8R8A8_TYPELESS",
    "B8G8R8A8_UNORM_SRGB", "B8G8R8X8_TYPELESS", "B8G8R8X8_UNORM_SRGB", "BC6H_TYPELESS", "BC6H_UF16", "BC6H_SF16",
    "BC7_TYPELESS", "BC7_UNORM", "BC7_UNORM_SRGB", "AYUV", "Y410", "Y416", "NV12", "P010", "P016", "OPAQUE_420",
    "YUY2", "Y210", "Y216", "NV11", "AI44", "IA44", "P8", "A8P8", "B4G4R4A4_UNORM"};

// Changes just the type words to mixed case; channel layouts and names such as BC7 pass through
// unchanged.
std::string_view word_form(std::string_view token) {
  if (token == "TYPELESS") return "Typeless";
  if (token == "FLOAT") return "Float";
  if (token == "UNORM") return "UNorm";
  if (token == "SNORM") return "SNorm";
  if (token == "UINT") return "UInt";
  if (token == "SINT") return "SInt";
  if (token == "SRGB") return "sRGB";
  if (token == "SHAREDEXP") return "SharedExp";
  if (token == "BIAS") return "Bias";
  if (token == "UNKNOWN") return "Unknown";
  return token;
}

// Bits per texel of the uncompressed DXGI formats, block bytes of the compressed ones.
struct Footprint {
  // Exactly one of the two fields is non-zero in a usable footprint; layer_bytes treats a non-zero
  // block_bytes as block-compressed.
  std::uint32_t bits_per_texel = 0;
  std::uint32_t block_bytes = 0;
};

// Takes DXGI format numbers, the same ones that index kDxgiNames. Formats without a simple size
// here, such as 66 (R1_UNORM) and the video and palette formats 100 to 114, give no value. Having
// a footprint does not mean the format can be decoded: 10 (R16G16B16A16_FLOAT) has a size, yet
// decode_dxgi refuses it.
std::optional<Footprint> dxgi_footprint(std::uint32_t f) {
  if (f >= 70 && f <= 72) return Footprint{0, 8};
  if (f >= 79 && f <= 81) return Footprint{0, 8};
  if ((f >= 73 && f <= 78) || (f >= 82 && f <= 84) || (f >= 94 && f <= 99)) return Footprint{0, 16};
  if (f >= 1 && f <= 4) return Footprint{128, 0};
  if (f >= 5 && f <= 8) return Footprint{96, 0};
  if (f >= 9 && f <= 22) return Footprint{64, 0};
  if ((f >= 23 && f <= 47) || f == 67 || (f >= 87 && f <= 93)) return Footprint{32, 0};
  if ((f >= 48 && f <= 59) || f == 68 || f == 69 || f == 85 || f == 86 || f == 115) return Footprint{16, 0};
  if (f >= 60 && f <= 65) return Footprint{8, 0};
  return std::nullopt;
}

// Formats identified by a four-character or numeric code get fixed sizes, so the header's bit
// count is ignored for them. The default branch serves the formats recognised by their masks,
// whose bit count derive_d3d_format has already matched.
std::optional<Footprint> d3d_footprint(D3dFormat format, std::uint32_t rgb_bit_count) {
  switch (format) {
    case D3dFormat::DXT1: return Footprint{0, 8};
    case D3dFormat::DXT2: case D3dFormat::DXT3: case D3dFormat::DXT4: case D3dFormat::DXT5: return Footprint{0, 16};
    case D3dFormat::A16B16G16R16: case D3dFormat::Q16W16V16U16: case D3dFormat::A16B16G16R16F:
    case D3dFormat::G32R32F: return Footprint{64, 0};
    case D3dFormat::A32B32G32R32F: return Footprint{128, 0};
    case D3dFormat::R16F: case D3dFormat::CXV8U8: case D3dFormat::UYVY: case D3dFormat::YUY2:
    case D3dFormat::R8G8_B8G8: case D3dFormat::G8R8_G8B8: return Footprint{16, 0};
    case D3dFormat::G16R16F: case D3dFormat::R32F: return Footprint{32, 0};
    default: return rgb_bit_count > 0 ? std::optional(Footprint{rgb_bit_count, 0}) : std::nullopt;
  }
}

// Filled by position from consecutive header words at offsets 80 to 104, so the member order
// matters.
struct PixelFormat {
  std::uint32_t flags, four_cc, bits, r, g, b, a;
};

// Names the legacy format from the header. A code takes precedence over the masks, and an unknown
// code ends the search instead of falling back to them. No value is not yet an error: ATI1, for
// example, is handled later by its code.
std::optional<D3dFormat> derive_d3d_format(const PixelFormat& pf) {
  using F = D3dFormat;
  if (pf.flags & kPixelFormatFourCc) {
    switch (pf.four_cc) {
      case four_cc("DXT1"): return F::DXT1;
      case four_cc("DXT2"): return F::DXT2;
      case four_cc("DXT3"): return F::DXT3;
      case four_cc("DXT4"): return F::DXT4;
      case four_cc("DXT5"): return F::DXT5;
      case four_cc("RGBG"): return F::R8G8_B8G8;
      case four_cc("GRGB"): return F::G8R8_G8B8;
      case four_cc("UYVY"): return F::UYVY;
      case four_cc("YUY2"): return F::YUY2;
      // Some files store a Direct 3D 9 format number in the code field instead of four letters.
      case 36: return F::A16B16G16R16;
      case 110: return F::Q16W16V16U16;
      case 111: return F::R16F;
      case 112: return F::G16R16F;
      case 113: return F::A16B16G16R16F;
      case 114: return F::R32F;
      case 115: return F::G32R32F;
      case 116: return F::A32B32G32R32F;
      case 117: return F::CXV8U8;
      default: return std::nullopt;
    }
  }
  const bool alpha = pf.flags & kPixelFormatAlphaPixels;
  // The alpha mask counts only when its flag is set. A 32-bit file with mask 0xff000000 but no
  // flag therefore becomes an X format and is decoded as opaque.
  const std::uint32_t a = alpha ? pf.a : 0;
  if (pf.flags & kPixelFormatRgb) {
    if (pf.bits == 32) {
      // Masks describe a little-endian word: red at 0xff0000 is the third byte, so the bytes in
      // memory run blue, green, red, alpha.
      if (pf.r == 0xff0000 && pf.g == 0xff00 && pf.b == 0xff) return a == 0xff000000 ? F::A8R8G8B8 : F::X8R8G8B8;
      if (pf.r == 0xff && pf.g == 0xff00 && pf.b == 0xff0000) return a == 0xff000000 ? F::A8B8G8R8 : F::X8B8G8R8;
      if (pf.r == 0xffff && pf.g == 0xffff0000) return F::G16R16;
      if (pf.r == 0x3ff && pf.g == 0xffc00 && pf.b == 0x3ff00000) return F::A2B10G10R10;
      if (pf.r == 0x3ff00000 && pf.g == 0xffc00 && pf.b == 0x3ff) return F::A2R10G10B10;
    } else if (pf.bits == 24) {
      if (pf.r == 0xff0000 && pf.g == 0xff00 && pf.b == 0xff) return F::R8G8B8;
    } else if (pf.bits == 16) {
      if (pf.r == 0xf800 && pf.g == 0x7e0 && pf.b == 0x1f) return F::R5G6B5;
      if (pf.r == 0x7c00 && pf.g == 0x3e0 && pf.b == 0x1f) return a == 0x8000 ? F::A1R5G5B5 : F::X1R5G5B5;
      if (pf.r == 0xf00 && pf.g == 0xf0 && pf.b == 0xf) return a == 0xf000 ? F::A4R4G4B4 : F::X4R4G4B4;
      if (pf.r == 0xe0 && pf.g == 0x1c && pf.b == 0x3 && a == 0xff00) return F::A8R3G3B2;
    }
    return std::nullopt;
  }
  // In luminance formats the red mask holds the grey bits.
  if (pf.flags & kPixelFormatLuminance) {
    if (pf.bits == 8 && pf.r == 0xff) return F::L8;
    if (pf.bits == 16 && pf.r == 0xffff) return F::L16;
    if (pf.bits == 16 && pf.r == 0xff && a == 0xff00) return F::A8L8;
    if (pf.bits == 8 && pf.r == 0x0f && a == 0xf0) return F::A4L4;
    return std::nullopt;
  }
  if ((pf.flags & kPixelFormatAlpha) && pf.bits == 8) return F::A8;
  return std::nullopt;
}

// The bytes of one array layer: every mip level, in 64-bit arithmetic.
std::uint64_t layer_bytes(const Footprint& footprint, std::uint32_t width, std::uint32_t height,
                          std::uint32_t mip_count) {
  std::uint64_t total = 0;
  std::uint64_t w = width, h = height;
  for (std::uint32_t level = 0; level < mip_count; ++level) {
    if (footprint.block_bytes > 0) {
      // Partly covered blocks are stored whole, so sizes round up: a 5 × 5 level with 8-byte
      // blocks takes 2 × 2 × 8 = 32 bytes.
      total += ((w + 3) / 4) * ((h + 3) / 4) * footprint.block_bytes;
    } else {
      // Bits are rounded up to a byte once for the whole level, not for each row.
      total += (w * h * footprint.bits_per_texel + 7) / 8;
    }
    // No level follows 1 × 1, so an excessive mip count adds nothing: a 4 × 4 texture claiming 32
    // levels is counted as three.
    if (w == 1 && h == 1) break;
    // The shorter side stays at 1 while the longer one keeps halving: 8 × 2, 4 × 1, 2 × 1, 1 × 1.
    w = std::max<std::uint64_t>(1, w / 2);
    h = std::max<std::uint64_t>(1, h / 2);
  }
  return total;
}

// Needs `out` to hold count × 4 bytes already, since it writes without growing it. The label
// serves only the error text. Data beyond `count` texels, such as the smaller mip levels, is left
// unread.
Status copy_texels(std::span<const std::uint8_t> data, std::uint64_t count, std::string_view label, int order,
                   std::vector<std::uint8_t>& out) {
  // order: 0 RGBA, 1 BGRA, 2 BGRX, 3 RGBX, 4 BGR (three bytes)
  const std::uint64_t stride = order == 4 ? 3 : 4;
  const std::uint64_t needed = count * stride;
  if (data.size() < needed) return fail(fmt::format("{} data too short: {} < {}", label, data.size(), needed));
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint8_t* in = data.data() + i * stride;
    std::uint8_t* px = out.data() + i * 4;
    switch (order) {
      case 0: std::memcpy(px, in, 4); break;
      case 1: px[0] = in[2]; px[1] = in[1]; px[2] = in[0]; px[3] = in[3]; break;
      // The fourth byte of an X format is padding with no defined meaning, so alpha is set to
      // opaque.
      case 2: px[0] = in[2]; px[1] = in[1]; px[2] = in[0]; px[3] = 255; break;
      case 3: px[0] = in[0]; px[1] = in[1]; px[2] = in[2]; px[3] = 255; break;
      default: px[0] = in[2]; px[1] = in[1]; px[2] = in[0]; px[3] = 255; break;
    }
  }
  return {};
}

// Passes the whole first layer; the width and height limit decoding to the blocks of the largest
// level, which comes first. The label puts the format's name into the error.
Status decode_blocks_labelled(BlockFormat format, std::string_view label, const DdsContainer& dds,
                              std::vector<std::uint8_t>& out) {
  auto decoded = decode_blocks(format, dds.layer, dds.width, dds.height, out);
  if (!decoded) return fail(fmt::format("{} decode failed: {}", label, decoded.error()));
  return {};
}

// Groups the variants that share a byte layout. Values are taken as stored, so an sRGB variant
// gives the same bytes as its UNORM sibling.
Status decode_dxgi(std::uint32_t format, const DdsContainer& dds, std::vector<std::uint8_t>& out) {
  const std::uint64_t count = std::uint64_t(dds.width) * dds.height;
  if (format >= 27 && format <= 32) return copy_texels(dds.layer, count, "RGBA8", 0, out);
  if (format == 87 || format == 90 || format == 91) return copy_texels(dds.layer, count, "BGRA8", 1, out);
  if (format == 88 || format == 92 || format == 93) return copy_texels(dds.layer, count, "BGRX8", 2, out);
  if (format >= 70 && format <= 72) return decode_blocks_labelled(BlockFormat::Bc1, "BC1", dds, out);
  if (format >= 73 && format <= 75) return decode_blocks_labelled(BlockFormat::Bc2, "BC2", dds, out);
  if (format >= 76 && format <= 78) return decode_blocks_labelled(BlockFormat::Bc3, "BC3", dds, out);
  if (format >= 79 && format <= 81) return decode_blocks_labelled(BlockFormat::Bc4, "BC4", dds, out);
  if (format >= 82 && format <= 84) return decode_blocks_labelled(BlockFormat::Bc5, "BC5", dds, out);
  // 94 is the typeless BC6H variant, which is read as unsigned.
  if (format == 94 || format == 95) return decode_blocks_labelled(BlockFormat::Bc6hUnsigned, "BC6H unsigned", dds, out);
  if (format == 96) return decode_blocks_labelled(BlockFormat::Bc6hSigned, "BC6H signed", dds, out);
  if (format >= 97 && format <= 99) return decode_blocks_labelled(BlockFormat::Bc7, "BC7", dds, out);
  return fail("Unsupported DXGI format: " + dxgi_format_name(format));
}

// Handles the 8-bit-per-channel mask layouts and the DXT family; recognised formats outside these,
// such as R5G6B5 or L8, end in the error.
Status decode_d3d(D3dFormat format, const DdsContainer& dds, std::vector<std::uint8_t>& out) {
  const std::uint64_t count = std::uint64_t(dds.width) * dds.height;
  using F = D3dFormat;
  switch (format) {
    case F::A8B8G8R8: return copy_texels(dds.layer, count, "RGBA8", 0, out);
    case F::X8B8G8R8: return copy_texels(dds.layer, count, "RGBA8", 3, out);
    case F::A8R8G8B8: return copy_texels(dds.layer, count, "BGRA8", 1, out);
    case F::X8R8G8B8: return copy_texels(dds.layer, count, "BGRA8", 2, out);
    case F::R8G8B8: return copy_texels(dds.layer, count, "RGB8", 4, out);
    case F::DXT1: return decode_blocks_labelled(BlockFormat::Bc1, "DXT1", dds, out);
    // DXT2 shares the block layout of DXT3, and DXT4 that of DXT5. They differ in having colours
    // premultiplied by alpha, and those colours are kept as stored.
    case F::DXT2: case F::DXT3: return decode_blocks_labelled(BlockFormat::Bc2, "DXT3", dds, out);
    case F::DXT4: case F::DXT5: return decode_blocks_labelled(BlockFormat::Bc3, "DXT5", dds, out);
    default: return fail("Unsupported D3D format: " + std::string(d3d_format_name(format)));
  }
}

}  // namespace

std::string_view d3d_format_name(D3dFormat format) { return kD3dNames[static_cast<std::size_t>(format)]; }

// Rebuilds the table name token by token through word_form: 29 gives "R8G8B8A8_UNorm_sRGB".
// Numbers past the table are answered first, so the lookup stays in range.
std::string dxgi_format_name(std::uint32_t format) {
  if (format >= std::size(kDxgiNames)) {
    if (format == 130) return "P208";
    if (format == 131) return "V208";
    if (format == 132) return "V408";
    return fmt::format("Unknown({})", format);
  }
  const std::string_view name = kDxgiNames[format];
  std::string out;
  std::size_t start = 0;
  while (start <= name.size()) {
    // The last token has no underscore after it, so npos is cut to the name's length; `start` then
    // becomes length + 1 and ends the loop.
    const auto end = std::min(name.find('_', start), name.size());
    if (!out.empty()) out += '_';
    out += word_form(name.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// Validates the header and finds the first layer without decoding it. It can succeed for a format
// that decode_dds_bytes later refuses.
Result<DdsContainer> read_dds_container(std::span<const std::uint8_t> file) {
  // This check must come first: the header reads below go as far as byte 108 without checking
  // bounds themselves.
  if (file.size() < kHeaderEnd) return fail(fmt::format("Invalid DDS: {} bytes is too short for a DDS header", file.size()));
  if (std::memcmp(file.data(), "DDS ", 4) != 0) return fail("Invalid DDS: the file does not begin with \"DDS \"");
  if (u32_at(file, 4) != 124) return fail(fmt::format("Invalid DDS: header size {} is not 124", u32_at(file, 4)));
  DdsContainer dds;
  dds.height = u32_at(file, 12);
  dds.width = u32_at(file, 16);
  // A stored count of 0 means a single level. The cap of 32 bounds the loop in layer_bytes
  // whatever the header claims.
  const std::uint32_t mip_count = std::max<std::uint32_t>(1, std::min<std::uint32_t>(u32_at(file, 28), 32));
  const PixelFormat pf{u32_at(file, 80), u32_at(file, 84), u32_at(file, 88), u32_at(file, 92),
                       u32_at(file, 96), u32_at(file, 100), u32_at(file, 104)};
  std::size_t data_start = kHeaderEnd;
  // With a DX10 header the format comes solely from its DXGI number, and neither four_cc nor
  // d3d_format is set.
  if ((pf.flags & kPixelFormatFourCc) && pf.four_cc == four_cc("DX10")) {
    if (file.size() < kDx10End) return fail("Invalid DDS: the file ends inside its DX10 header");
    dds.dxgi_format = u32_at(file, 128);
    data_start = kDx10End;
  } else {
    if (pf.flags & kPixelFormatFourCc) dds.four_cc = pf.four_cc;
    dds.d3d_format = derive_d3d_format(pf);
  }
  if (dds.width == 0 || dds.height == 0) return fail("DDS has zero dimensions");
  // Widened before multiplying: 65536 × 65536 would wrap to 0 in 32 bits and pass the limit.
  const std::uint64_t pixels = std::uint64_t(dds.width) * dds.height;
  if (pixels > kMaxDdsPixels) {
    return fail(fmt::format("DDS dimensions {}x{} exceed the limit of {} pixels", dds.width, dds.height,
                            kMaxDdsPixels));
  }

  std::optional<Footprint> footprint;
  if (dds.dxgi_format) {
    footprint = dxgi_footprint(*dds.dxgi_format);
  } else if (dds.four_cc == four_cc("ATI1") || dds.four_cc == four_cc("BC4U")) {
    footprint = Footprint{0, 8};
  } else if (dds.four_cc == four_cc("ATI2") || dds.four_cc == four_cc("BC5U")) {
    footprint = Footprint{0, 16};
  } else if (dds.d3d_format) {
    footprint = d3d_footprint(*dds.d3d_format, pf.bits);
  } else if (!(pf.flags & kPixelFormatFourCc) && pf.bits > 0) {
    // A mask layout that was not recognised still has a bit count, so the container can be
    // described even though its pixels cannot be decoded.
    footprint = Footprint{pf.bits, 0};
  }
  if (!footprint) {
    const std::string format = dds.dxgi_format ? dxgi_format_name(*dds.dxgi_format) : std::string("this pixel format");
    return fail(fmt::format("DDS data error: the data size of {} is unknown", format));
  }
  // Covers every declared mip level of the first layer, so a file cut off in its smaller levels is
  // refused too. A 256 × 256 BC1 texture with one level needs 64 × 64 × 8 = 32768 bytes.
  const std::uint64_t needed = layer_bytes(*footprint, dds.width, dds.height, mip_count);
  // Cannot go below zero, as the file was checked to reach data_start in both header cases.
  const std::uint64_t present = file.size() - data_start;
  if (present < needed) {
    return fail(fmt::format("DDS data error: the first layer needs {} bytes, the file holds {}", needed, present));
  }
  // A view, not a copy; any further array layers after the first are left out.
  dds.layer = file.subspan(data_start, needed);
  return dds;
}

Result<DdsImage> decode_dds_bytes(std::span<const std::uint8_t> file) {
  const auto dds = QX_TRY(read_dds_container(file));
  DdsImage image{dds.width, dds.height, {}};
  // The decoders write into this buffer in place, so it must have its full size before they run.
  image.pixels.resize(std::uint64_t(dds.width) * dds.height * 4);
  if (dds.dxgi_format) {
    QX_TRY_VOID(decode_dxgi(*dds.dxgi_format, dds, image.pixels));
  } else if (dds.four_cc == four_cc("DXT1")) {
    // 71, 74, 77, 80 and 83 are the UNORM entries of BC1 to BC5, so these codes share the DXGI
    // path and its error labels.
    QX_TRY_VOID(decode_dxgi(71, dds, image.pixels));
  } else if (dds.four_cc == four_cc("DXT3")) {
    QX_TRY_VOID(decode_dxgi(74, dds, image.pixels));
  } else if (dds.four_cc == four_cc("DXT5")) {
    QX_TRY_VOID(decode_dxgi(77, dds, image.pixels));
  } else if (dds.four_cc == four_cc("ATI1")) {
    QX_TRY_VOID(decode_dxgi(80, dds, image.pixels));
  } else if (dds.four_cc == four_cc("ATI2")) {
    QX_TRY_VOID(decode_dxgi(83, dds, image.pixels));
  } else if (dds.d3d_format) {
    // Reached by the mask formats and by codes not matched above, such as DXT2 and DXT4.
    QX_TRY_VOID(decode_d3d(*dds.d3d_format, dds, image.pixels));
  } else {
    return fail("Could not determine DDS pixel format");
  }
  // The decoders receive the vector itself and could resize it, so its length is confirmed before
  // the image is returned.
  if (image.pixels.size() != std::uint64_t(image.width) * image.height * 4) {
    return fail("Failed to create image from decoded DDS pixels");
  }
  return image;
}

Result<DdsImage> decode_dds(const std::string& path) {
  // O_NONBLOCK keeps the open from waiting for a writer when the path names a FIFO; the file type
  // can only be checked on the descriptor afterwards.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return fail("Failed to read DDS file: " + io_error_text(errno));
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    // The error code is kept before close, which may overwrite errno.
    const int saved = ::fstat(fd, &info) != 0 ? errno : EISDIR;
    ::close(fd);
    return fail("Failed to read DDS file: " + io_error_text(saved));
  }
  // Checked before the buffer is allocated, so a huge file costs no memory.
  if (std::uint64_t(info.st_size) > kMaxDdsFileBytes) {
    ::close(fd);
    return fail(fmt::format("Failed to read DDS file: {} bytes is more than the limit of {}", info.st_size,
                            kMaxDdsFileBytes));
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(info.st_size));
  std::size_t done = 0;
  // One read may return fewer bytes than asked, so reading goes on until the buffer is full; an
  // interrupted call is simply retried.
  while (done < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int saved = errno;
      ::close(fd);
      return fail("Failed to read DDS file: " + io_error_text(saved));
    }
    // The file became shorter after its size was taken. What arrived is kept, and the container
    // checks decide whether it is enough.
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  bytes.resize(done);
  // The byte buffer lives until this call returns, which keeps the borrowed layer valid; the
  // returned image owns its pixels.
  return decode_dds_bytes(bytes);
}

}  // namespace quorex::media
