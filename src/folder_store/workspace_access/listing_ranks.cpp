#include "folder_store/workspace_access/listing_ranks.h"

#include <algorithm>
#include <limits>
#include <unordered_map>

#include "core/sqlite/transaction.h"
#include "core/uuid.h"
#include "folder_store/property_definition_loader.h"
#include "folder_store/structured/catalog_readers.h"
#include "folder_store/structured/structured_error.h"
#include "folder_store/workspace_access/cell_reads.h"
#include "folder_store/workspace_access/workspace_frames.h"
#include "folder_store/workspace_data/member_files.h"
#include "folder_store/workspace_data/stored_cells.h"
#include "workspace/computations/member_paths.h"

namespace quorex::folder_store {

using workspace::PropertyType;

std::optional<double> listing_sort_key(const workspace::PropertyDef& property,
                                       const std::optional<workspace::PropertyValue>& value) {
  if (!reads_as_stored(property)) return std::nullopt;
  switch (property.type) {
    case PropertyType::Boolean:
      return value && value->valueBoolean.value_or(false) ? 1.0 : 0.0;
    case PropertyType::Date:
    case PropertyType::Calendar:
      return value ? static_cast<double>(value->valueDate.value_or(0)) : 0.0;
    case PropertyType::MultiSelect:
    case PropertyType::Tags:
      return value ? static_cast<double>(value->selectedOptions.size()) : 0.0;
    case PropertyType::Rating:
    case PropertyType::Number:
    case PropertyType::Time:
      return value ? value->valueNumber.value_or(0.0) : 0.0;
    case PropertyType::Select:
    case PropertyType::Status: {
      // The option named by the value's text, else by its first selected option.
      std::string id;
      if (value && value->valueText) id = *value->valueText;
      else if (value && !value->selectedOptions.empty()) id = value->selectedOptions.front();
      if (id.empty()) return std::numeric_limits<double>::infinity();
      if (!property.config) return std::nullopt;
      const auto& options = property.config->options;
      const auto found = std::ranges::find_if(options, [&](const auto& o) { return o.id == id; });
      if (found == options.end()) return std::nullopt;
      return static_cast<double>(found->sortOrder);
    }
    default:
      return std::nullopt;
  }
}

Result<std::optional<StoredSortKeys>> read_stored_sort_keys(WorkspaceAccess& access, const std::string& workspace_path,
                                                            const std::string& property_id) {
  using Keys = std::optional<StoredSortKeys>;
  const auto property = parse_uuid(property_id);
  if (!property) return Keys{};
  // The property, its active members and its values, read in one transaction of the workspace's
  // connection: no open snapshot is built or waited for.
  return with_workspace_reader(
      access, workspace_path, [&](sqlite::Database& db, const WorkspaceDescriptor& descriptor) -> Result<Keys> {
        std::optional<sqlite::Transaction> reading;
        if (!db.in_transaction()) {
          auto begun = sqlite::Transaction::begin(db);
          if (!begun) return fail("failed to read Workspace cells: " + begun.error().message);
          reading.emplace(std::move(*begun));
        }
        // Built-in global properties are not ordered here: their definitions are not read.
        const auto properties = QX_TRY(load_property_configs(db, {}));
        const auto def = std::ranges::find_if(properties, [&](const auto& p) { return p.id == property_id; });
        if (def == properties.end() || !listing_sort_key(*def, std::nullopt)) return Keys{};
        auto members = structured::list_active_member_paths(db);
        if (!members) return fail(structured::structured_error_text(members.error()));
        auto values = QX_TRY(workspace::StoredCellReader(db).read_property(*property));
        const auto root = workspace::workspace_root(descriptor);
        StoredSortKeys keys{{}, *listing_sort_key(*def, std::nullopt)};
        keys.by_path.reserve(members->size());
        for (const auto& member : *members) {
          std::optional<workspace::PropertyValue> value;
          auto found = values.find(member.member_id);
          if (found != values.end() && !workspace::is_empty(found->second)) value = std::move(found->second);
          auto key = listing_sort_key(*def, value);
          if (!key) return Keys{};
          keys.by_path.emplace(workspace::member_path_text(root, member.relative_path), *key);
        }
        return Keys{std::move(keys)};
      });
}

std::vector<std::uint32_t> rank_paths(const StoredSortKeys& keys, const std::vector<std::string>& paths) {
  std::vector<double> placed;
  placed.reserve(paths.size());
  for (const auto& path : paths) {
    const auto found = keys.by_path.find(path);
    placed.push_back(found == keys.by_path.end() ? keys.missing : found->second);
  }
  std::vector<double> distinct = placed;
  std::ranges::sort(distinct);
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
  std::vector<std::uint32_t> ranks;
  ranks.reserve(placed.size());
  for (double key : placed)
    ranks.push_back(static_cast<std::uint32_t>(std::ranges::lower_bound(distinct, key) - distinct.begin()));
  return ranks;
}

}  // namespace quorex::folder_store
