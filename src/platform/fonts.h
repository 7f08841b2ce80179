#pragma once

#include <string>
#include <vector>

namespace quorex::platform {

// The installed font families, one name each (the user's language, else English, else
// the first name the family has), in the system's collection order.
std::vector<std::string> system_font_families();

}  // namespace quorex::platform
