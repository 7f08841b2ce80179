#include "folder_store/workspace_access/listing_ranks.h"

#include <algorithm>
#include <limits>
#include <unordered_map>

#include "folder_store/workspace_access/cell_reads.h"
#include "folder_store/workspace_access/open_snapshot.h"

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

Result<std::optional<std::vector<std::uint32_t>>> rank_paths_by_property(WorkspaceAccess& access,
                                                                         const std::string& workspace_path,
                                                                         const std::string& property_id,
                                                                         const std::vector<std::string>& paths) {
  using Ranks = std::optional<std::vector<std::uint32_t>>;
  auto snapshot = QX_TRY(read_workspace_open_snapshot(access, workspace::WorkspaceOpenSelector{workspace_path, {}}));
  const auto def = std::ranges::find_if(snapshot.properties, [&](const auto& p) { return p.id == property_id; });
  if (def == snapshot.properties.end() || !listing_sort_key(*def, std::nullopt)) return Ranks{};
  std::vector<std::string> members;
  members.reserve(snapshot.files.size());
  for (const auto& file : snapshot.files) members.push_back(file.id);
  auto columns = QX_TRY(read_stored_columns(access, snapshot.descriptor.workspaceId, {property_id}, members));
  const double missing = *listing_sort_key(*def, std::nullopt);
  std::unordered_map<std::string_view, double> by_path;
  by_path.reserve(members.size());
  for (std::size_t i = 0; i < snapshot.files.size(); ++i) {
    auto key = listing_sort_key(*def, columns.front().cells[i]);
    if (!key) return Ranks{};
    by_path.emplace(snapshot.files[i].path, *key);
  }
  std::vector<double> keys;
  keys.reserve(paths.size());
  for (const auto& path : paths) {
    const auto found = by_path.find(path);
    keys.push_back(found == by_path.end() ? missing : found->second);
  }
  std::vector<double> distinct = keys;
  std::ranges::sort(distinct);
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
  std::vector<std::uint32_t> ranks;
  ranks.reserve(keys.size());
  for (double key : keys)
    ranks.push_back(static_cast<std::uint32_t>(std::ranges::lower_bound(distinct, key) - distinct.begin()));
  return Ranks{std::move(ranks)};
}

}  // namespace quorex::folder_store
