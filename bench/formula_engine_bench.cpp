// Formula cells per second: a 12-node formula mixing arithmetic, text and a date function
// over 100,000 members (also timed against SQLite computing the same expression over a
// table of the same values, the best of five runs of each, as a ratio; below 1 is faster),
// a chain of 64 formulas, a diamond, unique and sort over 2,048 items, and a
// regular-expression map over 2,048 items.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <string>
#include <vector>

#include "formula/engine/formula_cells.h"
#include "formula/engine/local_time.h"

namespace {

using namespace quorex;
using namespace quorex::formula;
using workspace::PropertyDef;
using workspace::PropertyType;
using workspace::PropertyValue;
using workspace::WorkspaceCellKey;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The process's processor time, which a loaded machine stretches less than the wall clock.
double cpu_seconds() {
  // This clock adds up the processor time of all threads of the process, so work spread over
  // several threads can show more than its wall time.
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// These builders leave the spans empty and give fixed node ids, so ids repeat within a tree:
// twelve_nodes holds two literals with the id "l". A property node carries the same text as its
// property id and its name.
FormulaAstNode prop(const std::string& id) { return ast::Property{"p" + id, {}, id, id}; }
FormulaAstNode num(double v) { return ast::Literal{"l", {}, v}; }
FormulaAstNode str(std::string v) { return ast::Literal{"s", {}, std::move(v)}; }
FormulaAstNode bin(FormulaBinaryOperator op, FormulaAstNode l, FormulaAstNode r) {
  return ast::Binary{"b", {}, op, std::move(l), std::move(r)};
}
FormulaAstNode call(std::string name, std::vector<FormulaAstNode> args) {
  return ast::Call{"c", {}, std::move(name), std::move(args)};
}

PropertyDef property(std::string id, PropertyType type) {
  PropertyDef p;
  p.id = p.name = p.displayName = std::move(id);
  p.type = type;
  return p;
}

// `deps` is not derived from the tree: the caller must list the ids of the properties the tree
// reads. The source text stays empty and the output type Unknown, so the tree alone carries the
// formula.
PropertyDef formula(std::string id, FormulaAstNode tree, std::vector<std::string> deps) {
  PropertyDef p = property(std::move(id), PropertyType::Formula);
  p.config = workspace::PropertyConfig{};
  p.config->formula = FormulaDefinition{1, "", std::move(tree), value_type::Unknown{}, std::move(deps), {}, std::nullopt};
  return p;
}

// prop("n") * 3 % 11 + length(lower("Ab")) + year(prop("d")): twelve nodes.
FormulaAstNode twelve_nodes() {
  using O = FormulaBinaryOperator;
  // For member 2 of the benchmark, n is 3 and d falls in November 2023: 9 % 11 is 9, "ab" has
  // length 2, and the result is 9 + 2 + 2023 = 2034.
  return bin(O::add,
             bin(O::add, bin(O::modulo, bin(O::multiply, prop("n"), num(3)), num(11)),
                 call("length", {call("lower", {str("Ab")})})),
             call("year", {prop("d")}));
}

// Resolves `cells` of `props` once; returns the seconds taken.
double resolve(const std::vector<PropertyDef>& props, const std::vector<WorkspaceCellKey>& cells,
               const FormulaCellValues& stored, std::size_t& ready) {
  // The timer stops before the results are counted. The count dereferences formulaResult, so
  // `cells` must name formula properties only. A `ready` below the number of cells means that some
  // formulas did not end in a Ready result.
  auto start = Clock::now();
  auto out = resolve_formula_cells(props, cells, stored, formula_clock_now());
  double s = seconds_since(start);
  ready = 0;
  for (const auto& [key, value] : out) ready += std::holds_alternative<evaluation::Ready>(*value.formulaResult);
  return s;
}

// Builds a new in-memory table on each call, but returns the time of the query alone: preparing
// it, stepping through all rows and finalizing it.
double sqlite_seconds(int members) {
  sqlite3* db = nullptr;
  sqlite3_open(":memory:", &db);
  sqlite3_exec(db, "CREATE TABLE t (n REAL, d INTEGER)", nullptr, nullptr, nullptr);
  // One transaction around all inserts spares a commit for each row.
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO t VALUES (?1, ?2)", -1, &insert, nullptr);
  for (int i = 0; i < members; ++i) {
    // Row i holds the same n and d as member i in BM_TwelveNodeFormula. Change both together, or
    // the ratio compares different work.
    sqlite3_bind_double(insert, 1, i * 1.5);
    sqlite3_bind_int64(insert, 2, 1700000000000LL + i * 3600000LL);
    sqlite3_step(insert);
    // A statement that has been stepped must be reset before new values can be bound to it.
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  auto start = Clock::now();
  sqlite3_stmt* select = nullptr;
  // The dates are in milliseconds and 'unixepoch' takes seconds, hence the integer division by
  // 1000. strftime returns text, so the year is cast before it is added.
  sqlite3_prepare_v2(db,
                     "SELECT n * 3 % 11 + length(lower('Ab')) + "
                     "CAST(strftime('%Y', d / 1000, 'unixepoch', 'localtime') AS INTEGER) FROM t",
                     -1, &select, nullptr);
  double sum = 0;
  while (sqlite3_step(select) == SQLITE_ROW) sum += sqlite3_column_double(select, 0);
  // The statement has to be finalized before sqlite3_close, which refuses to close a connection
  // that still has open statements.
  sqlite3_finalize(select);
  double s = seconds_since(start);
  benchmark::DoNotOptimize(sum);
  sqlite3_close(db);
  return s;
}

// Measures the formula in layers: the tree walk, the plan, the time-zone work, then whole requests
// against SQLite. The first three run once before the benchmark loop and are only printed; the
// reported time is the best run of resolve_formula_cell_rows.
void BM_TwelveNodeFormula(benchmark::State& state) {
  constexpr int kMembers = 100000;
  std::vector<PropertyDef> props = {property("n", PropertyType::Number), property("d", PropertyType::Date),
                                    formula("f", twelve_nodes(), {"n", "d"})};
  FormulaCellValues stored;
  std::vector<WorkspaceCellKey> cells;
  for (int i = 0; i < kMembers; ++i) {
    std::string file = "file-" + std::to_string(i);
    PropertyValue n, d;
    n.valueNumber = i * 1.5;
    // The LL suffix makes the product 64-bit; an int would overflow from i = 597 on. The dates lie
    // one hour apart and run from 2023 into 2035, so the year really varies.
    d.valueDate = 1700000000000LL + i * 3600000LL;
    stored[{file, "n"}] = n;
    stored[{file, "d"}] = d;
    cells.push_back({file, "f"});
  }
  // The evaluation alone, without the request's cache and reply maps.
  const FormulaDefinition& definition = *props[2].config->formula;
  // The same values once more, held by member index and property id, so that the evaluation loops
  // below need no lookup by file name.
  std::vector<FormulaMemberValues> inputs(kMembers);
  for (int i = 0; i < kMembers; ++i) {
    inputs[static_cast<std::size_t>(i)]["n"] = value::Number{i * 1.5};
    inputs[static_cast<std::size_t>(i)]["d"] = value::Date{1700000000000LL + i * 3600000LL, std::nullopt, true};
  }
  // The tree walked for each member, as before plans.
  auto start = Clock::now();
  const date::time_zone* zone = resolve_formula_time_zone();
  std::size_t walked = 0;
  for (const auto& member : inputs) {
    // Each member starts with a new budget, so what one member's evaluation builds is not charged
    // to the next.
    FormulaConstructionBudget budget;
    walked +=
        std::holds_alternative<evaluation::Ready>(evaluate_formula_property(definition, member, 0, zone, budget));
  }
  double tree_walk = seconds_since(start);
  // Through one plan made for all members, as a request does.
  start = Clock::now();
  double cpu_start = cpu_seconds();
  zone = resolve_formula_time_zone();
  // The plan is made from the first member's values and then used for all, so `inputs` must not be
  // empty. Making it, like finding the zone, lies inside the timed span.
  const FormulaPlan plan(definition.ast, inputs.front(), 0, zone);
  std::size_t evaluated = 0;
  for (const auto& member : inputs) {
    FormulaConstructionBudget budget;
    evaluated += std::holds_alternative<evaluation::Ready>(evaluate_formula_property(definition, plan, member, budget));
  }
  double alone = seconds_since(start);
  double alone_cpu = cpu_seconds() - cpu_start;
  std::printf("12-node formula evaluation alone: %.3f s (cpu %.3f s), %.0f cells/s (%zu ready); the tree walked "
              "per member: %.3f s (%zu ready)\n",
              alone, alone_cpu, kMembers / alone, evaluated, tree_walk, walked);
  // The time-zone work: finding the zone (once per request now, once per cell before) and the
  // local time of each member's date.
  start = Clock::now();
  // DoNotOptimize keeps the otherwise unused lookups from being removed by the compiler.
  for (int i = 0; i < kMembers; ++i) benchmark::DoNotOptimize(resolve_formula_time_zone());
  double per_cell_zone = seconds_since(start);
  start = Clock::now();
  std::int64_t years = 0;
  for (int i = 0; i < kMembers; ++i) {
    // A date without a local time adds nothing to the sum. The sum exists only so that the
    // conversions have a result that is used.
    if (auto local = local_date_time_from_ms(1700000000000LL + i * 3600000LL, zone)) years += local->date.year;
  }
  double local_times = seconds_since(start);
  benchmark::DoNotOptimize(years);
  std::printf("time zone: found %d times %.3f s (once per request: %.1f us); %d local times %.3f s\n", kMembers,
              per_cell_zone, per_cell_zone / kMembers * 1e6, kMembers, local_times);
  // These entries point at the keys and values inside `stored`, so `stored` must stay alive and
  // unchanged while the runs below use them. They are built once, outside the timed spans.
  std::vector<FormulaStoredCell> inputs_by_reference;
  for (const auto& [key, value] : stored) inputs_by_reference.push_back({&key, &value});
  for (auto _ : state) {
    std::size_t ready = 0;
    double through_maps = resolve(props, cells, stored, ready);
    // Each side five times, alternating; the first runs and the best of each are printed.
    constexpr int kRuns = 5;
    // Alternating the two sides lets a slow spell of the machine fall on both rather than on one.
    double first = 0, ours = 0, ours_cpu = 0, first_peer = 0, peer = 0;
    for (int run = 0; run < kRuns; ++run) {
      // The rows are allocated before the timer starts, one for each requested cell, so their
      // allocation does not count.
      std::vector<workspace::WorkspaceCellValue> rows(cells.size());
      start = Clock::now();
      cpu_start = cpu_seconds();
      resolve_formula_cell_rows(props, cells, inputs_by_reference, rows, formula_clock_now());
      double s = seconds_since(start);
      double cpu = cpu_seconds() - cpu_start;
      double p = sqlite_seconds(kMembers);
      if (run == 0) {
        first = s;
        first_peer = p;
      }
      // Run 0 must set the best time, because no run could beat the initial 0. The processor time
      // is taken from the run with the best wall time and is not a minimum of its own.
      if (run == 0 || s < ours) {
        ours = s;
        ours_cpu = cpu;
      }
      if (run == 0 || p < peer) peer = p;
    }
    state.SetIterationTime(ours);
    state.counters["cells_per_s"] = kMembers / ours;
    state.counters["ratio_vs_sqlite"] = ours / peer;
    // The cache and reply share is the processor time of the best run minus that of the single
    // plan-based pass above. As the two come from separate runs, noise can distort a small
    // difference.
    std::printf("12-node formula over %d members, the request's reply rows in one pass, best of %d: %.3f s (cpu "
                "%.3f s), %.0f cells/s (cache and reply %.3f s cpu beyond the evaluation); through the value maps: "
                "%.3f s (%zu ready); sqlite3 best of %d: %.3f s; ratio %.2f (first runs: %.3f s against %.3f s, "
                "%.2f)\n",
                kMembers, kRuns, ours, ours_cpu, kMembers / ours, ours_cpu - alone_cpu, through_maps, ready, kRuns,
                peer, ours / peer, first, first_peer, first / first_peer);
  }
}

// Formula c1 adds 1 to n and each later one adds 1 to the one before, so c64 of member i is i +
// 64: member 10 gives 74.
void BM_ChainOf64(benchmark::State& state) {
  constexpr int kMembers = 2000;
  std::vector<PropertyDef> props = {property("n", PropertyType::Number)};
  for (int i = 1; i <= 64; ++i) {
    std::string prev = i == 1 ? "n" : "c" + std::to_string(i - 1);
    props.push_back(formula("c" + std::to_string(i), bin(FormulaBinaryOperator::add, prop(prev), num(1)), {prev}));
  }
  FormulaCellValues stored;
  std::vector<WorkspaceCellKey> cells;
  for (int i = 0; i < kMembers; ++i) {
    PropertyValue n;
    n.valueNumber = i;
    stored[{"m" + std::to_string(i), "n"}] = n;
    // Only the end of the chain is requested, so the resolver has to reach c1 to c63 through the
    // dependencies. The rate therefore counts 64 formula cells for each member.
    cells.push_back({"m" + std::to_string(i), "c64"});
  }
  for (auto _ : state) {
    std::size_t ready = 0;
    double s = resolve(props, cells, stored, ready);
    state.SetIterationTime(s);
    state.counters["cells_per_s"] = kMembers * 64 / s;
    std::printf("chain of 64 over %d members: %.3f s, %.0f formula cells/s (%zu ready)\n", kMembers, s,
                kMembers * 64 / s, ready);
  }
}

void BM_Diamond(benchmark::State& state) {
  constexpr int kMembers = 50000;
  using O = FormulaBinaryOperator;
  // A needs D through both B and C. With n = 3, D is 6, B is 7, C is 5 and A is 12, or 4n in
  // general.
  std::vector<PropertyDef> props = {property("n", PropertyType::Number),
                                    formula("D", bin(O::multiply, prop("n"), num(2)), {"n"}),
                                    formula("B", bin(O::add, prop("D"), num(1)), {"D"}),
                                    formula("C", bin(O::subtract, prop("D"), num(1)), {"D"}),
                                    formula("A", bin(O::add, prop("B"), prop("C")), {"B", "C"})};
  FormulaCellValues stored;
  std::vector<WorkspaceCellKey> cells;
  for (int i = 0; i < kMembers; ++i) {
    PropertyValue n;
    n.valueNumber = i;
    stored[{"m" + std::to_string(i), "n"}] = n;
    cells.push_back({"m" + std::to_string(i), "A"});
  }
  for (auto _ : state) {
    std::size_t ready = 0;
    double s = resolve(props, cells, stored, ready);
    state.SetIterationTime(s);
    // Only the A cells count here, not the B, C and D cells behind them, so this rate is not
    // comparable with that of the chain.
    state.counters["cells_per_s"] = kMembers / s;
    std::printf("diamond over %d members: %.3f s, %.0f requested cells/s (%zu ready)\n", kMembers, s, kMembers / s,
                ready);
  }
}

// One formula over a stored list of 2,048 texts per member.
void list_bench(benchmark::State& state, const char* label, FormulaAstNode tree, int members) {
  // The list stands in a rollup property with the id "r". The tree passed in must read that id,
  // the only dependency declared for the formula.
  PropertyDef list = property("r", PropertyType::Rollup);
  std::vector<PropertyDef> props = {list, formula("f", std::move(tree), {"r"})};
  PropertyValue values;
  // 7919 is odd and so shares no factor with 1024: the first 1,024 items are all different, in
  // scattered order, and the second 1,024 repeat them. Items 1 and 1025 are both "item 751", so
  // unique has 1,024 texts to keep.
  for (int i = 0; i < 2048; ++i) values.rollupValues.push_back("item " + std::to_string((i * 7919) % 1024));
  FormulaCellValues stored;
  std::vector<WorkspaceCellKey> cells;
  for (int i = 0; i < members; ++i) {
    stored[{"m" + std::to_string(i), "r"}] = values;
    cells.push_back({"m" + std::to_string(i), "f"});
  }
  for (auto _ : state) {
    std::size_t ready = 0;
    double s = resolve(props, cells, stored, ready);
    state.SetIterationTime(s);
    state.counters["cells_per_s"] = members / s;
    std::printf("%s on 2,048 items over %d members: %.3f s, %.1f cells/s (%zu ready)\n", label, members, s,
                members / s, ready);
  }
}

// The member counts differ between the three list benchmarks, and each rate counts whole lists,
// not items.
void BM_UniqueOf2048(benchmark::State& state) { list_bench(state, "unique", call("unique", {prop("r")}), 50); }
void BM_SortOf2048(benchmark::State& state) { list_bench(state, "sort", call("sort", {prop("r")}), 200); }
void BM_RegexMapOf2048(benchmark::State& state) {
  // `current` is the list item that map is working on. The pattern captures the digits and $1 puts
  // them back in angle brackets: "item 751" becomes "item <751>".
  FormulaAstNode each = call("replace", {ast::Variable{"v", {}, "current"}, str("(\\d+)"), str("<$1>")});
  list_bench(state, "regex map", call("map", {prop("r"), std::move(each)}), 100);
}

// UseManualTime makes the library report what SetIterationTime was given; without it, the SQLite
// runs and the printing inside the loop would count too.
BENCHMARK(BM_TwelveNodeFormula)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChainOf64)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Diamond)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UniqueOf2048)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortOf2048)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegexMapOf2048)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
