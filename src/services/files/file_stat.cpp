/*
 * Reads a file's size and last-write time through links; the stricter entry point first checks
 * that the path is absolute and leads to a regular file.
 */
#include "services/files/file_stat.h"

#include "core/io_error.h"
#include "platform/file_status.h"
#include "services/files/file_entry.h"
#include "services/files/path_argument.h"

namespace quorex::files {

Result<FileStatResult> stat_size_and_modified(const std::string& path) {
  auto status = platform::file_status(path, platform::Follow::yes);
  if (!status) return fail("Failed to stat file: " + io_error_text(status.error()));
  return FileStatResult{status->size, unix_ms(status->modified).value_or(0)};
}

Result<FileStatResult> regular_file_identity(const std::string& path) {
  QX_TRY_VOID(check_absolute_path(path));
  // The kind is that of a link's target: a link to a folder is refused, and a dangling one does
  // not exist.
  auto status = platform::file_status(path, platform::Follow::yes);
  if (!status) return fail("File does not exist");
  if (status->kind != platform::FileKind::regular) return fail("Path is not a file");
  return stat_size_and_modified(path);
}

}  // namespace quorex::files
