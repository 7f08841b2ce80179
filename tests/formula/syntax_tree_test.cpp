/*
 * Pins how formula syntax trees and value types are read from JSON and written back. Accepted
 * input is compared with one canonical text, which fixes key order and number form; refused input
 * is compared with an exact message, once for a parsed tree and once for text with a position.
 * Syntax tree nodes and value types both choose their shape from the "kind" member, but they
 * differ in where the positional array form is allowed. Small literal nodes from a shared helper
 * serve as children, so their fixed length feeds into the expected columns.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "formula/syntax_tree.h"
#include "formula/value_type.h"
#include "support.h"

namespace quorex::formula {
namespace {

using namespace testing;

// The tail shared by the unknown-kind messages for nodes. The order of the names is part of the
// expected message, so adding or moving a kind means changing it here too.
constexpr std::string_view kKindList =
    "one of `literal`, `list`, `property`, `variable`, `unary`, `binary`, `conditional`, `call`";

// A literal node holding `value` as written.
std::string leaf(std::string_view id, std::string_view value) {
  // Doubled braces are fmt's escape for literal ones. The value goes in without quotes, so a text
  // literal must bring its own, and nothing is escaped. With a one-letter id and a one-digit value
  // the result is 64 characters long; changing this template shifts the columns expected in
  // ReaderMessages.
  return fmt::format(R"({{"kind":"literal","id":"{}","span":{{"start":0,"end":1}},"value":{}}})", id, value);
}

TEST(FormulaAstJson, EveryKindIsWrittenWithAllItsKeysInOrder) {
  // Input and output are kept apart because they often differ: keys may arrive in any order, and
  // the number 3 is read into a floating point value and comes back as 3.0.
  struct Golden {
    std::string read;
    std::string written;
  };
  // Members that a kind does not use are dropped without an error, whether unknown everywhere,
  // like "comment" on the conditional, or belonging to another kind, like "value" on the call. The
  // property row arrives with its keys reversed, "kind" last, so the reader cannot rely on seeing
  // the kind before the other members.
  std::vector<Golden> cases = {
      {R"({"kind":"literal","id":"","span":{"start":0,"end":1},"value":3})",
       R"({"kind":"literal","id":"","span":{"start":0,"end":1},"value":3.0})"},
      {R"({"kind":"literal","id":"a","span":{"start":0,"end":3},"value":0.5})",
       R"({"kind":"literal","id":"a","span":{"start":0,"end":3},"value":0.5})"},
      {R"({"kind":"literal","id":"a","span":{"start":0,"end":4},"value":null})",
       R"({"kind":"literal","id":"a","span":{"start":0,"end":4},"value":null})"},
      {R"({"kind":"literal","id":"a","span":{"start":0,"end":4},"value":"t\n"})",
       R"({"kind":"literal","id":"a","span":{"start":0,"end":4},"value":"t\n"})"},
      {R"({"kind":"list","id":"l","span":{"start":0,"end":2},"items":[]})",
       R"({"kind":"list","id":"l","span":{"start":0,"end":2},"items":[]})"},
      {R"({"propertyName":"Price","propertyId":"p-1","span":{"end":13,"start":0},"id":"r","kind":"property"})",
       R"({"kind":"property","id":"r","span":{"start":0,"end":13},"propertyId":"p-1","propertyName":"Price"})"},
      {R"({"kind":"variable","id":"v","span":{"start":0,"end":1},"name":"x"})",
       R"({"kind":"variable","id":"v","span":{"start":0,"end":1},"name":"x"})"},
      {R"({"kind":"unary","id":"u","span":{"start":0,"end":2},"operator":"not","operand":)" + leaf("o", "1") + "}",
       R"({"kind":"unary","id":"u","span":{"start":0,"end":2},"operator":"not","operand":)" + leaf("o", "1.0") + "}"},
      {R"({"condition":)" + leaf("c", "1") + R"(,"whenFalse":)" + leaf("f", "2") + R"(,"whenTrue":)" + leaf("t", "3") +
           R"(,"span":{"start":0,"end":9},"id":"i","kind":"conditional","comment":"x"})",
       R"({"kind":"conditional","id":"i","span":{"start":0,"end":9},"whenTrue":)" +
           leaf("t", "3.0") + R"(,"whenFalse":)" +
           leaf("f", "2.0") + R"(,"condition":)" +
           leaf("c", "1.0") + "}"},
      {R"({"kind":"call","id":"c","span":{"start":0,"end":5},"functionName":"now","arguments":[],"value":[1]})",
       R"({"kind":"call","id":"c","span":{"start":0,"end":5},"functionName":"now","arguments":[]})"},
  };
  for (const auto& c : cases) expect_written_back<FormulaAstNode>(c.read, c.written);
}

// Positions in text follow two rules. A bad or repeated "kind" on the outermost node is reported
// on the spot: {"kind":"Literal"} fails at column 17, the end of the value. A fault in another
// member is reported where the outermost node closes: with "id":7 the 7 stands at column 25, but
// the message says 64, the length of the input. The repeated "condition" lies in a nested node and
// still reports 445, the end of the whole text.
TEST(FormulaAstJson, ReaderMessages) {
  // The accepted binary node shows that the failing rows below are refused for their one changed
  // part and not for the general shape.
  std::string binary_ok = R"({"kind":"binary","id":"b","span":{"start":0,"end":3},"operator":"add","left":)" +
                          leaf("l", "1") + R"(,"right":)" + leaf("r", "2") + "}";
  // The second string is the result from a parsed tree and the third the result from text. Rows
  // with "ok" followed by a duplicate error exist because a parsed tree has already merged
  // repeated keys, so its reader has nothing left to refuse. In the positional rows the kind is
  // not counted: ["variable","v",{...}] has length 2 against the 3 elements expected, which are
  // id, span and name.
  expect_reads<FormulaAstNode>({
      {binary_ok, "ok"},
      {R"({"kind":"literal","id":"a","span":{"start":0,"end":1}})", "missing field `value`",
       "missing field `value` at line 1 column 54"},
      {R"({"kind":"literal","id":"a","span":{"start":0,"end":1},"value":[]})",
       "data did not match any variant of untagged enum FormulaLiteralValue",
       "data did not match any variant of untagged enum FormulaLiteralValue at line 1 column 65"},
      {R"({"kind":"literal","id":"a","span":{"start":0,"end":1},"value":{}})",
       "data did not match any variant of untagged enum FormulaLiteralValue",
       "data did not match any variant of untagged enum FormulaLiteralValue at line 1 column 65"},
      {R"({"kind":"Literal"})", "unknown variant `Literal`, expected " + std::string(kKindList),
       "unknown variant `Literal`, expected " + std::string(kKindList) + " at line 1 column 17"},
      {R"({"id":"a"})", "missing field `kind`", "missing field `kind` at line 1 column 10"},
      {R"({"kind":"literal","kind":"literal","id":"a","span":{"start":0,"end":1},"value":1})", "ok",
       "duplicate field `kind` at line 1 column 24"},
      {R"({"kind":"property","id":"p","span":{"start":0,"end":1},"propertyId":"x"})", "missing field `propertyName`",
       "missing field `propertyName` at line 1 column 72"},
      {R"({"kind":"variable","name":"x"})", "missing field `id`", "missing field `id` at line 1 column 30"},
      {R"({"kind":"variable","id":7,"span":{"start":0,"end":1},"name":"x"})",
       "invalid type: integer `7`, expected a string", "invalid type: integer `7`, expected a string at line 1 column 64"},
      {R"({"kind":"call","id":"c","span":{"start":0,"end":1},"functionName":"f","arguments":{}})",
       "invalid type: map, expected a sequence", "invalid type: map, expected a sequence at line 1 column 85"},
      {R"({"kind":"binary","id":"b","span":{"start":0,"end":3},"operator":"Equal","left":)" + leaf("l", "1") +
           R"(,"right":)" + leaf("r", "2") + "}",
       "unknown variant `Equal`, expected one of `add`, `subtract`, `multiply`, `divide`, `modulo`, `power`, "
       "`equal`, `not-equal`, `less-than`, `less-than-or-equal`, `greater-than`, `greater-than-or-equal`, `and`, `or`",
       "unknown variant `Equal`, expected one of `add`, `subtract`, `multiply`, `divide`, `modulo`, `power`, "
       "`equal`, `not-equal`, `less-than`, `less-than-or-equal`, `greater-than`, `greater-than-or-equal`, `and`, "
       "`or` at line 1 column 217"},
      {R"({"kind":"unary","id":"u","span":{"start":0,"end":1},"operator":"minus","operand":)" + leaf("o", "1") + "}",
       "unknown variant `minus`, expected one of `positive`, `negative`, `not`",
       "unknown variant `minus`, expected one of `positive`, `negative`, `not` at line 1 column 146"},
      // A repeated child inside a nested node is refused in text.
      {R"({"kind":"unary","id":"u","span":{"start":0,"end":1},"operator":"not","operand":{"kind":"conditional",)"
       R"("id":"i","span":{"start":0,"end":1},"condition":)" +
           leaf("c", "1") + R"(,"condition":)" + leaf("c", "1") + R"(,"whenTrue":)" + leaf("t", "1") + R"(,"whenFalse":)" +
           leaf("f", "1") + "}}",
       "ok", "duplicate field `condition` at line 1 column 445"},
      {"null", "invalid type: null, expected internally tagged enum FormulaAstNode",
       "invalid type: null, expected internally tagged enum FormulaAstNode at line 1 column 4"},
      // The positional form is read from a parsed tree only.
      {R"(["variable","v",{"start":0,"end":1},"x"])", "ok",
       "invalid type: sequence, expected internally tagged enum FormulaAstNode at line 1 column 1"},
      {R"(["variable","v",{"start":0,"end":1}])",
       "invalid length 2, expected struct variant FormulaAstNode::Variable with 3 elements",
       "invalid type: sequence, expected internally tagged enum FormulaAstNode at line 1 column 1"},
  });
}

// Value types have no id or span, so the kind is the whole value except for a list, which also
// needs its element type. Elements nest, so a list of lists of lists must survive the round trip.
TEST(FormulaValueTypeJson, KindsAndListElements) {
  // "element" means something only for a list; on a number it is ignored like the unknown "label"
  // and is not written back.
  expect_written_back<FormulaValueType>(R"({"kind":"number","element":{"kind":"text"},"label":"x"})",
                                        R"({"kind":"number"})");
  // The element comes before the kind here, so it has to be kept until the kind shows that it is
  // needed.
  expect_written_back<FormulaValueType>(R"({"element":{"kind":"text"},"kind":"list"})",
                                        R"({"kind":"list","element":{"kind":"text"}})");
  expect_written_back<FormulaValueType>(
      R"({"kind":"list","element":{"kind":"list","element":{"kind":"list","element":{"kind":"date-range"}}}})",
      R"({"kind":"list","element":{"kind":"list","element":{"kind":"list","element":{"kind":"date-range"}}}})");
  // The positional form: the kind first, then a list's element.
  expect_written_back<FormulaValueType>(R"(["list",["number"]])", R"({"kind":"list","element":{"kind":"number"}})");

  // Kept separate from the node kinds because the two sets differ. The names are matched exactly:
  // "date-range" is accepted, while "date_range", "dateRange" and "Date" are refused below.
  constexpr std::string_view names =
      "one of `unknown`, `empty`, `boolean`, `number`, `text`, `date`, `date-range`, `list`";
  // Unlike syntax tree nodes, value types take the positional form from text as well, so both
  // results complain about length, not about the sequence. The length leaves out the kind:
  // ["list"] has length 0 and lacks its element, and ["number",1] has length 1 where none is
  // allowed. In text, that error stands at the closing bracket, column 8 and column 12.
  expect_reads<FormulaValueType>({
      {R"({"kind":"list"})", "missing field `element`", "missing field `element` at line 1 column 15"},
      {R"({"kind":"Date"})", "unknown variant `Date`, expected " + std::string(names),
       "unknown variant `Date`, expected " + std::string(names) + " at line 1 column 14"},
      {R"({"kind":"date_range"})", "unknown variant `date_range`, expected " + std::string(names),
       "unknown variant `date_range`, expected " + std::string(names) + " at line 1 column 20"},
      {R"({"kind":"dateRange"})", "unknown variant `dateRange`, expected " + std::string(names),
       "unknown variant `dateRange`, expected " + std::string(names) + " at line 1 column 19"},
      {R"({"kind":5})", "invalid type: integer `5`, expected variant identifier",
       "invalid type: integer `5`, expected variant identifier at line 1 column 9"},
      {R"({"kind":"number","kind":"number"})", "ok", "duplicate field `kind` at line 1 column 23"},
      {R"({"kind":"list","element":{"kind":"text"},"element":{"kind":"text"}})", "ok",
       "duplicate field `element` at line 1 column 67"},
      {R"({"kind":"list","element":"number"})",
       R"(invalid type: string "number", expected internally tagged enum FormulaValueType)",
       R"(invalid type: string "number", expected internally tagged enum FormulaValueType at line 1 column 34)"},
      {R"(["list"])", "invalid length 0, expected struct variant FormulaValueType::List with 1 element",
       "invalid length 0, expected struct variant FormulaValueType::List with 1 element at line 1 column 8"},
      {R"(["number",1])", "invalid length 1, expected 0 elements in sequence",
       "invalid length 1, expected 0 elements in sequence at line 1 column 12"},
  });
}

}  // namespace
}  // namespace quorex::formula
