// Toggles a saved view (save_workspace_view_cmd, its name flipped each time) on a registered
// local Workspace Folder of 100,000 members through the command channel, beside
// `sqlite3 metadata.db "PRAGMA quick_check"` on the same bundle. Prints the median milliseconds
// of five toggles and of five shell runs, and their ratio (ours over sqlite3): below 1, a toggle
// costs less than one page check of the bundle. Needs sqlite3.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "folder_store/folder_registry.h"
#include "folder_store/folder_store.h"
#include "folder_store/structured/bundle_lifecycle.h"
#include "support/loopback_channel.h"
#include "support/scratch_dir.h"
#include "support/timing.h"
#include "support/workspace_bundle.h"

namespace {

namespace fs = std::filesystem;
namespace sf = quorex::folder_store::structured;
using namespace quorex;
using bench::seconds_of;

constexpr int kMembers = 100'000;
constexpr int kRuns = 5;

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void BM_WorkspaceSavedViewToggle(benchmark::State& state) {
  bench::Scratch scratch;
  for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
    fs::create_directories(scratch.root / name);
    ::setenv(name, (scratch.root / name).c_str(), 1);
  }
  ::setenv("QUOREX_HOME", (scratch.root / "home").c_str(), 1);
  auto store = std::make_shared<folder_store::FolderStore>(*folder_store::open_folder_store(scratch.root / "home"));
  const fs::path content = scratch.root / "content";
  fs::create_directories(content);
  auto made = folder_store::initialize_structured_folder(*store, content.native(), "Bench", 1'700'000'000'000);
  if (!made) std::abort();
  {
    auto opened = sf::open_structured_folder_database(made->storage_root);
    if (!opened) std::abort();
    bench::add_bench_members(opened->bundle.connection, kMembers);
  }
  folder_store::mark_folder_store_ready(*store);

  bench::LoopbackChannel channel;
  channel.app().manage(store);
  int toggles = 0;
  auto toggle = [&] {
    const std::string body = R"({"path":")" + made->root_path + R"(","view":{"id":"v","name":"View )" +
                             std::to_string(++toggles % 2) + R"(","viewMode":"list"}})";
    auto reply = channel.round_trip(channel.request("save_workspace_view_cmd", body));
    if (reply.result_int() != 200) {
      std::fprintf(stderr, "save_workspace_view_cmd: %s\n", reply.body().c_str());
      std::abort();
    }
  };
  const std::string check =
      "sqlite3 '" + (fs::path(made->storage_root) / "metadata.db").native() + "' \"PRAGMA quick_check\" > /dev/null";
  toggle();  // the runtime and the caches as a person's second toggle finds them
  for (auto _ : state) {
    std::vector<double> ours, peer;
    for (int i = 0; i < kRuns; ++i) {
      ours.push_back(seconds_of(toggle));
      peer.push_back(seconds_of([&] {
        if (std::system(check.c_str()) != 0) std::abort();
      }));
    }
    state.counters["toggle_ms"] = median(ours) * 1e3;
    state.counters["quick_check_ms"] = median(peer) * 1e3;
    state.counters["ratio"] = median(ours) / median(peer);
  }
}
BENCHMARK(BM_WorkspaceSavedViewToggle)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
