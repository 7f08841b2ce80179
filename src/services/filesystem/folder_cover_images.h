#pragma once

// The pictures a folder names as its cover: "cover" or "folder" with a picture extension.

#include <string>
#include <vector>

#include "core/result.h"

namespace quorex::services {

// Regular files directly in `folder` (links followed, names valid UTF-8) whose stem is
// "cover" or "folder" and whose extension is png, jpg, jpeg or webp, in any letter case:
// every cover before every folder picture, then by that extension order, then by path.
Result<std::vector<std::string>> find_folder_cover_images(const std::string& folder);

}  // namespace quorex::services
