// Formula cells of one request: demanded stored cells, dependency order with the batch
// cache, cycles and chains, the output limit, stored cells as inputs, and the reply rows.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "formula/engine/formula_cells.h"
#include "support.h"
#include "workspace_support.h"

namespace quorex::formula {
namespace {

using namespace testing;
using workspace::PropertyValue;
using workspace::WorkspaceCellKey;

// Stored input carrying valueNumber alone. Every other field keeps its default, so nothing in the
// cell competes with the number when it is converted to a formula value.
PropertyValue number_cell(double n) {
  PropertyValue v;
  v.valueNumber = n;
  return v;
}

// Both accessors need formulaResult to be set. If it holds another alternative, std::get throws,
// and the test fails there rather than comparing the wrong kind of result.
const evaluation::Ready& ready(const PropertyValue& v) { return std::get<evaluation::Ready>(*v.formulaResult); }
const evaluation::Error& error(const PropertyValue& v) { return std::get<evaluation::Error>(*v.formulaResult); }

TEST(FormulaCells, DemandWalksThroughFormulasToStoredCells) {
  std::vector<PropertyDef> props = {property("n", PropertyType::Number), property("t", PropertyType::Text),
                                    formula_property("b", "prop(\"n\") * 2"),
                                    formula_property("a", "prop(\"b\") + prop(\"t\") + prop(\"gone\")")};
  // A property that is not a formula demands nothing, even when its own cell is the one requested.
  EXPECT_TRUE(collect_formula_dependency_cells(props, {{"f1", "n"}}).empty());
  // For each member, a leads through b to n and directly to t, while gone names no property and
  // adds no cell. Two members with two stored cells each make 4. The extra request for b on f1
  // reaches n again without a second entry, and f1 comes before f2 although f2 was requested
  // first.
  auto cells = collect_formula_dependency_cells(props, {{"f2", "a"}, {"f1", "a"}, {"f1", "b"}});
  ASSERT_EQ(cells.size(), 4u);
  EXPECT_EQ(cells[0], (WorkspaceCellKey{"f1", "n"}));
  EXPECT_EQ(cells[1], (WorkspaceCellKey{"f1", "t"}));
  EXPECT_EQ(cells[2], (WorkspaceCellKey{"f2", "n"}));
}

TEST(FormulaCells, ChainedFormulaIsComputedOnceAndCellsShareTheClock) {
  std::vector<PropertyDef> props = {property("n", PropertyType::Number), formula_property("b", "prop(\"n\") * 2"),
                                    formula_property("a", "prop(\"b\") + 1"),
                                    formula_property("now", "[now(), prop(\"a\")]")};
  FormulaCellValues stored{{{"f", "n"}, number_cell(5)}};
  // The cell a is requested twice and is also read by now, yet the output is keyed by cell and
  // holds three entries. With n = 5, b is 10 and a is 11.
  auto out = resolve_formula_cells(props, {{"f", "a"}, {"f", "a"}, {"f", "b"}, {"f", "now"}}, stored, 1234);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out.at({"f", "a"}).valueNumber, 11);
  EXPECT_EQ(out.at({"f", "b"}).valueNumber, 10);
  // Only the direct reads are listed: a depends on b, and the n behind b does not appear.
  EXPECT_EQ(ready(out.at({"f", "a"})).dependencies, std::vector<std::string>{"b"});
  // The list shows the clock value passed to the call, 1234, next to the result of a.
  EXPECT_EQ(out.at({"f", "now"}).valueText, "1234, 11");
  // A missing stored cell is the empty value.
  auto missing = resolve_formula_cells(props, {{"g", "a"}}, {}, 0);
  // Nothing is stored for g, so the empty n counts as 0 in the product: 0 * 2 + 1 gives 1 instead
  // of an error.
  EXPECT_EQ(missing.at({"g", "a"}).valueNumber, 1);
}

// Each formula on the way back out of a cycle puts its own prefix before the inner message, so the
// text reads from the requested cell down to the property where the walk met itself.
TEST(FormulaCells, CycleNamesEachLevel) {
  std::vector<PropertyDef> props = {formula_property("A", "prop(\"B\")"), formula_property("B", "prop(\"A\")"),
                                    formula_property("S", "prop(\"S\") + 1")};
  auto out = resolve_formula_cells(props, {{"f", "A"}, {"f", "B"}, {"f", "S"}}, {}, 0);
  EXPECT_EQ(error(out.at({"f", "A"})).code, "formula-cycle");
  EXPECT_EQ(error(out.at({"f", "A"})).message,
            "Formula dependency P B failed: Formula dependency P A failed: Formula dependency cycle reached at A");
  // This is the inner part of A's message, formed while A was being walked. A fresh walk from B
  // would have closed the cycle at B, so the text also shows that the result for B came from the
  // cache.
  EXPECT_EQ(error(out.at({"f", "B"})).message,
            "Formula dependency P A failed: Formula dependency cycle reached at A");
  EXPECT_EQ(error(out.at({"f", "S"})).message, "Formula dependency P S failed: Formula dependency cycle reached at S");
}

// Builds the number property n and length formulas, where c1 reads n and each later one reads its
// predecessor and adds 1. The value of ck is therefore n + k: with n = 0, c64 is 64.
std::vector<PropertyDef> chain(int length) {
  std::vector<PropertyDef> props = {property("n", PropertyType::Number)};
  for (int i = 1; i <= length; ++i) {
    std::string prev = i == 1 ? "n" : "c" + std::to_string(i - 1);
    props.push_back(formula_property("c" + std::to_string(i), "prop(\"" + prev + "\") + 1"));
  }
  return props;
}

TEST(FormulaCells, ChainsOf64EvaluateAnd65Fail) {
  FormulaCellValues stored{{{"f", "n"}, number_cell(0)}};
  auto ok = resolve_formula_cells(chain(64), {{"f", "c64"}}, stored, 0);
  EXPECT_EQ(ok.at({"f", "c64"}).valueNumber, 64);
  auto over = resolve_formula_cells(chain(65), {{"f", "c65"}}, stored, 0);
  // The limit is hit at the deep end of the chain and the levels above wrap that error, so the
  // code stays the same while the message grows. That is why only the end of the message is
  // compared.
  const auto& e = error(over.at({"f", "c65"}));
  EXPECT_EQ(e.code, "formula-dependency-depth");
  EXPECT_TRUE(e.message.ends_with("Formula dependency chain exceeds the 64 property limit")) << e.message;
  // Computed earlier in the request, the 65th level comes from the cache.
  auto cached = resolve_formula_cells(chain(65), {{"f", "c1"}, {"f", "c65"}}, stored, 0);
  // With c1 requested first, its result is already cached when c65 is walked. Only c65 down to c2
  // are opened, which is 64 levels, so the limit applies to the open walk and not to the full
  // length of the chain.
  EXPECT_EQ(cached.at({"f", "c65"}).valueNumber, 65);
}

// Calls the walk directly instead of resolve_formula_cells, so that the cache and the set of open
// formulas can be inspected afterwards.
TEST(FormulaCells, DiamondComputesTheSharedDependencyOnce) {
  std::vector<PropertyDef> props = {property("n", PropertyType::Number),
                                    formula_property("D", "let(x, prop(\"n\"), x * 2)"),
                                    formula_property("B", "prop(\"D\") + 1"), formula_property("C", "prop(\"D\") + 2"),
                                    formula_property("A", "prop(\"B\") + prop(\"C\")")};
  FormulaCellValues stored{{{"f", "n"}, number_cell(3)}};
  std::vector<PropertyDef> known = props;
  FormulaBatchCache cache;
  auto formulas = std::map<std::string, const PropertyDef*>{};
  auto all = std::map<std::string, const PropertyDef*>{};
  // Both maps point into known, so that vector must stay alive and must not grow while the walk
  // uses them. Stored properties go into all but not into formulas.
  for (const auto& p : known) {
    all[p.id] = &p;
    if (p.type == PropertyType::Formula) formulas[p.id] = &p;
  }
  FormulaConstructionBudget budget;
  std::unordered_set<std::string> in_progress;
  FormulaWalk walk{formulas, all, stored, cache, in_progress, 0, budget};
  auto result = walk_formula_dependencies(walk, "f", "A", 1);
  // With n = 3, D is 6, B is 7 and C is 8, so A is 15. D reads n inside a let binding, which the
  // walk has to follow as well.
  EXPECT_EQ(std::get<value::Number>(std::get<evaluation::Ready>(result).value).value, 15);
  // One entry each for D, B, C and A. The stored n is not a formula and takes none.
  EXPECT_EQ(cache.size(), 4u);
  // A formula left in this set would look like a cycle to the next walk that reaches it.
  EXPECT_TRUE(in_progress.empty());
}

TEST(FormulaCells, FailuresBecomeTheCellsErrorResult) {
  std::vector<PropertyDef> props = {
      property("r", PropertyType::Rollup, "Totals"),
      formula_property("div", "1 / 0"),
      formula_property("reads_div", "prop(\"div\")"),
      formula_property("reads_rollup", "prop(\"r\")"),
      formula_property("gone", "prop(\"deleted\") + prop(\"div\")"),
      property("nodef", PropertyType::Formula, "No def"),
      formula_property("reads_nodef", "prop(\"nodef\")"),
      formula_property("unknown", "1 + y"),
      formula_property("reads_unknown", "prop(\"unknown\")"),
  };
  // The cell is pending and has a number at the same time. The flag must win, or reads_rollup
  // would return an outdated 3.
  PropertyValue pending;
  pending.rollupPending = true;
  pending.valueNumber = 3;
  FormulaCellValues stored{{{"f", "r"}, pending}};
  auto out = resolve_formula_cells(
      props, {{"f", "reads_div"}, {"f", "reads_rollup"}, {"f", "gone"}, {"f", "reads_nodef"}, {"f", "reads_unknown"}},
      stored, 0);
  // Wrapping leaves the original code in place and only adds a prefix to the message, so callers
  // can still tell the root cause by its code.
  EXPECT_EQ(error(out.at({"f", "reads_div"})).code, "formula-division-by-zero");
  EXPECT_EQ(error(out.at({"f", "reads_div"})).message, "Formula dependency P div failed: Formula cannot divide by zero");
  // A rollup is a stored cell and not a walked formula, so its error names the property and gets
  // no dependency prefix.
  EXPECT_EQ(error(out.at({"f", "reads_rollup"})).message, "Rollup dependency Totals is pending");
  // Both operands of gone would fail, since deleted does not exist and div divides by zero. The
  // missing property is the one reported.
  EXPECT_EQ(error(out.at({"f", "gone"})).message, "Formula dependency property was not found: deleted");
  EXPECT_EQ(error(out.at({"f", "reads_nodef"})).message,
            "Formula dependency No def failed: Formula No def has no definition");
  // The dependency's diagnostic span travels with the wrapped error.
  const auto& unknown = error(out.at({"f", "reads_unknown"}));
  ASSERT_EQ(unknown.diagnostics.size(), 1u);
  // In the text 1 + y the unknown name sits at offset 4 and the end is exclusive. The span refers
  // to the text of the dependency, not to that of reads_unknown.
  EXPECT_EQ(unknown.diagnostics[0].span, (FormulaSourceSpan{4, 5}));
}

// A formula making a text of n letters (repeat takes at most 2,048).
std::string letters(std::size_t n) {
  // Splits n into whole blocks of 64 and a rest: 87369 is 1365 blocks and 9 letters. Going through
  // blocks keeps both repeat counts within the limit for every n used here.
  return "repeat(repeat(\"a\", 64), " + std::to_string(n / 64) + ") + repeat(\"a\", " + std::to_string(n % 64) + ")";
}

TEST(FormulaCells, OutputLimitAndListTextForm) {
  std::vector<PropertyDef> props = {
      formula_property("list", "[1, 2.5, \"a\", dateRange(1, 2)]"),
      formula_property("big", "map(range(0, 3), " + letters(87369) + ")"),
      formula_property("long_list", "map(range(0, 2), " + letters(65536) + ")"),
      formula_property("date", "dateRange(5, 9)"),
  };
  // Three items of 87369 letters are 262107 bytes, which leaves 37 bytes for the structure of the
  // list, too few. Two items of 65536 letters stay under the output limit, but joining them with a
  // separator passes the limit for a single text.
  auto out = resolve_formula_cells(props, {{"f", "list"}, {"f", "big"}, {"f", "long_list"}, {"f", "date"}}, {}, 0);
  EXPECT_EQ(out.at({"f", "list"}).valueText, "1, 2.5, a, 1\u20132");
  EXPECT_EQ(error(out.at({"f", "big"})).code, "formula-output-limit");
  EXPECT_EQ(error(out.at({"f", "big"})).message, "Formula output exceeds the 262144 byte limit");
  EXPECT_EQ(error(out.at({"f", "long_list"})).code, "formula-text-limit");
  EXPECT_FALSE(out.at({"f", "long_list"}).valueText);
  const auto& date = out.at({"f", "date"});
  // A date result fills the date fields and leaves the text unset, whereas the same kind of value
  // inside a list is written as text with a dash.
  EXPECT_EQ(date.valueDate, 5);
  EXPECT_EQ(date.valueDateEnd, 9);
  EXPECT_EQ(date.valueDateIncludeTime, true);
  EXPECT_FALSE(date.valueText);
}

TEST(FormulaCells, OutputOfExactly262144BytesIsReady) {
  // A bold text of n letters writes 70 + 2n bytes: the letters as value and as its one span.
  auto bold = [](std::size_t n) { return "style(" + letters(n) + ", \"b\")"; };
  // 70 + 2 * 131037 is exactly 262144, so fits lands on the limit, which is still allowed. The
  // appended letter in over pushes the output past it.
  std::vector<PropertyDef> props = {formula_property("fits", bold(131037)), formula_property("over", bold(131037) + " + \"a\"")};
  auto out = resolve_formula_cells(props, {{"f", "fits"}, {"f", "over"}}, {}, 0);
  EXPECT_TRUE(std::holds_alternative<evaluation::Ready>(*out.at({"f", "fits"}).formulaResult));
  EXPECT_EQ(error(out.at({"f", "over"})).code, "formula-output-limit");
}

TEST(FormulaCells, StoredCellsBecomeFormulaValues) {
  PropertyDef status = property("s", PropertyType::Status);
  status.config = workspace::PropertyConfig{};
  status.config->options = {{"opt1", "Done", std::nullopt, std::nullopt, 0}};
  PropertyDef text = property("t", PropertyType::Text);
  // The text property gets the same options on purpose: opt1 must become Done because of the
  // property type, not merely because a matching option exists.
  text.config = status.config;
  PropertyDef multi = property("m", PropertyType::MultiSelect);
  multi.config = status.config;
  FormulaConstructionBudget budget;
  auto convert = [&](const PropertyValue& v, const PropertyDef& p) { return describe(stored_value_to_formula_value(v, p, budget)); };
  PropertyValue v;
  v.valueText = "opt1";
  EXPECT_EQ(convert(v, status), testing::text("Done"));
  EXPECT_EQ(convert(v, text), testing::text("opt1"));
  PropertyValue m;
  m.selectedOptions = {"opt1", "old"};
  // An option id that the config no longer knows is kept as its own text, so old survives instead
  // of disappearing from the list.
  EXPECT_EQ(convert(m, multi), R"({"kind":"list","items":[)" + testing::text("Done") + "," + testing::text("old") + "]}");
  PropertyValue d;
  d.valueDate = 10;
  d.valueDateEnd = 20;
  d.valueNumber = 4;
  // This cell also has a number, and the date takes precedence. With no time flag stored,
  // includeTime is false.
  EXPECT_EQ(convert(d, text), R"({"kind":"date","start":10,"end":20,"includeTime":false})");
  PropertyValue r;
  r.relations = {{"/w", std::nullopt, "id1", "/w/a.txt", "a.txt", false}};
  r.valueText = "ignored";
  // Relations take precedence over valueText and become a list of file names, not of paths.
  EXPECT_EQ(convert(r, text), R"({"kind":"list","items":[)" + testing::text("a.txt") + "]}");
  PropertyValue unavailable;
  unavailable.rollupUnavailable = true;
  EXPECT_EQ(convert(unavailable, property("r", PropertyType::Rollup, "Sum")),
            "formula-rollup-unavailable: Rollup dependency Sum is unavailable");
  PropertyValue nan;
  nan.valueNumber = NAN;
  EXPECT_EQ(convert(nan, text), "formula-non-finite-number: property value produced a non-finite number");
  PropertyValue many;
  // One item more than the 2048 allowed.
  many.selectedOptions.assign(2049, "x");
  FormulaConstructionBudget untouched;
  EXPECT_EQ(describe(stored_value_to_formula_value(many, multi, untouched)),
            "formula-list-limit: Formula list exceeds the 2048 item limit");
  // The size is checked before anything is charged, so a refused list costs no budget. A separate
  // budget is used because the shared one has already been charged by the conversions above.
  EXPECT_EQ(untouched.used, 0u);
  EXPECT_EQ(convert(PropertyValue{}, text), kEmpty);
}

TEST(FormulaCells, ReplyRowsTakeComputedOrPendingValues) {
  std::vector<PropertyDef> props = {property("n", PropertyType::Number), formula_property("a", "1")};
  std::vector<workspace::WorkspaceCellValue> rows(3);
  rows[0].value = number_cell(1);
  FormulaCellValues output{{{"f", "a"}, formula_result_to_property_value(evaluation::Ready{FormulaValue{value::Number{1}}, value_type::Number{}, {}})}};
  // Four cells are requested but there are only three rows, so the last request must be skipped
  // without touching memory past the end. The stored n keeps its row, a on f takes the computed
  // value, and a on g has no output and becomes pending.
  apply_formula_cell_values(props, {{"f", "n"}, {"f", "a"}, {"g", "a"}, {"h", "a"}}, rows, output);
  EXPECT_EQ(rows[0].value->valueNumber, 1);
  EXPECT_EQ(rows[1].value->valueNumber, 1);
  EXPECT_TRUE(std::holds_alternative<evaluation::Pending>(*rows[2].value->formulaResult));
}

TEST(FormulaCells, ReplyRowsReadEachMembersFirstStoredCellsInAnyInputOrder) {
  std::vector<PropertyDef> props = {property("n", PropertyType::Number), property("m", PropertyType::Number),
                                    formula_property("s", "[prop(\"n\"), prop(\"m\")]")};
  // Repeats and mixed members are intended: each row must be filled by its position, so a result
  // needed by several rows is written to all of them. The third request is a stored property and
  // not a formula.
  const std::vector<WorkspaceCellKey> requested = {{"b", "s"}, {"a", "s"}, {"a", "n"}, {"a", "s"},
                                                   {"b", "s"}, {"c", "s"}, {"d", "s"}, {"a", "s"}};
  // Members side by side, members apart, and a later copy of a cell: the first one counts; a
  // cell of no property is never read.
  const std::vector<std::vector<std::pair<WorkspaceCellKey, double>>> orders = {
      {{{"a", "n"}, 1}, {{"a", "m"}, 3}, {{"b", "n"}, 2}, {{"b", "m"}, 4}, {{"c", "x"}, 7}},
      {{{"a", "n"}, 1}, {{"b", "n"}, 2}, {{"a", "m"}, 3}, {{"c", "x"}, 7}, {{"b", "m"}, 4}, {{"a", "n"}, 100}},
      {{{"b", "m"}, 4}, {{"a", "m"}, 3}, {{"a", "m"}, 30}, {{"b", "n"}, 2}, {{"c", "x"}, 7}, {{"a", "n"}, 1}}};
  for (const auto& order : orders) {
    std::vector<WorkspaceCellKey> keys;
    std::vector<PropertyValue> values;
    for (const auto& [key, n] : order) {
      keys.push_back(key);
      values.push_back(number_cell(n));
    }
    std::vector<FormulaStoredCell> inputs;
    // The inputs hold pointers into keys and values, so both vectors are filled completely first.
    // Another push_back could move their elements and leave the pointers dangling.
    for (std::size_t i = 0; i < keys.size(); ++i) inputs.push_back({&keys[i], &values[i]});
    std::vector<workspace::WorkspaceCellValue> rows(requested.size());
    rows[2].value = number_cell(9);
    resolve_formula_cell_rows(props, requested, inputs, rows, 0);
    std::vector<std::optional<std::string>> texts;
    for (const auto& row : rows) texts.push_back(row.value->valueText);
    // Members c and d have no usable cells, so both list items are empty and only the separator
    // remains. In the second and third orders the later copies, 100 and 30, must not show up.
    EXPECT_THAT(texts, ::testing::ElementsAre("2, 4", "1, 3", std::nullopt, "1, 3", "2, 4", ", ", ", ", "1, 3"));
    // The row of a stored property is left alone: it keeps the preset 9 although the inputs hold 1
    // for that cell.
    EXPECT_EQ(rows[2].value->valueNumber, 9);
    // Dependencies are recorded even when the cells behind them are missing.
    EXPECT_EQ(ready(*rows[5].value).dependencies, (std::vector<std::string>{"n", "m"}));
  }
}

// Checks the limit on the dependency graph alone, without evaluating. Here c1 has no dependencies,
// so graph(64) is a chain of exactly 64 formulas. An empty result means the graph is accepted, and
// a cycle must be rejected too instead of being followed forever.
TEST(FormulaDependencyChains, SixtyFourPassAndSixtyFiveFail) {
  auto graph = [](int n) {
    FormulaDependencyGraph g;
    for (int i = 1; i <= n; ++i) g["c" + std::to_string(i)] = i == 1 ? std::vector<std::string>{} : std::vector<std::string>{"c" + std::to_string(i - 1)};
    return g;
  };
  EXPECT_FALSE(check_formula_dependency_chains(graph(64)));
  EXPECT_EQ(check_formula_dependency_chains(graph(65)), "Formula dependency chain exceeds the 64 property limit");
  EXPECT_TRUE(check_formula_dependency_chains({{"a", {"b"}}, {"b", {"a"}}}));
}

}  // namespace
}  // namespace quorex::formula
