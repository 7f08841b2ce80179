/*
 * Turns the key and value entries of a stored view into a `ViewStatePresentation`. Each key is
 * searched for in a fixed table, and its position there picks the field that takes the parsed
 * value; a key outside the table goes to `extra` with its value unparsed. The first failure ends
 * the read, and the partly filled state is dropped.
 */
#include "workspace/model/view_state.h"

#include <array>
#include <string_view>

namespace quorex::workspace {

namespace {

// The order is tied to the case numbers in `read_key`: a key's index here is the case that reads
// it.
constexpr std::array<std::string_view, 21> kViewKeys = {
    "viewMode",          "sortBy",          "sortDirection",        "sortCriteria",
    "filterGroup",       "groupByProperty", "groupDirection",       "boardsColumnProperty",
    "calendarDateSource", "calendarScope",  "calendarAnchorDate",   "calendarUnscheduledPanelOpen",
    "collapsedGroups",   "filterScope",     "showFiles",            "columnConfig",
    "calculationRowVisible", "itemSize",    "compactRows",          "viewOptionOverrides",
    "displayAsOverrides"};

template <class T>
json::ReadStatus into(T& field, const json::Value& value) {
  // The field's declared type picks the JSON reader, so changing a type in the struct changes what
  // the read accepts.
  field = QX_TRY(json::from_value<T>(value));
  return {};
}

json::ReadStatus read_key(ViewStatePresentation& s, std::size_t i, const json::Value& v) {
  switch (i) {
    case 0: return into(s.viewMode, v);
    case 1: return into(s.sortBy, v);
    case 2: return into(s.sortDirection, v);
    case 3: return into(s.sortCriteria, v);
    case 4: return into(s.filterGroup, v);
    case 5: return into(s.groupByProperty, v);
    case 6: return into(s.groupDirection, v);
    case 7: return into(s.boardsColumnProperty, v);
    case 8: return into(s.calendarDateSource, v);
    case 9: return into(s.calendarScope, v);
    case 10: return into(s.calendarAnchorDate, v);
    case 11: return into(s.calendarUnscheduledPanelOpen, v);
    case 12: return into(s.collapsedGroups, v);
    case 13: return into(s.filterScope, v);
    case 14: return into(s.showFiles, v);
    case 15: return into(s.columnConfig, v);
    case 16: return into(s.calculationRowVisible, v);
    case 17: return into(s.itemSize, v);
    case 18: return into(s.compactRows, v);
    case 19: return into(s.viewOptionOverrides, v);
    // Takes index 20, the last key. A key added to the table without its own case would also land
    // here and overwrite this field.
    default: return into(s.displayAsOverrides, v);
  }
}

}  // namespace

Result<ViewStatePresentation, json::ReadError> read_view_state_presentation(
    const std::vector<std::pair<std::string, json::Value>>& entries) {
  ViewStatePresentation state;
  // The fields can't show whether a key was given: `compactRows` read as false looks the same as
  // an absent one.
  std::array<bool, kViewKeys.size()> seen{};
  for (const auto& [key, value] : entries) {
    std::size_t i = 0;
    while (i < kViewKeys.size() && kViewKeys[i] != key) ++i;
    if (i == kViewKeys.size()) {
      state.extra.insert_or_assign(key, value);
      continue;
    }
    if (seen[i]) return fail(json::duplicate_field(kViewKeys[i]));
    seen[i] = true;
    QX_TRY_VOID(read_key(state, i, value));
  }
  return state;
}

}  // namespace quorex::workspace
