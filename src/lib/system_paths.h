#pragma once

#include <map>
#include <string>

#include "core/result.h"

namespace quorex::lib {

// "home", "desktop", "documents", "downloads", "pictures", "videos" to the user's folders,
// for those the system names.
std::map<std::string, std::string> get_system_paths();

// The image shown under the pointer while files are dragged out of the window: the
// installed icons/drag-icon.png, else the source tree's icon while developing.
Result<std::string> get_drag_icon_path();

}  // namespace quorex::lib
