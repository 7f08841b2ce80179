/*
 * Checks that a formula definition survives reading and writing, both as JSON text and as a parsed
 * JSON tree. One full sample is taken through both routes, and small definitions built by a helper
 * cover optional members, repeated keys, positional arrays and error messages. The two routes
 * should agree on content but differ in two ways the tests rely on: text errors carry a line and
 * column, and a repeated struct key is seen only in text.
 */
#include <limits>

#include <gtest/gtest.h>

#include "formula/definition.h"
#include "support.h"

namespace quorex::formula {
namespace {

using namespace testing;

// The interface parser's output for its source, kept equal to it by an interface golden test: node
// ids are paths from "formula.root", spans count UTF-16 units (the emoji counts two), every key in
// its own order, whole numbers without a fraction.
constexpr std::string_view kInterfaceDefinition = R"json({
  "version": 1,
  "source": "if(prop(\"Price 💶\") * 2 > 10, \"big\", prop(\"Name\"))",
  "ast": {"kind": "call", "id": "formula.root", "span": {"start": 0, "end": 50}, "functionName": "if", "arguments": [
    {"kind": "binary", "id": "formula.root.argument.0", "span": {"start": 3, "end": 28},
      "operator": "greater-than",
      "left": {"kind": "binary", "id": "formula.root.argument.0.left", "span": {"start": 3, "end": 23},
        "operator": "multiply",
        "left": {"kind": "property", "id": "formula.root.argument.0.left.left", "span": {"start": 3, "end": 19},
          "propertyId": "0b7e2f5c-61f4-4a8e-9d36-3c1f0d2a9b11", "propertyName": "Price 💶"},
        "right": {"kind": "literal", "id": "formula.root.argument.0.left.right", "span": {"start": 22, "end": 23},
          "value": 2}},
      "right": {"kind": "literal", "id": "formula.root.argument.0.right", "span": {"start": 26, "end": 28},
        "value": 10}},
    {"kind": "literal", "id": "formula.root.argument.1", "span": {"start": 30, "end": 35}, "value": "big"},
    {"kind": "property", "id": "formula.root.argument.2", "span": {"start": 37, "end": 49},
      "propertyId": "5d0c8a3e-2b7f-4c19-8e45-7a6b1f9c0d22", "propertyName": "Name"}]},
  "outputType": {"kind": "text"},
  "dependencies": ["0b7e2f5c-61f4-4a8e-9d36-3c1f0d2a9b11", "5d0c8a3e-2b7f-4c19-8e45-7a6b1f9c0d22"],
  "layout": {"formula.root": {"x": 260, "y": 0}, "formula.root.argument.0": {"x": 40.5, "y": -120}},
  "viewport": {"x": 0, "y": 0, "zoom": 1}
})json";

