/*
 * Finds the sources whose last name is already taken in a destination folder, by looking each one
 * up there with stat; nothing on disk is changed.
 */
#include "services/filesystem/conflicting_names.h"

#include <sys/stat.h>

#include <optional>
#include <string_view>

#include "core/utf8.h"
#include "services/filesystem/path_argument.h"

namespace quorex::services {

namespace {

// The last component, trailing "/" and "/." ignored; none for the root, "" and "..".
std::optional<std::string_view> final_name(std::string_view path) {
  while (true) {
    if (path.ends_with('/')) {
      path.remove_suffix(1);
    } else if (path == "." || path.ends_with("/.")) {
      // Takes off just the dot and leaves the slash to the next round: "a/./" shrinks to "a/.",
      // "a/" and then "a".
      path.remove_suffix(1);
    } else {
      break;
    }
  }
  const auto slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (name.empty() || name == "..") return std::nullopt;
  return name;
}

}  // namespace

std::vector<std::string> conflicting_names(const std::vector<std::string>& sources, const std::string& destination) {
  std::vector<std::string> names;
  if (unusable_path_reason(destination)) return names;
  const std::string folder = destination.ends_with('/') ? destination : destination + "/";
  for (const auto& source : sources) {
    // A NUL would end the C string given to stat early, and a different, shorter name would be
    // looked up.
    if (source.find('\0') != std::string::npos) continue;
    auto name = final_name(source);
    if (!name || !is_valid_utf8(*name)) continue;
    struct stat info {};
    // stat follows links, so a link whose target is missing does not count as a conflict.
    if (::stat((folder + std::string(*name)).c_str(), &info) == 0) names.emplace_back(*name);
  }
  return names;
}

}  // namespace quorex::services
