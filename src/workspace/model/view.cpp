#include "workspace/model/view.h"

namespace quorex::workspace {

namespace {

template <class W>
void optional_boolean(W& w, std::string_view key, const std::optional<bool>& value) {
  if (!value) return;
  w.key(key);
  w.boolean(*value);
}

template <class W>
void true_flag(W& w, std::string_view key, bool value) {
  if (!value) return;
  w.key(key);
  w.boolean(true);
}

}  // namespace

template <class W>
void write_json(W& w, const SortCriteria& c) {
  w.begin_object();
  writing::text(w, "property", c.property);
  writing::text(w, "order", c.order);
  w.end_object();
}

template <class W>
void write_json(W& w, const SavedColumnConfig& c) {
  w.begin_object();
  writing::text(w, "id", c.id);
  w.key("visible");
  w.boolean(c.visible);
  w.key("width");
  w.integer(c.width);
  w.key("order");
  w.integer(c.order);
  w.key("frozen");
  w.boolean(c.frozen);
  if (!c.calculation.empty() && c.calculation != "none") writing::text(w, "calculation", c.calculation);
  optional_boolean(w, "wrap", c.wrap);
  w.end_object();
}

template <class W>
void write_json(W& w, const DefaultViewConfig& v) {
  w.begin_object();
  writing::optional_text(w, "sortBy", v.sortBy);
  writing::optional_text(w, "sortDirection", v.sortDirection);
  writing::optional_text(w, "groupBy", v.groupBy);
  w.end_object();
}

template <class W>
void write_json(W& w, const WorkspacePageConfig& p) {
  w.begin_object();
  if (!p.propertyOrder.empty()) {
    w.key("propertyOrder");
    writing::texts(w, p.propertyOrder);
  }
  if (!p.propertyVisibility.empty()) {
    w.key("propertyVisibility");
    w.begin_object();
    for (const auto& [id, visibility] : p.propertyVisibility) writing::text(w, id, visibility);
    w.end_object();
  }
  true_flag(w, "compactProperties", p.compactProperties);
  true_flag(w, "fullWidth", p.fullWidth);
  w.end_object();
}

template <class W>
void write_json(W& w, const SavedWorkspaceView& v) {
  w.begin_object();
  writing::text(w, "id", v.id);
  writing::text(w, "name", v.name);
  writing::optional_text(w, "icon", v.icon);
  writing::text(w, "viewMode", v.viewMode);
  writing::optional_text(w, "sortBy", v.sortBy);
  writing::optional_text(w, "sortDirection", v.sortDirection);
  if (v.sortCriteria) {
    w.key("sortCriteria");
    writing::list(w, *v.sortCriteria);
  }
  if (v.filterGroup) {
    w.key("filterGroup");
    saved_view_filter::write_json(w, *v.filterGroup);
  }
  writing::optional_text(w, "groupByProperty", v.groupByProperty);
  w.key("groupDirection");
  if (v.groupDirection) {
    w.string(*v.groupDirection);
  } else {
    w.null();
  }
  writing::optional_text(w, "boardsColumnProperty", v.boardsColumnProperty);
  writing::optional_text(w, "calendarDateSource", v.calendarDateSource);
  writing::optional_text(w, "calendarScope", v.calendarScope);
  if (v.calendarAnchorDate) {
    w.key("calendarAnchorDate");
    w.integer(*v.calendarAnchorDate);
  }
  optional_boolean(w, "calendarUnscheduledPanelOpen", v.calendarUnscheduledPanelOpen);
  if (v.collapsedGroups) {
    w.key("collapsedGroups");
    writing::texts(w, *v.collapsedGroups);
  }
  writing::optional_text(w, "filterScope", v.filterScope);
  optional_boolean(w, "showFiles", v.showFiles);
  if (!v.columnConfig.empty()) {
    w.key("columnConfig");
    writing::list(w, v.columnConfig);
  }
  true_flag(w, "calculationRowVisible", v.calculationRowVisible);
  if (v.itemSize) {
    w.key("itemSize");
    w.number(*v.itemSize);
  }
  true_flag(w, "compactRows", v.compactRows);
  if (v.viewOptionOverrides) {
    w.key("viewOptionOverrides");
    w.raw(*v.viewOptionOverrides);
  }
  if (v.displayAsOverrides) {
    w.key("displayAsOverrides");
    w.raw(*v.displayAsOverrides);
  }
  w.end_object();
}

template <class W>
void write_json(W& w, const WorkspaceSchema& s) {
  w.begin_object();
  w.key("version");
  w.integer(s.version);
  writing::optional_text(w, "workspaceId", s.workspaceId);
  writing::optional_text(w, "name", s.name);
  writing::optional_text(w, "icon", s.icon);
  if (s.iconColor) {
    w.key("iconColor");
    write_json(w, *s.iconColor);
  }
  w.key("properties");
  writing::list(w, s.properties);
  if (s.page) {
    w.key("page");
    write_json(w, *s.page);
  }
  if (s.defaultView) {
    w.key("defaultView");
    write_json(w, *s.defaultView);
  }
  if (!s.savedViews.empty()) {
    w.key("savedViews");
    writing::list(w, s.savedViews);
  }
  w.end_object();
}

QX_WORKSPACE_WRITERS(const SortCriteria&)
QX_WORKSPACE_WRITERS(const SavedColumnConfig&)
QX_WORKSPACE_WRITERS(const DefaultViewConfig&)
QX_WORKSPACE_WRITERS(const WorkspacePageConfig&)
QX_WORKSPACE_WRITERS(const SavedWorkspaceView&)
QX_WORKSPACE_WRITERS(const WorkspaceSchema&)

}  // namespace quorex::workspace
