#pragma once

// The leading part of a file that text and NFO thumbnails are drawn from.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/result.h"

namespace quorex::services {

inline constexpr std::size_t kThumbnailPrefixLines = 32;
inline constexpr std::size_t kThumbnailPrefixBytes = 32768;

// At most 32 lines (each with its line feed) and at most 32,768 bytes from the start.
Result<std::vector<std::uint8_t>> read_text_thumbnail_source(const std::string& path);

// The same prefix as text; a character cut at its very end is dropped.
Result<std::string> read_text_thumbnail_prefix(const std::string& path);

}  // namespace quorex::services
