#pragma once

// The two filter trees and the search scope. Both trees are groups of conditions and nested
// groups tagged by "type" ("condition" or "group"), but they are distinct types with their
// own rules: the search tree (strict, read only) and the saved-view tree (free-text joins,
// raw condition values, an older flat layout; read and written).
//
// The node readers walk parsed trees themselves, counting depth toward the record layer's
// nesting limit, because below the first level a node's tag may also be a variant index and
// a group's logic may be given as {"and": {}}: rules of members that were set aside while the
// tag was looked for, which the generic tagged reader does not have.

#include <concepts>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "json/json.h"
#include "json/reader_once.h"
#include "workspace/model/writing.h"

namespace quorex::workspace {

namespace search_filter {

enum class FilterLogic { And, Or };

// Untagged: told apart by the JSON kind.
struct FilterValue : std::variant<bool, double, std::string, std::vector<std::string>> {
  using Base = std::variant<bool, double, std::string, std::vector<std::string>>;
  using Base::Base;
  FilterValue() = default;
  friend bool operator==(const FilterValue&, const FilterValue&) = default;
};

struct FilterNode;

struct Condition {
  std::string id;
  std::string property;
  std::string operator_;
  std::optional<FilterValue> value;
  std::optional<std::string> sizeUnit;
  friend bool operator==(const Condition&, const Condition&) = default;
};

struct Group {
  std::string id;
  FilterLogic logic = FilterLogic::And;
  std::vector<FilterNode> children;
  friend bool operator==(const Group&, const Group&);
};

struct FilterNode : std::variant<Condition, Group> {
  using Base = std::variant<Condition, Group>;
  using Base::Base;
  FilterNode() = default;
  friend bool operator==(const FilterNode&, const FilterNode&) = default;
};

inline bool operator==(const Group& a, const Group& b) {
  return a.id == b.id && a.logic == b.logic && a.children == b.children;
}

struct FilterGroup {
  FilterLogic logic = FilterLogic::And;
  std::vector<FilterNode> children;
  friend bool operator==(const FilterGroup&, const FilterGroup&) = default;
};

// `depth`: how many arrays and objects enclose the value.
Result<FilterGroup, json::ReadError> read_filter_group(const json::Value& value, unsigned depth = 0);
// A direct child of the root group: its tag must be text.
Result<FilterNode, json::ReadError> read_filter_node(const json::Value& value, unsigned depth = 0);
Result<FilterValue, json::ReadError> read_filter_value(const json::Value& value);

// Where a search looks: the folder shown in the pane, the home folder, or a given folder.
namespace scope {
struct Pane {
  std::string path;
  bool recursive = false;
  friend bool operator==(const Pane&, const Pane&) = default;
};
struct Home {
  friend bool operator==(const Home&, const Home&) = default;
};
struct Path {
  std::string path;
  bool recursive = false;
  friend bool operator==(const Path&, const Path&) = default;
};
template <std::same_as<Pane> T>
auto json_description(json::Tag<T>) {
  return json::record<T>("Pane", json::required("path", &T::path), json::required("recursive", &T::recursive));
}
template <std::same_as<Home> T>
auto json_description(json::Tag<T>) {
  return json::record<T>("Home");
}
template <std::same_as<Path> T>
auto json_description(json::Tag<T>) {
  return json::record<T>("Path", json::required("path", &T::path), json::required("recursive", &T::recursive));
}
}  // namespace scope

struct SearchScope : std::variant<scope::Pane, scope::Home, scope::Path> {
  using Base = std::variant<scope::Pane, scope::Home, scope::Path>;
  using Base::Base;
  SearchScope() = default;
  SearchScope(Base base) : Base(std::move(base)) {}
};

template <std::same_as<SearchScope> T>
auto json_description(json::Tag<T>) {
  return json::tagged<typename T::Base>("SearchScope", "kind", {"pane", "home", "path"});
}

}  // namespace search_filter

namespace saved_view_filter {

struct FilterNode;

struct FilterConditionNode {
  std::string id;
  std::string property;
  std::string operator_;
  std::optional<json::Value> value;  // any JSON value, kept as given; never a JSON null
  std::optional<std::string> sizeUnit;
  friend bool operator==(const FilterConditionNode&, const FilterConditionNode&) = default;
};

struct FilterSubGroupNode {
  std::string id;
  std::string logic;
  std::vector<FilterNode> children;
  friend bool operator==(const FilterSubGroupNode&, const FilterSubGroupNode&);
};

struct FilterNode : std::variant<FilterConditionNode, FilterSubGroupNode> {
  using Base = std::variant<FilterConditionNode, FilterSubGroupNode>;
  using Base::Base;
  FilterNode() = default;
  friend bool operator==(const FilterNode&, const FilterNode&) = default;
};

inline bool operator==(const FilterSubGroupNode& a, const FilterSubGroupNode& b) {
  return a.id == b.id && a.logic == b.logic && a.children == b.children;
}

struct FilterGroup {
  std::string logic = "and";  // free text
  std::vector<FilterNode> children;
  friend bool operator==(const FilterGroup&, const FilterGroup&) = default;
};

// One condition of the older flat layout, read into a condition node.
struct LegacyFilterCondition {
  std::string id;
  std::string property;
  std::string operator_;
  std::optional<json::Value> value;
  std::optional<std::string> sizeUnit;
};

template <std::same_as<LegacyFilterCondition> T>
auto json_description(json::Tag<T>) {
  using C = T;
  return json::record<C>("LegacyFilterCondition", json::required("id", &C::id),
                         json::required("property", &C::property), json::required("operator", &C::operator_),
                         json::optional_defaulted("value", &C::value),
                         json::optional_defaulted("sizeUnit", &C::sizeUnit));
}

// The root, in the tree layout or the older `conditions` layout.
Result<FilterGroup, json::ReadError> read_saved_view_filter_group(const json::Value& value, unsigned depth = 0);
Result<FilterNode, json::ReadError> read_saved_view_filter_node(const json::Value& value, unsigned depth = 0);

// The root: "logic", then "children" only when there are any. A node: "type" first, then its
// fields; a condition's "value" and "sizeUnit" only when present, a sub-group's "children"
// always.
template <class W>
void write_json(W& w, const FilterGroup& group);
template <class W>
void write_json(W& w, const FilterNode& node);

inline std::string write_filter_group_json(const FilterGroup& group) { return to_json_text(group); }
inline json::Value filter_group_to_json_value(const FilterGroup& group) { return to_json_value(group); }
inline json::Value filter_node_to_json_value(const FilterNode& node) { return to_json_value(node); }

}  // namespace saved_view_filter

}  // namespace quorex::workspace

