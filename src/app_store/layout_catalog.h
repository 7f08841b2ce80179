#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app_store/app_db_state.h"
#include "app_store/layout_record.h"
#include "core/result.h"

namespace quorex::app_store {

// The stored snapshot text of a Layout; none when no Layout has the id.
Result<std::optional<std::string>> get_layout_snapshot(AppDbState& state, std::string_view layout_id);

// Applies a commit in one transaction, in the order outgoing capture, upsert, delete, active
// Layout: wholly or not at all.
Status commit_layout(AppDbState& state, const LayoutCommit& commit);

// The active Layout as stored and every Layout's identity, oldest first, ties by id.
Result<WorkEnvironmentCatalogRecord> list_work_environment_catalog(AppDbState& state);

// The reply text of list_work_environment_catalog_cmd.
Result<std::string> encode_work_environment_catalog_reply(const WorkEnvironmentCatalogRecord& catalog);

// Operations on a connection that the caller holds; they take no lock.
// Inserts the record or replaces every column of the row with its id.
Status upsert_layout_record(sqlite::Database& db, const LayoutRecord& record);
// Replaces the whole catalog and the active Layout in one transaction.
Status replace_layout_catalog(sqlite::Database& db, const std::vector<LayoutRecord>& records,
                              const std::optional<std::string>& active_layout_id);

}  // namespace quorex::app_store
