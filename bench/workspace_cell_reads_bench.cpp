// Answers cell requests of 1,000 members x 20 properties through the workspace runtime's
// optimistic read on a bundle of 10,000 members made by the creation code: alone, and while a
// writer commits a value every 10 ms through the writer frame. Prints p50 and p99 of 40 reads
// each and the restarts they made, beside the sqlite3 shell loading the same keys into the
// request table of a copy of the bundle and selecting the same scalar rows with the member's
// path. The ratio to the shell's select takes medians of rounds that alternate the two sides, the
// select timed by the shell itself, after the set-up's writes reached the disk; the writer runs
// last. Wall and CPU ratios both: under load the CPU one is the steady figure. Needs sqlite3.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "folder_store/property_definition_loader.h"
#include "folder_store/structured/bundle_lifecycle.h"
#include "folder_store/structured/domain_commit.h"
#include "folder_store/structured/structured_error.h"
#include "folder_store/workspace_access.h"
#include "folder_store/workspace_access/cell_reads.h"
#include "folder_store/workspace_data/global_properties.h"
#include "support/must.h"
#include "support/scratch_dir.h"
#include "support/sqlite_shell.h"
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
constexpr int kRequestedMembers = 1'000;
constexpr int kProperties = 20;
constexpr int kReads = 40;
constexpr int kRounds = 9;

struct Bundle {
  workspace::WorkspaceDescriptor descriptor;
  std::vector<Uuid> properties;
  std::vector<Uuid> members;
};

