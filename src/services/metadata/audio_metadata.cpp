/*
 * Plugs the audio reader into the common extractor interface, adding only the kind and the
 * extension list.
 */
#include "services/metadata/audio_metadata.h"

#include <array>

#include "services/metadata/audio_fields.h"

namespace quorex::metadata {
namespace {

constexpr std::array<std::string_view, 11> kAudioExtensions{
    "mp3", "wav", "flac", "aac", "m4a", "ogg", "oga", "opus", "aiff", "aif", "wma"};

class AudioExtractor final : public MetadataExtractor {
 public:
  MetadataKind kind() const override { return MetadataKind::audio; }
  // The span views a constant with static lifetime, so it stays valid after the extractor is
  // destroyed.
  std::span<const std::string_view> extensions() const override { return kAudioExtensions; }
  Result<MetadataMap> extract(const std::filesystem::path& path) const override { return read_audio_fields(path); }
};

}  // namespace

std::unique_ptr<MetadataExtractor> make_audio_extractor() { return std::make_unique<AudioExtractor>(); }

}  // namespace quorex::metadata
