/*
 * Adapts ffprobe to the extractor interface for a fixed list of video extensions, holding nothing
 * but the program's path.
 */
#include "services/metadata/video_metadata.h"

#include <array>

#include "services/metadata/ffprobe.h"

namespace quorex::metadata {
namespace {

constexpr std::array<std::string_view, 11> kVideoExtensions{
    "mp4", "webm", "ogg", "ogv", "mov", "m4v", "avi", "mkv", "mpeg", "mpg", "3gp"};

class VideoExtractor final : public MetadataExtractor {
 public:
  explicit VideoExtractor(std::optional<std::filesystem::path> ffprobe) : ffprobe_(std::move(ffprobe)) {}
  MetadataKind kind() const override { return MetadataKind::video; }
  // The span points at a constant with static lifetime, so it stays valid after the extractor is
  // gone.
  std::span<const std::string_view> extensions() const override { return kVideoExtensions; }
  Result<TimedMetadata> extract_with_timeout(const std::filesystem::path& path) const override {
    // A missing ffprobe counts as success with an empty result, not as an error.
    if (!ffprobe_) return TimedMetadata{};
    return run_ffprobe(*ffprobe_, path);
  }

 private:
  std::optional<std::filesystem::path> ffprobe_;
};

}  // namespace

std::unique_ptr<MetadataExtractor> make_video_extractor(std::optional<std::filesystem::path> ffprobe) {
  return std::make_unique<VideoExtractor>(std::move(ffprobe));
}

}  // namespace quorex::metadata
