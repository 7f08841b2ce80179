#pragma once

// DDS textures: the container (header, DX10 extension, the data of the first array layer)
// and the decoding of its top mip level into 8-bit RGBA.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace quorex::media {

// Decoding refuses textures of more pixels than this before allocating anything.
inline constexpr std::uint64_t kMaxDdsPixels = std::uint64_t{1} << 28;

struct DdsImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;  // RGBA, rows from the top
};

// The legacy formats a header without a DX10 extension can describe.
enum class D3dFormat {
  A8B8G8R8, X8B8G8R8, A8R8G8B8, X8R8G8B8, R8G8B8, DXT1, DXT2, DXT3, DXT4, DXT5,
  G16R16, A2B10G10R10, A1R5G5B5, R5G6B5, A8, A2R10G10B10, X1R5G5B5, A4R4G4B4, X4R4G4B4, A8R3G3B2, A8L8,
  L16, L8, A4L4, R8G8_B8G8, G8R8_G8B8, A16B16G16R16, Q16W16V16U16, R16F, G16R16F, A16B16G16R16F, R32F,
  G32R32F, A32B32G32R32F, UYVY, YUY2, CXV8U8
};
std::string_view d3d_format_name(D3dFormat format);

// "R16G16B16A16_Float" for 10; "Unknown(<n>)" for numbers the enumeration lacks.
std::string dxgi_format_name(std::uint32_t format);

struct DdsContainer {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::optional<std::uint32_t> dxgi_format;  // with a DX10 extension
  std::optional<std::uint32_t> four_cc;
  std::optional<D3dFormat> d3d_format;        // derived from the pixel format, without DX10
  std::span<const std::uint8_t> layer;        // the first array layer, all its mip levels
};

// Parses and checks the container of a whole file ("Invalid DDS: ", "DDS has zero dimensions",
// "DDS data error: " with the cause).
Result<DdsContainer> read_dds_container(std::span<const std::uint8_t> file);

// The whole decoding, from a file's bytes.
Result<DdsImage> decode_dds_bytes(std::span<const std::uint8_t> file);

// Reads the file ("Failed to read DDS file: ") and decodes it.
Result<DdsImage> decode_dds(const std::string& path);

}  // namespace quorex::media
