/*
 * Makes a hidden staging path for each planned rename, and turns the failures of a rollback into
 * recovery entries. The two functions share no state; the second looks at the disk to tell where
 * an item is now.
 */
#include "services/file_ops/bulk_rename_staging.h"

#include <filesystem>

#include <fmt/format.h>

#include "services/file_ops/path_text.h"
#include "core/uuid.h"

namespace quorex::services::file_ops {

namespace fs = std::filesystem;

Result<std::vector<std::pair<std::string, std::string>>> bulk_rename_staging_paths(
    const std::vector<BulkRenamePath>& plan) {
  std::vector<std::pair<std::string, std::string>> pairs;
  pairs.reserve(plan.size());
  for (std::size_t position = 0; position < plan.size(); ++position) {
    const fs::path source(plan[position].source);
    const fs::path folder = source.parent_path();
    // A bare name has an empty parent, and "/" is its own parent. One such source fails the whole
    // list.
    if (folder.empty() || folder == source) {
      return fail(fmt::format("Source path has no parent: {}", plan[position].source));
    }
    // Each item gets its own random id, and the third item's name ends in "-2".
    const auto name = fmt::format(".quorex-catalog-bulk-rename-{}-{}", Uuid::random_v4().to_string(), position);
    pairs.emplace_back(plan[position].source, path_text(folder / name));
  }
  return pairs;
}

std::vector<BulkRenameRecoveryPath> bulk_rename_recovery_entries(const std::map<std::size_t, std::string>& failures,
                                                                 const std::vector<BulkRenamePlanEntry>& items) {
  std::vector<BulkRenameRecoveryPath> entries;
  entries.reserve(failures.size());
  for (const auto& [position, error] : failures) {
    // at() throws when a failure names a position outside the plan.
    const auto& item = items.at(position);
    std::optional<std::string> current;
    if (path_entry_exists(item.current_path)) current = path_text(item.current_path);
    entries.push_back(BulkRenameRecoveryPath{item.source, std::move(current), error});
  }
  return entries;
}

}  // namespace quorex::services::file_ops
