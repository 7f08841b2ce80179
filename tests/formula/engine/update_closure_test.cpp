// The formula update closure, semanticChanged and the check of a new formula property.

#include <gtest/gtest.h>

#include "formula/engine/update_closure.h"
#include "workspace_support.h"

namespace quorex::formula {
namespace {

using namespace testing;
using workspace::PropertyConfig;

// The property must carry a config, as those from formula_property do; property() leaves it unset,
// and dereferencing that is undefined.
PropertyConfig config_of(const PropertyDef& p) { return *p.config; }

// Keeps the stored source, tree, dependencies and layout and replaces the declared output type
// alone, which is the form the validator accepts for a dependent whose inferred type has shifted.
PropertyConfig retyped(const PropertyDef& p, FormulaValueType type) {
  PropertyConfig c = *p.config;
  c.formula->outputType = std::move(type);
  return c;
}

// C reads B reads A; A is a number, B passes it on, C turns it into text.
struct Chain {
  // Tests index this list by position, props[1] for B and props[3] for D, so inserting an entry in
  // the middle would shift them. D passes B's type on, so its type follows A's at two steps'
  // distance.
  std::vector<PropertyDef> props = {
      formula_property("A", "1", number_type()),
      formula_property("B", "prop(\"A\")", number_type()),
      formula_property("C", "format(prop(\"B\"))", text_type()),
      formula_property("D", "prop(\"B\")", number_type()),
  };
  PropertyConfig edited_to_text() {
    PropertyConfig c;
    c.formula = definition("\"x\"", text_type());
    return c;
  }
};

// Folds both outcomes into one string, so an edit accepted by mistake fails the comparison with
// "accepted" instead of reading error() from a success.
std::string refused(const Result<FormulaConfigMap>& r) { return r ? "accepted" : r.error(); }

TEST(FormulaUpdateClosure, AcceptsExactlyTheRecomputedClosure) {
  Chain c;
  // A keeps its type: only A.
  PropertyConfig same;
  same.formula = definition("2", number_type());
  auto ok = validate_formula_update_closure(c.props, "A", {{"A", same}});
  ASSERT_TRUE(ok) << ok.error();
  EXPECT_EQ(ok->size(), 1u);
  // The type is the same but the literal went from 1 to 2, so the closure still counts as changed.
  EXPECT_FALSE(formula_closure_unchanged(c.props, *ok));
  // A becomes text: B and D retype, C still infers text.
  FormulaConfigMap submitted{{"A", c.edited_to_text()},
                             {"B", retyped(c.props[1], text_type())},
                             {"D", retyped(c.props[3], text_type())}};
  auto retype = validate_formula_update_closure(c.props, "A", submitted);
  ASSERT_TRUE(retype) << retype.error();
  EXPECT_EQ(retype->size(), 3u);
  EXPECT_EQ(retype->at("B").formula->outputType, text_type());
  EXPECT_FALSE(formula_closure_unchanged(c.props, *retype));
}

TEST(FormulaUpdateClosure, StaleSubmissionsNameMissingAndUnexpectedIds) {
  Chain c;
  EXPECT_EQ(refused(validate_formula_update_closure(c.props, "A", {})),
            "Formula update is missing the edited property configuration");
  // With A turned into text, B and D must be resubmitted as text too. C is not listed, because
  // format() yields text before and after.
  EXPECT_EQ(refused(validate_formula_update_closure(c.props, "A", {{"A", c.edited_to_text()}})),
            "Formula update closure is stale or invalid (missing: B, D; unexpected: none)");
  PropertyConfig same;
  same.formula = definition("2", number_type());
  // A stays a number, so the closure is A alone. C's entry equals its stored configuration and is
  // still refused, because its id lies outside the closure.
  EXPECT_EQ(refused(validate_formula_update_closure(c.props, "A", {{"A", same}, {"C", config_of(c.props[2])}})),
            "Formula update closure is stale or invalid (missing: none; unexpected: C)");
  PropertyConfig moved = retyped(c.props[1], text_type());
  // The id set and B's new type are both right here. The extra layout entry is the one difference
  // from the stored B after retyping, so the message names the property rather than listing ids.
  moved.formula->layout["formula.root"] = {1, 2};
  EXPECT_EQ(refused(validate_formula_update_closure(
                c.props, "A", {{"A", c.edited_to_text()}, {"B", moved}, {"D", retyped(c.props[3], text_type())}})),
            "Formula update closure is stale or invalid for property: B");
}

TEST(FormulaUpdateClosure, EditedAndDependentTypeErrors) {
  Chain c;
  PropertyConfig wrong;
  wrong.formula = definition("\"x\"", number_type());
  EXPECT_EQ(refused(validate_formula_update_closure(c.props, "A", {{"A", wrong}})),
            "Formula output type is stale or invalid: declared number, inferred text");
  PropertyConfig list;
  list.formula = definition("[\"x\"]", FormulaValueType::list_of(number_type()));
  EXPECT_EQ(refused(validate_formula_update_closure(c.props, "A", {{"A", list}})),
            "Formula output type is stale or invalid: declared list of number, inferred list of text");
  std::vector<PropertyDef> props = {formula_property("A", "1", number_type()),
                                    formula_property("N", "-prop(\"A\")", number_type())};
  // The error text uses this display name; without this line it would read "P N", the default set
  // by property().
  props[1].displayName = "Negated";
  // N is not submitted, yet the answer is its type error and not a missing id: unary minus over
  // A's new text leaves no valid type that N could be resubmitted with.
  EXPECT_EQ(refused(validate_formula_update_closure(props, "A", {{"A", c.edited_to_text()}})),
            "Dependent Formula \u201cNegated\u201d would become invalid: numeric unary operand expects number, but "
            "received text");
  std::vector<PropertyDef> text = {property("t", PropertyType::Text)};
  EXPECT_EQ(refused(validate_formula_update_closure(text, "t", {{"t", c.edited_to_text()}})),
            "Property is not a Formula: t");
  EXPECT_EQ(refused(validate_formula_update_closure(text, "q", {{"q", c.edited_to_text()}})),
            "Formula property was not found: q");
  // The entry exists but its formula is unset, which gets a different message from the empty map
  // that lacks the edited id.
  EXPECT_EQ(refused(validate_formula_update_closure(c.props, "A", {{"A", PropertyConfig{}}})),
            "Formula configuration is required");
}

TEST(FormulaUpdateClosure, RetypeCycleIsRefused) {
  // X and Y read each other (stored that way): the edit is refused before any retyping, by
  // the definition check's cycle search over the working list.
  std::vector<PropertyDef> props = {formula_property("A", "1", number_type()),
                                    formula_property("X", "prop(\"A\") + prop(\"Y\")", number_type()),
                                    formula_property("Y", "prop(\"X\")", number_type())};
  PropertyConfig same;
  same.formula = definition("2", number_type());
  // The path is written with display names, "P X" for id X, and ends on the property it started
  // from. A is the edited property but sits outside the cycle, so it does not appear.
  EXPECT_EQ(refused(validate_formula_update_closure(props, "A", {{"A", same}})),
            "Formula dependency cycle: P X \u2192 P Y \u2192 P X");
}

TEST(FormulaUpdateClosure, SemanticChangeIgnoresSourceLayoutAndNames) {
  Chain c;
  PropertyConfig reformatted = config_of(c.props[1]);
  reformatted.formula->source = "prop( \"A\" )";
  reformatted.formula->layout["formula.root"] = {3, 4};
  reformatted.formula->viewport = FormulaGraphViewport{1, 1, 2};
  // std::get works because B's whole formula is one prop() call, which makes the root a Property
  // node; another root kind would throw. propertyId is left alone, since it says which property is
  // read.
  std::get<ast::Property>(reformatted.formula->ast).propertyName = "Renamed";
  std::get<ast::Property>(reformatted.formula->ast).id = "other.id";
  EXPECT_TRUE(formula_closure_unchanged(c.props, {{"B", reformatted}}));
  PropertyConfig literal = config_of(c.props[0]);
  literal.formula = definition("2", number_type());
  EXPECT_FALSE(formula_closure_unchanged(c.props, {{"A", literal}}));
  // An id with no stored counterpart counts as a change, not as an error.
  EXPECT_FALSE(formula_closure_unchanged(c.props, {{"missing", literal}}));
}

TEST(FormulaUpdateClosure, JsonEqualityKeepsNumberKinds) {
  EXPECT_TRUE(json_values_equal(nlohmann::json::parse(R"({"a":1,"b":[1.5]})"), nlohmann::json::parse(R"({"b":[1.5],"a":1})")));
  // The == of nlohmann::json treats 1 and 1.0 as equal, so this comparison is stricter: an integer
  // and a float differ even when their values agree.
  EXPECT_FALSE(json_values_equal(nlohmann::json::parse("1"), nlohmann::json::parse("1.0")));
  EXPECT_FALSE(json_values_equal(nlohmann::json::parse("-1"), nlohmann::json::parse("1")));
  EXPECT_TRUE(json_values_equal(nlohmann::json::parse("-1"), nlohmann::json::parse("-1")));
}

TEST(FormulaNewConfig, DeclaredTypeMustMatchTheInferredOne) {
  std::vector<PropertyDef> props = {property("n", PropertyType::Number)};
  PropertyConfig good;
  good.formula = definition("prop(\"n\") * 2", number_type());
  EXPECT_TRUE(check_new_formula_config(props, PropertyType::Formula, good));
  PropertyConfig stale;
  stale.formula = definition("prop(\"n\") * 2", text_type());
  EXPECT_EQ(check_new_formula_config(props, PropertyType::Formula, stale).error(),
            "Formula output type is stale or invalid: declared text, inferred number");
  EXPECT_EQ(check_new_formula_config(props, PropertyType::Formula, std::nullopt).error(), "Formula configuration is required");
  // The same stale configuration passes for a Text property, so the type comparison is tied to the
  // Formula property type.
  EXPECT_TRUE(check_new_formula_config(props, PropertyType::Text, stale));
}

}  // namespace
}  // namespace quorex::formula
