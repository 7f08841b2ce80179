#pragma once

// Which filter conditions a search knows, and the evaluation of the filter tree against one
// found entry and, for members of Workspace Folders, their global property values.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "services/files/file_entry.h"
#include "workspace/model/filter.h"

namespace quorex::search {

namespace filter = workspace::search_filter;

struct GlobalPropertyValues {
  std::vector<std::string> tags;
  std::optional<double> rating;
  std::optional<std::pair<std::int64_t, bool>> calendar;  // instant, include-time flag
  bool has_tags_slot = false;
  bool has_rating_slot = false;
  bool has_calendar_slot = false;
};

// What an entry offers for a property.
using ActualValue = std::variant<std::monostate, std::string, double, std::vector<std::string>>;

std::vector<filter::FilterNode> select_search_conditions(const std::vector<filter::FilterNode>& nodes);

bool filter_group_matches(const std::vector<filter::FilterNode>& nodes, filter::FilterLogic logic,
                          const files::FileEntry& entry, const GlobalPropertyValues* globals);
bool filter_node_matches(const filter::FilterNode& node, const files::FileEntry& entry,
                         const GlobalPropertyValues* globals);
bool filter_condition_matches(std::string_view op, const ActualValue& actual,
                              const std::optional<filter::FilterValue>& expected);

double size_in_bytes(double n, const std::optional<std::string>& unit);

bool is_file_property(std::string_view property);
bool uses_global_property(const filter::FilterNode& node);

// The instant (milliseconds) of the local midnight starting the day `ms` falls on; none when
// that midnight is skipped or happens twice.
std::optional<std::int64_t> local_day_start_ms(std::int64_t ms);

}  // namespace quorex::search
