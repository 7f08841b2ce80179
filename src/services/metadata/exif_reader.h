#pragma once

// An IFD walker for the EXIF block of JPEG (APP1), TIFF and WebP (EXIF chunk) files.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "services/metadata/exif_values.h"

namespace quorex::metadata {

enum class ExifContext : std::uint8_t { tiff, exif, gps, interop };

// "Tiff", "Exif", "Gps", "Interop".
std::string_view exif_context_name(ExifContext context);

struct ExifField {
  ExifContext context = ExifContext::tiff;
  std::uint16_t tag = 0;
  // 0 for the main image, 1 for the thumbnail.
  std::uint8_t directory = 0;
  ExifValue value;
};

// Reads at most this much of one field's value, and of all values of a file together; a field
// beyond either is left out.
inline constexpr std::uint64_t kExifFieldValueLimit = std::uint64_t{1} << 20;
inline constexpr std::uint64_t kExifTotalValueLimit = std::uint64_t{8} << 20;

// The fields directory by directory as the file links them: IFD0, then its EXIF and GPS
// directories (the EXIF one followed by its interoperability directory), then IFD1 and its
// own. The container is recognised by content. None when the file cannot be read or holds no
// EXIF block; a directory or value that lies outside the block is skipped.
std::optional<std::vector<ExifField>> read_exif_fields(const std::filesystem::path& path);

}  // namespace quorex::metadata
