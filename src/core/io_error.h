#pragma once

#include <string>
#include <system_error>

namespace quorex {

// The text of an I/O error: the system's message for its code and " (os error <code>)".
std::string io_error_text(int errno_value);
std::string io_error_text(const std::error_code& error);

}  // namespace quorex
