/*
 * Turns errno values and error codes into message text, such as "No such file or directory (os
 * error 2)" for ENOENT on Linux.
 */
#include "core/io_error.h"

#include <cstring>

#include <fmt/format.h>

namespace quorex {

std::string io_error_text(int errno_value) {
  return fmt::format("{} (os error {})", std::strerror(errno_value), errno_value);
}

std::string io_error_text(const std::error_code& error) {
  if (error.category() == std::system_category() || error.category() == std::generic_category()) {
    return io_error_text(error.value());
  }
  // Other categories number their errors differently, so no errno suffix is added.
  return error.message();
}

}  // namespace quorex
