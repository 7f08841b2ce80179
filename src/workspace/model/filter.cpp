/*
 * Reads filter trees from parsed JSON into two models, one for search filters and one for saved
 * views, and writes the saved-view form back. A node is split into its tag and body, then the body
 * is read as a condition or as a group, whose children go through the same steps. Nodes and groups
 * may come as objects or as arrays, which carry the fields by position. Reading stops at the first
 * error, and `depth` is passed along so that nesting is checked at each level before its contents
 * are read.
 */
#include "workspace/model/filter.h"

#include <array>
#include <string_view>
#include <utility>

namespace quorex::workspace {

namespace {

using json::ReadError;
using json::Value;

using Members = std::vector<std::pair<std::string_view, const Value*>>;
using Elements = std::vector<const Value*>;

// The position carries the meaning: node_tag returns it as the variant, and both read_node
// functions take 0 for a condition and the other value for a group.
constexpr std::array<std::string_view, 2> kNodeTags = {"condition", "group"};

// Opening an array or object enclosed by `depth` others.
json::ReadStatus enter(unsigned depth) {
  // A value enclosed by kNestingLimit others is refused, so at most kNestingLimit levels can be
  // open; this bounds the recursion of the readers.
  if (depth >= json::kNestingLimit) return fail(ReadError{"recursion limit exceeded"});
  return {};
}

ReadError found_instead(const Value& v, std::string_view expected) {
  return json::invalid_type(json::describe_found(v), expected);
}

Result<std::string, ReadError> text_of(const Value& v) {
  if (!v.is_string()) return fail(found_instead(v, "a string"));
  return v.get_ref<const std::string&>();
}

Result<std::optional<std::string>, ReadError> optional_text_of(const Value& v) {
  if (v.is_null()) return std::optional<std::string>{};
  return std::optional<std::string>(QX_TRY(text_of(v)));
}

// The node's tag. Below the first level the members were set aside, and a variant index
// (0 or 1) names the variant too.
Result<std::size_t, ReadError> node_tag(const Value& tag, bool set_aside) {
  if (tag.is_string()) {
    const auto& name = tag.get_ref<const std::string&>();
    for (std::size_t i = 0; i < kNodeTags.size(); ++i) {
      if (kNodeTags[i] == name) return i;
    }
    return fail(json::unknown_variant(name, kNodeTags));
  }
  // A JSON number may be held as signed although it is not negative, so both kinds count as an
  // index.
  bool index = tag.is_number_unsigned() || (tag.is_number_integer() && tag.get<std::int64_t>() >= 0);
  // So {"type": 1} names a group among the children of a group node, but fails for a node read
  // with `set_aside` false, where only a text tag is taken.
  if (set_aside && index) {
    auto i = tag.get<std::uint64_t>();
    if (i < kNodeTags.size()) return static_cast<std::size_t>(i);
    return fail(json::invalid_value(json::describe_found(tag), "variant index 0 <= i < 2"));
  }
  return fail(found_instead(tag, "variant identifier"));
}

// A node's tag and the members (object form) or elements (array form) set aside for its body.
struct TaggedNode {
  std::size_t variant = 0;
  bool array_form = false;
  // Both lists hold pointers into the JSON value the node came from, so that value must outlive
  // the TaggedNode.
  Members members;
  Elements elements;
};

Result<TaggedNode, ReadError> split_node(const Value& v, unsigned depth, bool set_aside) {
  TaggedNode node;
  if (v.is_object()) {
    QX_TRY_VOID(enter(depth));
    bool found = false;
    // The tag may stand anywhere among the members, so the rest is gathered first and read only
    // once the variant is known.
    for (const auto& [key, member] : v.get_ref<const Value::object_t&>()) {
      if (key == "type") {
        node.variant = QX_TRY(node_tag(member, set_aside));
        found = true;
      } else {
        node.members.emplace_back(key, &member);
      }
    }
    if (!found) return fail(json::missing_field("type"));
    return node;
  }
  if (v.is_array()) {
    QX_TRY_VOID(enter(depth));
    if (v.empty()) return fail(json::missing_field("type"));
    // ["condition", "a", "name", "is"] gives variant 0 and the elements "a", "name", "is", so
    // element 0 of the body is the id.
    node.variant = QX_TRY(node_tag(v.front(), set_aside));
    node.array_form = true;
    for (auto it = v.begin() + 1; it != v.end(); ++it) node.elements.push_back(&*it);
    return node;
  }
  return fail(found_instead(v, "internally tagged enum FilterNode"));
}

// Reads the children of a group: `depth` encloses the array.
template <class Node, class ReadNode>
Result<std::vector<Node>, ReadError> read_children(const Value& v, unsigned depth, ReadNode&& read_node) {
  if (!v.is_array()) return fail(found_instead(v, "a sequence"));
  QX_TRY_VOID(enter(depth));
  std::vector<Node> children;
  children.reserve(v.size());
  // A group node at depth 0 has its children array entered at 1 and each child at 2.
  for (const auto& child : v) children.push_back(QX_TRY(read_node(child, depth + 1)));
  return children;
}

}  // namespace

namespace search_filter {

namespace {

// `group_node`: the logic of a Group node, whose members were set aside, also takes an empty
// object for the unit value.
Result<FilterLogic, ReadError> read_logic(const Value& v, unsigned depth, bool group_node) {
  constexpr std::array<std::string_view, 2> kNames = {"and", "or"};
  auto pick = [&](std::string_view name) -> Result<FilterLogic, ReadError> {
    if (name == "and") return FilterLogic::And;
    if (name == "or") return FilterLogic::Or;
    return fail(json::unknown_variant(name, kNames));
  };
  if (v.is_string()) return pick(v.get_ref<const std::string&>());
  if (!v.is_object()) return fail(found_instead(v, "string or map"));
  QX_TRY_VOID(enter(depth));
  const auto& object = v.get_ref<const Value::object_t&>();
  // The map form {"or": null} means the same as "or". An empty object in place of null passes only
  // with `group_node`, so {"or": {}} fails in the outer FilterGroup.
  if (object.size() != 1) return fail(json::invalid_value("map", "map with a single key"));
  auto logic = QX_TRY(pick(object.begin()->first));
  const Value& unit = object.begin()->second;
  bool empty_object = unit.is_object() && unit.empty();
  if (!unit.is_null() && !(group_node && empty_object)) return fail(found_instead(unit, "unit"));
  return logic;
}

Result<FilterNode, ReadError> read_node(const Value& v, unsigned depth, bool set_aside);

Result<Condition, ReadError> read_condition(const TaggedNode& node) {
  Condition c;
  auto read_value = [&](const Value& v) -> json::ReadStatus {
    // A null leaves the condition without a value; it has to be caught here because
    // read_filter_value refuses null.
    if (!v.is_null()) c.value = QX_TRY(read_filter_value(v));
    return {};
  };
  if (node.array_form) {
    constexpr std::string_view kExpecting = "struct variant FilterNode::Condition with 5 elements";
    const auto& e = node.elements;
    if (e.size() > 5) return fail(json::invalid_length(e.size(), "5 elements in sequence"));
    if (e.size() > 0) c.id = QX_TRY(text_of(*e[0]));
    // The id may be missing and keeps its default, so the first position reported as missing is 1,
    // the property, even for an empty list. With two elements, the missing operator is reported as
    // 2.
    if (e.size() < 2) return fail(json::invalid_length(1, kExpecting));
    c.property = QX_TRY(text_of(*e[1]));
    if (e.size() < 3) return fail(json::invalid_length(2, kExpecting));
    c.operator_ = QX_TRY(text_of(*e[2]));
    if (e.size() > 3) QX_TRY_VOID(read_value(*e[3]));
    if (e.size() > 4) c.sizeUnit = QX_TRY(optional_text_of(*e[4]));
    return c;
  }
  // Only these two fields are required. They need flags because an empty text is accepted and
  // could not be told from a missing field; unknown keys are passed over.
  bool property = false, op = false;
  for (const auto& [key, v] : node.members) {
    if (key == "id") {
      c.id = QX_TRY(text_of(*v));
    } else if (key == "property") {
      c.property = QX_TRY(text_of(*v));
      property = true;
    } else if (key == "operator") {
      c.operator_ = QX_TRY(text_of(*v));
      op = true;
    } else if (key == "value") {
      QX_TRY_VOID(read_value(*v));
    } else if (key == "sizeUnit") {
      c.sizeUnit = QX_TRY(optional_text_of(*v));
    }
  }
  if (!property) return fail(json::missing_field("property"));
  if (!op) return fail(json::missing_field("operator"));
  return c;
}

// `depth` encloses the node's members.
Result<Group, ReadError> read_group(const TaggedNode& node, unsigned depth) {
  Group g;
  auto children = [&](const Value& v) -> json::ReadStatus {
    // Children are read with `set_aside` true, which lets them use the numeric tags too.
    g.children = QX_TRY(read_children<FilterNode>(
        v, depth, [](const Value& child, unsigned d) { return read_node(child, d, true); }));
    return {};
  };
  if (node.array_form) {
    // Unlike a condition, a group needs none of its fields: ["group"] alone gives a Group with its
    // defaults.
    const auto& e = node.elements;
    if (e.size() > 3) return fail(json::invalid_length(e.size(), "3 elements in sequence"));
    if (e.size() > 0) g.id = QX_TRY(text_of(*e[0]));
    if (e.size() > 1) g.logic = QX_TRY(read_logic(*e[1], depth, true));
    if (e.size() > 2) QX_TRY_VOID(children(*e[2]));
    return g;
  }
  for (const auto& [key, v] : node.members) {
    if (key == "id") {
      g.id = QX_TRY(text_of(*v));
    } else if (key == "logic") {
      g.logic = QX_TRY(read_logic(*v, depth, true));
    } else if (key == "children") {
      QX_TRY_VOID(children(*v));
    }
  }
  return g;
}

Result<FilterNode, ReadError> read_node(const Value& v, unsigned depth, bool set_aside) {
  auto node = QX_TRY(split_node(v, depth, set_aside));
  if (node.variant == 0) return FilterNode(QX_TRY(read_condition(node)));
  // One more level for the node's own object or array, which split_node entered at `depth`.
  return FilterNode(QX_TRY(read_group(node, depth + 1)));
}

}  // namespace

// Tries the JSON kinds in turn. Integers become doubles, so 3 is held as 3.0; an array must hold
// only strings, so ["a", 1] fails as a whole, while [] gives an empty list.
Result<FilterValue, ReadError> read_filter_value(const Value& v) {
  if (v.is_boolean()) return FilterValue(v.get<bool>());
  if (v.is_number()) return FilterValue(v.get<double>());
  if (v.is_string()) return FilterValue(v.get<std::string>());
  if (v.is_array()) {
    std::vector<std::string> texts;
    texts.reserve(v.size());
    for (const auto& item : v) {
      if (!item.is_string()) return fail(json::untagged_mismatch("FilterValue"));
      texts.push_back(item.get<std::string>());
    }
    return FilterValue(std::move(texts));
  }
  return fail(json::untagged_mismatch("FilterValue"));
}

Result<FilterNode, ReadError> read_filter_node(const Value& v, unsigned depth) { return read_node(v, depth, false); }

Result<FilterGroup, ReadError> read_filter_group(const Value& v, unsigned depth) {
  FilterGroup group;
  auto children = [&](const Value& list) -> json::ReadStatus {
    // The added level is the group's own object or array. A null list fails here as not being a
    // sequence, whereas the saved-view group reader takes it as absent.
    group.children = QX_TRY(read_children<FilterNode>(list, depth + 1, read_filter_node));
    return {};
  };
  if (v.is_object()) {
    QX_TRY_VOID(enter(depth));
    for (const auto& [key, member] : v.get_ref<const Value::object_t&>()) {
      if (key == "children") {
        QX_TRY_VOID(children(member));
      } else if (key == "logic") {
        group.logic = QX_TRY(read_logic(member, depth + 1, false));
      }
    }
    return group;
  }
  if (v.is_array()) {
    QX_TRY_VOID(enter(depth));
    if (v.size() > 0) group.logic = QX_TRY(read_logic(v[0], depth + 1, false));
    if (v.size() > 1) QX_TRY_VOID(children(v[1]));
    // Checked last, so a bad logic or child in the first two elements is reported before the
    // excess length.
    if (v.size() > 2) return fail(json::invalid_length(v.size(), "fewer elements in array"));
    return group;
  }
  return fail(found_instead(v, "struct FilterGroup"));
}

}  // namespace search_filter

namespace saved_view_filter {

namespace {

Result<FilterNode, ReadError> read_node(const Value& v, unsigned depth, bool set_aside);

Result<FilterConditionNode, ReadError> read_condition(const TaggedNode& node) {
  FilterConditionNode c;
  auto read_value = [&](const Value& v) {
    // Unlike in the search filter, the JSON value is kept in whatever shape it has; null leaves no
    // value.
    if (!v.is_null()) c.value = v;
  };
  if (node.array_form) {
    constexpr std::string_view kExpecting = "struct FilterConditionNode with 5 elements";
    const auto& e = node.elements;
    if (e.size() > 5) return fail(json::invalid_length(e.size(), "5 elements in sequence"));
    // The array form has no optional positions here: a value or unit that is not set has to be
    // given as null. Three elements pass at(0) to at(2), then at(3) fails and reports length 3.
    auto at = [&](std::size_t i) -> Result<const Value*, ReadError> {
      if (i >= e.size()) return fail(json::invalid_length(i, kExpecting));
      return e[i];
    };
    c.id = QX_TRY(text_of(*QX_TRY(at(0))));
    c.property = QX_TRY(text_of(*QX_TRY(at(1))));
    c.operator_ = QX_TRY(text_of(*QX_TRY(at(2))));
    read_value(*QX_TRY(at(3)));
    c.sizeUnit = QX_TRY(optional_text_of(*QX_TRY(at(4))));
    return c;
  }
  bool id = false, property = false, op = false;
  for (const auto& [key, v] : node.members) {
    if (key == "id") {
      c.id = QX_TRY(text_of(*v));
      id = true;
    } else if (key == "property") {
      c.property = QX_TRY(text_of(*v));
      property = true;
    } else if (key == "operator") {
      c.operator_ = QX_TRY(text_of(*v));
      op = true;
    } else if (key == "value") {
      read_value(*v);
    } else if (key == "sizeUnit") {
      c.sizeUnit = QX_TRY(optional_text_of(*v));
    }
  }
  // The id is required here, though the search filter's condition lets it default.
  if (!id) return fail(json::missing_field("id"));
  if (!property) return fail(json::missing_field("property"));
  if (!op) return fail(json::missing_field("operator"));
  return c;
}

// The logic stays text and is not compared with "and" or "or". All three fields must be present,
// in contrast to the search filter's Group, where each may be left out.
Result<FilterSubGroupNode, ReadError> read_sub_group(const TaggedNode& node, unsigned depth) {
  FilterSubGroupNode g;
  auto children = [&](const Value& v) -> json::ReadStatus {
    g.children = QX_TRY(read_children<FilterNode>(
        v, depth, [](const Value& child, unsigned d) { return read_node(child, d, true); }));
    return {};
  };
  if (node.array_form) {
    constexpr std::string_view kExpecting = "struct FilterSubGroupNode with 3 elements";
    const auto& e = node.elements;
    if (e.size() > 3) return fail(json::invalid_length(e.size(), "3 elements in sequence"));
    auto at = [&](std::size_t i) -> Result<const Value*, ReadError> {
      if (i >= e.size()) return fail(json::invalid_length(i, kExpecting));
      return e[i];
    };
    g.id = QX_TRY(text_of(*QX_TRY(at(0))));
    g.logic = QX_TRY(text_of(*QX_TRY(at(1))));
    QX_TRY_VOID(children(*QX_TRY(at(2))));
    return g;
  }
  bool id = false, logic = false, list = false;
  for (const auto& [key, v] : node.members) {
    if (key == "id") {
      g.id = QX_TRY(text_of(*v));
      id = true;
    } else if (key == "logic") {
      g.logic = QX_TRY(text_of(*v));
      logic = true;
    } else if (key == "children") {
      QX_TRY_VOID(children(*v));
      list = true;
    }
  }
  if (!id) return fail(json::missing_field("id"));
  if (!logic) return fail(json::missing_field("logic"));
  if (!list) return fail(json::missing_field("children"));
  return g;
}

Result<FilterNode, ReadError> read_node(const Value& v, unsigned depth, bool set_aside) {
  auto node = QX_TRY(split_node(v, depth, set_aside));
  if (node.variant == 0) return FilterNode(QX_TRY(read_condition(node)));
  return FilterNode(QX_TRY(read_sub_group(node, depth + 1)));
}

Result<std::vector<LegacyFilterCondition>, ReadError> read_conditions(const Value& v, unsigned depth) {
  return json::read_with<std::vector<LegacyFilterCondition>>(json::ValueSource(v, depth));
}

}  // namespace

Result<FilterNode, ReadError> read_saved_view_filter_node(const Value& v, unsigned depth) {
  return read_node(v, depth, false);
}

Result<FilterGroup, ReadError> read_saved_view_filter_group(const Value& v, unsigned depth) {
  // Kept apart until the whole input is read, because the choice between children and conditions
  // must not depend on the order of the keys. Both are still parsed, so a malformed conditions
  // list fails even when children are given.
  std::optional<std::string> logic;
  std::optional<std::vector<FilterNode>> children;
  std::optional<std::vector<LegacyFilterCondition>> conditions;
  auto read_logic = [&](const Value& m) -> json::ReadStatus {
    logic = QX_TRY(optional_text_of(m));
    return {};
  };
  auto read_tree = [&](const Value& m) -> json::ReadStatus {
    // Null counts as absent, so a null children member still lets the flat conditions be used.
    if (m.is_null()) return {};
    children = QX_TRY(read_children<FilterNode>(m, depth + 1, read_saved_view_filter_node));
    return {};
  };
  auto read_flat = [&](const Value& m) -> json::ReadStatus {
    if (m.is_null()) return {};
    conditions = QX_TRY(read_conditions(m, depth + 1));
    return {};
  };
  if (v.is_object()) {
    QX_TRY_VOID(enter(depth));
    for (const auto& [key, member] : v.get_ref<const Value::object_t&>()) {
      if (key == "logic") {
        QX_TRY_VOID(read_logic(member));
      } else if (key == "children") {
        QX_TRY_VOID(read_tree(member));
      } else if (key == "conditions") {
        QX_TRY_VOID(read_flat(member));
      }
    }
  } else if (v.is_array()) {
    QX_TRY_VOID(enter(depth));
    if (v.size() > 0) QX_TRY_VOID(read_logic(v[0]));
    if (v.size() > 1) QX_TRY_VOID(read_tree(v[1]));
    if (v.size() > 2) QX_TRY_VOID(read_flat(v[2]));
    if (v.size() > 3) return fail(json::invalid_length(v.size(), "fewer elements in array"));
  } else {
    return fail(found_instead(v, "struct Raw"));
  }

  FilterGroup group;
  if (logic) group.logic = std::move(*logic);
  // Children win whenever they were given, even as an empty list: "children": [] beside one entry
  // in "conditions" gives a group with no children.
  if (children) {
    group.children = std::move(*children);
  } else if (conditions) {
    group.children.reserve(conditions->size());
    for (auto& c : *conditions) {
      // Each flat condition becomes a condition node directly under the group. Its fields are
      // moved out, as the local list is not used again.
      group.children.push_back(FilterConditionNode{std::move(c.id), std::move(c.property), std::move(c.operator_),
                                                   std::move(c.value), std::move(c.sizeUnit)});
    }
  }
  return group;
}

// Writes the object form that read_node takes back, tag included. A node that is not a condition
// is taken to be a sub-group.
template <class W>
void write_json(W& w, const FilterNode& node) {
  w.begin_object();
  if (const auto* c = std::get_if<FilterConditionNode>(&node)) {
    writing::text(w, "type", "condition");
    writing::text(w, "id", c->id);
    writing::text(w, "property", c->property);
    writing::text(w, "operator", c->operator_);
    // An absent value is left out, which read_condition treats the same way as null.
    if (c->value) {
      w.key("value");
      w.raw(*c->value);
    }
    writing::optional_text(w, "sizeUnit", c->sizeUnit);
  } else {
    const auto& g = std::get<FilterSubGroupNode>(node);
    writing::text(w, "type", "group");
    writing::text(w, "id", g.id);
    writing::text(w, "logic", g.logic);
    // Written even when the list is empty, since read_sub_group refuses a node without this key.
    w.key("children");
    writing::list(w, g.children);
  }
  w.end_object();
}

template <class W>
void write_json(W& w, const FilterGroup& group) {
  w.begin_object();
  writing::text(w, "logic", group.logic);
  // The outer group may drop an empty list, because its reader accepts input without the key.
  if (!group.children.empty()) {
    w.key("children");
    writing::list(w, group.children);
  }
  w.end_object();
}

QX_WORKSPACE_WRITERS(const FilterNode&)
QX_WORKSPACE_WRITERS(const FilterGroup&)

}  // namespace saved_view_filter

}  // namespace quorex::workspace

QX_JSON_READER(quorex::workspace::search_filter::SearchScope)
