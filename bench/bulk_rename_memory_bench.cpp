// Peak memory of a bulk rename of 100,000 pairs through the command channel, against the size
// of its request body. Goal: a few times the body, not thirty.

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <fstream>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "folder_store/folder_store.h"
#include "support/loopback_channel.h"
#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

constexpr int kPairs = 100'000;
// Shown as a counter beside the measured ratio. Passing it does not fail the benchmark.
constexpr double kGoalRatio = 8.0;

// The resident-set figure `field` of /proc/self/status, in bytes.
double status_bytes(std::string_view field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    // The field is passed with its colon. For "VmRSS:  1234 kB", stod skips the blanks, reads 1234
    // and stops at the unit; times 1024 that is 1,263,616 bytes. If no line matches, the function
    // returns 0.
    if (line.starts_with(field)) return std::stod(line.substr(field.size())) * 1024.0;
  }
  return 0;
}

// Starts the peak over from what the process holds now.
void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }

void BM_BulkRename100kPeakMemory(benchmark::State& state) {
  quorex::bench::Scratch scratch;
  scratch.use_as_homes();
  quorex::bench::LoopbackChannel channel;
  auto store = std::make_shared<quorex::folder_store::FolderStore>(
      *quorex::folder_store::open_folder_store(scratch.root / "home"));
  quorex::folder_store::mark_folder_store_ready(*store);
  channel.app().manage(store);
  const fs::path folder = scratch.root / "files";
  fs::create_directories(folder);
  nlohmann::json pairs = nlohmann::json::array();
  for (int i = 0; i < kPairs; ++i) {
    const std::string name = fmt::format("item-{:06}.txt", i);
    std::ofstream(folder / name) << i;
    // The source is a full path, while the destination is only the new name.
    pairs.push_back({{"source", (folder / name).native()}, {"destination", fmt::format("renamed-{:06}.txt", i)}});
  }
  const std::string body = nlohmann::json{{"paths", pairs}}.dump();
  // Frees the JSON tree before the baseline is read. The body and the request are still held then,
  // so they count in the baseline and not in the growth.
  pairs = nullptr;
  auto request = channel.request("bulk_rename_paths_cmd", body);

  double ratio = 0;
  double peak = 0;
  for (auto _ : state) {
    // The baseline is taken and the peak reset right before the call; without the reset, VmHWM
    // would still show the higher peak of building the request. The figures cover the whole
    // process, so the received response counts too.
    const double before = status_bytes("VmRSS:");
    reset_peak();
    auto response = channel.round_trip(request);
    peak = status_bytes("VmHWM:") - before;
    // A reply with status 200 can still carry failed items, so the body is searched as well.
    if (response.result_int() != 200 || response.body().find(R"("Failed")") != std::string::npos) {
      state.SkipWithError("bulk rename failed");
      break;
    }
    // For example, a 10 MiB body with 50 MiB of growth gives 5, which is under the goal of 8.
    ratio = peak / static_cast<double>(body.size());
  }
  state.counters["body_MiB"] = static_cast<double>(body.size()) / (1 << 20);
  state.counters["peak_MiB"] = peak / (1 << 20);
  state.counters["peak_per_body"] = ratio;
  state.counters["goal"] = kGoalRatio;
}
BENCHMARK(BM_BulkRename100kPeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
