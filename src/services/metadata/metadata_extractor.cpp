/*
 * Supplies the label of each extractor kind and the two default extract operations, which are
 * written in terms of each other, so a subclass that overrides neither would recurse without end.
 */
#include "services/metadata/metadata_extractor.h"

namespace quorex::metadata {

std::string_view metadata_kind_name(MetadataKind kind) {
  switch (kind) {
    case MetadataKind::video: return "video";
    case MetadataKind::camera_raw: return "camera-raw";
    case MetadataKind::image: return "image";
    case MetadataKind::audio: return "audio";
    case MetadataKind::code: return "code";
    case MetadataKind::generic: return "generic";
    case MetadataKind::none: return "none";
  }
  return "none";
}

Result<MetadataMap> MetadataExtractor::extract(const std::filesystem::path& path) const {
  // The timeout flag is dropped here; a caller that needs it must ask extract_with_timeout.
  auto timed = QX_TRY(extract_with_timeout(path));
  return std::move(timed.fields);
}

Result<TimedMetadata> MetadataExtractor::extract_with_timeout(const std::filesystem::path& path) const {
  auto fields = QX_TRY(extract(path));
  return TimedMetadata{std::move(fields), false};
}

}  // namespace quorex::metadata
