#pragma once

// Rewrites a bundle that still keeps Tags, Rating or Calendar as ordinary local properties
// into the global slot form, in one transaction.

#include <cstdint>
#include <optional>

#include "core/sqlite/database.h"
#include "core/uuid.h"
#include "folder_store/structured/change_set.h"
#include "folder_store/structured/structured_error.h"

namespace quorex::folder_store::structured {

// None when the bundle holds no legacy Tags, Rating or Calendar property (nothing is written
// and no transaction is opened). Otherwise tag options become capsules from `profile_id`,
// values move to the slot rows, the legacy properties are replaced by the slot markers and the
// commit revision advances; any failure rolls the whole conversion back.
//
// A member that already has a slot value keeps it (the legacy copy is skipped), and a local
// property that holds a slot's name fails the conversion with a message naming it.
StructuredResult<std::optional<StructuredChangeSet>> convert_legacy_global_properties(sqlite::Database& db,
                                                                                      const Uuid& profile_id,
                                                                                      std::uint64_t now_ms);

}  // namespace quorex::folder_store::structured
