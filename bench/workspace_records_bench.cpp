// Writing a cell response of 10,000 cells and an open snapshot of 100,000 files, and reading
// 10,000 value mutations and a schema with 1,000 saved views, against nlohmann-json dumping
// and parsing the same texts; each ratio is ours over nlohmann's (below 1 is faster).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "workspace/model/requests.h"
#include "workspace/model/results.h"
#include "workspace/model/view.h"

namespace {

using namespace quorex;
using namespace quorex::workspace;
using Clock = std::chrono::steady_clock;

// Reads a steady clock, so a change to the wall clock during a run cannot bend the result.
double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

const std::string kWorkspace = "8f0e4c2a-5b7d-4e19-9a36-1c2d3e4f5061";

// Makes a repeatable id from a number: uuid(1) is 00000001-5b7d-4e19-9a36-000000001eef, since 7919
// is 1eef in hex. The 36 characters and the terminator fit in the 40-byte buffer. The product is
// computed in int, so i must stay at or below 271181; the largest used here is 99999.
std::string uuid(int i) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%08x-5b7d-4e19-9a36-%012x", i, i * 7919);
  return buf;
}

// Picks one of six value kinds by i % 6, so neighbouring records take different paths through the
// writer and reader. For example, 7 gives the number 8.75 and 8 gives a date range with a time.
PropertyValue mixed_value(int i) {
  PropertyValue v;
  switch (i % 6) {
    // The inner quotes need escaping in JSON, and the dash is not ASCII, so this text is more than
    // a plain copy for a writer.
    case 0: v.valueText = "Invoice " + std::to_string(i) + " — \"paid\""; break;
    case 1: v.valueNumber = i * 1.25; break;
    case 2:
      // The LL suffix makes the day offset 64-bit; in int the product would overflow from i = 25.
      v.valueDate = 1700000000000 + i * 86400000LL;
      v.valueDateEnd = *v.valueDate + 3600000;
      v.valueDateIncludeTime = true;
      break;
    case 3: v.selectedOptions = {uuid(i), uuid(i + 1)}; break;
    case 4:
      v.relations = {{"/home/u/Projects", kWorkspace, uuid(i), "/home/u/Projects/file " + std::to_string(i) + ".md",
                      "file " + std::to_string(i) + ".md", false}};
      break;
    default: v.rollupValues = {"a", "b", std::to_string(i)}; break;
  }
  return v;
}

WorkspaceCellResponse cell_response() {
  WorkspaceCellResponse r{1, kWorkspace, 41, 7, 9, {}};
  r.cells.reserve(10000);
  for (int i = 0; i < 10000; ++i) {
    // A cell at a multiple of 9 stays empty. Those numbers leave 0 or 3 modulo 6, so the gaps fall
    // on text and option values, while numbers, dates, relations and rollups keep theirs.
    std::optional<PropertyValue> value;
    if (i % 9 != 0) value = mixed_value(i);
    // Four consecutive cells share a file and differ in property: cell 9 belongs to file 2,
    // property 1. The value kind follows i % 6 instead, so one property id carries several kinds.
    r.cells.push_back({uuid(i / 4), "/home/u/Projects/file " + std::to_string(i / 4) + ".md", uuid(i % 4), value});
  }
  return r;
}

WorkspaceOpenSnapshot open_snapshot() {
  WorkspaceOpenSnapshot s;
  s.descriptor = {kWorkspace, "/home/u/Projects", "portable", "/home/u/Projects/.quorex"};
  s.storageMode = "portable";
  s.schema.version = 15;
  s.schema.workspaceId = kWorkspace;
  s.files.reserve(100000);
  for (int i = 0; i < 100000; ++i) {
    std::string name = "file " + std::to_string(i) + (i % 10 == 0 ? "" : ".md");
    // The conditions nest: a multiple of 50 is also a multiple of 10, so each "missing" entry has
    // a name without .md and a true first flag. Entry 1000 has both flags true, entry 50 just the
    // first.
    s.files.push_back({uuid(i), "/home/u/Projects/sub/" + name, name, std::nullopt, 1000 + i, 1700000000000 + i,
                       1600000000000 + i, i % 50 == 0 ? "missing" : "active", i % 10 == 0, i % 1000 == 0});
  }
  for (int i = 0; i < 100000; i += 7) s.notedFileIds.push_back(uuid(i));
  s.revisions = {12, 3, 4, 5, 6};
  return s;
}

// Builds the input text for compare_read with the streaming writer, reusing mixed_value for the
// values. Multiples of 11 get no value, and as 11 shares no factor with 6, the nulls replace
// values of all six kinds.
std::string mutations_text() {
  std::vector<WorkspacePropertyValueMutation> mutations;
  mutations.reserve(10000);
  for (int i = 0; i < 10000; ++i) {
    std::optional<PropertyValue> value;
    if (i % 11 != 0) value = mixed_value(i);
    mutations.push_back({uuid(i % 30), value});
  }
  json::Writer w;
  w.begin_array();
  for (const auto& m : mutations) {
    w.begin_object();
    w.key("propertyId");
    w.string(m.propertyId);
    w.key("value");
    if (m.value) {
      write_json(w, *m.value);
    } else {
      // An absent value is written as an explicit null, so the key is present in each object and
      // the reader has to handle both forms.
      w.null();
    }
    w.end_object();
  }
  w.end_array();
  return std::move(w).take();
}

