#pragma once

#include <string_view>

#include "core/result.h"

namespace quorex::files {

// Refuses a path with a NUL byte: the system would read only the text before it.
Status check_path_text(std::string_view path);
// The same, and refuses a relative path.
Status check_absolute_path(std::string_view path);
// Refuses a name with a NUL byte as a path, and with `refusal` a name that holds a separator or
// is "." or ".." (it would name another folder than the one it is meant in).
Status check_file_name(std::string_view name, std::string_view refusal);

}  // namespace quorex::files
