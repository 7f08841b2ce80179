#pragma once

#include <string>

namespace quorex::commands {

// A success value that is already JSON text.
struct JsonText {
  std::string text;
};

} // namespace quorex::commands
