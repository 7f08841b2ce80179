/*
 * Opens a picture, edits it in memory and replaces the output file with the newly encoded bytes.
 * Crop, resize and the step-by-step transform first turn the picture upright, so their coordinates
 * are those a viewer shows, while conversion keeps the pixels as stored. Three further entry
 * points take pixels that were edited elsewhere and meet in save_edited_image, which can bring
 * back the metadata of a source file. Output is written only through write_encoded, the last step
 * of each path, so an earlier failure leaves the output file as it was. Errors travel back as
 * text, mostly with a prefix naming the stage that failed.
 */
#include "services/media/image_edit.h"

#include <cstdio>
#include <utility>

#include <fmt/format.h>

#include "core/io_error.h"
#include "services/filesystem/atomic_write.h"

namespace quorex::media {

namespace {

// Used where the caller has no say in quality, that is by crop and resize.
constexpr int kDefaultJpegQuality = 75;
// Stands in when a caller that may give a quality gives none.
constexpr int kEditorJpegQuality = 90;

// ASCII letters only and independent of the locale: 'A' (65) becomes 'a' (97), and the bytes of
// UTF-8 characters pass through unchanged.
std::string lower(std::string_view text) {
  std::string out(text);
  for (auto& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return out;
}

// Steps without a fixed wording here fall through to the text of the system error.
std::string replace_cause(const services::ReplaceFailure& failure) {
  using Step = services::ReplaceFailure::Step;
  if (failure.step == Step::NoParent) return "the path has no parent folder";
  if (failure.step == Step::InvalidName) return "the path has no file name";
  if (failure.step == Step::NotRegular) return services::not_regular_cause(failure);
  return io_error_text(failure.error);
}

// Chooses between the two prefixes of write_encoded. An output that exists but is not a regular
// file does not count as a create failure.
bool is_create_step(const services::ReplaceFailure& failure) {
  using Step = services::ReplaceFailure::Step;
  return failure.step == Step::NoParent || failure.step == Step::InvalidName || failure.step == Step::Create;
}

// Encodes, then replaces outputPath whole. `create_prefix` names a failure to create the
// output, `prefix` every other failure.
Status write_encoded(const Image& image, const EncodeOptions& options, const std::string& output_path,
                     std::string_view prefix, std::string_view create_prefix) {
  // Encoding must end before the output is replaced. Opening reads only the header, so the pixels
  // may still be coming from the input file at this point, and that file can be the output path
  // itself.
  auto bytes = encode_image(image, options);
  if (!bytes) return fail(std::string(prefix) + bytes.error());
  auto replaced = services::replace_file_contents(output_path, *bytes);
  if (!replaced) {
    const auto& failure = replaced.error();
    return fail(std::string(is_create_step(failure) ? create_prefix : prefix) + replace_cause(failure));
  }
  return {};
}

Result<Image> open_for_edit(const std::string& path) {
  auto image = open_image_by_extension(path);
  if (!image) return fail("Failed to open image: " + image.error());
  return image;
}

// The picture as the editor shows it.
Result<Image> open_upright_for_edit(const std::string& path) {
  // The upright picture is also marked orientation 1, so a save that keeps metadata does not make
  // viewers turn it a second time.
  const auto image = QX_TRY(open_for_edit(path));
  auto turned = upright(image);
  if (!turned) return fail("Failed to open image: " + turned.error());
  return turned;
}

// Sums are taken in 64 bits: x = 4294967295 with width = 2 would wrap to 1 in 32 bits and pass.
// Touching the edge is allowed, so in a picture 100 wide x = 60 with width 40 fits and x = 61 does
// not. Only the far edges are compared; a zero side goes on to crop().
Status check_crop(const Image& image, const EditRect& r) {
  const std::uint64_t image_w = std::uint64_t(image_width(image)), image_h = std::uint64_t(image_height(image));
  if (std::uint64_t(r.x) + r.width > image_w || std::uint64_t(r.y) + r.height > image_h) {
    return fail(fmt::format("Crop rectangle ({}, {}, {}x{}) exceeds image bounds ({}x{})", r.x, r.y, r.width,
                            r.height, image_w, image_h));
  }
  return {};
}

Status write_in_format(const Image& image, EncodeFormat target, std::optional<std::uint8_t> quality,
                       const std::string& output_path) {
  // A quality of 0 counts as given and does not fall back to the default; the encoder clamps it to
  // 1.
  EncodeOptions options{.format = target,
                        .jpeg_quality = quality ? int(*quality) : kEditorJpegQuality,
                        .keep_metadata = true,
                        .keep_depth = true};
  // JPEG alone tells a failed encode from an output that could not be created; other formats share
  // one prefix.
  if (target == EncodeFormat::Jpeg) {
    return write_encoded(image, options, output_path, "Failed to encode JPEG: ", "Failed to create output file: ");
  }
  return write_encoded(image, options, output_path, "Failed to save image: ", "Failed to save image: ");
}

Status save_by_extension(const Image& image, const std::string& output_path, std::string_view prefix) {
  // The extension of the output decides the format, whatever the input was. An extension that is
  // missing or unsupported is reported without `prefix`, before anything is encoded.
  const auto ext = QX_TRY(image_format_from_extension(output_path));
  const auto format = QX_TRY(parse_image_format(ext));
  EncodeOptions options{
      .format = format, .jpeg_quality = kDefaultJpegQuality, .keep_metadata = true, .keep_depth = true};
  return write_encoded(image, options, output_path, prefix, prefix);
}

// Maps the standard alphabet to 0..63: 'A' is 0, 'a' 26, '0' 52. Everything else gives -1,
// including '=', which the caller has to accept before asking here.
int base64_value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

// Names match in any letter case and carry no dot; the error quotes the name as the caller wrote
// it.
Result<EncodeFormat> parse_image_format(std::string_view name) {
  const std::string lowered = lower(name);
  if (lowered == "png") return EncodeFormat::Png;
  if (lowered == "jpg" || lowered == "jpeg") return EncodeFormat::Jpeg;
  if (lowered == "gif") return EncodeFormat::Gif;
  if (lowered == "webp") return EncodeFormat::Webp;
  if (lowered == "tif" || lowered == "tiff") return EncodeFormat::Tiff;
  if (lowered == "bmp") return EncodeFormat::Bmp;
  return fail("Unsupported format: " + std::string(name));
}

Result<std::string> image_format_from_extension(const std::string& output_path) {
  const auto slash = output_path.rfind('/');
  const std::string_view name = slash == std::string::npos ? std::string_view(output_path)
                                                           : std::string_view(output_path).substr(slash + 1);
  // Looked for only behind the last slash, so "/a.b/photo" has no extension. ".png" and "photo."
  // fail too, while "a.b.PNG" gives "png". Whether the format is supported is left to
  // parse_image_format.
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) {
    return fail("Could not determine file extension");
  }
  return lower(name.substr(dot + 1));
}

// Accepts only the canonical form: no white space, no missing padding, no URL-safe alphabet. Works
// on groups of four symbols, each holding 24 bits or three bytes; empty text gives empty output.
Result<std::string> decode_base64_strict(std::string_view text) {
  if (text.size() % 4 != 0) return fail(fmt::format("invalid length {}, not a multiple of 4", text.size()));
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t at = 0; at < text.size(); at += 4) {
    const bool last = at + 4 == text.size();
    int values[4];
    int padding = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = text[at + i];
      // Padding may stand only in the last two places of the last group. Its value of 0 keeps the
      // group's unused bits clear for the check below.
      if (c == '=' && last && i >= 2) {
        values[i] = 0;
        ++padding;
        continue;
      }
      // A symbol after padding is refused even when it is in the alphabet, as the 'A' in "QQ=A".
      if (padding > 0 || (values[i] = base64_value(c)) < 0) {
        return fail(fmt::format("invalid byte {}, offset {}", static_cast<int>(static_cast<unsigned char>(c)), at + i));
      }
    }
    if (padding == 1 && text[at + 2] == '=') return fail(fmt::format("invalid padding at offset {}", at + 2));
    const std::uint32_t group = std::uint32_t(values[0]) << 18 | std::uint32_t(values[1]) << 12 |
                                std::uint32_t(values[2]) << 6 | std::uint32_t(values[3]);
    // Bits that padding cuts off must be zero, otherwise several texts would decode to the same
    // bytes. "QQ==" gives the group 0x410000, whose low 16 bits are clear, and decodes to "A".
    // "QR==" gives 0x411000 and is refused at offset 1, the 'R'.
    if ((padding == 1 && (group & 0xff) != 0) || (padding == 2 && (group & 0xffff) != 0)) {
      return fail(fmt::format("invalid last symbol, offset {}", at + 3 - padding));
    }
    // Without padding the group yields three bytes, with one '=' two, with two '=' one.
    out.push_back(static_cast<char>(group >> 16));
    if (padding < 2) out.push_back(static_cast<char>((group >> 8) & 0xff));
    if (padding < 1) out.push_back(static_cast<char>(group & 0xff));
  }
  return out;
}

