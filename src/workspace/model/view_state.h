#pragma once

// The view state of a saved view as the presentation document stores it: the 21 view keys of
// `SavedWorkspaceView`, with looser value kinds, beside the view's id, name and icon, and the
// keys the reader does not know kept for the next write.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "json/json.h"

namespace quorex::workspace {

struct ViewStatePresentation {
  std::optional<std::string> viewMode;
  std::optional<std::string> sortBy;
  std::optional<std::string> sortDirection;
  std::optional<json::Value> sortCriteria;  // kept unparsed
  std::optional<json::Value> filterGroup;   // kept unparsed
  std::optional<std::string> groupByProperty;
  std::optional<std::string> groupDirection;
  std::optional<std::string> boardsColumnProperty;
  std::optional<std::string> calendarDateSource;
  std::optional<std::string> calendarScope;
  std::optional<std::int64_t> calendarAnchorDate;
  std::optional<bool> calendarUnscheduledPanelOpen;
  std::optional<std::vector<std::string>> collapsedGroups;
  std::optional<std::string> filterScope;
  std::optional<bool> showFiles;
  std::vector<json::Value> columnConfig;
  bool calculationRowVisible = false;
  std::optional<double> itemSize;
  bool compactRows = false;
  std::optional<json::Value> viewOptionOverrides;
  std::optional<json::Value> displayAsOverrides;
  // Keys that are none of the 21, with their values; a later entry replaces an earlier one.
  std::map<std::string, json::Value> extra;
};

// Reads the view state from the entries a stored saved view held besides its id, name and
// icon, in document order. A view key given twice fails with "duplicate field `<key>`".
Result<ViewStatePresentation, json::ReadError> read_view_state_presentation(
    const std::vector<std::pair<std::string, json::Value>>& entries);

}  // namespace quorex::workspace
