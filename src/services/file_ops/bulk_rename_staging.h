#pragma once

// Per-item steps of a bulk rename: the catalog staging path of each planned rename and the
// recovery entry of each item a rollback could not put back.

#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/result.h"
#include "services/file_ops/bulk_rename.h"

namespace quorex::services::file_ops {

// (source, staging path) per rename, in plan order: the source's folder joined with
// ".quorex-catalog-bulk-rename-{uuid}-{position}".
Result<std::vector<std::pair<std::string, std::string>>> bulk_rename_staging_paths(
    const std::vector<BulkRenamePath>& plan);

// One entry per recorded failure (plan position to message), in position order; the current
// path is given only when something exists at the item's last known path.
std::vector<BulkRenameRecoveryPath> bulk_rename_recovery_entries(const std::map<std::size_t, std::string>& failures,
                                                                 const std::vector<BulkRenamePlanEntry>& items);

}  // namespace quorex::services::file_ops
