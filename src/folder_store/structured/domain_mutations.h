#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/sqlite/database.h"
#include "core/uuid.h"
#include "folder_store/structured/domain_types.h"
#include "folder_store/structured/structured_error.h"

namespace quorex::folder_store::structured {

// What applying one mutation touched: one change entry, and the member of a member-level kind.
struct AppliedMutation {
  std::string affected_json;
  std::optional<Uuid> member_id;
};

// Applies one mutation inside the caller's open transaction (it never begins, commits or rolls
// back). Rows written before a failure stay in that transaction; the caller rolls it back.
// `commit_time_ms` must fit a signed 64-bit integer. A WriteMemberNote is refused as Invalid:
// notes take their own path around a staged file.
StructuredResult<AppliedMutation> apply_structured_domain_mutations(sqlite::Database& db,
                                                                    StructuredDomainMutation mutation,
                                                                    std::int64_t commit_time_ms);

// Invalid "{label} contains duplicate IDs" when any id occurs twice.
StructuredResult<void> check_unique_ids(const std::vector<Uuid>& ids, std::string_view label);

}  // namespace quorex::folder_store::structured
