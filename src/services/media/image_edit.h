#pragma once

// The image editor's steps: crop, resize, convert, rotations and saving an edited picture. Each
// decodes the whole picture first and writes its output through a synced temporary sibling moved
// over the target, so a failure leaves an existing file at outputPath whole. Every step keeps the
// source's metadata and, where the format allows, its 16-bit depth. Crop, resize and the
// transform work on the picture as a viewer shows it (its EXIF orientation applied, and written
// as orientation 1), since that is what the editor's rectangles and sizes measure.

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "json/json.h"
#include "services/media/image_codec.h"

namespace quorex::media {

// A rectangle in the pixels of the picture as the step before it left it.
struct EditRect {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// One whole-image edit: `rotate` ("left" or "right", a quarter turn) or `crop`, exactly one.
struct ImageEditStep {
  std::optional<std::string> rotate;
  std::optional<EditRect> crop;
};

// What was drawn: a PNG (standard Base64) whose pixels replace the edited picture's at (x, y).
struct ImagePatch {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::string image_data;
};

template <std::same_as<EditRect> T>
auto json_description(json::Tag<T>) {
  return json::record<T>("EditRect", json::required("x", &T::x), json::required("y", &T::y),
                         json::required("width", &T::width), json::required("height", &T::height));
}

template <std::same_as<ImageEditStep> T>
auto json_description(json::Tag<T>) {
  return json::record<T>("ImageEditStep", json::optional("rotate", &T::rotate), json::optional("crop", &T::crop));
}

template <std::same_as<ImagePatch> T>
auto json_description(json::Tag<T>) {
  return json::record<T>("ImagePatch", json::required("x", &T::x), json::required("y", &T::y),
                         json::required("imageData", &T::image_data));
}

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
// The source turned and cut by `steps` in order, with `patch` written over the result, saved
// in `format` (JPEG at `quality`, 90 when absent). Failures: "Failed to open image: ", an unknown
// or double step ("Invalid edit step ", its index and why), the bounds message of a crop, "Failed
// to decode base64 image data: ", "Failed to load image from data: ", "Unsupported format: ",
// and the write messages of a save.
Status transform_image_file(const std::string& path, const std::vector<ImageEditStep>& steps,
                            const std::optional<ImagePatch>& patch, const std::string& output_path,
                            const std::string& format, std::optional<std::uint8_t> quality);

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
