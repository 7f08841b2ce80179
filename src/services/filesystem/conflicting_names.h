#pragma once

#include <string>
#include <vector>

namespace quorex::services {

// The last names of `sources` that already name an entry in `destination` (links followed),
// in request order with repeats. Sources without a usable UTF-8 name are skipped; a
// destination that is not an absolute path holds nothing.
std::vector<std::string> conflicting_names(const std::vector<std::string>& sources, const std::string& destination);

}  // namespace quorex::services
