#pragma once

// Decoding, scaling and encoding pictures through libvips. Every failure is the library's
// own text; callers put their prefix in front.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

typedef struct _VipsImage VipsImage;

namespace quorex::media {

// Decoding refuses pictures whose pixels would take more than this.
inline constexpr std::uint64_t kDecodeLimitBytes = 536'870'912;  // 512 MiB

struct VipsImageUnref {
  void operator()(VipsImage* image) const;
};
using Image = std::unique_ptr<VipsImage, VipsImageUnref>;

// Starts libvips once for the process (its operation cache off, so a rewritten file is read anew).
void ensure_vips();

int image_width(const Image& image);
int image_height(const Image& image);
int image_bands(const Image& image);

// The lower-cased last extension of `path`, "" when there is none.
std::string lower_extension(std::string_view path);

// The libvips loader of a readable extension: jpegload, pngload, gifload, webpload,
// tiffload, or magickload for BMP.
std::optional<std::string_view> loader_for_extension(std::string_view lower_ext);

// Opens `path` with the loader its extension names (never by content); only the header is
// read, and a picture above the decode limit is refused. Anything but a non-empty regular file
// is refused before a loader sees it.
Result<Image> open_image_by_extension(const std::string& path);

// The same for a file's bytes, the format recognised from its content and refused unless it is
// one of `loaders` (nicknames such as "jpegload").
Result<Image> open_image_from_bytes(std::string_view bytes, std::span<const std::string_view> loaders);

// A PNG file recognised by its content, whatever its name; header only, the decode limit applies.
Result<Image> open_png_by_content(const std::string& path);

// The loaders of the picture formats the program writes and edits.
inline constexpr std::string_view kRasterLoaders[] = {"pngload", "jpegload", "webpload", "gifload", "tiffload"};

// The loader of an icon file's extension: pngload, svgload, or magickload for XPM.
std::optional<std::string_view> icon_loader_for_extension(std::string_view lower_ext);

// An 8-bit RGBA picture of width × height pixels (rows from the top).
Result<Image> image_from_rgba(const std::vector<std::uint8_t>& pixels, std::uint32_t width, std::uint32_t height);
// The same for 8-bit RGB.
Result<Image> image_from_rgb(const std::vector<std::uint8_t>& pixels, std::uint32_t width, std::uint32_t height);

// The box-fit size of a width × height picture in a size × size box: each side rounded to
// the nearest pixel and at least 1.
struct PixelSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const PixelSize&, const PixelSize&) = default;
};
PixelSize fit_in_box(std::uint64_t width, std::uint64_t height, std::uint64_t box_width, std::uint64_t box_height);

// Shrink-on-load thumbnail of a file to exactly `size` (no rotation from EXIF); refused unless
// its content is read by the loader its extension names.
Result<Image> thumbnail_file(const std::string& path, PixelSize size);
// An icon file (PNG, SVG rendered at the size, XPM) whose content matches its extension:
// fitted into box × box, aspect kept.
Result<Image> thumbnail_file_in_box(const std::string& path, std::uint32_t box);
// The same for a picture already in memory.
Result<Image> thumbnail_image(const Image& image, PixelSize size);

// Exactly width × height with a Lanczos-3 kernel, aspect ratio not kept.
// Refuses an output whose pixels would take more than kDecodeLimitBytes.
Result<Image> resize_exact(const Image& image, std::uint32_t width, std::uint32_t height);
Result<Image> crop(const Image& image, std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height);
// The picture turned upright by an EXIF orientation of 1..8 (values outside it leave it as it is).
Result<Image> apply_exif_orientation(const Image& image, std::uint32_t orientation);
// The picture as a viewer shows it: turned by its own EXIF orientation, then marked orientation 1.
Result<Image> upright(const Image& image);
// Turned by `quarter_turns` quarters clockwise (a negative count turns anticlockwise).
Result<Image> rotate_quarters(const Image& image, int quarter_turns);
// `patch` written over `base` at (x, y), its pixels replacing the base's: first brought to the
// base's bands, colour space and depth. The base is made 8-bit sRGB first when it is in another
// colour space (CMYK). Fails when the patch does not lie inside the base.
Result<Image> insert_patch(const Image& base, const Image& patch, std::uint32_t x, std::uint32_t y);

// 8-bit sRGB with its alpha band when it has one; `drop_alpha` keeps only the colour bands.
Result<Image> to_srgb8(const Image& image, bool drop_alpha);
// The same, with an opaque alpha band added when the picture has none.
Result<Image> to_rgba8(const Image& image);
// Pixels of an 8-bit picture, `bands` bytes each, rows from the top.
Result<std::vector<std::uint8_t>> image_pixels(const Image& image);

enum class EncodeFormat { Jpeg, Png, Webp, Gif, Tiff, Bmp };

struct EncodeOptions {
  EncodeFormat format = EncodeFormat::Png;
  int jpeg_quality = 75;     // clamped to 1..100
  bool fast_png = false;     // compression 1 with adaptive row filters
  // The picture's EXIF, XMP, IPTC and colour profile are written (else stripped), and a
  // 16-bit picture stays 16-bit in PNG and TIFF (else it is made 8-bit).
  bool keep_metadata = false;
  bool keep_depth = false;
};

// `target` with the EXIF, XMP, IPTC and colour profile of `source`, and orientation 1 (its
// pixels are upright); with `widen`, an 8-bit `target` is widened to 16 bits when `source`
// has them, so a save can keep the source's bit depth.
Result<Image> with_source_metadata(const Image& source, const Image& target, bool widen);

// The encoded file's bytes. JPEG drops an alpha band without blending and refuses a side
// above 65,535 pixels.
Result<std::string> encode_image(const Image& image, const EncodeOptions& options);

}  // namespace quorex::media
