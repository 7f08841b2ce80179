#pragma once

#include <cstdint>
#include <string_view>

#include "core/sqlite/database.h"

namespace quorex::folder_store {

inline constexpr std::int32_t kProfileApplicationId = sqlite::application_id_from_tag("QXLP");
inline constexpr std::int32_t kProfileSchemaVersion = 3;
inline constexpr std::int32_t kMigratableProfileSchemaVersion = 2;

// The profile schema compiled into the program: 11 tables, 10 indexes and 9 triggers in one
// text with CR LF line ends, executed unchanged.
std::string_view profile_schema_sql();

// The text of one statement of that schema (without its ";"), found by the name of the object
// it creates; empty when there is none. The v2 migration runs these texts so that a migrated
// file stores exactly the definitions of a new one.
std::string_view profile_schema_statement(std::string_view object_name);

}  // namespace quorex::folder_store
