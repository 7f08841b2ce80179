#pragma once

// The requests the interface sends to the workspace commands: cell requests, value
// mutations, the open selector, tag upserts, and the argument forms of the enumerations and
// maps whose refusal texts differ from their record forms.

#include <concepts>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "json/json.h"
#include "json/reader_once.h"
#include "workspace/model/property.h"

namespace quorex::workspace {

struct WorkspaceCellKey {
  std::string fileId;
  std::string propertyId;
  friend bool operator==(const WorkspaceCellKey&, const WorkspaceCellKey&) = default;
};

// Why cells are wanted: shown, fetched ahead, or needed for a whole view.
enum class WorkspaceCellDemand { Presentation, Overscan, Semantic };

struct WorkspaceCellRequest {
  std::string workspaceId;
  std::vector<WorkspaceCellKey> cells;
  WorkspaceCellDemand demand = WorkspaceCellDemand::Presentation;
  std::uint64_t requestRevision = 0;
};

struct WorkspacePropertyValueMutation {
  std::string propertyId;
  std::optional<PropertyValue> value;  // none clears the cell
  friend bool operator==(const WorkspacePropertyValueMutation&, const WorkspacePropertyValueMutation&) = default;
};

// Which workspace to open; choosing between the two is the store's business.
struct WorkspaceOpenSelector {
  std::optional<std::string> path;
  std::optional<std::string> workspaceId;
};

struct GlobalTagUpsertRequest {
  std::string tagId;
  std::string label;
  std::optional<std::string> icon;
  std::optional<std::string> colorJson;  // an option colour's JSON text, not parsed here
};

// Which header of a folder `set_folder_header_hidden_cmd` hides or shows.
enum class FolderHeaderMode { File, Page };

// The `direction` argument of `create_relation_property_cmd`: read as a RelationDirection,
// but an unknown name lists the names in the "one of" form.
struct RelationDirectionArgument {
  RelationDirection value = RelationDirection::OneWay;
};

// The `formulaConfigs` argument of `update_formula_property_cmd`: property id to configuration.
using FormulaConfigs = std::map<std::string, PropertyConfig>;

template <std::same_as<WorkspaceCellKey> T>
auto json_description(json::Tag<T>) {
  using K = T;
  return json::record<K>("WorkspaceCellKey", json::required("fileId", &K::fileId),
                         json::required("propertyId", &K::propertyId));
}

template <std::same_as<WorkspaceCellDemand> T>
auto json_description(json::Tag<T>) {
  using D = T;
  return json::names<D>({{D::Presentation, "presentation"}, {D::Overscan, "overscan"}, {D::Semantic, "semantic"}});
}

template <std::same_as<WorkspaceCellRequest> T>
auto json_description(json::Tag<T>) {
  using R = T;
  return json::record<R>("WorkspaceCellRequest", json::required("workspaceId", &R::workspaceId),
                         json::required("cells", &R::cells), json::required("demand", &R::demand),
                         json::required("requestRevision", &R::requestRevision));
}

template <std::same_as<WorkspacePropertyValueMutation> T>
auto json_description(json::Tag<T>) {
  using M = T;
  return json::record<M>("WorkspacePropertyValueMutation", json::required("propertyId", &M::propertyId),
                         json::optional("value", &M::value));
}

template <std::same_as<WorkspaceOpenSelector> T>
auto json_description(json::Tag<T>) {
  using S = T;
  return json::record<S>("WorkspaceOpenSelector", json::optional("path", &S::path),
                         json::optional("workspaceId", &S::workspaceId));
}

template <std::same_as<GlobalTagUpsertRequest> T>
auto json_description(json::Tag<T>) {
  using G = T;
  return json::record<G>("GlobalTagUpsertRequest", json::required("tagId", &G::tagId),
                         json::required("label", &G::label), json::optional("icon", &G::icon),
                         json::optional("colorJson", &G::colorJson));
}

template <std::same_as<FolderHeaderMode> T>
auto json_description(json::Tag<T>) {
  using M = T;
  return json::names<M>({{M::File, "file"}, {M::Page, "page"}});
}

}  // namespace quorex::workspace

namespace quorex::json {

template <>
struct Reader<workspace::RelationDirectionArgument> : ReaderBase<workspace::RelationDirectionArgument> {
  template <class S>
  static Result<workspace::RelationDirectionArgument, ReadError> read_from(S source) {
    return source.enumeration([](std::string_view name) -> Result<workspace::RelationDirectionArgument, ReadError> {
      using D = workspace::RelationDirection;
      if (name == "one-way") return workspace::RelationDirectionArgument{D::OneWay};
      if (name == "two-way") return workspace::RelationDirectionArgument{D::TwoWay};
      return fail(ReadError{"unknown variant `" + std::string(name) + "`, expected one of `one-way`, `two-way`"});
    });
  }
};

}  // namespace quorex::json

QX_JSON_READ_ONCE(quorex::workspace::WorkspaceCellDemand)
QX_JSON_READ_ONCE(quorex::workspace::WorkspaceCellRequest)
QX_JSON_READ_ONCE(quorex::workspace::WorkspacePropertyValueMutation)
QX_JSON_READ_ONCE(quorex::workspace::WorkspaceOpenSelector)
QX_JSON_READ_ONCE(quorex::workspace::GlobalTagUpsertRequest)
QX_JSON_READ_ONCE(quorex::workspace::FolderHeaderMode)
