/*
 * Finds icon files on disk by name and size. current_icon_theme_search turns the environment and
 * the GTK settings into an ordered list of base folders and a theme name, and lookup_icon expands
 * that theme into a chain with its ancestors. It tries each wanted name through the whole chain,
 * then looks directly in the base folders. Nothing is kept between calls, so theme indexes are
 * parsed anew each time. Missing files and keys lead to fallback values or an empty result.
 */
#include "services/media/icon_theme.h"

#include <glib.h>

#include <climits>
#include <cstdlib>
#include <memory>
#include <set>

namespace quorex::media {
namespace fs = std::filesystem;

namespace {

struct KeyFileFree {
  void operator()(GKeyFile* file) const { g_key_file_free(file); }
};
using KeyFile = std::unique_ptr<GKeyFile, KeyFileFree>;

KeyFile load_key_file(const fs::path& path) {
  KeyFile file(g_key_file_new());
  // GLib splits lists at semicolons by default. This setting stays with the file object, so
  // list_value depends on it.
  g_key_file_set_list_separator(file.get(), ',');  // index.theme lists with commas
  // A missing file and a malformed one both give null, and the callers carry on without it.
  if (!g_key_file_load_from_file(file.get(), path.c_str(), G_KEY_FILE_NONE, nullptr)) return nullptr;
  return file;
}

std::string string_value(GKeyFile* file, const char* group, const char* key, const std::string& fallback = {}) {
  // GLib hands over a newly allocated string, which is copied and then freed here.
  gchar* value = g_key_file_get_string(file, group, key, nullptr);
  if (value == nullptr) return fallback;
  std::string text(value);
  g_free(value);
  return text;
}

int int_value(GKeyFile* file, const char* group, const char* key, int fallback) {
  // 0 is both a legal value and what GLib returns on failure, so only the error tells whether to
  // use the fallback.
  GError* error = nullptr;
  const int value = g_key_file_get_integer(file, group, key, &error);
  if (error != nullptr) {
    g_error_free(error);
    return fallback;
  }
  return value;
}

std::vector<std::string> list_value(GKeyFile* file, const char* group, const char* key) {
  std::vector<std::string> items;
  gsize count = 0;
  gchar** values = g_key_file_get_string_list(file, group, key, &count, nullptr);
  if (values == nullptr) return items;
  for (gsize i = 0; i < count; ++i) items.emplace_back(values[i]);
  g_strfreev(values);
  return items;
}

// One size folder of a theme. `type` decides which of the numbers count: Fixed uses `size`,
// Scalable the range from `min_size` to `max_size`.
struct ThemeDir {
  std::string name;
  int size = 0, min_size = 0, max_size = 0, threshold = 2;
  std::string type = "Threshold";
};

struct Theme {
  std::vector<ThemeDir> dirs;
  std::vector<std::string> inherits;
};

std::optional<Theme> load_theme(const std::string& name, const IconThemeSearch& search) {
  // The first base folder with a readable index describes the whole theme; indexes are not merged.
  // find_in still searches all base folders, so icons may lie in another one than the index.
  for (const auto& base : search.base_dirs) {
    auto file = load_key_file(base / name / "index.theme");
    if (!file) continue;
    Theme theme;
    theme.inherits = list_value(file.get(), "Icon Theme", "Inherits");
    for (const auto& dir : list_value(file.get(), "Icon Theme", "Directories")) {
      ThemeDir d;
      d.name = dir;
      d.size = int_value(file.get(), dir.c_str(), "Size", 0);
      d.type = string_value(file.get(), dir.c_str(), "Type", "Threshold");
      // Size must be read before these two, which fall back to it: Size=48 without MinSize gives a
      // minimum of 48.
      d.min_size = int_value(file.get(), dir.c_str(), "MinSize", d.size);
      d.max_size = int_value(file.get(), dir.c_str(), "MaxSize", d.size);
      d.threshold = int_value(file.get(), dir.c_str(), "Threshold", 2);
      theme.dirs.push_back(std::move(d));
    }
    return theme;
  }
  return std::nullopt;
}

bool matches_size(const ThemeDir& dir, int size) {
  if (dir.type == "Fixed") return dir.size == size;
  if (dir.type == "Scalable") return dir.min_size <= size && size <= dir.max_size;
  // Reached for "Threshold" and for unknown types. Size 48 with threshold 2 accepts 46 to 50.
  return dir.size - dir.threshold <= size && size <= dir.size + dir.threshold;
}

// How far a folder is from the wanted size, 0 when it fits. Fixed 32 asked for 48 gives 16;
// Scalable 16 to 256 asked for 300 gives 44.
int size_distance(const ThemeDir& dir, int size) {
  if (dir.type == "Fixed") return std::abs(dir.size - size);
  if (dir.type == "Scalable") {
    if (size < dir.min_size) return dir.min_size - size;
    if (size > dir.max_size) return size - dir.max_size;
    return 0;
  }
  if (size < dir.size - dir.threshold) return dir.min_size - size;
  if (size > dir.size + dir.threshold) return size - dir.max_size;
  return 0;
}

// In order of preference within one folder.
constexpr const char* kIconExtensions[] = {".png", ".svg", ".xpm"};

std::optional<fs::path> find_in(const IconThemeSearch& search, const std::string& theme_name, const ThemeDir& dir,
                                const std::string& icon) {
  // Base folders outrank extensions: an .xpm in an earlier base folder wins over a .png in a later
  // one.
  for (const auto& base : search.base_dirs) {
    for (const char* ext : kIconExtensions) {
      const fs::path candidate = base / theme_name / dir.name / (icon + ext);
      // The error_code overload makes an unreadable path count as not found instead of throwing.
      std::error_code ignored;
      if (fs::is_regular_file(candidate, ignored)) return candidate;
    }
  }
  return std::nullopt;
}

std::optional<fs::path> lookup_in_theme(const std::string& icon, int size, const std::string& theme_name,
                                        const Theme& theme, const IconThemeSearch& search) {
  // First pass: folders that fit the size, in the index's order. One that fits but lacks the icon
  // does not end the search.
  for (const auto& dir : theme.dirs) {
    if (!matches_size(dir, size)) continue;
    if (auto found = find_in(search, theme_name, dir, icon)) return found;
  }
  std::optional<fs::path> closest;
  int best = INT_MAX;
  for (const auto& dir : theme.dirs) {
    const int distance = size_distance(dir, size);
    // Ties keep the folder listed first. Testing the distance before find_in spares disk checks:
    // once a folder 8 away has the icon, one 16 away is not searched.
    if (distance >= best) continue;
    if (auto found = find_in(search, theme_name, dir, icon)) {
      closest = found;
      best = distance;
    }
  }
  return closest;
}

// The theme, what it inherits (depth first), then hicolor; each theme once.
std::vector<std::string> theme_chain(const IconThemeSearch& search) {
  std::vector<std::string> chain;
  std::set<std::string> seen;
  std::vector<std::string> pending{search.theme};
  while (!pending.empty()) {
    std::string name = pending.front();
    pending.erase(pending.begin());
    // Skipping names already seen ends the loop even when themes inherit each other in a circle.
    if (name.empty() || !seen.insert(name).second) continue;
    chain.push_back(name);
    if (auto theme = load_theme(name, search)) {
      // Parents go to the front of the queue to keep the search depth first: if A inherits B and
      // C, and B inherits D, the chain is A, B, D, C.
      pending.insert(pending.begin(), theme->inherits.begin(), theme->inherits.end());
    }
  }
  // A theme that inherits hicolor by name has already given it an earlier place.
  if (seen.insert("hicolor").second) chain.push_back("hicolor");
  return chain;
}

}  // namespace

IconThemeSearch current_icon_theme_search() {
  IconThemeSearch search;
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home != '\0') search.base_dirs.push_back(fs::path(home) / ".icons");
  const char* data_home = std::getenv("XDG_DATA_HOME");
  // As in the tests for the other XDG variables, an empty value counts as unset.
  if (data_home != nullptr && *data_home != '\0') {
    search.base_dirs.push_back(fs::path(data_home) / "icons");
  } else if (home != nullptr && *home != '\0') {
    search.base_dirs.push_back(fs::path(home) / ".local/share/icons");
  }
  const char* data_dirs = std::getenv("XDG_DATA_DIRS");
  std::string dirs = data_dirs != nullptr && *data_dirs != '\0' ? data_dirs : "/usr/local/share:/usr/share";
  std::size_t start = 0;
  while (start <= dirs.size()) {
    // A missing colon turns into the string's length, so the last entry is taken too. Empty
    // entries are skipped: "/a::/b" gives /a/icons and /b/icons.
    const auto end = std::min(dirs.find(':', start), dirs.size());
    if (end > start) search.base_dirs.push_back(fs::path(dirs.substr(start, end - start)) / "icons");
    start = end + 1;
  }
  search.base_dirs.emplace_back("/usr/share/pixmaps");