Status crop_image_file(const std::string& path, std::uint32_t x, std::uint32_t y, std::uint32_t width,
                       std::uint32_t height, const std::string& output_path) {
  const auto image = QX_TRY(open_upright_for_edit(path));
  // Checked here first so that the caller gets the rectangle and the picture's size in the message
  // instead of the library's text.
  QX_TRY_VOID(check_crop(image, EditRect{x, y, width, height}));
  auto cropped = crop(image, x, y, width, height);
  if (!cropped) return fail("Failed to save cropped image: " + cropped.error());
  return save_by_extension(*cropped, output_path, "Failed to save cropped image: ");
}

Status resize_image_file(const std::string& path, std::uint32_t width, std::uint32_t height,
                         const std::string& output_path) {
  const auto image = QX_TRY(open_upright_for_edit(path));
  // The sides apply to the upright picture and the aspect ratio is not kept. A file stored as
  // 4000x3000 with orientation 6 is 3000x4000 by now, so a caller halving it passes 1500x2000.
  auto resized = resize_exact(image, width, height);
  if (!resized) return fail("Failed to save resized image: " + resized.error());
  return save_by_extension(*resized, output_path, "Failed to save resized image: ");
}

Result<std::string> convert_image_file(const std::string& path, const std::string& format,
                                       std::optional<std::uint8_t> quality, const std::string& output_path) {
  // Not turned upright: the pixels stay as stored, so their orientation tag has to travel with
  // them, which keep_metadata asks for below.
  const auto image = QX_TRY(open_for_edit(path));
  const auto target = QX_TRY(parse_image_format(format));
  EncodeOptions options{.format = target,
                        .jpeg_quality = quality ? int(*quality) : kEditorJpegQuality,
                        .keep_metadata = true,
                        .keep_depth = true};
  if (target == EncodeFormat::Jpeg) {
    QX_TRY_VOID(write_encoded(image, options, output_path, "Failed to encode JPEG: ", "Failed to create output file: "));
  } else if (target == EncodeFormat::Webp) {
    QX_TRY_VOID(write_encoded(image, options, output_path, "Failed to save WebP: ", "Failed to save WebP: "));
  } else {
    QX_TRY_VOID(write_encoded(image, options, output_path, "Failed to save image: ", "Failed to save image: "));
  }
  return output_path;
}

