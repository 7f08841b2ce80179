#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"

namespace quorex::platform {

// Opens a URI with its default application, or with `with` (a desktop entry id such as
// "org.gnome.Nautilus" or a program name). Errors: "Failed to open <uri>: <reason>".
Status open_uri(const std::string& uri, const std::optional<std::string>& with);

// Opens a file or folder as `open_uri` opens its file URI.
Status open_path(const std::filesystem::path& path, const std::optional<std::string>& with);

// Shows the items selected in the file manager; without one that takes the request, opens
// the folders that hold them.
Status reveal_items(const std::vector<std::filesystem::path>& paths);
Status reveal_item_in_dir(const std::filesystem::path& path);

}  // namespace quorex::platform
