/*
 * Turns an image file into a map of named fields, choosing the reader by the file name's extension
 * alone. PNG goes to its own reader, whose error is passed on; the EXIF formats go through a
 * branch that answers trouble with fewer fields. That branch fills one map in stages, and each
 * later stage only adds keys the earlier ones left absent, so the order of the stages decides
 * which value wins.
 */
#include "services/metadata/image_metadata.h"

#include <sys/stat.h>

#include <array>
#include <string>

#include "core/utf8.h"
#include "services/media/image_codec.h"
#include "services/metadata/exif_reader.h"
#include "services/metadata/png_text.h"

namespace quorex::metadata {
namespace {

// Keep in step with the branches of summarize_exif_fields: an extension listed only here would be
// claimed and then yield an empty map.
constexpr std::array<std::string_view, 6> kImageExtensions{"jpg", "jpeg", "png", "tiff", "tif", "webp"};

struct NamedField {
  std::string_view name;
  ExifContext context;
  std::uint16_t tag;
};

// A field matches on context and tag number together, so the same number in another context is not
// taken for it.
constexpr std::array<NamedField, 26> kNamedFields{{
    {"Make", ExifContext::tiff, 271},
    {"Model", ExifContext::tiff, 272},
    {"DateTime", ExifContext::tiff, 306},
    {"Software", ExifContext::tiff, 305},
    {"Artist", ExifContext::tiff, 315},
    {"Copyright", ExifContext::tiff, 33432},
    {"ImageDescription", ExifContext::tiff, 270},
    {"Orientation", ExifContext::tiff, 274},
    {"XResolution", ExifContext::tiff, 282},
    {"YResolution", ExifContext::tiff, 283},
    {"ResolutionUnit", ExifContext::tiff, 296},
    {"DateTimeOriginal", ExifContext::exif, 36867},
    {"DateTimeDigitized", ExifContext::exif, 36868},
    {"ExposureTime", ExifContext::exif, 33434},
    {"FNumber", ExifContext::exif, 33437},
    {"ISO", ExifContext::exif, 34855},
    {"FocalLength", ExifContext::exif, 37386},
    {"LensModel", ExifContext::exif, 42036},
    {"ExifVersion", ExifContext::exif, 36864},
    {"ColorSpace", ExifContext::exif, 40961},
    {"Width", ExifContext::exif, 40962},
    {"Height", ExifContext::exif, 40963},
    {"Flash", ExifContext::exif, 37385},
    {"WhiteBalance", ExifContext::exif, 41987},
    {"SceneCaptureType", ExifContext::exif, 41990},
    {"UserComment", ExifContext::exif, 37510},
}};

// Read where the field above is absent: the older ISO speed tag, which few cameras write.
constexpr std::array<NamedField, 1> kFallbackFields{{
    {"ISO", ExifContext::exif, 34867},
}};

// The lower-cased text after the last dot of the file name; "" without one or when not UTF-8.
std::string branch_extension(const std::filesystem::path& path) {
  // "Photo.JPG" gives "jpg". A name such as ".png" gives "png" here, though file_system_metadata
  // sees no extension in it.
  const std::string name = path.filename().native();
  const auto dot = name.rfind('.');
  if (dot == std::string::npos) return {};
  std::string ext = name.substr(dot + 1);
  if (!is_valid_utf8(ext)) return {};
  for (char& c : ext) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return ext;
}

// The image is opened only when at least one side is missing. Each side is then filled on its own,
// so a Width from EXIF stays even when the decoder supplies the Height.
void add_decoded_dimensions(const std::filesystem::path& path, MetadataMap& fields) {
  if (fields.contains("Width") && fields.contains("Height")) return;
  const auto image = media::open_image_by_extension(path.native());
  if (!image) return;
  const int width = media::image_width(*image);
  const int height = media::image_height(*image);
  if (width <= 0 || height <= 0) return;
  fields.try_emplace("Width", std::to_string(width));
  fields.try_emplace("Height", std::to_string(height));
}

MetadataMap summarize_exif_branch(const std::filesystem::path& path) {
  MetadataMap fields;
  // The decoder opens the path itself and would wait on a named pipe or a device; its WebP
  // loader aborts the process on an empty file.
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size == 0) return fields;
  if (const auto exif = read_exif_fields(path)) {
    for (const auto& field : *exif) {
      for (const auto& named : kNamedFields) {
        if (named.context == field.context && named.tag == field.tag) {
          // If a tag occurs twice, the later value replaces the earlier one.
          fields.insert_or_assign(std::string(named.name), collect_exif_field_values(field.value));
        }
      }
    }
    // This needs a pass of its own after the named one: with tag 34867 listed before 34855, a
    // single pass could not yet know that the preferred ISO value follows.
    for (const auto& field : *exif) {
      for (const auto& named : kFallbackFields) {
        if (named.context == field.context && named.tag == field.tag) {
          fields.try_emplace(std::string(named.name), collect_exif_field_values(field.value));
        }
      }
    }
    // Every field is also kept under its number, the named ones included: Make appears once as
    // "Make" and once under a key ending in ", 271)". Here the first of two equal tags wins,
    // unlike in the named pass.
    for (const auto& field : *exif) {
      std::string key = "Tag_Tag(" + std::string(exif_context_name(field.context)) + ", " + std::to_string(field.tag) + ")";
      if (!fields.contains(key)) fields.emplace(std::move(key), collect_exif_field_values(field.value));
    }
  }
  // Outside the EXIF block on purpose: an image without readable EXIF still gets its pixel size.
  add_decoded_dimensions(path, fields);
  return fields;
}

class ImageExtractor final : public MetadataExtractor {
 public:
  MetadataKind kind() const override { return MetadataKind::image; }
  std::span<const std::string_view> extensions() const override { return kImageExtensions; }
  Result<MetadataMap> extract(const std::filesystem::path& path) const override { return summarize_exif_fields(path); }
};

}  // namespace

Result<MetadataMap> summarize_exif_fields(const std::filesystem::path& path) {
  const std::string ext = branch_extension(path);
  if (ext == "png") return read_png_summary(path);
  if (ext == "jpg" || ext == "jpeg" || ext == "tif" || ext == "tiff" || ext == "webp") return summarize_exif_branch(path);
  return MetadataMap{};
}

std::unique_ptr<MetadataExtractor> make_image_extractor() { return std::make_unique<ImageExtractor>(); }

}  // namespace quorex::metadata
