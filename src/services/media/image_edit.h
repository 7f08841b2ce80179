#pragma once

// The image editor's steps: crop, resize, convert and saving an edited picture. Each decodes
// the whole picture first and writes its output through a synced temporary sibling moved
// over the target, so a failure leaves an existing file at outputPath whole. Crop, resize and
// convert keep the source's metadata and, where the format allows, its 16-bit depth.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "services/media/image_codec.h"

namespace quorex::media {

// "png", "jpg"/"jpeg", "gif", "webp", "tif"/"tiff", "bmp" in any letter case, else
// "Unsupported format: " and the name as given.
Result<EncodeFormat> parse_image_format(std::string_view name);

// The lower-cased extension of outputPath, or "Could not determine file extension".
Result<std::string> image_format_from_extension(const std::string& output_path);

// Standard Base64 with canonical "=" padding and nothing else.
Result<std::string> decode_base64_strict(std::string_view text);

Status crop_image_file(const std::string& path, std::uint32_t x, std::uint32_t y, std::uint32_t width,
                       std::uint32_t height, const std::string& output_path);
Status resize_image_file(const std::string& path, std::uint32_t width, std::uint32_t height,
                         const std::string& output_path);
Result<std::string> convert_image_file(const std::string& path, const std::string& format,
                                       std::optional<std::uint8_t> quality, const std::string& output_path);
// The dimension warning goes to standard error: standard output carries the URL in --serve.
// With `source_path`, the picture the edit began from, its metadata is written with the edited
// pixels (orientation 1: the interface drew them upright) and a 16-bit source stays 16-bit.
Status decode_edited_image_data(const std::string& image_data, std::uint32_t width, std::uint32_t height,
                                const std::string& output_path, const std::string& format,
                                std::optional<std::uint8_t> quality,
                                const std::optional<std::string>& source_path = std::nullopt);
// The same for the raw PNG bytes of a picture too large for a JSON call: in memory, or in a file
// the server streamed them to.
Status save_edited_image_bytes(std::string_view png, std::uint32_t width, std::uint32_t height,
                               const std::string& output_path, const std::string& format,
                               std::optional<std::uint8_t> quality,
                               const std::optional<std::string>& source_path = std::nullopt);
Status save_edited_image_file(const std::string& png_path, std::uint32_t width, std::uint32_t height,
                              const std::string& output_path, const std::string& format,
                              std::optional<std::uint8_t> quality,
                              const std::optional<std::string>& source_path = std::nullopt);

}  // namespace quorex::media
