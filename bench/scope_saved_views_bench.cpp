// Upserts 1,000 scope saved views over 100 folders and reads them back through the loopback
// channel, beside `sqlite3` running the same UPDATE and SELECT statements on a copy of
// profile.db. Prints the time per call, the ratio, and the longest wait of a prober thread for
// the Folder Store lock while the upserts ran (a bound on the longest lock hold). Needs sqlite3.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "folder_store/folder_store.h"
#include "json/json.h"
#include "support/loopback_channel.h"
#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kFolders = 100;
constexpr int kViewsPerFolder = 10;

using quorex::bench::Scratch;

// Adds the quotes and escapes nothing, so the text must hold no quote or backslash of its own.
std::string in_quotes(const std::string& text) { return "\"" + text + "\""; }

// The id depends on the view alone and the name on both numbers: `view_json(3, 7)` has id "v7" and
// name "View 7 of 3". The text is also pasted into a single-quoted SQL string below, so it must
// stay free of apostrophes.
std::string view_json(int folder, int view) {
  return R"({"id":"v)" + std::to_string(view) + R"(","name":"View )" + std::to_string(view) + " of " +
         std::to_string(folder) + R"(","viewMode":"details","columnConfig":[{"id":"name","visible":true,"width":240,)"
         R"("order":0}]})";
}

void BM_ScopeSavedViews(benchmark::State& state) {
  for (auto _ : state) {
    Scratch scratch;
    auto opened = quorex::folder_store::open_folder_store(scratch.root / "home");
    if (!opened) std::abort();
    // Shared by the channel's app and the prober thread, so the probes queue for the same lock as
    // the commands.
    auto store = std::make_shared<quorex::folder_store::FolderStore>(std::move(*opened));
    quorex::bench::LoopbackChannel channel;
    channel.app().manage(store);
    std::vector<std::string> folders;
    for (int f = 0; f < kFolders; ++f) {
      folders.push_back((scratch.root / "folders" / ("f" + std::to_string(f))).string());
      fs::create_directories(folders.back());
    }

    std::atomic<bool> running = true;
    // A plain double: the prober alone writes it while it runs, and this thread reads it after
    // `join`.
    double longest_wait_ms = 0;
    // Runs an empty callback through the store again and again, so nearly all the time measured is
    // the wait to get in.
    std::thread prober([&] {
      while (running) {
        auto start = Clock::now();
        (void)quorex::folder_store::with_profile_store(
            *store, [](quorex::folder_store::ProfileStore&) -> quorex::folder_store::ProfileResult<void> { return {}; });
        longest_wait_ms =
            std::max(longest_wait_ms, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        // Leaves the lock alone between probes, so that the probing itself slows the upserts
        // little.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    });
    auto start = Clock::now();
    // Views on the outside, folders on the inside: two upserts in a row go to different folders,
    // and each folder receives v0 to v9 in order.
    for (int v = 0; v < kViewsPerFolder; ++v) {
      for (int f = 0; f < kFolders; ++f) {
        // `viewJson` is a JSON string that itself holds JSON, so the view goes through `dump()` to
        // have its quotes escaped.
        std::string body = R"({"scopePath":)" + in_quotes(folders[f]) + R"(,"viewJson":)" +
                           quorex::json::Value(view_json(f, v)).dump() + "}";
        auto response = channel.round_trip(channel.request("upsert_scope_saved_view_cmd", body));
        if (response.result_int() != 200) std::abort();
      }
    }
    for (int f = 0; f < kFolders; ++f) {
      auto response =
          channel.round_trip(channel.request("get_scope_saved_views_cmd", R"({"scopePath":)" + in_quotes(folders[f]) + "}"));
      // The size check catches a 200 answer that carries no views; ten of them take far more than
      // 100 bytes.
      if (response.result_int() != 200 || response.body().size() < 100) std::abort();
    }
    // Taken before the prober is stopped, so its last sleep and the join are not counted as ours.
    const double ours = std::chrono::duration<double>(Clock::now() - start).count();
    running = false;
    prober.join();

    // The same statements for sqlite3 on a copy: one UPDATE per upsert, one SELECT per read.
    const fs::path copy = scratch.root / "copy.db";
    // An UPDATE changes only rows that exist, so the copy is taken after the upserts and not
    // before them.
    fs::copy_file(scratch.root / "home" / "data" / "profile.db", copy);
    const fs::path script = scratch.root / "peer.sql";
    {
      // The inner block closes the stream, which flushes the script to disk before the shell reads
      // it.
      std::ofstream sql(script);
      for (int v = 0; v < kViewsPerFolder; ++v) {
        for (int f = 0; f < kFolders; ++f) {
          // `json(...)` makes the view an object inside the array and not a quoted string. With no
          // BEGIN in the script, each UPDATE is a transaction of its own.
          sql << "UPDATE folder_presentations SET presentation_json = json_set(presentation_json, '$.savedViews["
              << v << "]', json('" << view_json(f, v)
              << "')), presentation_revision = presentation_revision + 1 WHERE folder_id = (SELECT folder_id FROM"
                 " folder_locations WHERE normalized_path = '"
              << folders[f] << "' AND location_state = 'current');\n";
        }
      }
      for (int f = 0; f < kFolders; ++f) {
        sql << "SELECT json_extract(presentation_json, '$.savedViews') FROM folder_presentations WHERE folder_id ="
               " (SELECT folder_id FROM folder_locations WHERE normalized_path = '"
            << folders[f] << "');\n";
      }
    }
    const std::string command = "sqlite3 '" + copy.native() + "' < '" + script.native() + "' > /dev/null";
    auto peer_start = Clock::now();
    if (std::system(command.c_str()) != 0) std::abort();
    const double peer = std::chrono::duration<double>(Clock::now() - peer_start).count();

    // 100 folders by 10 views, and 100 reads: 1,100 calls, and as many statements in the script.
    const double calls = kFolders * kViewsPerFolder + kFolders;
    state.SetIterationTime(ours);
    state.counters["ours_us_per_call"] = ours / calls * 1e6;
    state.counters["sqlite3_us_per_statement"] = peer / calls * 1e6;
    state.counters["ratio"] = ours / peer;
    state.counters["longest_lock_wait_ms"] = longest_wait_ms;
  }
}
// Manual time reports `ours` alone; the set-up and the shell's run stay out of it.
BENCHMARK(BM_ScopeSavedViews)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
