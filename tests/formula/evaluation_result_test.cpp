/*
 * Checks the JSON form of evaluation results in both directions, the type derived from a computed
 * value, and the cell record that wraps a result. Results are written as text and as a tree and
 * then read back, so writer and reader are held to the same literal strings. Reader failures are
 * compared by exact message, and those from text also carry a line and column. The type test uses
 * the JSON writer merely to compare types, and the last test supplies its own record to show how a
 * result nests inside a cell.
 */
#include <gtest/gtest.h>

#include "formula/evaluation_result.h"
#include "support.h"

namespace quorex::formula {
namespace {

using namespace testing;

// Without a suggestion the JSON has no such member; the last golden row holds both forms side by
// side.
FormulaDiagnostic diagnostic(std::optional<std::string> suggestion = std::nullopt) {
  return {"formula/unknown-function", FormulaDiagnosticSeverity::error, "Unknown function \"sume\".", {0, 6},
          std::move(suggestion)};
}

TEST(EvaluationResultJson, GoldenText) {
  struct Golden {
    FormulaEvaluationResult result;
    std::string json;
  };
  // Ready writes its dependencies even when there are none, as [], whereas an Error without
  // diagnostics drops that member. The number 3 is written as 3.0.
  std::vector<Golden> cases = {
      {evaluation::Ready{value::Number{3}, value_type::Number{}, {"p1", "p2"}},
       R"({"status":"ready","value":{"kind":"number","value":3.0},"valueType":{"kind":"number"},)"
       R"("dependencies":["p1","p2"]})"},
      {evaluation::Ready{value::Empty{}, value_type::Empty{}, {}},
       R"({"status":"ready","value":{"kind":"empty"},"valueType":{"kind":"empty"},"dependencies":[]})"},
      {evaluation::Pending{}, R"({"status":"pending"})"},
      {evaluation::Error{"formula-output-limit", "Formula output exceeds the 262144 byte limit", {}},
       R"({"status":"error","code":"formula-output-limit","message":"Formula output exceeds the 262144 byte limit"})"},
      {evaluation::Error{"formula/unknown-function", "Unknown function \"sume\".", {diagnostic(), diagnostic("Use sum.")}},
       R"({"status":"error","code":"formula/unknown-function","message":"Unknown function \"sume\".","diagnostics":[)"
       R"({"code":"formula/unknown-function","severity":"error","message":"Unknown function \"sume\".",)"
       R"("span":{"start":0,"end":6}},{"code":"formula/unknown-function","severity":"error",)"
       R"("message":"Unknown function \"sume\".","span":{"start":0,"end":6},"suggestion":"Use sum."}]})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(to_json_text(c.result), c.json);
    // The text check above also fixes the order of members; this one shows that the tree writer
    // produces the same content.
    EXPECT_EQ(to_json_value(c.result), json::parse(c.json).value()) << c.json;
    auto back = json::from_text<FormulaEvaluationResult>(c.json);
    ASSERT_TRUE(back) << back.error().display();
    EXPECT_TRUE(*back == c.result) << c.json;
  }
}

TEST(EvaluationResultJson, ReaderMessages) {
  // A row gives the input, the outcome from a parsed tree and the outcome from text. An unknown
  // status is reported where it ends: in {"status":"Ready"} the closing quote is column 17. A
  // fault in the rest of a tagged object is reported at that object's last brace: the inner number
  // lacks its value, yet the position is column 92.
  expect_reads<FormulaEvaluationResult>({
      {R"({"status":"Ready"})", "unknown variant `Ready`, expected one of `ready`, `pending`, `error`",
       "unknown variant `Ready`, expected one of `ready`, `pending`, `error` at line 1 column 17"},
      {R"({"status":"ready","value":{"kind":"empty"},"valueType":{"kind":"empty"}})",
       "missing field `dependencies`", "missing field `dependencies` at line 1 column 72"},
      {R"({"value":{"kind":"empty"}})", "missing field `status`", "missing field `status` at line 1 column 26"},
      {R"({"status":"error","code":"c","message":"m","diagnostics":null})", "invalid type: null, expected a sequence",
       "invalid type: null, expected a sequence at line 1 column 62"},
      {R"({"status":"error","message":"m"})", "missing field `code`", "missing field `code` at line 1 column 32"},
      {R"({"status":"ready","value":{"kind":"number"},"valueType":{"kind":"number"},"dependencies":[]})",
       "missing field `value`", "missing field `value` at line 1 column 92"},
      {R"({"status":"ready","value":{"kind":"empty"},"valueType":"empty","dependencies":[]})",
       R"(invalid type: string "empty", expected internally tagged enum FormulaValueType)",
       R"(invalid type: string "empty", expected internally tagged enum FormulaValueType at line 1 column 81)"},
      {"7", "invalid type: integer `7`, expected internally tagged enum FormulaEvaluationResult",
       "invalid type: integer `7`, expected internally tagged enum FormulaEvaluationResult at line 1 column 1"},
      // The positional form is read from a parsed tree only.
      {R"(["pending"])", "ok",
       "invalid type: sequence, expected internally tagged enum FormulaEvaluationResult at line 1 column 1"},
      {R"(["ready",{"kind":"empty"},{"kind":"empty"}])",
       "invalid length 2, expected struct variant FormulaEvaluationResult::Ready with 3 elements",
       "invalid type: sequence, expected internally tagged enum FormulaEvaluationResult at line 1 column 1"},
  });
  // This plain record reports a bad member in place: "fatal" ends at column 30. Span members are
  // unsigned 64-bit integers, so 3.0 is refused although it is whole, -1 is refused, and the
  // largest value, 18446744073709551615, is read. An array is refused from a tree too, unlike the
  // tagged result above.
  expect_reads<FormulaDiagnostic>({
      {R"({"code":"c","severity":"fatal","message":"m","span":{"start":0,"end":1}})",
       "unknown variant `fatal`, expected one of `error`, `warning`, `info`",
       "unknown variant `fatal`, expected one of `error`, `warning`, `info` at line 1 column 30"},
      {R"({"code":"c","severity":"info","message":"m"})", "missing field `span`",
       "missing field `span` at line 1 column 44"},
      {R"({"code":"c","severity":"info","message":"m","span":{"start":3.0,"end":4}})",
       "invalid type: floating point `3.0`, expected u64",
       "invalid type: floating point `3.0`, expected u64 at line 1 column 63"},
      {R"({"code":"c","severity":"info","message":"m","span":{"start":-1,"end":4}})",
       "invalid value: integer `-1`, expected u64", "invalid value: integer `-1`, expected u64 at line 1 column 62"},
      {R"({"code":"c","severity":"info","message":"m","span":{"start":9,"end":18446744073709551615}})", "ok"},
      {R"({"code":"c","severity":"info","message":"m","span":[0,1]})",
       "invalid type: sequence, expected struct FormulaSourceSpan",
       "invalid type: sequence, expected struct FormulaSourceSpan at line 1 column 52"},
      {R"(["c","info","m",{"start":0,"end":1},null])", "invalid type: sequence, expected struct FormulaDiagnostic",
       "invalid type: sequence, expected struct FormulaDiagnostic at line 1 column 1"},
  });
}