// Every member holds the first property; the requested members hold all twenty.
Bundle make_bundle(const fs::path& dir) {
  Bundle bundle;
  bench::BenchBundle made = bench::make_bench_bundle(dir);
  sqlite::Database& db = made.db;
  bundle.descriptor = {made.folder_id.to_string(), made.content.native(), "portable", made.root.native()};

  std::vector<sf::StructuredDomainMutation> batch;
  for (int p = 0; p < kProperties; ++p) {
    bundle.properties.push_back(Uuid::random_v4());
    const std::string name = "p" + std::to_string(p);
    batch.push_back(sf::mutation::CreateProperty{.property_id = bundle.properties.back(),
                                                 .name = name,
                                                 .display_name = name,
                                                 .kind = workspace::PropertyType::Text});
  }
  must_commit(db, std::exchange(batch, {}));
  bundle.members = bench::add_bench_members(db, kMembers);
  for (int i = 0; i < kMembers; ++i) {
    const int held = i < kRequestedMembers ? kProperties : 1;
    for (int p = 0; p < held; ++p) {
      batch.push_back(sf::mutation::SetCell{.member_id = bundle.members[i],
                                            .property_id = bundle.properties[p],
                                            .value = "Invoice " + std::to_string(i) + "/" + std::to_string(p)});
    }
    if (batch.size() >= 4'000) must_commit(db, std::exchange(batch, {}));
  }
  if (!batch.empty()) must_commit(db, std::move(batch));
  return bundle;
}

std::shared_ptr<folder_store::WorkspaceAccess> make_access(const workspace::WorkspaceDescriptor& descriptor) {
  folder_store::WorkspaceStoreCallbacks callbacks;
  callbacks.resolve_workspace_id =
      [descriptor](const std::string& id) -> Result<std::optional<workspace::WorkspaceDescriptor>> {
    if (id != descriptor.workspaceId) return std::nullopt;
    return descriptor;
  };
  callbacks.resolve_workspace_path = [](const std::string&) -> Result<std::optional<workspace::WorkspaceDescriptor>> {
    return std::nullopt;
  };
  callbacks.build_open_snapshot = [](const workspace::WorkspaceDescriptor& built_for,
                                     const workspace::WorkspaceRevisions& revisions,
                                     sqlite::Database& db) -> Result<workspace::WorkspaceOpenSnapshot> {
    workspace::WorkspaceOpenSnapshot snapshot;
    snapshot.descriptor = built_for;
    snapshot.storageMode = built_for.storageMode;
    snapshot.properties = QX_TRY(folder_store::load_property_configs(db, workspace::builtin_global_property_defs({})));
    snapshot.revisions = revisions;
    return snapshot;
  };
  auto steps = [](const std::string&) { return bench::bench_bundle_connection_steps(); };
  return std::make_shared<folder_store::WorkspaceAccess>(folder_store::WorkspaceAccess::StoreParts{},
                                                         std::move(callbacks), steps);
}

// The shell's select of the requested cells, as the runtime answers them.
std::string select_statement() {
  return "SELECT c.ordinal, c.file_id, COALESCE(m.relative_path, ''), c.property_id,"
         " s.value_kind, s.text_value, s.integer_value, s.real_value, s.boolean_value, s.unix_ms_value,"
         " s.unix_ms_end_value, s.include_time,"
         " (SELECT group_concat(o.option_id) FROM member_option_values o"
         "   WHERE o.member_id = c.file_id AND o.property_id = c.property_id),"
         " (SELECT json_group_array(r.display_snapshot_json) FROM relations r"
         "   WHERE r.source_member_id = c.file_id AND r.source_property_id = c.property_id)"
         " FROM requested_workspace_cells c"
         " LEFT JOIN members m ON m.member_id = c.file_id"
         " LEFT JOIN member_scalar_values s ON s.member_id = c.file_id AND s.property_id = c.property_id"
         " ORDER BY c.ordinal;";
}

std::string shell_script(const std::vector<workspace::WorkspaceCellKey>& cells, bool select) {
  std::string script = bench::request_table_script(cells);
  if (select) script += select_statement() + "\n";
  return script;
}

struct Figures {
  double p50 = 0;
  double p99 = 0;
  std::uint32_t restarts = 0;
};

Figures read_many(folder_store::WorkspaceAccess& access, const workspace::WorkspaceCellRequest& request) {
  std::vector<double> times;
  Figures figures;
  for (int i = 0; i < kReads; ++i) {
    folder_store::CellReadProbe probe;
    times.push_back(seconds_of([&] {
      auto answer = must(folder_store::read_workspace_cells(access, request, &probe));
      if (answer.cells.size() != request.cells.size()) std::abort();
    }));
    figures.restarts += probe.restarts;
  }
  std::sort(times.begin(), times.end());
  figures.p50 = times[times.size() / 2];
  figures.p99 = times[std::min(times.size() - 1, times.size() * 99 / 100)];
  return figures;
}

void BM_WorkspaceCellReads(benchmark::State& state) {
  Scratch scratch;
  Bundle bundle = make_bundle(scratch.root / "ours");
  auto access = make_access(bundle.descriptor);
  workspace::WorkspaceCellRequest request{
      bundle.descriptor.workspaceId, {}, workspace::WorkspaceCellDemand::Presentation, 1};
  for (int i = 0; i < kRequestedMembers; ++i) {
    for (const Uuid& p : bundle.properties) request.cells.push_back({bundle.members[i].to_string(), p.to_string()});
  }
  fs::path copy = scratch.root / "peer" / "metadata.db";
  fs::create_directories(copy.parent_path());
  fs::copy_file(fs::path(bundle.descriptor.storageRoot) / "metadata.db", copy);
  auto shell = [&](const char* name, bool select) {
    fs::path script = scratch.root / "peer" / name;
    std::ofstream(script) << shell_script(request.cells, select);
    std::string command = "sqlite3 '" + copy.native() + "' < '" + script.native() + "' > /dev/null";
    return seconds_of([&] {
      if (std::system(command.c_str()) != 0) std::abort();
    });
  };
  // The bundle's and the copy's writes reach the disk before anything is timed.
  bench::settle_writes();

  for (auto _ : state) {
    for (int i = 0; i < 3; ++i) must(folder_store::read_workspace_cells(*access, request));  // warmed
    Figures alone = read_many(*access, request);

    // Rounds that alternate a read of ours with the shell's select, timed by the shell, so both
    // meet the same load; the medians of each side. The shell's whole run beside it.
    std::vector<bench::Times> ours_runs, select_runs;
    const std::string keys = shell_script(request.cells, false);
    for (int round = 0; round < kRounds; ++round) {
      ours_runs.push_back(bench::times_of([&] { must(folder_store::read_workspace_cells(*access, request)); }));
      select_runs.push_back(bench::shell_statements_times(copy, scratch.root / "peer" / "timed.sql", keys,
                                                          {select_statement()}));
    }
    const bench::Times ours = bench::median_times(ours_runs);
    const bench::Times select = bench::median_times(select_runs);
    std::vector<bench::Times> whole_runs;
    for (int round = 0; round < 5; ++round) whole_runs.push_back({shell("cells.sql", true), 0});
    const double peer = bench::median_times(whole_runs).wall;

    // Last, so that the writer's commits and their write-back fall in no other figure.
    std::atomic<bool> writing{true};
    std::atomic<int> commits{0};
    std::thread writer([&] {
      auto runtime = must(folder_store::acquire_workspace_runtime_by_id(*access, bundle.descriptor.workspaceId));
      for (int n = 0; writing; ++n) {
        must(folder_store::with_runtime_writer(
            *runtime, folder_store::WorkspaceChangeKind::Catalog,
            [&](sqlite::Database& db, const workspace::WorkspaceDescriptor&) -> Status {
              auto done = sf::commit_structured_mutation(
                  db, sf::mutation::SetCell{.member_id = bundle.members[n % kRequestedMembers],
                                            .property_id = bundle.properties[0],
                                            .value = "Edited " + std::to_string(n)});
              if (!done) return fail("value commit failed");
              return {};
            }));
        ++commits;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    });
    Figures busy = read_many(*access, request);
    writing = false;
    writer.join();

    state.counters["alone_p50_ms"] = alone.p50 * 1e3;
    state.counters["alone_p99_ms"] = alone.p99 * 1e3;
    state.counters["alone_restarts"] = alone.restarts;
    state.counters["writer_p50_ms"] = busy.p50 * 1e3;
    state.counters["writer_p99_ms"] = busy.p99 * 1e3;
    state.counters["writer_restarts"] = busy.restarts;
    state.counters["writer_commits"] = commits.load();
    state.counters["sqlite3_ms"] = peer * 1e3;
    state.counters["sqlite3_select_ms"] = select.wall * 1e3;
    state.counters["ratio_p50"] = alone.p50 / peer;  // below 1: faster than the shell
    state.counters["ratio_to_select"] = ours.wall / select.wall;
    state.counters["cpu_ratio_to_select"] = ours.cpu / select.cpu;
    state.counters["writer_ratio_p50"] = busy.p50 / peer;
    std::printf(
        "cell reads of %d x %d, medians of %d alternate rounds: quorex %.1f ms (CPU %.1f ms), sqlite3 select "
        "%.1f ms (CPU %.1f ms), ratio %.2f (CPU %.2f); the shell's whole run %.1f ms\n",
        kRequestedMembers, kProperties, kRounds, ours.wall * 1e3, ours.cpu * 1e3, select.wall * 1e3, select.cpu * 1e3,
        ours.wall / select.wall, ours.cpu / select.cpu, peer * 1e3);
    std::fflush(stdout);
  }
}
BENCHMARK(BM_WorkspaceCellReads)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