// Applies the steps in order, each to the result of the one before, then the patch, then encodes.
// The format name is parsed last, so a bad one is reported only after the edits succeed.
Status transform_image_file(const std::string& path, const std::vector<ImageEditStep>& steps,
                            const std::optional<ImagePatch>& patch, const std::string& output_path,
                            const std::string& format, std::optional<std::uint8_t> quality) {
  auto image = QX_TRY(open_upright_for_edit(path));
  // Turns in a row are made one turn.
  int turns = 0;
  // Carries out the turns collected so far. It has to run before anything that depends on the
  // picture's sides or coordinates.
  auto turn = [&]() -> Status {
    const int pending = std::exchange(turns, 0);
    // Full circles and turns that cancel out cost nothing: four "right" steps give 4, "right" then
    // "left" gives 0. A single "left" is -1, whose remainder is -1, so it is still carried out.
    if (pending % 4 == 0) return {};
    auto turned = rotate_quarters(image, pending);
    if (!turned) return fail("Failed to save image: " + turned.error());
    image = std::move(*turned);
    return {};
  };
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const auto& step = steps[i];
    // Equal answers mean both or neither is set; past this check the step holds exactly one of
    // them.
    if (step.rotate.has_value() == step.crop.has_value()) {
      return fail(fmt::format("Invalid edit step {}: it names {}", i,
                              step.crop ? "both a rotation and a crop" : "neither a rotation nor a crop"));
    }
    if (step.rotate) {
      if (*step.rotate != "left" && *step.rotate != "right") {
        return fail(fmt::format("Invalid edit step {}: unknown rotation {}", i, *step.rotate));
      }
      turns += *step.rotate == "right" ? 1 : -1;
      continue;
    }
    // The rectangle refers to the turned picture. After "right" a 400x300 picture is 300x400, so a
    // crop with y = 350 and height 50 fits only once the turn is made.
    QX_TRY_VOID(turn());
    QX_TRY_VOID(check_crop(image, *step.crop));
    auto cut = crop(image, step.crop->x, step.crop->y, step.crop->width, step.crop->height);
    if (!cut) return fail("Failed to save image: " + cut.error());
    image = std::move(*cut);
  }
  // Turns after the last crop, or in a list without crops, are still pending here. The patch
  // position counts in the finished picture, so they must come first.
  QX_TRY_VOID(turn());
  if (patch) {
    auto bytes = decode_base64_strict(patch->image_data);
    if (!bytes) return fail("Failed to decode base64 image data: " + bytes.error());
    // Patch data in another format is refused even if libvips could read it.
    const std::string_view png_only[] = {"pngload"};
    auto drawn = open_image_from_bytes(*bytes, png_only);
    if (!drawn) return fail("Failed to load image from data: " + drawn.error());
    auto patched = insert_patch(image, *drawn, patch->x, patch->y);
    if (!patched) return fail("Failed to load image from data: " + patched.error());
    image = std::move(*patched);
  }
  const auto target = QX_TRY(parse_image_format(format));
  return write_in_format(image, target, quality, output_path);
}