TEST(EvaluationResultJson, OptionalMembersAreLeftOutWhenWrittenBack) {
  // Pending carries no members, so the extra value is ignored on reading and gone on writing. The
  // status need not come first in the input.
  expect_written_back<FormulaEvaluationResult>(R"({"value":{"kind":"number","value":1},"status":"pending"})",
                                               R"({"status":"pending"})");
  expect_written_back<FormulaEvaluationResult>(R"({"status":"error","code":"c","message":"m","diagnostics":[]})",
                                               R"({"status":"error","code":"c","message":"m"})");
  // A null suggestion reads as absent, whereas null diagnostics are refused in the table above.
  // The unknown x is dropped and the members return to their fixed order.
  expect_written_back<FormulaDiagnostic>(
      R"({"suggestion":null,"span":{"end":2,"start":1,"x":0},"message":"m","severity":"warning","code":"c"})",
      R"({"code":"c","severity":"warning","message":"m","span":{"start":1,"end":2}})");
}

TEST(FormulaValueTypeOf, TypesOfComputedValues) {
  using value::List;
  auto list_of = [](FormulaValueType t) { return FormulaValueType::list_of(std::move(t)); };
  struct Case {
    FormulaValue value;
    FormulaValueType type;
  };
  // Empty items do not affect the element type while another type is present: empty, 1, empty, 2
  // gives a list of number. Nothing but empties gives a list of empty, and no items or mixed types
  // give a list of unknown. In the last row the inner types are list of boolean and list of
  // unknown, which differ, so the outer element type is unknown.
  std::vector<Case> cases = {
      {value::Date{1, 2, false}, value_type::DateRange{}},
      {value::Date{1, std::nullopt, false}, value_type::Date{}},
      {List{{value::Number{1}, value::Text{"a", {}}}}, list_of(value_type::Unknown{})},
      {List{}, list_of(value_type::Unknown{})},
      {List{{value::Empty{}, value::Empty{}}}, list_of(value_type::Empty{})},
      {List{{value::Empty{}, value::Number{1}, value::Empty{}, value::Number{2}}}, list_of(value_type::Number{})},
      {List{{List{{value::Boolean{true}}}, List{{value::Boolean{false}}}}}, list_of(list_of(value_type::Boolean{}))},
      {List{{List{{value::Boolean{true}}}, List{}}}, list_of(value_type::Unknown{})},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // Types are compared as JSON text, so a mismatch prints in readable form, and the index tells
    // which row failed.
    EXPECT_EQ(to_json_text(formula_value_type_of(cases[i].value)), to_json_text(cases[i].type)) << "case " << i;
  }
}

// The property value record stands outside this unit; a one-member stand-in shows the nesting.
struct StandInValue {
  std::optional<FormulaEvaluationResult> formulaResult;
};

// The tag parameter lets argument-dependent lookup find this overload, so it belongs in the same
// namespace as StandInValue.
inline auto json_description(json::Tag<StandInValue>) {
  return json::record<StandInValue>("PropertyValue",
                                    json::optional("formulaResult", &StandInValue::formulaResult).omitted_when_absent());
}

TEST(WorkspaceCellValueJson, WritesItsFourMembersWithNullForNoValue) {
  std::vector<WorkspaceCellValue<StandInValue>> cells = {
      {"f1", "/w/a.md", "p1", StandInValue{FormulaEvaluationResult(evaluation::Pending{})}},
      {"f2", "/w/b.md", "p1", std::nullopt},
  };
  // The two kinds of absence differ: a cell without a value keeps the member and writes null,
  // while an unset formulaResult inside a value would be left out.
  EXPECT_EQ(json::to_json(cells).value(),
            R"([{"fileId":"f1","filePath":"/w/a.md","propertyId":"p1","value":{"formulaResult":{"status":"pending"}}},)"
            R"({"fileId":"f2","filePath":"/w/b.md","propertyId":"p1","value":null}])");
}

}  // namespace
}  // namespace quorex::formula
