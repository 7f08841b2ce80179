// The member reconcile a Workspace Folder's open starts, on 10,000 files at its root that are all
// members already and unchanged since: the whole run through the workspace runtime (its locks,
// connection leases and the catalog walk), as a local bundle and as a portable one. Prints the
// median and the least CPU and wall time of the runs.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "folder_store/member_catalog_reconciler.h"
#include "folder_store/structured/bundle_lifecycle.h"
#include "folder_store/workspace_access.h"
#include "support/must.h"
#include "support/scratch_dir.h"
#include "support/timing.h"
#include "support/workspace_bundle.h"

namespace {

namespace fs = std::filesystem;
namespace sf = quorex::folder_store::structured;
using namespace quorex;
using bench::must;
using bench::Scratch;

// This is also the count the checks below expect: the first reconcile must index this many, and
// each later one must find them active.
constexpr int kMembers = 10'000;
constexpr int kRuns = 25;

// A new bundle for `content`: inside it when portable, else in a folder of its own beside it.
workspace::WorkspaceDescriptor make_workspace(const fs::path& dir, bool portable) {
  const fs::path content = dir / "content";
  // For a dir of /tmp/x the portable root is /tmp/x/content/.quorex and the local one is
  // /tmp/x/local/bundle.
  const fs::path root = portable ? content / ".quorex" : dir / "local" / "bundle";
  fs::create_directories(content);
  // Just the parent is made; the root itself is not created here but passed on as final_root. For
  // a portable bundle the parent is content, which exists by now, so this call changes nothing.
  fs::create_directories(root.parent_path());
  fs::create_directories(dir / "stage");
  // The same id goes into the database and, as text, into the descriptor, so the two must stay in
  // step.
  const Uuid id = Uuid::random_v4();
  auto created = sf::create_structured_folder_database({.saved_views = {},
                                                        .display_name = std::nullopt,
                                                        .staging_root = dir / "stage",
                                                        .folder_id = id,
                                                        .store_generation = Uuid::random_v4(),
                                                        .created_at_unix_ms = 1'700'000'000'000,
                                                        .header = std::nullopt,
                                                        .final_root = root});
  if (!created) std::abort();
  // The notes are written after the bundle is made and are not registered with it here, which
  // leaves them for the first reconcile to index.
  for (int i = 0; i < kMembers; ++i) {
    // The stream is a temporary, so each file is flushed and closed at the end of its statement
    // and one descriptor is open at a time.
    std::ofstream(content / ("note " + std::to_string(i) + ".md")) << "# Note " << i << "\n";
  }
  // These values are matched by position, so a change to the order in WorkspaceDescriptor has to
  // be followed here.
  return {id.to_string(), content.native(), portable ? "portable" : "local", root.native()};
}

std::shared_ptr<folder_store::WorkspaceAccess> make_access(const workspace::WorkspaceDescriptor& descriptor) {
  folder_store::WorkspaceStoreCallbacks callbacks;
  // One lookup serves both callbacks, because it accepts either the workspace id or the root path
  // as key. Another key yields an empty optional, which is a successful answer and not an error.
  // The descriptor is captured by value, so the callbacks do not depend on the caller's object
  // staying alive.
  const auto known = [descriptor](const std::string& key) -> Result<std::optional<workspace::WorkspaceDescriptor>> {
    if (key != descriptor.workspaceId && key != descriptor.rootPath) return std::nullopt;
    return descriptor;
  };
  callbacks.resolve_workspace_id = known;
  callbacks.resolve_workspace_path = known;
  // Fills the snapshot from its arguments alone and leaves the database untouched, so it adds no
  // query of its own to a run.
  callbacks.build_open_snapshot = [](const workspace::WorkspaceDescriptor& built_for,
                                     const workspace::WorkspaceRevisions& revisions,
                                     sqlite::Database&) -> Result<workspace::WorkspaceOpenSnapshot> {
    workspace::WorkspaceOpenSnapshot snapshot;
    snapshot.descriptor = built_for;
    snapshot.storageMode = built_for.storageMode;
    snapshot.revisions = revisions;
    return snapshot;
  };
  // The argument is ignored: every call gets the same bench connection steps.
  auto steps = [](const std::string&) { return bench::bench_bundle_connection_steps(); };
  return std::make_shared<folder_store::WorkspaceAccess>(folder_store::WorkspaceAccess::StoreParts{},
                                                         std::move(callbacks), steps);
}

void BM_UnchangedMemberReconcile(benchmark::State& state) {
  const bool portable = state.range(0) != 0;
  for (auto _ : state) {
    // Declared before access, so it is destroyed after it and the folder object outlives the
    // runtime that works in it.
    Scratch scratch;
    const auto descriptor = make_workspace(scratch.root, portable);
    auto access = make_access(descriptor);
    // This untimed run does the indexing. Without it the first timed run would measure adding
    // members instead of finding them unchanged.
    const auto first = must(folder_store::reconcile_member_catalog(*access, descriptor.rootPath));
    if (first.result.indexed != kMembers) std::abort();
    // Sits between the indexing run and the timed ones, so its own time is not counted in either.
    bench::settle_writes();
    std::vector<bench::Times> runs;
    for (int i = 0; i < kRuns; ++i) {
      runs.push_back(bench::times_of([&] {
        const auto again = must(folder_store::reconcile_member_catalog(*access, descriptor.rootPath));
        // Ends the program if a run indexed anything or lost a member, since its time would then
        // belong to different work.
        if (again.result.active != kMembers || again.result.indexed != 0) std::abort();
      }));
    }
    const bench::Times median = bench::median_times(runs);
    // A start far above a real time, so the first run replaces it.
    double least_cpu = 1e300;
    for (const bench::Times& run : runs) least_cpu = std::min(least_cpu, run.cpu);
    state.counters["cpu_ms"] = median.cpu * 1e3;
    state.counters["least_cpu_ms"] = least_cpu * 1e3;
    state.counters["wall_ms"] = median.wall * 1e3;
    std::printf("unchanged reconcile of %d members (%s bundle), median of %d: CPU %.1f ms (least %.1f), wall %.1f ms; %s\n",
                kMembers, portable ? "portable" : "local", kRuns, median.cpu * 1e3, least_cpu * 1e3,
                median.wall * 1e3, bench::load_text().c_str());
    // Flushed so that the line is out before the next benchmark starts, even when stdout is a
    // pipe.
    std::fflush(stdout);
  }
}
// Argument 0 is the local bundle and 1 the portable one. One iteration is enough because it holds
// kRuns timed runs; the time the library reports also includes building the workspace, so the
// counters are the figures to read.
BENCHMARK(BM_UnchangedMemberReconcile)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