// The written text is not compared with the sample itself, because numbers change form on the way:
// `2` is read and `2.0` is written. The test therefore checks fragments, then that the output
// reads back equal and is written a second time without change.
TEST(FormulaDefinitionJson, InterfaceDefinitionRoundTripsAsTextAndAsTree) {
  auto read = json::from_text<FormulaDefinition>(kInterfaceDefinition);
  ASSERT_TRUE(read) << read.error().display();
  EXPECT_EQ(read->ast.id(), "formula.root");
  // The end of 50 depends on the emoji counting as two units: `prop("Price 💶")` starts at 3 and is
  // 16 units long, which gives its span of 3 to 19 and shifts the later ones with it.
  EXPECT_EQ(read->ast.span(), (FormulaSourceSpan{0, 50}));
  EXPECT_EQ(read->layout.at("formula.root"), (FormulaGraphPosition{260, 0}));

  std::string text = to_json_text(*read);
  // Coordinates are floating point and get a fraction even when whole, so 260 becomes `260.0`.
  // Span bounds are integers and stay bare, as the literal checked below shows with `"start":22`
  // beside `"value":2.0`.
  EXPECT_NE(text.find(R"("layout":{"formula.root":{"x":260.0,"y":0.0},"formula.root.argument.0":{"x":40.5,"y":-120.0}})"),
            std::string::npos)
      << text;
  // The second closing brace ends the definition itself, so this also checks that the viewport is
  // written last.
  EXPECT_NE(text.find(R"("viewport":{"x":0.0,"y":0.0,"zoom":1.0}})"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("right":{"kind":"literal","id":"formula.root.argument.0.left.right",)"
                      R"("span":{"start":22,"end":23},"value":2.0})"),
            std::string::npos)
      << text;
  auto again = json::from_text<FormulaDefinition>(text);
  ASSERT_TRUE(again) << again.error().display();
  EXPECT_EQ(*again, *read);
  EXPECT_EQ(to_json_text(*again), text);

  // The tree has the same content as the text, and reads back to the same definition.
  json::Value tree = to_json_value(*read);
  // Compares the directly built tree with the parsed text, so a member written by one route and
  // left out by the other would show here.
  EXPECT_EQ(tree, json::parse(text).value());
  auto from_tree = json::from_value<FormulaDefinition>(tree);
  ASSERT_TRUE(from_tree) << from_tree.error().display();
  EXPECT_EQ(*from_tree, *read);
}

// Builds the smallest keyed definition, with `extra` placed just before the closing brace; it must
// be empty or start with a comma. Callers depend on the exact layout: the version digit is at
// offset 11, and the fixed part is 156 characters long, so a change here shifts the columns
// expected in the message test.
std::string minimal(std::string_view extra) {
  return std::string(R"({"version":1,"source":"1","ast":{"kind":"literal","id":"formula.root",)"
                     R"("span":{"start":0,"end":1},"value":1},"outputType":{"kind":"number"},"dependencies":[])") +
         std::string(extra) + "}";
}

TEST(FormulaDefinitionJson, LayoutAndViewportAreLeftOutWhenEmptyOrAbsent) {
  // The expected output for the bare definition. It differs from the input in the literal, `1.0`
  // for `1`, and its last character is the closing brace, which a case below cuts off to append a
  // layout.
  std::string five_keys =
      R"({"version":1,"source":"1","ast":{"kind":"literal","id":"formula.root","span":{"start":0,"end":1},)"
      R"("value":1.0},"outputType":{"kind":"number"},"dependencies":[]})";
  expect_written_back<FormulaDefinition>(minimal(""), five_keys);
  // An empty layout and a null viewport are written like absent ones, and the unknown key `note`
  // is ignored on reading and so is missing from the output.
  expect_written_back<FormulaDefinition>(minimal(R"(,"layout":{},"viewport":null,"note":"x")"), five_keys);
  // A repeated layout key keeps the later entry.
  expect_written_back<FormulaDefinition>(
      minimal(R"(,"layout":{"formula.root":{"x":1,"y":2},"formula.root":{"x":3,"y":4}})"),
      five_keys.substr(0, five_keys.size() - 1) + R"(,"layout":{"formula.root":{"x":3.0,"y":4.0}}})");

  // JSON has no form for infinity, so a zoom that is not finite is written as null in the text and
  // in the tree.
  FormulaDefinition d = json::from_text<FormulaDefinition>(minimal("")).value();
  d.viewport = FormulaGraphViewport{0, 0, std::numeric_limits<double>::infinity()};
  EXPECT_NE(to_json_text(d).find(R"("viewport":{"x":0.0,"y":0.0,"zoom":null})"), std::string::npos);
  EXPECT_TRUE(to_json_value(d)["viewport"]["zoom"].is_null());
}

TEST(FormulaDefinitionJson, StoredTextKeepsTheLaterLayoutEntryRepeatsAndAnyVersion) {
  // Both replacements go by offset. The first swaps one digit for another, so nothing moves; the
  // second finds its place in a plain `minimal("")`, which holds because the extra members come
  // after `dependencies`. Its 17 is the length of `"dependencies":[]`.
  auto read = json::from_text<FormulaDefinition>(
      minimal(R"(,"layout":{"n":{"x":10,"y":20.5},"n":[1,2]},"viewport":[0,0,1])").replace(11, 1, "2").replace(
          minimal("").find(R"("dependencies":[])"), 17, R"("dependencies":["p","p"])"));
  ASSERT_TRUE(read) << read.error().display();
  EXPECT_EQ(read->version, 2u);
  // The key `n` appears twice in different forms, first as an object and then as `[1,2]`. The
  // later entry replaces the earlier one completely, so y is 2 and not 20.5.
  EXPECT_EQ(read->layout, (std::map<std::string, FormulaGraphPosition>{{"n", {1, 2}}}));
  EXPECT_EQ(read->viewport, (FormulaGraphViewport{0, 0, 1}));
  // Dependencies are kept as a list, in order and with repeats, not reduced to a set.
  EXPECT_EQ(read->dependencies, (std::vector<std::string>{"p", "p"}));

  // An array is read by position: version, source, ast, output type, dependencies, layout,
  // viewport. The last two have to be given even when they hold nothing, here as `{}` and null.
  auto positional = json::from_text<FormulaDefinition>(
      R"([1,"1",{"kind":"literal","id":"r","span":{"start":0,"end":1},"value":1},{"kind":"number"},[],{},null])");
  ASSERT_TRUE(positional) << positional.error().display();
  EXPECT_TRUE(positional->layout.empty());
  EXPECT_EQ(positional->viewport, std::nullopt);
}

TEST(FormulaDefinitionJson, ReaderMessages) {
  // A row holds the input, the outcome from a parsed tree and the outcome from text; a row with a
  // lone "ok" expects success from both. Repeated struct keys pass as a tree, since parsing has
  // already merged them. Columns count from 1: 4294967296 is one above the u32 maximum, starts at
  // column 12 and is reported at its last digit, 21. Positional definitions with five and with six
  // elements both report length 6, because the count passes over a missing layout and stops at the
  // missing viewport.
  expect_reads<FormulaDefinition>({
      {minimal("").replace(11, 1, "4294967296"), "invalid value: integer `4294967296`, expected u32",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 21"},
      {minimal("").replace(11, 1, "-1"), "invalid value: integer `-1`, expected u32",
       "invalid value: integer `-1`, expected u32 at line 1 column 13"},
      {minimal("").replace(11, 1, "1.5"), "invalid type: floating point `1.5`, expected u32",
       "invalid type: floating point `1.5`, expected u32 at line 1 column 14"},
      {minimal("").replace(11, 1, "0"), "ok"},
      {R"({"version":1,"source":"1","ast":{"kind":"literal","id":"","span":{"start":0,"end":1},"value":1},)"
       R"("outputType":{"kind":"number"}})",
       "missing field `dependencies`", "missing field `dependencies` at line 1 column 127"},
      {minimal(R"(,"version":1)"), "ok", "duplicate field `version` at line 1 column 166"},
      {minimal(R"(,"layout":null)"), "invalid type: null, expected a map",
       "invalid type: null, expected a map at line 1 column 170"},
      {minimal(R"(,"layout":{"a":{"x":"1","y":0}})"), R"(invalid type: string "1", expected f64)",
       R"(invalid type: string "1", expected f64 at line 1 column 179)"},
      {minimal(R"(,"layout":{"a":{"x":1}})"), "missing field `y`", "missing field `y` at line 1 column 178"},
      {minimal(R"(,"viewport":{"x":0,"y":0,"zoom":true})"), "invalid type: boolean `true`, expected f64",
       "invalid type: boolean `true`, expected f64 at line 1 column 192"},
      {minimal(R"(,"viewport":{"x":0,"y":0,"x":1,"zoom":1})"), "ok",
       "duplicate field `x` at line 1 column 184"},
      {minimal(R"(,"viewport":{"x":0,"y":0})"), "missing field `zoom`", "missing field `zoom` at line 1 column 181"},
      {minimal(R"(,"source":"2")"), "ok", "duplicate field `source` at line 1 column 165"},
      {minimal("").replace(11, 1, "\"1\""), R"(invalid type: string "1", expected u32)",
       R"(invalid type: string "1", expected u32 at line 1 column 14)"},
      // Positional forms, in text as in a parsed tree.
      {minimal(R"(,"layout":{"a":[1,2]})"), "ok"},
      {minimal(R"(,"layout":{"a":[1]})"), "invalid length 1, expected struct FormulaGraphPosition with 2 elements",
       "invalid length 1, expected struct FormulaGraphPosition with 2 elements at line 1 column 174"},
      {minimal(R"(,"viewport":[0,0,1])"), "ok"},
      {minimal(R"(,"viewport":[0,0])"), "invalid length 2, expected struct FormulaGraphViewport with 3 elements",
       "invalid length 2, expected struct FormulaGraphViewport with 3 elements at line 1 column 173"},
      {minimal(R"(,"viewport":[0,0,1,2])"), "invalid length 4, expected fewer elements in array",
       "trailing characters at line 1 column 176"},
      {R"([1,"1",{"kind":"literal","id":"r","span":{"start":0,"end":1},"value":1},{"kind":"number"},[],{},null])",
       "ok"},
      {R"([1,"1",{"kind":"literal","id":"r","span":{"start":0,"end":1},"value":1},{"kind":"number"},[]])",
       "invalid length 6, expected struct FormulaDefinition with 7 elements",
       "invalid length 6, expected struct FormulaDefinition with 7 elements at line 1 column 93"},
      {R"([1,"1",{"kind":"literal","id":"r","span":{"start":0,"end":1},"value":1},{"kind":"number"},[],{}])",
       "invalid length 6, expected struct FormulaDefinition with 7 elements",
       "invalid length 6, expected struct FormulaDefinition with 7 elements at line 1 column 96"},
      {R"([1,"1",{"kind":"literal","id":"r","span":{"start":0,"end":1},"value":1},{"kind":"number"},[],{},null,0])",
       "invalid length 8, expected fewer elements in array", "trailing characters at line 1 column 102"},
      {R"([1,"1"])", "invalid length 2, expected struct FormulaDefinition with 7 elements",
       "invalid length 2, expected struct FormulaDefinition with 7 elements at line 1 column 7"},
  });
}

}  // namespace
}  // namespace quorex::formula
