/*
 * Wraps read_file_bytes with its default size limit and turns the error code into message text.
 */
#include "core/read_file.h"

#include "core/file_bytes.h"
#include "core/io_error.h"

namespace quorex {

Result<std::string> read_whole_file(const std::filesystem::path& path) {
  auto bytes = read_file_bytes(path);
  if (!bytes) return fail(io_error_text(bytes.error()));
  return std::move(*bytes);
}

}  // namespace quorex
