#pragma once

#include <string_view>

#include "core/result.h"

namespace quorex::files {

// Refuses a path with a NUL byte: the system would read only the text before it.
Status check_path_text(std::string_view path);
// The same, and refuses a relative path.
Status check_absolute_path(std::string_view path);

}  // namespace quorex::files
