/*
 * Renames a path but fails with EEXIST when the target exists; the kernel checks and renames in
 * one step, leaving no gap.
 */
#include "platform/rename_no_replace.h"

#include <fcntl.h>
#include <stdio.h>

#include <cerrno>

namespace quorex::platform {

std::error_code rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
  // rename(2) would replace the target silently.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
    return {errno, std::system_category()};
  }
  return {};
}

}  // namespace quorex::platform
