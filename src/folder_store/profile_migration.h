#pragma once

#include "core/sqlite/database.h"
#include "folder_store/profile_store_error.h"

namespace quorex::folder_store {

// Brings a version-2 profile database to version 3 in one transaction: rebuilds `folders` with
// developer_hidden (0 for every folder) and adds `network_bookmarks`. A failure leaves the
// version-2 file as it was. The connection must not be inside a transaction.
ProfileResult<void> migrate_profile_store_v2_to_v3(sqlite::Database& db);

}  // namespace quorex::folder_store
