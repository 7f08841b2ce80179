#pragma once

#include <string>
#include <string_view>

namespace quorex::json {

// Re-indents compact JSON: every member and element on its own line, two spaces a level, a
// blank after each colon, empty objects and arrays kept as "{}" and "[]", no final newline.
std::string indent_compact(std::string_view compact);

}  // namespace quorex::json
