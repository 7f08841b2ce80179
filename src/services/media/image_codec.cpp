/*
 * Loads, scales, edits and encodes pictures through libvips. A file is opened once, as a
 * descriptor or as bytes for ImageMagick formats, and becomes an Image that owns one reference to
 * a VipsImage. Most operations only extend a libvips pipeline, so pixels are often computed, and
 * damage found, only when a picture is copied to memory, read out or encoded. Failures are
 * returned as a Result with the text from libvips's shared error buffer, which must be emptied so
 * that a later failure does not report old text. The functions that open or build a picture call
 * ensure_vips first; the others work on pictures that already exist.
 */
#include "services/media/image_codec.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vips/vips.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>

#include <fmt/format.h>

#include "core/file_bytes.h"
#include "core/io_error.h"
#include "platform/linux/unique_fd.h"

namespace quorex::media {

namespace {

// The library's pending error text, without its trailing line break; cleared after.
std::string take_vips_error() {
  std::string text = vips_error_buffer();
  vips_error_clear();
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  // The buffer may hold several messages, one to a line, and only the last is kept: "a\nb\n" gives
  // "b". Trimming comes first, as otherwise the last line would be the empty text after the final
  // break.
  const auto last_break = text.rfind('\n');
  if (last_break != std::string::npos) text = text.substr(last_break + 1);
  if (text.empty()) text = "unknown image library error";
  return text;
}

// `out` by reference: it is read only after the call that fills it has run.
Result<Image> wrap(int status, VipsImage*& out) {
  if (status != 0 || out == nullptr) {
    // An image left behind by a failed call is released here, so callers have nothing to clean up.
    if (out != nullptr) g_object_unref(out);
    return fail(take_vips_error());
  }
  return Image(out);
}

Status check_decode_limit(VipsImage* image) {
  // Computed from the header's values, so a lazily loaded picture is measured before its pixels
  // are decoded. Each factor is widened first: 10000x10000 with four 8-bit bands needs 400000000
  // bytes.
  const std::uint64_t bytes = std::uint64_t(vips_image_get_width(image)) * std::uint64_t(vips_image_get_height(image)) *
                              std::uint64_t(vips_image_get_bands(image)) *
                              std::uint64_t(vips_format_sizeof(vips_image_get_format(image)));
  if (bytes > kDecodeLimitBytes) {
    return fail(fmt::format("image of {}x{} pixels needs {} bytes, more than the limit of {}",
                            vips_image_get_width(image), vips_image_get_height(image), bytes, kDecodeLimitBytes));
  }
  return {};
}

// Takes ownership of the encoder's buffer and frees it on both paths. g_free accepts null, so a
// save that failed before allocating needs no case of its own.
Result<std::string> take_buffer(int status, void* buffer, std::size_t length) {
  if (status != 0) {
    g_free(buffer);
    return fail(take_vips_error());
  }
  std::string bytes(static_cast<const char*>(buffer), length);
  g_free(buffer);
  return bytes;
}

}  // namespace

void VipsImageUnref::operator()(VipsImage* image) const {
  // Drops one reference only. A pipeline built on this image holds its own, so the picture lives
  // on until that is gone too.
  if (image != nullptr) g_object_unref(image);
}

void ensure_vips() {
  static std::once_flag once;
  // Runs the setup once per process; threads that arrive meanwhile wait until it is done.
  std::call_once(once, [] {
    if (vips_init("quorex") != 0) return;
    // The operation cache would otherwise keep recent operations alive, with the pictures and
    // sources they refer to.
    vips_cache_set_max(0);
    // Loaders the libvips authors mark untrusted stay off, but for the two that readable formats
    // need (SVG icons, BMP and XPM pictures); every call that lets libvips choose by content is
    // checked against the file's kind first, so they are reached only for those kinds. BMP is
    // written through ImageMagick too, from our own pixels.
    vips_block_untrusted_set(TRUE);
    // These exceptions must follow the general block, which would otherwise cover them again.
    vips_operation_block_set("VipsForeignLoadSvg", FALSE);
    vips_operation_block_set("VipsForeignLoadMagick", FALSE);
    vips_operation_block_set("VipsForeignSaveMagick", FALSE);
  });
}

namespace {

// The nickname ("pngload") of the loader libvips picks by content; "" when none reads it.
std::string loader_nickname(const char* class_name) {
  if (class_name == nullptr) return {};
  const char* nick = vips_nickname_find(g_type_from_name(class_name));
  std::string name = nick == nullptr ? "" : nick;
  // The same format has one loader for files, one for buffers and one for sources. Without the
  // suffix "pngload_source" becomes "pngload", the form the extension tables use.
  for (const std::string_view suffix : {"_buffer", "_source"}) {
    if (name.ends_with(suffix)) name.resize(name.size() - suffix.size());
  }
  return name;
}

// Succeeds when the loader found by content is one of those allowed. An empty name means that no
// loader recognised the content.
Status check_loader(const std::string& found, std::span<const std::string_view> allowed, std::string_view what) {
  for (const auto loader : allowed) {
    if (found == loader) return {};
  }
  return fail(fmt::format("The content of {} is not an image of its kind (it reads as {})", what,
                          found.empty() ? "no known format" : found));
}

// Takes void*, so one deleter serves every GObject type, such as VipsSource.
struct GObjectUnref {
  void operator()(void* object) const {
    if (object != nullptr) g_object_unref(object);
  }
};

// A copy of the picture's pixels in memory, so that it no longer reads its source.
Result<Image> in_memory(const Image& image) {
  // This runs the pipeline, so damage in the picture data can surface here.
  VipsImage* copy = vips_image_copy_memory(image.get());
  // The copy reports failure by null alone, which is turned into the status that wrap expects.
  return wrap(copy == nullptr ? -1 : 0, copy);
}

// ImageMagick's loaders read no descriptor, so their files are read whole, up to this size.
constexpr std::size_t kInMemoryFileLimit = std::size_t{128} << 20;

// ImageMagick 6 reports a BMP whose header gives another size than the file's as damaged only
// after it has decoded it, and then keeps the decode's image information (16.8 KB a file):
// such a file is refused before it is handed over, as ImageMagick would refuse it. So is one
// whose pixels would pass the decode limit, which ImageMagick would decode whole first.
Status check_bmp_header(std::string_view bytes, const std::string& path) {
  // Content that is not a BMP passes unjudged, as XPM files take this way too. Six bytes are
  // needed to read the size field at offset 2.
  if (bytes.size() < 6 || !bytes.starts_with("BM")) return {};
  auto le32 = [&](std::size_t at) {
    std::uint32_t value = 0;
    // BMP numbers are little endian, so the highest byte is taken first: the bytes 36 00 01 00 in
    // hex give 0x00010036, or 65590.
    for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
    return value;
  };
  const std::uint64_t declared = le32(2);
  if (declared != bytes.size()) {
    return fail(fmt::format("The BMP file is damaged: its header gives {} bytes, the file holds {}: {}", declared,
                            bytes.size(), path));
  }
  // The info header's width and height (a negative height stores rows top down).
  if (bytes.size() < 26 || le32(14) < 40) return {};
  // Read as signed 32 bits, then widened before abs, because the most negative 32-bit value has no
  // positive counterpart in 32 bits.
  const auto width = static_cast<std::uint64_t>(std::abs(static_cast<std::int64_t>(static_cast<std::int32_t>(le32(18)))));
  // A stored height of -480 gives 480.
  const auto height = static_cast<std::uint64_t>(std::abs(static_cast<std::int64_t>(static_cast<std::int32_t>(le32(22)))));
  // Reckoned at four bytes a pixel whatever depth the header gives: 1000x1000 counts as 4000000
  // bytes.
  if (width * height * 4 > kDecodeLimitBytes) {
    return fail(fmt::format("image of {}x{} pixels needs {} bytes, more than the limit of {}", width, height,
                            width * height * 4, kDecodeLimitBytes));
  }
  return {};
}

// A picture file opened once: its descriptor as a libvips source, or for an ImageMagick
// format its bytes. The format check and the load read this one file, so a file put in its
// place meanwhile is never what is loaded.
struct ImageFile {
  // open_image_file fills exactly one of these two; the methods test `bytes` to tell which.
  std::unique_ptr<VipsSource, GObjectUnref> source;
  std::optional<std::string> bytes;

