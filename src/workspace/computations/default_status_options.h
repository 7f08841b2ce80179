#pragma once

#include <vector>

#include "workspace/model/property.h"

namespace quorex::workspace {

// The options a status property starts with when it is created without any: "Not Started"
// (gray), "In Progress" (yellow) and "Done" (green), each with a new id and no icon.
std::vector<PropertyOption> default_status_options();

}  // namespace quorex::workspace
