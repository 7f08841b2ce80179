/*
 * Checks path and name texts before they are used; the stricter checks run the NUL check first, so
 * its error wins.
 */
#include "services/files/path_argument.h"

#include <string>

#include "core/utf8.h"

namespace quorex::files {

Status check_path_text(std::string_view path) {
  if (path.find('\0') != std::string_view::npos) return fail("Path contains a NUL byte");
  return {};
}

Status check_absolute_path(std::string_view path) {
  QX_TRY_VOID(check_path_text(path));
  // An empty path is refused here too. The lossy conversion keeps the message valid UTF-8.
  if (!path.starts_with('/')) return fail("Path is not absolute: " + to_utf8_lossy(path));
  return {};
}

Status check_file_name(std::string_view name, std::string_view refusal) {
  QX_TRY_VOID(check_path_text(name));
  if (name.find('/') != std::string_view::npos || name == "." || name == "..") return fail(std::string(refusal));
  return {};
}

}  // namespace quorex::files