  // The loader libvips picks by content, as check_loader compares it.
  std::string found_loader() const {
    if (bytes) return loader_nickname(vips_foreign_find_load_buffer(bytes->data(), bytes->size()));
    return loader_nickname(vips_foreign_find_load_source(source.get()));
  }

  // Shrink-on-load thumbnail, `force` to exactly width × height, else fitted into it.
  Result<Image> thumbnail(int width, int height, bool force) const {
    VipsImage* out = nullptr;
    // A forced size also turns off rotation, so width and height refer to the picture as stored. A
    // fitted one is first turned by its orientation tag, and may be enlarged as well as shrunk.
    const VipsSize size = force ? VIPS_SIZE_FORCE : VIPS_SIZE_BOTH;
    if (bytes) {
      auto made = QX_TRY(wrap(vips_thumbnail_buffer(const_cast<char*>(bytes->data()), bytes->size(), &out, width,
                                                    "height", height, "size", size, "no_rotate", force, nullptr),
                              out));
      // The thumbnail would otherwise go on reading `bytes`, which end with this ImageFile.
      return in_memory(made);
    }
    return wrap(vips_thumbnail_source(source.get(), &out, width, "height", height, "size", size, "no_rotate", force,
                                      nullptr),
                out);
  }
};

// Opens `path` for `loader` without waiting on a pipe or device. Anything but a non-empty
// regular file is refused before a loader sees it: a pipe would block them, and the WebP
// loader aborts the process on an empty file.
Result<ImageFile> open_image_file(const std::string& path, std::string_view loader) {
  const platform::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  struct stat info {};
  // The checks use fstat on the open descriptor, not the path, so they describe the very file that
  // is read afterwards.
  if (!fd || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    return fail(fmt::format("Not a regular file: {}", path));
  }
  if (info.st_size == 0) return fail(fmt::format("The image file is empty: {}", path));
  ImageFile file;
  // The loader name only selects the way of reading here; whether the content agrees with it is
  // for the callers to check.
  if (loader == "magickload") {
    auto bytes = read_descriptor_bytes(fd.get(), kInMemoryFileLimit);
    if (!bytes) return fail(fmt::format("Failed to read {}: {}", path, io_error_text(bytes.error())));
    QX_TRY_VOID(check_bmp_header(*bytes, path));
    file.bytes = std::move(*bytes);
    return file;
  }
  // The source holds a descriptor of its own.
  file.source.reset(vips_source_new_from_descriptor(fd.get()));
  if (!file.source) return fail(take_vips_error());
  return file;
}

}  // namespace

int image_width(const Image& image) { return vips_image_get_width(image.get()); }
int image_height(const Image& image) { return vips_image_get_height(image.get()); }
int image_bands(const Image& image) { return vips_image_get_bands(image.get()); }

std::string lower_extension(std::string_view path) {
  // The folder part is cut off first, so a dot in it is not taken for an extension: "/a.b/photo"
  // gives "".
  const auto slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const auto dot = name.rfind('.');
  // A leading dot marks a hidden file, not an extension: ".png" gives "", while "photo.PNG" gives
  // "png".
  if (dot == std::string_view::npos || dot == 0) return {};
  std::string ext(name.substr(dot + 1));
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
  return ext;
}

// Expects the extension as lower_extension returns it, in lower case and without the dot. The
// names match those of loader_nickname, so check_loader can compare them.
std::optional<std::string_view> loader_for_extension(std::string_view ext) {
  if (ext == "jpg" || ext == "jpeg" || ext == "jpe" || ext == "jfif") return "jpegload";
  if (ext == "png") return "pngload";
  if (ext == "gif") return "gifload";
  if (ext == "webp") return "webpload";
  if (ext == "tif" || ext == "tiff") return "tiffload";
  if (ext == "bmp") return "magickload";
  return std::nullopt;
}

// The extension alone picks the loader here; unlike in thumbnail_file, the content's kind is not
// compared with it beforehand.
Result<Image> open_image_by_extension(const std::string& path) {
  ensure_vips();
  const auto loader = loader_for_extension(lower_extension(path));
  if (!loader) return fail(fmt::format("The image format could not be determined from the extension of {}", path));
  auto file = QX_TRY(open_image_file(path, *loader));
  VipsImage* out = nullptr;
  int status = -1;
  if (file.bytes) {
    status = vips_magickload_buffer(file.bytes->data(), file.bytes->size(), &out, nullptr);
  } else if (*loader == "jpegload") {
    // Damaged or truncated data becomes an error; by default libvips would deliver a partly filled
    // picture.
    status = vips_jpegload_source(file.source.get(), &out, "fail_on", VIPS_FAIL_ON_ERROR, nullptr);
  } else if (*loader == "pngload") {
    status = vips_pngload_source(file.source.get(), &out, "fail_on", VIPS_FAIL_ON_ERROR, nullptr);
  } else if (*loader == "gifload") {
    status = vips_gifload_source(file.source.get(), &out, nullptr);
  } else if (*loader == "webpload") {
    status = vips_webpload_source(file.source.get(), &out, nullptr);
  } else {
    status = vips_tiffload_source(file.source.get(), &out, nullptr);
  }
  auto image = QX_TRY(wrap(status, out));
  // The size is checked before any pixels are asked for from the descriptor-based loaders.
  QX_TRY_VOID(check_decode_limit(image.get()));
  // A picture read from memory is decoded now, while its bytes are still held.
  if (file.bytes) return in_memory(image);
  return image;
}

Result<Image> open_image_from_bytes(std::string_view bytes, std::span<const std::string_view> loaders) {
  ensure_vips();
  // Must come before the load below, which lets libvips choose the loader by content: only kinds
  // the caller listed get that far.
  QX_TRY_VOID(check_loader(loader_nickname(vips_foreign_find_load_buffer(bytes.data(), bytes.size())), loaders,
                           "the image data"));
  VipsImage* lazy = vips_image_new_from_buffer(bytes.data(), bytes.size(), "", nullptr);
  // `lazy` carries its own failure as null; the header alone is enough for the limit check that
  // follows.
  auto header = QX_TRY(wrap(lazy == nullptr ? -1 : 0, lazy));
  QX_TRY_VOID(check_decode_limit(header.get()));
  // Decoded now: the lazy image would read `bytes` after the caller has let them go.
  return in_memory(header);
}

Result<Image> open_png_by_content(const std::string& path) {
  ensure_vips();
  const std::string_view allowed[] = {"pngload"};
  // The file's extension is not consulted. "pngload" only makes open_image_file use a descriptor;
  // check_loader then tests the content.
  auto file = QX_TRY(open_image_file(path, "pngload"));
  QX_TRY_VOID(check_loader(file.found_loader(), allowed, "the image data"));
  VipsImage* out = nullptr;
  auto image =
      QX_TRY(wrap(vips_pngload_source(file.source.get(), &out, "fail_on", VIPS_FAIL_ON_ERROR, nullptr), out));
  QX_TRY_VOID(check_decode_limit(image.get()));
  return image;
}

namespace {
Result<Image> image_from_pixels(const std::vector<std::uint8_t>& pixels, std::uint32_t width, std::uint32_t height,
                                int bands) {
  ensure_vips();
  // Rows are packed without padding, so the length must match exactly: 2x2 RGB is 12 bytes. A
  // mismatch would have libvips read the wrong bytes.
  if (std::uint64_t(width) * height * bands != pixels.size()) return fail("pixel buffer does not match its size");
  // libvips takes a copy, so the caller's vector may end before the picture does.
  VipsImage* out = vips_image_new_from_memory_copy(pixels.data(), pixels.size(), static_cast<int>(width),
                                                   static_cast<int>(height), bands, VIPS_FORMAT_UCHAR);
  if (out == nullptr) return fail(take_vips_error());
  // With this mark to_srgb8 takes the pixels as they are and does not convert them.
  out->Type = VIPS_INTERPRETATION_sRGB;
  return Image(out);
}
}  // namespace

Result<Image> image_from_rgba(const std::vector<std::uint8_t>& pixels, std::uint32_t width, std::uint32_t height) {
  return image_from_pixels(pixels, width, height, 4);
}

Result<Image> image_from_rgb(const std::vector<std::uint8_t>& pixels, std::uint32_t width, std::uint32_t height) {
  return image_from_pixels(pixels, width, height, 3);
}

PixelSize fit_in_box(std::uint64_t width, std::uint64_t height, std::uint64_t box_width, std::uint64_t box_height) {
  // An empty picture has no proportions to keep, and dividing by its sides would give no usable
  // factor.
  if (width == 0 || height == 0) return {1, 1};
  // The smaller ratio fits both sides into the box: 4000x3000 in 256x256 has the factor 0.064 and
  // gives 256x192. A factor above 1 enlarges the picture.
  const double factor = std::min(double(box_width) / double(width), double(box_height) / double(height));
  auto side = [&](std::uint64_t v) {
    const double scaled = std::round(double(v) * factor);
    // Very flat pictures keep at least one pixel: 10000x10 in 256x256 has a scaled height of
    // 0.256, which rounds to 0 and is raised to 1.
    return static_cast<std::uint32_t>(std::clamp(scaled, 1.0, 4294967295.0));
  };
  return {side(width), side(height)};
}

// The picture is forced to exactly `size`, so keeping its proportions is up to the caller, for
// instance through fit_in_box.
Result<Image> thumbnail_file(const std::string& path, PixelSize size) {
  ensure_vips();
  const auto expected = loader_for_extension(lower_extension(path));
  if (!expected) return fail(fmt::format("The image format could not be determined from the extension of {}", path));
  const std::string_view allowed[] = {*expected};
  auto file = QX_TRY(open_image_file(path, *expected));
  // Extension and content must agree: a PNG named photo.jpg is refused, not loaded as a PNG.
  QX_TRY_VOID(check_loader(file.found_loader(), allowed, path));
  return file.thumbnail(static_cast<int>(size.width), static_cast<int>(size.height), true);
}

// Kept apart from loader_for_extension: icons may be SVG or XPM, which that table does not offer,
// while photo formats are not taken as icons.
std::optional<std::string_view> icon_loader_for_extension(std::string_view ext) {
  if (ext == "png") return "pngload";
  if (ext == "svg" || ext == "svgz") return "svgload";
  if (ext == "xpm") return "magickload";
  return std::nullopt;
}

Result<Image> thumbnail_file_in_box(const std::string& path, std::uint32_t box) {
  ensure_vips();
  const auto expected = icon_loader_for_extension(lower_extension(path));
  if (!expected) return fail(fmt::format("Not an icon file: {}", path));
  const std::string_view allowed[] = {*expected};
  auto file = QX_TRY(open_image_file(path, *expected));
  QX_TRY_VOID(check_loader(file.found_loader(), allowed, path));
  // Unlike thumbnail_file this keeps the proportions, so one side may be shorter than `box`.
  return file.thumbnail(static_cast<int>(box), static_cast<int>(box), false);
}

// Forces the given size without regard to proportions or the orientation tag. draw_child passes a
// size that place_in_cell has already fitted.
Result<Image> thumbnail_image(const Image& image, PixelSize size) {
  VipsImage* out = nullptr;
  const int status = vips_thumbnail_image(image.get(), &out, static_cast<int>(size.width), "height",
                                          static_cast<int>(size.height), "size", VIPS_SIZE_FORCE, "no_rotate",
                                          TRUE, nullptr);
  return wrap(status, out);
}

Result<Image> resize_exact(const Image& image, std::uint32_t width, std::uint32_t height) {
  // Checked first, since a zero side would give a scale of 0 below.
  if (width == 0 || height == 0) return fail(fmt::format("cannot resize to {}x{}", width, height));
  // The output is held whole as the input was, so it is bounded as a decode is.
  const std::uint64_t bytes = std::uint64_t(width) * height * std::uint64_t(vips_image_get_bands(image.get())) *
                              std::uint64_t(vips_format_sizeof(vips_image_get_format(image.get())));
  if (bytes > kDecodeLimitBytes) {
    return fail(fmt::format("an image of {}x{} pixels needs {} bytes, more than the limit of {}", width, height,
                            bytes, kDecodeLimitBytes));
  }
  // Each axis has its own scale, so the proportions may change: 400x300 to 200x200 uses 0.5 and
  // about 0.667.
  const double hscale = double(width) / image_width(image);
  const double vscale = double(height) / image_height(image);
  VipsImage* out = nullptr;
  auto resized = QX_TRY(wrap(
      vips_resize(image.get(), &out, hscale, "vscale", vscale, "kernel", VIPS_KERNEL_LANCZOS3, nullptr), out));
  // vips_resize takes factors, not sides, and rounds the result, so its size is compared with what
  // was asked for.
  if (std::uint32_t(image_width(resized)) == width && std::uint32_t(image_height(resized)) == height) return resized;
  // Rounding left a pixel over or short: the edge is repeated or cut.
  VipsImage* fixed = nullptr;
  return wrap(vips_embed(resized.get(), &fixed, 0, 0, static_cast<int>(width), static_cast<int>(height), "extend",
                         VIPS_EXTEND_COPY, nullptr),
              fixed);
}

// An area that reaches beyond the picture is an error from libvips; it is not clipped here.
Result<Image> crop(const Image& image, std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height) {
  VipsImage* out = nullptr;
  return wrap(vips_extract_area(image.get(), &out, static_cast<int>(x), static_cast<int>(y), static_cast<int>(width),
                                static_cast<int>(height), nullptr),
              out);
}

// Turns or mirrors the pixels as the EXIF value asks. The orientation tag itself is not updated
// here; upright does that.
Result<Image> apply_exif_orientation(const Image& image, std::uint32_t orientation) {
  auto rotated = [&](VipsAngle angle) -> Result<Image> {
    VipsImage* out = nullptr;
    return wrap(vips_rot(image.get(), &out, angle, nullptr), out);
  };
  auto mirrored = [](const Image& in, VipsDirection direction) -> Result<Image> {
    VipsImage* out = nullptr;
    return wrap(vips_flip(in.get(), &out, direction, nullptr), out);
  };
  switch (orientation) {
    case 2:
      return mirrored(image, VIPS_DIRECTION_HORIZONTAL);
    case 3:
      return rotated(VIPS_ANGLE_D180);
    case 4:
      return mirrored(image, VIPS_DIRECTION_VERTICAL);
    case 5:
      // The turn must come before the mirroring: together they swap rows and columns, which is
      // value 5. Mirroring first and then turning by 90 degrees would give value 7.
      return mirrored(QX_TRY(rotated(VIPS_ANGLE_D90)), VIPS_DIRECTION_HORIZONTAL);
    case 6:
      return rotated(VIPS_ANGLE_D90);
    case 7:
      return mirrored(QX_TRY(rotated(VIPS_ANGLE_D270)), VIPS_DIRECTION_HORIZONTAL);
    case 8:
      return rotated(VIPS_ANGLE_D270);
    // Value 1 and values outside the EXIF range return the same picture, not a copy.
    default: {
      VipsImage* same = image.get();
      // The new Image drops a reference when it ends, so it needs one of its own besides the
      // caller's.
      g_object_ref(same);
      return Image(same);
    }
  }
}

Result<Image> upright(const Image& image) {
  auto turned = QX_TRY(apply_exif_orientation(image, std::uint32_t(vips_image_get_orientation(image.get()))));
  VipsImage* copied = nullptr;
  // For an upright picture `turned` is the caller's own object; without this copy, setting the tag
  // would change it as well.
  auto out = QX_TRY(wrap(vips_copy(turned.get(), &copied, nullptr), copied));
  // The pixels are upright now; the old value would make a later reader turn them again.
  vips_image_set_int(out.get(), VIPS_META_ORIENTATION, 1);
  return out;
}

Result<Image> rotate_quarters(const Image& image, int quarter_turns) {
  constexpr VipsAngle kAngles[] = {VIPS_ANGLE_D0, VIPS_ANGLE_D90, VIPS_ANGLE_D180, VIPS_ANGLE_D270};
  VipsImage* out = nullptr;
  // The remainder of a negative number is negative in C++, so 4 is added before the second
  // remainder: -1 gives 3, a turn of 270 degrees, and 5 gives 1.
  return wrap(vips_rot(image.get(), &out, kAngles[((quarter_turns % 4) + 4) % 4], nullptr), out);
}

// Delivers 8-bit samples with three bands when `drop_alpha` is set, otherwise three or four.
// Pictures that are already 8-bit sRGB skip the colour conversion.
Result<Image> to_srgb8(const Image& image, bool drop_alpha) {
  VipsImage* current = image.get();
  // `converted` may stay the caller's picture to the end, so it takes a reference of its own.
  g_object_ref(current);
  Image converted(current);
  if (vips_image_get_interpretation(current) != VIPS_INTERPRETATION_sRGB ||
      vips_image_get_format(current) != VIPS_FORMAT_UCHAR) {
    VipsImage* out = nullptr;
    if (vips_colourspace(current, &out, VIPS_INTERPRETATION_sRGB, nullptr) == 0) {
      converted.reset(out);
    } else {
      // A failed conversion is tolerated: the picture goes on with its own bands. The error text
      // is cleared so that a later failure does not report it.
      vips_error_clear();
    }
    if (vips_image_get_format(converted.get()) != VIPS_FORMAT_UCHAR) {
      VipsImage* cast = nullptr;
      // The cast clips and does not scale: a sample of 300 becomes 255.
      converted = QX_TRY(wrap(vips_cast_uchar(converted.get(), &cast, nullptr), cast));
    }
  }
  // Counted after the conversion, which may itself have widened grey to three bands.
  const int bands = image_bands(converted);
  if (bands < 3) {
    // One grey band (and perhaps alpha) that the colour conversion did not widen.
    VipsImage* grey = nullptr;
    converted = QX_TRY(wrap(vips_extract_band(converted.get(), &grey, 0, nullptr), grey));
    VipsImage* rgb = nullptr;
    // The grey band serves as red, green and blue alike, so one band gives three, and grey with
    // alpha gives four when alpha is kept.
    VipsImage* in[3] = {converted.get(), converted.get(), converted.get()};
    auto joined = QX_TRY(wrap(vips_bandjoin(in, &rgb, 3, nullptr), rgb));
    if (bands == 2 && !drop_alpha) {
      VipsImage* alpha = nullptr;
      auto alpha_band = QX_TRY(wrap(vips_extract_band(image.get(), &alpha, 1, nullptr), alpha));
      VipsImage* with_alpha = nullptr;
      return wrap(vips_bandjoin2(joined.get(), alpha_band.get(), &with_alpha, nullptr), with_alpha);
    }
    return joined;
  }
  // Alpha is cut off, not blended, so transparent pixels show the colour stored beneath them.
  // Bands past the fourth are dropped even when alpha is kept.
  if (bands > 3 && (drop_alpha || bands > 4)) {
    VipsImage* out = nullptr;
    return wrap(vips_extract_band(converted.get(), &out, 0, "n", drop_alpha ? 3 : 4, nullptr), out);
  }
  return converted;
}

Result<Image> to_rgba8(const Image& image) {
  auto rgb = QX_TRY(to_srgb8(image, false));
  // to_srgb8 returns three or four bands here, so only the alpha can be lacking; 255 makes it
  // opaque.
  if (image_bands(rgb) == 4) return rgb;
  VipsImage* out = nullptr;
  return wrap(vips_bandjoin_const1(rgb.get(), &out, 255.0, nullptr), out);
}

Result<std::vector<std::uint8_t>> image_pixels(const Image& image) {
  std::size_t size = 0;
  // Runs the whole pipeline, so errors from decoding can appear only now. Samples come in the
  // picture's own format: callers that count one byte a sample, such as draw_child, convert with
  // to_srgb8 first.
  void* data = vips_image_write_to_memory(image.get(), &size);
  if (data == nullptr) return fail(take_vips_error());
  std::vector<std::uint8_t> pixels(static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
  g_free(data);
  return pixels;
}

namespace {

// The blocks with_source_metadata carries over. Orientation is not among them, as it is a separate
// integer field.
constexpr const char* kMetadataBlobs[] = {VIPS_META_EXIF_NAME, VIPS_META_XMP_NAME, VIPS_META_IPTC_NAME,
                                          VIPS_META_ICC_NAME};

bool is_16_bit(const Image& image) { return vips_image_get_format(image.get()) == VIPS_FORMAT_USHORT; }

// A second owner of the same picture, for where a Result is needed but nothing has to be
// converted.
Result<Image> wrap_ref(const Image& image) {
  VipsImage* same = image.get();
  g_object_ref(same);
  return Image(same);
}

Result<Image> extract_bands(const Image& image, int first, int count) {
  VipsImage* out = nullptr;
  return wrap(vips_extract_band(image.get(), &out, first, "n", count, nullptr), out);
}

// sRGB (or grey) at 16 bits per sample, alpha kept.
Result<Image> to_srgb16(const Image& image) {
  const auto interpretation = vips_image_get_interpretation(image.get());
  // Already 16-bit pictures are passed on as they are, which keeps grey in its own bands. Others
  // are converted to 16-bit RGB.
  if (interpretation == VIPS_INTERPRETATION_RGB16 || interpretation == VIPS_INTERPRETATION_GREY16) {
    VipsImage* same = image.get();
    g_object_ref(same);
    return Image(same);
  }
  VipsImage* out = nullptr;
  return wrap(vips_colourspace(image.get(), &out, VIPS_INTERPRETATION_RGB16, nullptr), out);
}

// Whether every pixel of `image`'s last band is at its format's full value.
bool alpha_is_opaque(const Image& image) {
  VipsImage* band = nullptr;
  auto alpha = wrap(vips_extract_band(image.get(), &band, vips_image_get_bands(image.get()) - 1, nullptr), band);
  // A failure counts as not opaque, which makes with_source_bands keep the alpha and lose nothing.
  if (!alpha) return false;
  double lowest = 0;
  // Computes the band's pixels, so on a lazy picture this costs a real pass over the data.
  if (vips_min(alpha->get(), &lowest, nullptr) != 0) {
    vips_error_clear();
    return false;
  }
  // The lowest value decides: a single pixel at 254 in an 8-bit picture makes it not opaque.
  return lowest >= (is_16_bit(image) ? 65535.0 : 255.0);
}

// `target` in the bands `source` has: an opaque alpha the source lacked dropped, and a grey
// source's picture grey again (the page draws every edit as RGBA).
Result<Image> with_source_bands(const Image& source, Image target) {
  const bool source_alpha = vips_image_hasalpha(source.get()) != 0;
  // An alpha that is translucent anywhere stays, though the source had none, because dropping it
  // would change the picture.
  if (!source_alpha && vips_image_hasalpha(target.get()) != 0 && alpha_is_opaque(target)) {
    VipsImage* flat = nullptr;
    target = QX_TRY(wrap(vips_extract_band(target.get(), &flat, 0, "n", vips_image_get_bands(target.get()) - 1, nullptr), flat));
  }
  const auto kind = vips_image_get_interpretation(source.get());
  // Tested after the alpha is gone. The result is 8-bit grey even for a 16-bit source;
  // with_source_metadata widens it afterwards.
  if ((kind == VIPS_INTERPRETATION_B_W || kind == VIPS_INTERPRETATION_GREY16) && vips_image_get_bands(target.get()) >= 3) {
    VipsImage* grey = nullptr;
    target = QX_TRY(wrap(vips_colourspace(target.get(), &grey, VIPS_INTERPRETATION_B_W, nullptr), grey));
  }
  return target;
}

}  // namespace

Result<Image> insert_patch(const Image& base, const Image& patch, std::uint32_t x, std::uint32_t y) {
  // Added in 64 bits, since x + width could wrap around in 32 bits and then pass the test.
  if (std::uint64_t(x) + std::uint64_t(image_width(patch)) > std::uint64_t(image_width(base)) ||
      std::uint64_t(y) + std::uint64_t(image_height(patch)) > std::uint64_t(image_height(base))) {
    return fail(fmt::format("the changed area ({}, {}, {}x{}) lies outside the picture ({}x{})", x, y,
                            image_width(patch), image_height(patch), image_width(base), image_height(base)));
  }
  const auto kind = vips_image_get_interpretation(base.get());
  const bool grey = kind == VIPS_INTERPRETATION_B_W || kind == VIPS_INTERPRETATION_GREY16;
  const bool known = grey || kind == VIPS_INTERPRETATION_sRGB || kind == VIPS_INTERPRETATION_RGB16;
  // Grey and RGB bases keep their own bands and depth, so pixels outside the patch are not
  // converted. Any other colour space is turned into 8-bit sRGB as a whole.
  Image under = known ? QX_TRY(wrap_ref(base)) : QX_TRY(to_srgb8(base, false));
  const bool alpha = vips_image_hasalpha(under.get()) != 0;
  // From here the patch is brought to the base's bands, colour space and sample format in turn, so
  // the insert has two pictures of one kind.
  auto over = QX_TRY(to_srgb8(patch, !alpha));
  if (!alpha && image_bands(over) == 4) over = QX_TRY(extract_bands(over, 0, 3));
  if (alpha && image_bands(over) == 3) {
    VipsImage* opaque = nullptr;
    // The base has an alpha and the patch has none, so the patch counts as fully opaque.
    over = QX_TRY(wrap(vips_bandjoin_const1(over.get(), &opaque, 255.0, nullptr), opaque));
  }
  if (grey || is_16_bit(under)) {
    // An 8-bit RGB base needs no conversion, as the patch is already 8-bit sRGB. A 16-bit base
    // needs the matching 16-bit space, which scales the samples; a mere cast would leave 255 as
    // 255 of 65535.
    const auto target = !grey ? VIPS_INTERPRETATION_RGB16
                              : (is_16_bit(under) ? VIPS_INTERPRETATION_GREY16 : VIPS_INTERPRETATION_B_W);
    VipsImage* converted = nullptr;
    over = QX_TRY(wrap(vips_colourspace(over.get(), &converted, target, nullptr), converted));
  }
  if (vips_image_get_format(over.get()) != vips_image_get_format(under.get())) {
    VipsImage* cast = nullptr;
    over = QX_TRY(wrap(vips_cast(over.get(), &cast, vips_image_get_format(under.get()), nullptr), cast));
  }
  VipsImage* out = nullptr;
  // Inserting replaces pixels, alpha included: a transparent patch pixel makes the result
  // transparent and does not show the base.
  return wrap(vips_insert(under.get(), over.get(), &out, static_cast<int>(x), static_cast<int>(y), nullptr), out);
}

Result<Image> with_source_metadata(const Image& source, const Image& target, bool widen) {
  VipsImage* copied = nullptr;
  // Fields are set on this copy, so the caller's `target` keeps its own metadata.
  auto out = QX_TRY(wrap(vips_copy(target.get(), &copied, nullptr), copied));
  // Bands come before depth, because the grey conversion yields 8 bits and the next step raises
  // them to 16.
  if (widen) out = QX_TRY(with_source_bands(source, std::move(out)));
  // Only an 8-bit result is widened; one that is already 16-bit is left alone.
  if (widen && is_16_bit(source) && vips_image_get_format(out.get()) == VIPS_FORMAT_UCHAR) {
    VipsImage* wide = nullptr;
    const bool grey = vips_image_get_interpretation(source.get()) == VIPS_INTERPRETATION_GREY16;
    out = QX_TRY(wrap(vips_colourspace(out.get(), &wide, grey ? VIPS_INTERPRETATION_GREY16 : VIPS_INTERPRETATION_RGB16, nullptr), wide));
  }
  for (const char* name : kMetadataBlobs) {
    const void* data = nullptr;
    std::size_t length = 0;
    // Presence is asked first, as fetching a missing block would leave text in the error buffer.
    // Where the source lacks a block, the one `target` brought along remains.
    if (vips_image_get_typeof(source.get(), name) != 0 &&
        vips_image_get_blob(source.get(), name, &data, &length) == 0) {
      // The bytes are copied, so the result does not depend on how long `source` lives.
      vips_image_set_blob_copy(out.get(), name, data, length);
    }
  }
  // The EXIF block is rewritten from these fields when saved.
  vips_image_set_int(out.get(), VIPS_META_ORIENTATION, 1);
  return out;
}

// Encodes into memory. Each format first gets the bands and depth it can hold, then take_buffer
// turns the library's buffer into a string.
Result<std::string> encode_image(const Image& image, const EncodeOptions& options) {
  void* buffer = nullptr;
  std::size_t length = 0;
  const gboolean strip = options.keep_metadata ? FALSE : TRUE;
  // 16 bits need both the option and a 16-bit picture; an 8-bit one is not widened. Only PNG and
  // TIFF heed this.
  const bool deep = options.keep_depth && is_16_bit(image);
  switch (options.format) {
    case EncodeFormat::Jpeg: {
      // JPEG stores each side in 16 bits. Testing here gives a clear message before any conversion
      // work.
      if (image_width(image) > 65535 || image_height(image) > 65535) {
        return fail(fmt::format("{}x{} is larger than JPEG's 65535 pixels per side", image_width(image),
                                image_height(image)));
      }
      // JPEG has no alpha, so it is cut off and the stored colours show.
      auto rgb = QX_TRY(to_srgb8(image, true));
      // Values out of range are moved to the nearest end: 0 becomes 1 and 150 becomes 100.
      const int quality = std::clamp(options.jpeg_quality, 1, 100);
      const int status = vips_jpegsave_buffer(rgb.get(), &buffer, &length, "Q", quality, "strip",
                                              strip, nullptr);
      return take_buffer(status, buffer, length);
    }
    case EncodeFormat::Png: {
      if (deep) {
        auto wide = QX_TRY(to_srgb16(image));
        const int status = vips_pngsave_buffer(wide.get(), &buffer, &length, "bitdepth", 16, "strip", strip, nullptr);
        return take_buffer(status, buffer, length);
      }
      auto rgba = QX_TRY(to_srgb8(image, false));
      if (options.fast_png) {
        // The lowest deflate level trades a larger file for speed; PNG stays lossless, so the
        // pixels are the same either way.
        const int status = vips_pngsave_buffer(rgba.get(), &buffer, &length, "compression", 1, "filter",
                                               VIPS_FOREIGN_PNG_FILTER_ALL, "strip", strip, nullptr);
      return take_buffer(status, buffer, length);
      }
      const int status = vips_pngsave_buffer(rgba.get(), &buffer, &length, "strip", strip, nullptr);
      return take_buffer(status, buffer, length);
    }
    case EncodeFormat::Webp: {
      auto rgba = QX_TRY(to_srgb8(image, false));
      // Written lossless, so `jpeg_quality` has no effect here.
      const int status = vips_webpsave_buffer(rgba.get(), &buffer, &length, "lossless", TRUE, "strip",
                                              strip, nullptr);
      return take_buffer(status, buffer, length);
    }
    case EncodeFormat::Gif: {
      auto rgba = QX_TRY(to_srgb8(image, false));
      // GIF holds at most 256 colours a frame, so libvips reduces the colours. `keep_metadata` is
      // not passed on.
      const int status = vips_gifsave_buffer(rgba.get(), &buffer, &length, nullptr);
      return take_buffer(status, buffer, length);
    }
    case EncodeFormat::Tiff: {
      // TIFF shares the 16-bit path with PNG; otherwise it gets 8-bit samples with any alpha kept.
      auto rgba = QX_TRY(deep ? to_srgb16(image) : to_srgb8(image, false));
      const int status = vips_tiffsave_buffer(rgba.get(), &buffer, &length, "strip", strip, nullptr);
      return take_buffer(status, buffer, length);
    }
    case EncodeFormat::Bmp: {
      auto rgba = QX_TRY(to_srgb8(image, false));
      // Goes through ImageMagick, whose saver works only because ensure_vips lifts the block on
      // it.
      const int status = vips_magicksave_buffer(rgba.get(), &buffer, &length, "format", "BMP", nullptr);
      return take_buffer(status, buffer, length);
    }
  }
  // Every case above returns, so only a value outside the enumeration's cases arrives here.
  return fail("unknown output format");
}

}  // namespace quorex::media
