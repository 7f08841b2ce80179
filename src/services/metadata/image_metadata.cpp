#include "services/metadata/image_metadata.h"

#include <array>

namespace quorex::metadata {
namespace {

constexpr std::array<std::string_view, 6> kImageExtensions{"jpg", "jpeg", "png", "tiff", "tif", "webp"};

// FIXME: no EXIF or PNG reader yet; every file gives an empty map.
class ImageExtractor final : public MetadataExtractor {
 public:
  MetadataKind kind() const override { return MetadataKind::image; }
  std::span<const std::string_view> extensions() const override { return kImageExtensions; }
  Result<MetadataMap> extract(const std::filesystem::path&) const override { return MetadataMap{}; }
};

}  // namespace

std::unique_ptr<MetadataExtractor> make_image_extractor() { return std::make_unique<ImageExtractor>(); }

}  // namespace quorex::metadata
