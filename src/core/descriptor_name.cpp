/*
 * Resolves a path's leading descriptor link with readlink and puts the remaining names back behind
 * the result.
 */
#include "core/descriptor_name.h"

#include <unistd.h>

#include <climits>

namespace quorex {

std::string name_behind_descriptor(std::string_view path) {
  const std::string prefix = "/proc/" + std::to_string(::getpid()) + "/fd/";
  if (!path.starts_with(prefix)) return std::string(path);
  auto end = path.find('/', prefix.size());
  if (end == std::string_view::npos) end = path.size();
  const std::string descriptor(path.substr(0, end));
  char target[PATH_MAX];
  const auto length = ::readlink(descriptor.c_str(), target, sizeof target - 1);
  // A pipe or socket reads as text like "pipe:[81]", not an absolute path, so such a path is kept.
  if (length <= 0 || target[0] != '/') return std::string(path);
  return std::string(target, static_cast<std::size_t>(length)) + std::string(path.substr(end));
}

}  // namespace quorex
