#pragma once

// One reader of file facts: the metadata service picks it by the file's extension and asks it
// for a flat map of texts.

#include <cstdint>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <string_view>

#include "core/result.h"

namespace quorex::metadata {

// Keys are unique; kept sorted so a reply and a cache file always read the same.
using MetadataMap = std::map<std::string, std::string, std::less<>>;

// The numbers are stored nowhere; the labels reach the interface in the extraction metric.
enum class MetadataKind : std::uint8_t {
  video = 0,
  camera_raw = 1,
  image = 2,
  audio = 3,
  code = 4,
  generic = 5,
  none = 6,
};

// "video", "camera-raw", "image", "audio", "code", "generic", "none".
std::string_view metadata_kind_name(MetadataKind kind);

struct TimedMetadata {
  MetadataMap fields;
  bool timed_out = false;
};

// An extractor implements one of the two extract operations; the other derives from it.
// Extractors keep no state between calls, so any number may run at once.
class MetadataExtractor {
 public:
  virtual ~MetadataExtractor() = default;

  virtual MetadataKind kind() const = 0;
  // Lower-case, without the dot.
  virtual std::span<const std::string_view> extensions() const = 0;

  // The map alone; by default extract_with_timeout's without the flag.
  virtual Result<MetadataMap> extract(const std::filesystem::path& path) const;
  // By default extract's map with timed_out false.
  virtual Result<TimedMetadata> extract_with_timeout(const std::filesystem::path& path) const;
};

}  // namespace quorex::metadata
