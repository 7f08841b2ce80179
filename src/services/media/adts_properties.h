#pragma once

// The stream facts of a raw AAC (ADTS) file, from its frame headers.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace quorex::media {

struct AdtsProperties {
  std::uint64_t duration_ms = 0;
  std::uint32_t bitrate_kbps = 0;
  std::uint32_t sample_rate = 0;
  std::uint32_t channels = 0;  // 0 when the stream defines them itself
};

// Walks the frames after a leading ID3v2 tag; none when the file does not start with one.
std::optional<AdtsProperties> read_adts_properties(const std::filesystem::path& path);

}  // namespace quorex::media
