#pragma once

#include <vector>

#include "workspace/model/property.h"

namespace quorex::workspace {

// The definitions of the global properties Tags, Rating and Calendar, in that order, with the
// ids "tags", "rating" and "calendar"; Tags carries `tag_options` in its configuration.
std::vector<PropertyDef> builtin_global_property_defs(std::vector<PropertyOption> tag_options);

}  // namespace quorex::workspace
