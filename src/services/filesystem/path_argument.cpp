#include "services/filesystem/path_argument.h"

namespace quorex::services {

std::optional<std::string> unusable_path_reason(std::string_view path) {
  // A NUL would end the name the system sees early and so name another file.
  if (path.find('\0') != std::string_view::npos) return "path contains a NUL byte";
  if (!path.starts_with('/')) return "path is not absolute";
  return std::nullopt;
}

}  // namespace quorex::services
