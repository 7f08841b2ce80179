// Deep input is refused with the nesting limit's message, from text and from trees that
// another parser built; the measuring writer stops a record at its limit.

#include <string>

#include <gtest/gtest.h>

#include "formula/definition.h"
#include "formula/error_codes.h"
#include "formula/evaluation_result.h"
#include "support.h"

namespace quorex::formula {
namespace {

using namespace testing;

// `depth` lists, one inside the other, around an empty value: 2 * depth + 1 levels.
std::string nested_lists(int depth) {
  std::string out;
  for (int i = 0; i < depth; ++i) out += R"({"kind":"list","items":[)";
  out += R"({"kind":"empty"})";
  for (int i = 0; i < depth; ++i) out += "]}";
  return out;
}

// `depth` unary nodes around a variable: depth + 2 levels (the variable and its span).
std::string nested_nodes(int depth) {
  std::string out;
  for (int i = 0; i < depth; ++i) out += R"({"kind":"unary","id":"","span":{"start":0,"end":0},"operator":"not","operand":)";
  out += R"({"kind":"variable","id":"","name":"x","span":{"start":0,"end":0}})";
  out += std::string(static_cast<std::size_t>(depth), '}');
  return out;
}

std::string nested_types(int depth) {
  std::string out;
  for (int i = 0; i < depth; ++i) out += R"({"kind":"list","element":)";
  out += R"({"kind":"text"})";
  out += std::string(static_cast<std::size_t>(depth), '}');
  return out;
}

bool refused_for_depth(const std::string& result) { return result.starts_with("recursion limit exceeded"); }

TEST(FormulaNestingLimit, RecordsNestedPast127LevelsAreRefused) {
  // 127 levels read; the 128th is refused, in text and in a tree from another parser.
  auto check = [](const std::string& fits, const std::string& too_deep, auto reader_tag) {
    using T = decltype(reader_tag);
    EXPECT_EQ(text_result<T>(fits), "ok");
    EXPECT_PRED1(refused_for_depth, text_result<T>(too_deep));
    EXPECT_TRUE(json::from_value<T>(nlohmann::json::parse(fits)));
    auto deep = json::from_value<T>(nlohmann::json::parse(too_deep));
    ASSERT_FALSE(deep);
    EXPECT_EQ(deep.error().display(), "recursion limit exceeded");
  };
  check(nested_lists(63), nested_lists(64), FormulaValue{});
  check(nested_nodes(125), nested_nodes(126), FormulaAstNode{});
  check(nested_types(126), nested_types(127), FormulaValueType{});
}

TEST(FormulaNestingLimit, AVeryDeepTreeIsRefusedWithoutExhaustingTheStack) {
  constexpr int kDepth = 200000;
  nlohmann::json root = {{"kind", "text"}};
  for (int i = 0; i < kDepth; ++i) root = nlohmann::json{{"kind", "list"}, {"element", std::move(root)}};
  auto type = json::from_value<FormulaValueType>(root);
  ASSERT_FALSE(type);
  EXPECT_EQ(type.error().display(), "recursion limit exceeded");

  nlohmann::json value = {{"kind", "empty"}};
  for (int i = 0; i < kDepth; ++i) {
    nlohmann::json items = nlohmann::json::array();
    items.push_back(std::move(value));
    value = nlohmann::json{{"kind", "list"}, {"items", std::move(items)}};
  }
  nlohmann::json result = {{"status", "ready"}, {"value", std::move(value)}, {"valueType", {{"kind", "unknown"}}},
                           {"dependencies", nlohmann::json::array()}};
  auto read = json::from_value<FormulaEvaluationResult>(result);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().display(), "recursion limit exceeded");
}

TEST(FormulaMeasuringWriter, RefusesPastItsLimitAndStopsWriting) {
  FormulaValue big = value::List{std::vector<FormulaValue>(200000, FormulaValue(value::Number{1.25}))};
  std::string text = to_json_text(big);
  EXPECT_EQ(measure_json(big, text.size()).value(), text.size());
  auto over = measure_json(big, text.size() - 1);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error(), "Formula output limit exceeded");

  json::MeasuringWriter w(kFormulaOutputLimit, "Formula output limit exceeded");
  write_json(w, big);
  EXPECT_TRUE(w.refused());
  // The count stops within a window of the limit: the rest of the list is never written.
  EXPECT_LT(w.size(), kFormulaOutputLimit + 8192);
}

TEST(FormulaMeasuringWriter, BoundsADefinitionWhileItIsWritten) {
  ast::List items{"formula.root", {0, 1}, {}};
  for (int i = 0; i < 60000; ++i) {
    items.items.push_back(ast::Literal{"formula.root.item." + std::to_string(i), {0, 1}, std::string(40, 'x')});
  }
  FormulaDefinition d{1, "[…]", FormulaAstNode(std::move(items)), value_type::Unknown{}, {}, {}, std::nullopt};
  std::size_t size = to_json_text(d).size();
  ASSERT_GT(size, kFormulaDefinitionLimit);
  EXPECT_EQ(measure_json(d, kFormulaDefinitionLimit).error(), "Formula output limit exceeded");
  EXPECT_EQ(measure_json(d, size).value(), size);
}

}  // namespace
}  // namespace quorex::formula
