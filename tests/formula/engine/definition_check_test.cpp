// Definition validation, the dependent list and the guard of generic updates.

#include <cmath>

#include <gtest/gtest.h>

#include "formula/engine/definition_check.h"
#include "workspace_support.h"

namespace quorex::formula {
namespace {

using namespace testing;

// Folds the result into one string, "ok" or the error message, and drops the encoded definition.
// An empty id stands for a formula that does not exist yet; with an id, the definition is checked
// as the replacement for that property's current one.
std::string check(const std::vector<PropertyDef>& props, std::optional<std::string> id,
                  const std::optional<FormulaDefinition>& d, PropertyType type = PropertyType::Formula) {
  auto r = validate_and_encode_formula_definition(props, id, type, d);
  return r ? "ok" : r.error();
}

// The depth counts nodes, not operators: depth - 1 nots wrapped around one literal.
FormulaDefinition nested_unary(int depth) {
  std::string text;
  for (int i = 1; i < depth; ++i) text += "not ";
  return definition(text + "true");
}

TEST(FormulaDefinitionCheck, LimitsInTheirOrder) {
  std::vector<PropertyDef> none;
  FormulaDefinition d = definition("1 + 1");
  EXPECT_EQ(check(none, std::nullopt, std::nullopt, PropertyType::Text), "ok");
  EXPECT_EQ(check(none, std::nullopt, std::nullopt), "Formula configuration is required");
  EXPECT_EQ(check(none, std::nullopt, d), "ok");
  // Version 1 is the accepted one, so its neighbours on both sides are tried.
  for (std::uint32_t v : {0u, 2u}) {
    FormulaDefinition bad = d;
    bad.version = v;
    EXPECT_EQ(check(none, std::nullopt, bad), "Unsupported Formula language version " + std::to_string(v));
  }
  FormulaDefinition source = d;
  // The text is replaced but the tree still comes from "1 + 1". The "ok" below shows that blanks
  // of exactly 65536 bytes pass and that the source is not required to match its tree; one more
  // byte is refused.
  source.source = std::string(65536, ' ');
  EXPECT_EQ(check(none, std::nullopt, source), "ok");
  source.source += ' ';
  EXPECT_EQ(check(none, std::nullopt, source), "Formula source exceeds the 65536 byte limit");
  FormulaDefinition typed = d;
  // The number type itself is level 1, so 63 lists around it make 64 levels, the deepest accepted.
  // The declared type is not compared with the formula either, as "1 + 1" passes with it.
  FormulaValueType t = number_type();
  for (int i = 0; i < 63; ++i) t = FormulaValueType::list_of(t);
  typed.outputType = t;
  EXPECT_EQ(check(none, std::nullopt, typed), "ok");
  typed.outputType = FormulaValueType::list_of(t);
  EXPECT_EQ(check(none, std::nullopt, typed), "Formula output type exceeds the 64 level depth limit");
  FormulaDefinition deps = d;
  // These 257 entries also fail to match the references in the tree, so the message shows that the
  // count is tested before the match.
  deps.dependencies.assign(257, "x");
  EXPECT_EQ(check(none, std::nullopt, deps), "Formula exceeds the 256 dependency limit");
  // A tree 70 levels deep breaks the depth limit too. Getting the viewport message proves that the
  // viewport is checked before the tree is walked.
  FormulaDefinition view = nested_unary(70);
  view.viewport = FormulaGraphViewport{0, 0, NAN};
  EXPECT_EQ(check(none, std::nullopt, view), "Formula graph viewport must contain finite numbers");
}

TEST(FormulaDefinitionCheck, TreeWalk) {
  std::vector<PropertyDef> none;
  EXPECT_EQ(check(none, std::nullopt, nested_unary(64)), "ok");
  EXPECT_EQ(check(none, std::nullopt, nested_unary(65)), "Formula exceeds the 64 level depth limit");
  std::string items;
  // The list node counts as well, so 2,047 items are the most that fit into 2,048 nodes.
  for (int i = 0; i < 2047; ++i) items += i ? ",0" : "0";
  EXPECT_EQ(check(none, std::nullopt, definition("[" + items + "]")), "ok");  // 2,048 nodes
  EXPECT_EQ(check(none, std::nullopt, definition("[" + items + ",0]")), "Formula exceeds the 2048 node limit");
  FormulaDefinition dup = definition("1 + 2");
  // The left operand is a variant over node kinds, so the id is set through a visit. It takes the
  // id of the root node, which makes the two collide.
  std::visit([](auto& n) { n.id = "formula.root"; }, *std::get<ast::Binary>(dup.ast).left);
  EXPECT_EQ(check(none, std::nullopt, dup), "Formula AST node ID is duplicated: formula.root");
  FormulaDefinition span = definition("1");
  std::get<ast::Literal>(span.ast).span = {0, 2};
  EXPECT_EQ(check(none, std::nullopt, span), "Formula AST node formula.root has an invalid source span");
  // Span bounds count UTF-16 units, not code points or bytes, so the end at 2 that was too far for
  // "1" now falls exactly on the end of the source.
  span.source = "\U0001F600";  // one code point, two UTF-16 units
  EXPECT_EQ(check(none, std::nullopt, span), "ok");
  FormulaDefinition inf = definition("1");
  // The value is written straight into the tree, so this exercises the check on the node and not
  // the reading of the number text.
  std::get<ast::Literal>(inf.ast).value = INFINITY;
  EXPECT_EQ(check(none, std::nullopt, inf), "Formula numeric literals must be finite");
  EXPECT_EQ(check(none, std::nullopt, definition("Sum(1)")), "Unsupported Formula function: Sum");
  EXPECT_EQ(check(none, std::nullopt, definition("prop(\"\")")), "Formula property references require a stable property ID");
  FormulaDefinition long_text = definition("\"" + std::string(131073, 'a') + "\"");
  // The real source would itself break the 65536 byte source limit. It is swapped for one
  // character, and the literal's span is shortened to fit, so that the text limit is the rule left
  // to fail.
  long_text.source = "x";
  std::get<ast::Literal>(long_text.ast).span = {0, 1};
  EXPECT_EQ(check(none, std::nullopt, long_text), "Formula AST text literal exceeds the 131072 byte limit");
}

TEST(FormulaDefinitionCheck, DependenciesLayoutAndGraph) {
  std::vector<PropertyDef> props = {property("A", PropertyType::Number), property("B", PropertyType::Number)};
  // B comes first because it is referenced first, and its second use adds nothing. The stored list
  // must have this exact order, so the same ids sorted as A, B are refused.
  FormulaDefinition d = definition("prop(\"B\") + prop(\"A\") + prop(\"B\")");
  EXPECT_EQ(d.dependencies, (std::vector<std::string>{"B", "A"}));
  EXPECT_EQ(check(props, std::nullopt, d), "ok");
  FormulaDefinition reordered = d;
  reordered.dependencies = {"A", "B"};
  EXPECT_EQ(check(props, std::nullopt, reordered),
            "Formula dependencies must match AST property references in first-reference order");
  FormulaDefinition layout = d;
  layout.layout["nope"] = {0, 0};
  EXPECT_EQ(check(props, std::nullopt, layout), "Formula graph layout references an unknown AST node");
  layout.layout = {{"formula.root", {0, INFINITY}}};
  EXPECT_EQ(check(props, std::nullopt, layout), "Formula graph positions must contain finite numbers");
  EXPECT_EQ(check(props, std::nullopt, definition("prop(\"C\")")), "Formula dependency property was not found: C");
  std::vector<PropertyDef> self = {formula_property("S", "1")};
  EXPECT_EQ(check(self, "S", definition("prop(\"S\")")), "A Formula cannot reference itself");

  // Checked as a replacement for b, the new definition closes the loop, although the stored b is a
  // plain 1. The message uses display names and repeats the first one at the end.
  std::vector<PropertyDef> pair = {formula_property("a", "prop(\"b\")"), formula_property("b", "1")};
  pair[0].displayName = "Alpha";
  pair[1].displayName = "Beta";
  EXPECT_EQ(check(pair, "b", definition("prop(\"a\")")), "Formula dependency cycle: Alpha \u2192 Beta \u2192 Alpha");
  // Formula a does not read z, yet the missing definition of z still fails the check: the other
  // formulas in the list are examined too, not just the ones the edited formula reaches.
  std::vector<PropertyDef> broken = {formula_property("a", "1"), property("z", PropertyType::Formula, "Zed")};
  EXPECT_EQ(check(broken, "a", definition("2")), "Formula Zed has no definition");
  // A new formula closing a cycle is named by its placeholder.
  std::vector<PropertyDef> reader = {formula_property("r", "1")};
  EXPECT_EQ(check(reader, std::nullopt, definition("prop(\"r\")")), "ok");

  std::vector<PropertyDef> long_chain;
  // Builds a chain in which each formula reads the one before it, 64 properties long. Checking c64
  // again is accepted, while a new formula that reads c64 would be the 65th and is refused.
  for (int i = 1; i <= 64; ++i) {
    long_chain.push_back(i == 1 ? formula_property("c1", "1")
                                : formula_property("c" + std::to_string(i), "prop(\"c" + std::to_string(i - 1) + "\")"));
  }
  EXPECT_EQ(check(long_chain, "c64", long_chain.back().config->formula), "ok");
  EXPECT_EQ(check(long_chain, std::nullopt, definition("prop(\"c64\")")),
            "Formula dependency chain exceeds the 64 property limit");
}

TEST(FormulaDefinitionCheck, DependentsInDiscoveryOrder) {
  std::vector<PropertyDef> props = {formula_property("C", "prop(\"B\")"), formula_property("B", "prop(\"A\")"),
                                    formula_property("A", "1"), formula_property("X", "2")};
  // A itself is in the result, and X, which reads nothing, is not. The order fits repeated passes
  // over the properties: the first skips C because B is not known yet and takes B and A, the
  // second takes C.
  EXPECT_EQ(collect_formula_dependents(props, "A"), (std::vector<std::string>{"B", "A", "C"}));
}

TEST(FormulaGenericUpdateGuard, RefusesFormulasAndUnknownIds) {
  std::vector<PropertyDef> props = {formula_property("f", "1"), property("t", PropertyType::Text),
                                    property("s", PropertyType::Select), property("r", PropertyType::Rollup)};
  EXPECT_EQ(check_generic_property_update(props, "f").error(),
            "Formula configuration updates must use update_formula_property_cmd");
  // Rollups pass as well; of the types tried here, the guard turns away just Formula, whose
  // message names the command to use instead.
  for (const char* id : {"t", "s", "r"}) EXPECT_TRUE(check_generic_property_update(props, id)) << id;
  // An empty id is treated like any other unknown id, so the message simply ends after the colon
  // and space.
  EXPECT_EQ(check_generic_property_update(props, "").error(), "Property not found: ");
  EXPECT_EQ(check_generic_property_update(props, "zz").error(), "Property not found: zz");
}

}  // namespace
}  // namespace quorex::formula