namespace quorex::json {

namespace detail {
// Hands a tree walker the value and its depth: a parsed tree's own, or 0 for a value parsed
// out of text (already held to the limit by the text reader).
template <class S, class F>
auto with_depth(S source, F&& walk) {
  if constexpr (std::is_same_v<S, ValueSource>) {
    return source.with_value([&](const Value& v) { return walk(v, source.depth()); });
  } else {
    return source.with_value([&](const Value& v) { return walk(v, 0u); });
  }
}
}  // namespace detail

template <>
struct Reader<workspace::search_filter::FilterGroup> : ReaderBase<workspace::search_filter::FilterGroup> {
  template <class S>
  static Result<workspace::search_filter::FilterGroup, ReadError> read_from(S source) {
    return detail::with_depth(source, [](const Value& v, unsigned d) {
      return workspace::search_filter::read_filter_group(v, d);
    });
  }
};

template <>
struct Reader<workspace::saved_view_filter::FilterGroup> : ReaderBase<workspace::saved_view_filter::FilterGroup> {
  template <class S>
  static Result<workspace::saved_view_filter::FilterGroup, ReadError> read_from(S source) {
    return detail::with_depth(source, [](const Value& v, unsigned d) {
      return workspace::saved_view_filter::read_saved_view_filter_group(v, d);
    });
  }
};

}  // namespace quorex::json

QX_WORKSPACE_WRITE(quorex::workspace::saved_view_filter::FilterGroup)
QX_WORKSPACE_WRITE(quorex::workspace::saved_view_filter::FilterNode)

QX_JSON_READ_ONCE(quorex::workspace::search_filter::SearchScope)
