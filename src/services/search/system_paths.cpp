/*
 * Decides from the path text alone whether a search skips an entry as system or application data,
 * testing the fixed folders first and the home folder's own second.
 */
#include "services/search/system_paths.h"

#include <string>

#include "core/utf8.h"

namespace quorex::search {

namespace {

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return out;
}

}  // namespace

bool is_skipped_system_path(std::string_view path, std::optional<std::string_view> root) {
  const std::string text = ascii_lower(to_utf8_lossy(path));
  for (std::string_view system : {"\\windows\\", "\\program files\\", "\\program files (x86)\\", "\\programdata\\"}) {
    if (text.find(system) != std::string::npos) return true;
  }
  for (std::string_view system : {"/proc/", "/sys/", "/dev/", "/run/"}) {
    if (std::string_view(path).starts_with(system)) return true;
  }
  if (!root) return false;
  std::string_view base = *root;
  while (base.size() > 1 && base.back() == '/') base.remove_suffix(1);
  if (!path.starts_with(base)) return false;
  std::string_view rest = path.substr(base.size());
  if (base != "/") {
    // Guards against a sibling with the same beginning: for base "/home/a" the path
    // "/home/ab/.cache" leaves "b/.cache", which has no leading slash and is kept.
    if (rest.empty() || rest.front() != '/') return false;
  }
  while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
  if (rest.empty()) return false;
  // Only the component right below the base counts, so for "/home/a" the path "/home/a/x/.cache"
  // is kept.
  const std::string first = ascii_lower(rest.substr(0, rest.find('/')));
  return first == "appdata" || first == ".cache" || first == ".local" || first == ".trash";
}

}  // namespace quorex::search
