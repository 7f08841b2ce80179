#pragma once

#include <cstdint>
#include <string_view>

#include "core/sqlite/database.h"

namespace quorex::folder_store::structured {

inline constexpr std::int32_t kBundleApplicationId = sqlite::application_id_from_tag("QXWS");
inline constexpr std::int32_t kBundleSchemaVersion = 1;

// The metadata.db schema compiled into the program: 15 STRICT tables, 26 indexes and 7 guard
// triggers in one text with CR LF line ends. It is the bundle format: bundles verify only
// against the very text that created them, so no character of it may change.
std::string_view bundle_schema_sql();

}  // namespace quorex::folder_store::structured
