// Answers 10,000 requested cells (a text property, Rating, Tags and Calendar in turn, one cell
// per member) on a bundle of 10,000 members made by the creation code, beside the sqlite3 shell
// loading the same keys into the request table of a copy of that bundle and selecting every
// cell's scalar row, options, tags and relations with the member's path in one statement. The
// shell's time includes its start and the parsing of the keys; a second ratio takes the time of
// a run that only loads the keys away. Needs sqlite3.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "folder_store/property_definition_loader.h"
#include "folder_store/structured/bundle_lifecycle.h"
#include "folder_store/structured/domain_commit.h"
#include "folder_store/workspace_data/global_properties.h"
#include "folder_store/workspace_data/requested_cells.h"
#include "support/must.h"
#include "support/scratch_dir.h"
#include "support/timing.h"
#include "support/workspace_bundle.h"

namespace {

namespace fs = std::filesystem;
namespace sf = quorex::folder_store::structured;
using namespace quorex;
using Clock = std::chrono::steady_clock;
using bench::must;
using bench::must_commit;
using bench::seconds_of;
using bench::Scratch;

constexpr int kMembers = 10'000;

struct Bundle {
  fs::path root;
  sqlite::Database db;
  Uuid text_property;
  std::vector<Uuid> members;
};

// 10,000 members, each with a text, a rating, a date and one of three tags.
Bundle make_bundle(const fs::path& dir) {
  bench::BenchBundle made = bench::make_bench_bundle(dir);
  Bundle bundle{made.root, std::move(made.db), Uuid::random_v4(), {}};

  std::vector<sf::StructuredDomainMutation> setup = {
      sf::mutation::EnableGlobalPropertySlot{sf::GlobalSlot::Tags},
      sf::mutation::EnableGlobalPropertySlot{sf::GlobalSlot::Rating},
      sf::mutation::EnableGlobalPropertySlot{sf::GlobalSlot::Calendar},
      sf::mutation::CreateProperty{.property_id = bundle.text_property, .name = "title", .display_name = "Title"}};
  must_commit(bundle.db, std::move(setup));
  std::vector<sf::StructuredTagCapsule> tags;
  for (const char* label : {"red", "green", "blue"}) tags.push_back({Uuid::random_v4(), Uuid::random_v4(), 1, label});

  bundle.members = bench::add_bench_members(bundle.db, kMembers);

  std::vector<sf::StructuredDomainMutation> batch;
  for (int i = 0; i < kMembers; ++i) {
    const Uuid& m = bundle.members[i];
    const auto& tag = tags[i % 3];
    batch.push_back(sf::mutation::SetCell{
        .member_id = m, .property_id = bundle.text_property, .value = std::string("Invoice ") + std::to_string(i)});
    batch.push_back(
        sf::mutation::SetGlobalScalar{.member_id = m, .slot = sf::GlobalSlot::Rating, .value = std::int64_t{i % 5}});
    batch.push_back(sf::mutation::SetGlobalScalar{
        .member_id = m,
        .slot = sf::GlobalSlot::Calendar,
        .value = sf::StructuredDate{1'700'006'400'000 + i * 86'400'000LL, std::nullopt, false}});
    batch.push_back(sf::mutation::SetGlobalTags{.member_id = m, .tag_ids = {tag.tag_id}, .capsules = {tag}});
    if (batch.size() >= 4'000) must_commit(bundle.db, std::exchange(batch, {}));
  }
  if (!batch.empty()) must_commit(bundle.db, std::move(batch));
  return bundle;
}

std::vector<workspace::WorkspaceCellKey> requested_cells(const Bundle& bundle) {
  const std::string kinds[] = {bundle.text_property.to_string(), "rating", "tags", "calendar"};
  std::vector<workspace::WorkspaceCellKey> cells;
  cells.reserve(kMembers);
  for (int i = 0; i < kMembers; ++i) cells.push_back({bundle.members[i].to_string(), kinds[i % 4]});
  return cells;
}

// The keys loaded into the request table, and with `select` the statement that answers them.
std::string shell_script(const std::vector<workspace::WorkspaceCellKey>& cells, bool select) {
  std::string script = bench::request_table_script(cells);
  if (!select) return script;
  script +=
      "SELECT c.ordinal, c.file_id, COALESCE(m.relative_path, ''), c.property_id,"
      " s.value_kind, s.text_value, s.integer_value, s.real_value, s.boolean_value, s.unix_ms_value,"
      " s.unix_ms_end_value, s.include_time, g.value_kind, g.text_value, g.integer_value, g.real_value,"
      " g.boolean_value, g.unix_ms_value, g.unix_ms_end_value, g.include_time,"
      " (SELECT group_concat(o.option_id) FROM member_option_values o"
      "   WHERE o.member_id = c.file_id AND o.property_id = c.property_id),"
      " (SELECT group_concat(o.tag_id) FROM member_option_values o"
      "   WHERE c.property_id = 'tags' AND o.global_slot = 'tags' AND o.member_id = c.file_id),"
      " (SELECT json_group_array(r.display_snapshot_json) FROM relations r"
      "   WHERE r.source_member_id = c.file_id AND r.source_property_id = c.property_id)"
      " FROM requested_workspace_cells c"
      " LEFT JOIN members m ON m.member_id = c.file_id"
      " LEFT JOIN member_scalar_values s ON s.member_id = c.file_id AND s.property_id = c.property_id"
      " LEFT JOIN member_scalar_values g ON g.member_id = c.file_id AND g.global_slot = c.property_id"
      " ORDER BY c.ordinal;\n";
  return script;
}

void BM_RequestedCells(benchmark::State& state) {
  Scratch scratch;
  Bundle bundle = make_bundle(scratch.root / "ours");
  const auto properties =
      must(folder_store::load_property_configs(bundle.db, workspace::builtin_global_property_defs({})));
  const auto cells = requested_cells(bundle);
  fs::path copy = scratch.root / "peer" / "metadata.db";
  fs::create_directories(copy.parent_path());
  fs::copy_file(bundle.root / "metadata.db", copy);
  auto shell = [&](const char* name, bool select) {
    fs::path script = scratch.root / "peer" / name;
    std::ofstream(script) << shell_script(cells, select);
    std::string command = "sqlite3 '" + copy.native() + "' < '" + script.native() + "' > /dev/null";
    return seconds_of([&] {
      if (std::system(command.c_str()) != 0) std::abort();
    });
  };

  // The machine is shared: each time is the best of five runs.
  auto best_of = [](const auto& run) {
    double best = run();
    for (int i = 1; i < 5; ++i) best = std::min(best, run());
    return best;
  };
  for (auto _ : state) {
    double ours = best_of([&] {
      workspace::CellRequestState request_state;
      std::size_t answered = 0;
      double seconds = seconds_of([&] {
        must(workspace::ensure_cell_request_state(bundle.db, request_state));
        answered = must(workspace::read_requested_cells(bundle.db, properties, cells)).size();
      });
      if (answered != cells.size()) std::abort();
      return seconds;
    });
    double peer = best_of([&] { return shell("cells.sql", true); });
    double select = peer - best_of([&] { return shell("keys.sql", false); });
    state.counters["quorex_ms"] = ours * 1e3;
    state.counters["sqlite3_ms"] = peer * 1e3;
    state.counters["ratio"] = ours / peer;  // below 1: faster than the shell
    // Against the SELECT alone: the shell's run less a run that only starts and loads the keys.
    state.counters["sqlite3_select_ms"] = select * 1e3;
    state.counters["ratio_to_select"] = ours / select;
  }
}
BENCHMARK(BM_RequestedCells)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