WorkspaceSchema schema() {
  WorkspaceSchema s;
  s.version = 15;
  s.workspaceId = kWorkspace;
  s.name = "Projects";
  for (int i = 0; i < 40; ++i) {
    PropertyDef p{uuid(i), uuid(i), "Property " + std::to_string(i), PropertyType::Select, PropertyConfig{}, "tag", i};
    // Dereferencing config relies on the PropertyConfig{} in the initializer above. The offsets
    // 1000 and 2000 keep option ids apart from the property ids, which use 0 to 39.
    p.config->options = {{uuid(i + 1000), "Open", option_color::Theme{OptionThemeColor::Green}, std::nullopt, 0},
                         {uuid(i + 2000), "Done", option_color::Rgb{10, 200, 30}, "check", 1}};
    s.properties.push_back(std::move(p));
  }
  s.page = WorkspacePageConfig{{uuid(1), uuid(2)}, {{uuid(1), "always"}}, true, false};
  s.savedViews.reserve(1000);
  for (int i = 0; i < 1000; ++i) {
    SavedWorkspaceView v;
    v.id = uuid(i);
    v.name = "View " + std::to_string(i);
    v.viewMode = i % 2 ? "details" : "boards";
    // i % 40 keeps the sort and filter ids within the 40 properties made above: view 45 refers to
    // property 5.
    v.sortCriteria = std::vector<SortCriteria>{{"filename", "asc"}, {uuid(i % 40), "desc"}};
    saved_view_filter::FilterGroup group{"and", {}};
    group.children.push_back(saved_view_filter::FilterConditionNode{"c" + std::to_string(i), uuid(i % 40),
                                                                    "contains", json::Value("text"), std::nullopt});
    // A group inside the group makes the reader handle both child node types and recurse one
    // level; the two conditions also differ in value type, text against number, and in having a
    // unit string.
    group.children.push_back(saved_view_filter::FilterSubGroupNode{
        "g", "or",
        {saved_view_filter::FilterConditionNode{"d", "size", "gt", json::Value(1024), std::string("kb")}}});
    v.filterGroup = std::move(group);
    for (int c = 0; c < 8; ++c) v.columnConfig.push_back({uuid(c), c % 3 != 0, 120 + c, c, c == 0, "sum", std::nullopt});
    v.viewOptionOverrides = json::Value{{"grid", {{"size", 140}}}};
    s.savedViews.push_back(std::move(v));
  }
  return s;
}

void report(const char* what, const char* ours, double mine, const char* theirs, double nlohmann, std::size_t bytes,
            benchmark::State& state, const char* counter) {
  state.counters[counter] = mine / nlohmann;
  std::printf("%s (%zu bytes): %s %.4f s, nlohmann %s %.4f s, ratio %.3f\n", what, bytes, ours, mine, theirs,
              nlohmann, mine / nlohmann);
}

// Times to_json_text on the record, then nlohmann's dump of a tree parsed from that same text.
// Both times are overwritten on each pass, so the report shows the last iteration, and the byte
// count is the length of our text.
template <class T>
void compare_write(benchmark::State& state, const char* what, const T& record) {
  double mine = 0, theirs = 0;
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    std::string text = to_json_text(record);
    mine = seconds_since(start);
    bytes = text.size();
    // Parsed before the clock restarts, so building the tree is charged to neither side. It also
    // throws if our text is not valid JSON.
    auto tree = nlohmann::json::parse(text);
    start = Clock::now();
    std::string dumped = tree.dump();
    theirs = seconds_since(start);
    benchmark::DoNotOptimize(dumped);
  }
  report(what, "write", mine, "dump", theirs, bytes, state, "write_ratio_vs_nlohmann_dump");
}

// T cannot be deduced from the arguments, so callers name it. Our side fills typed records while
// nlohmann builds a generic tree. Both results live until the end of the pass, which keeps their
// destruction out of the two times.
template <class T>
void compare_read(benchmark::State& state, const char* what, const std::string& text) {
  double mine = 0, theirs = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    auto read = json::from_text<T>(text);
    mine = seconds_since(start);
    if (!read) state.SkipWithError(read.error().display().c_str());
    benchmark::DoNotOptimize(read);
    start = Clock::now();
    auto tree = nlohmann::json::parse(text);
    theirs = seconds_since(start);
    benchmark::DoNotOptimize(tree);
  }
  report(what, "read", mine, "parse", theirs, text.size(), state, "read_ratio_vs_nlohmann_parse");
}

// The record is built as an argument, before the timing loop starts, and the temporary outlives
// the whole call.
void BM_CellResponse10k(benchmark::State& state) { compare_write(state, "cell response of 10,000 cells", cell_response()); }
// The fixed count spares the library its trial runs to choose one, which would build the input and
// print the report again.
BENCHMARK(BM_CellResponse10k)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_OpenSnapshot100k(benchmark::State& state) {
  compare_write(state, "open snapshot of 100,000 files", open_snapshot());
}
BENCHMARK(BM_OpenSnapshot100k)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_ValueMutations10k(benchmark::State& state) {
  compare_read<std::vector<WorkspacePropertyValueMutation>>(state, "10,000 value mutations", mutations_text());
}
BENCHMARK(BM_ValueMutations10k)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_Schema1kViews(benchmark::State& state) {
  // The text comes from our own writer, so the read also has to accept what to_json_text produces
  // for a schema.
  compare_read<WorkspaceSchema>(state, "schema with 1,000 saved views", to_json_text(schema()));
}
BENCHMARK(BM_Schema1kViews)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
