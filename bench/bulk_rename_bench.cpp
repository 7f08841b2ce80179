// Bulk rename of 10,000 files against mv renaming the same files one by one.

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "services/file_ops/bulk_rename.h"

namespace {

namespace fs = std::filesystem;

constexpr int kItems = 10'000;

// Called twice below; mkdtemp gives each call a folder of its own, so the two sides rename
// separate files. It writes the final name into the pattern itself, and a failure ends the run.
fs::path fresh_folder() {
  std::string pattern = (fs::temp_directory_path() / "quorex-bench-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) std::abort();
  return pattern;
}

// Pads the number to five digits, so item_name("item-", 42) is item-00042.txt. The names hold no
// spaces or shell characters, which is why the script can use them unquoted.
std::string item_name(const char* prefix, int i) { return fmt::format("{}{:05}.txt", prefix, i); }

void fill(const fs::path& folder) {
  for (int i = 0; i < kItems; ++i) std::ofstream(folder / item_name("item-", i)) << i;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_BulkRename10k(benchmark::State& state) {
  const auto folder = fresh_folder();
  fill(folder);
  std::vector<quorex::services::file_ops::BulkRenamePath> plan;
  plan.reserve(kItems);
  for (int i = 0; i < kItems; ++i) {
    plan.push_back({(folder / item_name("item-", i)).string(), (folder / item_name("renamed-", i)).string()});
  }

  // The same renames, one mv each, as a shell runs them; -n so mv never replaces.
  const auto mv_folder = fresh_folder();
  fill(mv_folder);
  const auto script = mv_folder / "rename.sh";
  {
    // The inner scope closes the stream and so flushes the script to disk before sh reads it.
    std::ofstream out(script);
    // Stops the script if the folder cannot be entered; otherwise the relative names below would
    // be looked up in whatever folder the benchmark was started from.
    out << "cd '" << mv_folder.string() << "' || exit 1\n";
    for (int i = 0; i < kItems; ++i)
      out << "mv -n " << item_name("item-", i) << ' ' << item_name("renamed-", i) << '\n';
  }

  // Kept outside the loop because the counters are read after it. If a step fails and breaks out,
  // mv is still 0 and the ratio is reported as 0.
  double ours = 0;
  double mv = 0;
  for (auto _ : state) {
    const auto started = std::chrono::steady_clock::now();
    auto outcome =
        quorex::services::file_ops::bulk_rename_paths(plan, quorex::services::file_ops::disk_bulk_rename_steps());
    ours = seconds_since(started);
    if (!std::holds_alternative<quorex::services::file_ops::BulkRenameCommitted>(outcome)) {
      state.SkipWithError("bulk rename failed");
      break;
    }
    state.SetIterationTime(ours);

    const auto mv_started = std::chrono::steady_clock::now();
    // The timed part takes in the shell's start and one new process for each of the 10,000 mv
    // lines.
    if (std::system(("sh '" + script.string() + "'").c_str()) != 0) {
      state.SkipWithError("mv failed");
      break;
    }
    mv = seconds_since(mv_started);
  }
  state.counters["quorex_s"] = ours;
  state.counters["mv_s"] = mv;
  state.counters["ratio_vs_mv"] = mv > 0 ? ours / mv : 0;
  std::printf("bulk rename of %d items: %.3f s; mv: %.3f s; ratio %.3f\n", kItems, ours, mv, mv > 0 ? ours / mv : 0);

  fs::remove_all(folder);
  fs::remove_all(mv_folder);
}
// A single iteration, because the renames use up the item- files and the plan would find no
// sources the second time.
BENCHMARK(BM_BulkRename10k)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
