#pragma once

// Saved views with their sort criteria and columns, the default view, the page presentation
// and the whole workspace schema, as they travel between the interface and the core.

#include <concepts>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "json/json.h"
#include "json/reader_once.h"
#include "workspace/model/filter.h"
#include "workspace/model/property.h"
#include "workspace/model/writing.h"

namespace quorex::workspace {

struct SortCriteria {
  std::string property;
  std::string order;  // the interface sends "asc" or "desc"; not checked
  friend bool operator==(const SortCriteria&, const SortCriteria&) = default;
};

struct SavedColumnConfig {
  std::string id;
  bool visible = false;
  std::int32_t width = 0;
  std::int32_t order = 0;
  bool frozen = false;
  std::string calculation;  // "none" and the empty text are not written
  std::optional<bool> wrap;
  friend bool operator==(const SavedColumnConfig&, const SavedColumnConfig&) = default;
};

struct DefaultViewConfig {
  std::optional<std::string> sortBy;
  std::optional<std::string> sortDirection;
  std::optional<std::string> groupBy;
  friend bool operator==(const DefaultViewConfig&, const DefaultViewConfig&) = default;
};

struct WorkspacePageConfig {
  std::vector<std::string> propertyOrder;
  std::map<std::string, std::string> propertyVisibility;  // property id to "always", "hidden", ...
  bool compactProperties = false;
  bool fullWidth = false;
  friend bool operator==(const WorkspacePageConfig&, const WorkspacePageConfig&) = default;
};

struct SavedWorkspaceView {
  std::string id;
  std::string name;
  std::optional<std::string> icon;
  std::string viewMode;
  std::optional<std::string> sortBy;
  std::optional<std::string> sortDirection;
  std::optional<std::vector<SortCriteria>> sortCriteria;
  std::optional<saved_view_filter::FilterGroup> filterGroup;
  std::optional<std::string> groupByProperty;
  std::optional<std::string> groupDirection;  // written as null when absent
  std::optional<std::string> boardsColumnProperty;
  std::optional<std::string> calendarDateSource;
  std::optional<std::string> calendarScope;
  std::optional<std::int64_t> calendarAnchorDate;
  std::optional<bool> calendarUnscheduledPanelOpen;
  std::optional<std::vector<std::string>> collapsedGroups;
  std::optional<std::string> filterScope;
  std::optional<bool> showFiles;
  std::vector<SavedColumnConfig> columnConfig;
  bool calculationRowVisible = false;
  std::optional<double> itemSize;
  bool compactRows = false;
  std::optional<json::Value> viewOptionOverrides;  // kept as given; never a JSON null
  std::optional<json::Value> displayAsOverrides;
  friend bool operator==(const SavedWorkspaceView&, const SavedWorkspaceView&) = default;
};

struct WorkspaceSchema {
  std::uint32_t version = 0;
  std::optional<std::string> workspaceId;
  std::optional<std::string> name;
  std::optional<std::string> icon;
  std::optional<OptionColor> iconColor;
  std::vector<PropertyDef> properties;
  std::optional<WorkspacePageConfig> page;
  std::optional<DefaultViewConfig> defaultView;
  std::vector<SavedWorkspaceView> savedViews;
  std::optional<std::string> activeViewId;  // read only; never written
  friend bool operator==(const WorkspaceSchema&, const WorkspaceSchema&) = default;
};

// Writers: keys in declaration order, with the omissions of each record.
template <class W>
void write_json(W& w, const SortCriteria& criteria);
template <class W>
void write_json(W& w, const SavedColumnConfig& column);
template <class W>
void write_json(W& w, const DefaultViewConfig& view);
template <class W>
void write_json(W& w, const WorkspacePageConfig& page);
template <class W>
void write_json(W& w, const SavedWorkspaceView& view);
template <class W>
void write_json(W& w, const WorkspaceSchema& schema);

template <std::same_as<SortCriteria> T>
auto json_description(json::Tag<T>) {
  using S = T;
  return json::record<S>("SortCriteria", json::required("property", &S::property), json::required("order", &S::order));
}

template <std::same_as<SavedColumnConfig> T>
auto json_description(json::Tag<T>) {
  using C = T;
  return json::record<C>("SavedColumnConfig", json::required("id", &C::id), json::required("visible", &C::visible),
                         json::required("width", &C::width), json::required("order", &C::order),
                         json::defaulted("frozen", &C::frozen), json::defaulted("calculation", &C::calculation),
                         json::optional_defaulted("wrap", &C::wrap));
}

template <std::same_as<DefaultViewConfig> T>
auto json_description(json::Tag<T>) {
  using D = T;
  return json::record<D>("DefaultViewConfig", json::optional("sortBy", &D::sortBy),
                         json::optional("sortDirection", &D::sortDirection), json::optional("groupBy", &D::groupBy));
}

template <std::same_as<WorkspacePageConfig> T>
auto json_description(json::Tag<T>) {
  using P = T;
  return json::record<P>("WorkspacePageConfig", json::defaulted("propertyOrder", &P::propertyOrder),
                         json::defaulted("propertyVisibility", &P::propertyVisibility),
                         json::defaulted("compactProperties", &P::compactProperties),
                         json::defaulted("fullWidth", &P::fullWidth));
}

template <std::same_as<SavedWorkspaceView> T>
auto json_description(json::Tag<T>) {
  using V = T;
  return json::record<V>(
      "SavedWorkspaceView", json::required("id", &V::id), json::required("name", &V::name),
      json::optional("icon", &V::icon), json::required("viewMode", &V::viewMode), json::optional("sortBy", &V::sortBy),
      json::optional("sortDirection", &V::sortDirection), json::optional("sortCriteria", &V::sortCriteria),
      json::optional("filterGroup", &V::filterGroup), json::optional("groupByProperty", &V::groupByProperty),
      json::optional_defaulted("groupDirection", &V::groupDirection),
      json::optional("boardsColumnProperty", &V::boardsColumnProperty),
      json::optional("calendarDateSource", &V::calendarDateSource),
      json::optional("calendarScope", &V::calendarScope),
      json::optional("calendarAnchorDate", &V::calendarAnchorDate),
      json::optional("calendarUnscheduledPanelOpen", &V::calendarUnscheduledPanelOpen),
      json::optional("collapsedGroups", &V::collapsedGroups), json::optional("filterScope", &V::filterScope),
      json::optional("showFiles", &V::showFiles), json::defaulted("columnConfig", &V::columnConfig),
      json::defaulted("calculationRowVisible", &V::calculationRowVisible), json::optional("itemSize", &V::itemSize),
      json::defaulted("compactRows", &V::compactRows),
      json::optional_defaulted("viewOptionOverrides", &V::viewOptionOverrides),
      json::optional_defaulted("displayAsOverrides", &V::displayAsOverrides));
}

template <std::same_as<WorkspaceSchema> T>
auto json_description(json::Tag<T>) {
  using S = T;
  return json::record<S>("WorkspaceSchema", json::required("version", &S::version),
                         json::optional("workspaceId", &S::workspaceId), json::optional("name", &S::name),
                         json::optional("icon", &S::icon), json::optional("iconColor", &S::iconColor),
                         json::defaulted("properties", &S::properties), json::optional_defaulted("page", &S::page),
                         json::optional("defaultView", &S::defaultView), json::defaulted("savedViews", &S::savedViews),
                         json::optional_defaulted("activeViewId", &S::activeViewId));
}

}  // namespace quorex::workspace

QX_WORKSPACE_WRITE(quorex::workspace::SortCriteria)
QX_WORKSPACE_WRITE(quorex::workspace::SavedColumnConfig)
QX_WORKSPACE_WRITE(quorex::workspace::DefaultViewConfig)
QX_WORKSPACE_WRITE(quorex::workspace::WorkspacePageConfig)
QX_WORKSPACE_WRITE(quorex::workspace::SavedWorkspaceView)
QX_WORKSPACE_WRITE(quorex::workspace::WorkspaceSchema)

QX_JSON_READ_ONCE(quorex::workspace::SortCriteria)
QX_JSON_READ_ONCE(quorex::workspace::SavedColumnConfig)
QX_JSON_READ_ONCE(quorex::workspace::DefaultViewConfig)
QX_JSON_READ_ONCE(quorex::workspace::WorkspacePageConfig)
QX_JSON_READ_ONCE(quorex::workspace::SavedWorkspaceView)
QX_JSON_READ_ONCE(quorex::workspace::WorkspaceSchema)
