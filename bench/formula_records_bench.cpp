// Writing and reading back 100,000 mixed formula results and 1,000 definitions of 2,048
// nodes, against nlohmann-json dumping and parsing the same texts; each ratio is ours over
// nlohmann's (below 1 is faster).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "formula/definition.h"
#include "formula/error_codes.h"
#include "formula/evaluation_result.h"

namespace {

using namespace quorex;
using namespace quorex::formula;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The kinds take turns by i % 5, so neighbouring records differ in shape and a run over many
// records meets every kind.
FormulaValue mixed_value(int i) {
  switch (i % 5) {
    case 0: return value::Number{i * 1.25};
    case 1:
      // The three styled segments joined together give exactly the plain text before them; keep
      // both in step when changing either.
      return value::Text{"Invoice " + std::to_string(i) + " — paid",
                         {{"Invoice ", FormulaRichTextStyle{.bold = true, .color = FormulaRichTextColor::blue, .background = std::nullopt}, std::nullopt},
                          {std::to_string(i), std::nullopt, "https://example.com/invoices/" + std::to_string(i)},
                          {" — paid", FormulaRichTextStyle{.italic = true, .color = std::nullopt, .background = std::nullopt}, std::nullopt}}};
    case 2: return value::Date{1700000000000 + i * 86400000LL, 1700000000000 + (i + 3) * 86400000LL, i % 2 == 0};
    case 3:
      // A list within a list exercises nesting. The date lies i days before 1970, so negative
      // timestamps are written and read too: i = 3 gives -259200000.
      return value::List{{value::Number{1}, value::Text{"two", {}},
                          value::List{{value::Boolean{true}, value::Date{-86400000LL * i, std::nullopt, false}}}}};
    // The quotes and the tab force the JSON writer and reader through their escape handling.
    default: return value::Text{"plain text value with \"quotes\" and a tab\t" + std::to_string(i), {}};
  }
}

FormulaEvaluationResult mixed_result(int i) {
  // Every tenth record is an error and takes the place of a plain text, since 9 % 5 is 4. Of
  // 100,000 records, 10,000 are errors, 10,000 plain texts and 20,000 of each other kind.
  if (i % 10 == 9) {
    FormulaError error = formula_errors::unknown_variable("total" + std::to_string(i), {4, 9});
    return formula_error_result(error);
  }
  FormulaValue v = mixed_value(i);
  // The type has to be read before the value is moved into the result on the next line.
  FormulaValueType t = formula_value_type_of(v);
  return evaluation::Ready{std::move(v), std::move(t), {"0b7e2f5c-61f4-4a8e-9d36-3c1f0d2a9b11"}};
}

// A balanced tree of `count` nodes: sums and comparisons over properties, literals and calls.
FormulaAstNode tree(int count, const std::string& id, std::uint64_t& offset, FormulaDefinition& d) {
  // `offset` runs through the whole tree, growing by 3 for each node, and decides spans,
  // positions, leaf kinds and operators. The same start therefore gives the same tree again.
  FormulaSourceSpan span{offset, offset + 5};
  offset += 3;
  // The layout is keyed by node id, so ids must be unique; the path built from .left, .right and
  // .argument.0 ensures that.
  d.layout[id] = {static_cast<double>(offset % 977) * 1.5, static_cast<double>(offset % 613)};
  if (count == 1) {
    // Steps of 3 leave offset % 3 unchanged, so all leaves of one definition are of the same kind:
    // properties for definition 0, literals for 1, variables for 2.
    switch (offset % 3) {
      case 0: return ast::Property{id, span, "5d0c8a3e-2b7f-4c19-8e45-7a6b1f9c0d22", "Amount"};
      case 1: return ast::Literal{id, span, static_cast<double>(offset) / 4};
      default: return ast::Variable{id, span, "current"};
    }
  }
  // A binary node needs at least three nodes, so two become a call with one argument.
  if (count == 2) {
    std::vector<FormulaAstNode> args;
    args.push_back(tree(1, id + ".argument.0", offset, d));
    return ast::Call{id, span, "round", std::move(args)};
  }
  // One node is spent on the operator and the rest is halved: 2,048 leaves 1,023 for the left and
  // 1,024 for the right. This keeps the tree only 12 levels deep.
  int left = (count - 1) / 2;
  // Left must be built before right, because both advance `offset`; the operator then depends on
  // where it ends.
  auto l = tree(left, id + ".left", offset, d);
  auto r = tree(count - 1 - left, id + ".right", offset, d);
  auto op = offset % 2 ? FormulaBinaryOperator::add : FormulaBinaryOperator::greater_than_or_equal;
  return ast::Binary{id, span, op, std::move(l), std::move(r)};
}

FormulaDefinition definition(int i) {
  FormulaDefinition d;
  d.version = 1;
  d.source = "generated formula " + std::to_string(i);
  std::uint64_t offset = static_cast<std::uint64_t>(i);
  d.ast = tree(2048, "formula.root", offset, d);
  d.outputType = value_type::Number{};
  d.dependencies = {"5d0c8a3e-2b7f-4c19-8e45-7a6b1f9c0d22"};
  d.viewport = FormulaGraphViewport{-120, 35.5, 0.75};
  return d;
}

// Our own writer makes the texts first, and both readers then parse those same texts. nlohmann's
// dump is timed last because it needs the parsed trees.
template <class T>
void compare(benchmark::State& state, const char* what, const std::vector<T>& records) {
  double write = 0, read = 0, dump = 0, parse = 0;
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    std::vector<std::string> texts;
    texts.reserve(records.size());
    for (const auto& r : records) texts.push_back(to_json_text(r));
    write = seconds_since(start);

    start = Clock::now();
    for (const auto& text : texts) {
      auto back = json::from_text<T>(text);
      if (!back) state.SkipWithError(back.error().display().c_str());
      benchmark::DoNotOptimize(back);
    }
    read = seconds_since(start);

    start = Clock::now();
    std::vector<nlohmann::json> trees;
    trees.reserve(texts.size());
    for (const auto& text : texts) trees.push_back(nlohmann::json::parse(text));
    parse = seconds_since(start);

    start = Clock::now();
    // Reset on each pass, so the printed size is that of one dump of all records.
    bytes = 0;
    for (const auto& t : trees) bytes += t.dump().size();
    dump = seconds_since(start);
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["write_ratio_vs_nlohmann_dump"] = write / dump;
  state.counters["read_ratio_vs_nlohmann_parse"] = read / parse;
  std::printf("%s (%zu bytes): write %.3f s, nlohmann dump %.3f s, ratio %.3f; read %.3f s, nlohmann parse %.3f s, "
              "ratio %.3f\n",
              what, bytes, write, dump, write / dump, read, parse, read / parse);
}

void BM_FormulaResults100k(benchmark::State& state) {
  std::vector<FormulaEvaluationResult> results;
  results.reserve(100000);
  for (int i = 0; i < 100000; ++i) results.push_back(mixed_result(i));
  compare(state, "100,000 formula results", results);
}
// The time the library reports covers all four passes together; the comparison itself is in the
// two ratio counters.
BENCHMARK(BM_FormulaResults100k)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_FormulaDefinitions1k(benchmark::State& state) {
  std::vector<FormulaDefinition> definitions;
  definitions.reserve(1000);
  for (int i = 0; i < 1000; ++i) definitions.push_back(definition(i));
  compare(state, "1,000 definitions of 2,048 nodes", definitions);
}
BENCHMARK(BM_FormulaDefinitions1k)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