  // Set beforehand, so the theme is defined even when there is no settings file to read.
  search.theme = "hicolor";
  const char* config_home = std::getenv("XDG_CONFIG_HOME");
  fs::path config = config_home != nullptr && *config_home != '\0' ? fs::path(config_home)
                    : home != nullptr                               ? fs::path(home) / ".config"
                                                                    : fs::path();
  if (!config.empty()) {
    if (auto settings = load_key_file(config / "gtk-3.0" / "settings.ini")) {
      search.theme = string_value(settings.get(), "Settings", "gtk-icon-theme-name", "hicolor");
    }
  }
  return search;
}

std::optional<fs::path> lookup_icon(const std::vector<std::string>& names, int size, const IconThemeSearch& search) {
  const auto chain = theme_chain(search);
  // Name order outranks theme order: the second name is tried only after the first has failed in
  // every theme of the chain.
  for (const auto& name : names) {
    // A name with a slash would act as a path into other folders instead of a file name.
    if (name.empty() || name.find('/') != std::string::npos) continue;
    for (const auto& theme_name : chain) {
      auto theme = load_theme(theme_name, search);
      // theme_chain also lists names whose index cannot be loaded; they are passed over here.
      if (!theme) continue;
      if (auto found = lookup_in_theme(name, size, theme_name, *theme, search)) return found;
    }
  }
  // Icons outside every theme, directly in the base folders.
  for (const auto& name : names) {
    if (name.empty() || name.find('/') != std::string::npos) continue;
    for (const auto& base : search.base_dirs) {
      for (const char* ext : kIconExtensions) {
        std::error_code ignored;
        // The wanted size plays no part here, as these files belong to no size folder.
        if (fs::is_regular_file(base / (name + ext), ignored)) return base / (name + ext);
      }
    }
  }
  return std::nullopt;
}

}  // namespace quorex::media
