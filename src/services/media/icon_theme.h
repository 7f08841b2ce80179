#pragma once

// The freedesktop.org icon theme lookup, read from the theme folders on disk, so it needs
// no display: the user's theme and what it inherits, then hicolor, then the unthemed folders.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quorex::media {

struct IconThemeSearch {
  std::vector<std::filesystem::path> base_dirs;  // in order: ~/.icons, $XDG_DATA_HOME/icons, $XDG_DATA_DIRS/icons, pixmaps
  std::string theme;                             // the user's theme; "hicolor" when none is set
};

// From the environment and the user's GTK settings (gtk-icon-theme-name).
IconThemeSearch current_icon_theme_search();

// The file of the first name that the themes hold, at the size that fits best.
std::optional<std::filesystem::path> lookup_icon(const std::vector<std::string>& names, int size,
                                                 const IconThemeSearch& search);

}  // namespace quorex::media
