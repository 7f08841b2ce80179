#pragma once

// Program icons as trimmed PNG files: a desktop entry's Icon, or the icon of an executable
// file's content type, found in the icon theme.

#include <cstdint>
#include <string>
#include <vector>

#include "artifact_cache/artifact_cache.h"
#include "core/result.h"
#include "services/media/folder_thumbnail.h"

namespace quorex::media {

// The smallest rectangle holding every pixel whose alpha is above 8; the whole picture when
// there is none.
Rect trim_transparent_border(const std::vector<std::uint8_t>& rgba, std::uint32_t width, std::uint32_t height);

// The icon names of a program file: a .desktop entry's Icon (an absolute path as it is), or
// the themed names of the file's content type.
Result<std::vector<std::string>> program_icon_names(const std::string& path);

Result<std::string> app_icon_thumbnail(artifact_cache::ArtifactCache& cache, const std::string& path,
                                       std::uint32_t size);

}  // namespace quorex::media