namespace {

// Shared end of the three save functions. It takes the open result unchecked, so a failed load
// gets the same prefix whichever way the pixels came.
Status save_edited_image(Result<Image> image, std::uint32_t width, std::uint32_t height,
                         const std::string& output_path, const std::string& format,
                         std::optional<std::uint8_t> quality, const std::optional<std::string>& source_path) {
  if (!image) return fail("Failed to load image from data: " + image.error());
  if (source_path) {
    auto source = open_image_by_extension(*source_path);
    if (!source) return fail("Failed to read the metadata of " + *source_path + ": " + source.error());
    // Widening lets an 8-bit edit of a 16-bit source be saved at 16 bits where the format keeps
    // that depth.
    auto kept = with_source_metadata(*source, *image, true);
    if (!kept) return fail("Failed to save image: " + kept.error());
    image = std::move(kept);
  }
  const auto got_w = std::uint32_t(image_width(*image)), got_h = std::uint32_t(image_height(*image));
  // A mismatch is only reported on stderr. The picture is saved at its own size; the expected
  // sides serve no other purpose.
  if (got_w != width || got_h != height) {
    std::fprintf(stderr, "Warning: Image dimensions mismatch. Expected %ux%u, got %ux%u\n", width, height, got_w,
                 got_h);
  }
  const auto target = QX_TRY(parse_image_format(format));
  // Without a source the picture is written stripped of metadata and at 8 bits, even if the data
  // handed over carried more.
  const bool keep = source_path.has_value();
  EncodeOptions options{.format = target,
                        .jpeg_quality = quality ? int(*quality) : kEditorJpegQuality,
                        .keep_metadata = keep,
                        .keep_depth = keep};
  if (target == EncodeFormat::Jpeg) {
    return write_encoded(*image, options, output_path, "Failed to encode JPEG: ", "Failed to create output file: ");
  }
  return write_encoded(*image, options, output_path, "Failed to save image: ", "Failed to save image: ");
}

}  // namespace

Status decode_edited_image_data(const std::string& image_data, std::uint32_t width, std::uint32_t height,
                                const std::string& output_path, const std::string& format,
                                std::optional<std::uint8_t> quality, const std::optional<std::string>& source_path) {
  auto bytes = decode_base64_strict(image_data);
  if (!bytes) return fail("Failed to decode base64 image data: " + bytes.error());
  // Text input may hold any of the formats in kRasterLoaders; the two variants below take PNG
  // only.
  return save_edited_image(open_image_from_bytes(*bytes, kRasterLoaders), width, height, output_path, format,
                           quality, source_path);
}

Status save_edited_image_bytes(std::string_view png, std::uint32_t width, std::uint32_t height,
                               const std::string& output_path, const std::string& format,
                               std::optional<std::uint8_t> quality, const std::optional<std::string>& source_path) {
  const std::string_view png_only[] = {"pngload"};
  return save_edited_image(open_image_from_bytes(png, png_only), width, height, output_path, format, quality,
                           source_path);
}

Status save_edited_image_file(const std::string& png_path, std::uint32_t width, std::uint32_t height,
                              const std::string& output_path, const std::string& format,
                              std::optional<std::uint8_t> quality, const std::optional<std::string>& source_path) {
  // The PNG is recognised by its content, so the file may have any name or extension.
  return save_edited_image(open_png_by_content(png_path), width, height, output_path, format, quality,
                           source_path);
}

}  // namespace quorex::media
