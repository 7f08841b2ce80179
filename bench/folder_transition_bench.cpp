// Converts a portable Structured Folder bundle of 100,000 members and 10,000 notes to local
// storage and back, each time beside `cp -a` of the same bundle, and prints the ratios and the
// longest wait of a prober thread for the Folder Store lock (the transition holds it throughout).
// The deletion of the retired source is shown apart: unlinking thousands of files whose blocks
// are on disk costs what the file system's journal costs.
// Needs about 2 GiB of free disk in the temporary folder; it checks before building anything.

#include <benchmark/benchmark.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "core/sqlite/database.h"
#include "folder_store/folder_registry.h"
#include "folder_store/structured/bundle_lifecycle.h"
#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
namespace store_ns = quorex::folder_store;
using Clock = std::chrono::steady_clock;
using quorex::Uuid;

constexpr int kMembers = 100'000;
constexpr int kNotes = 10'000;
constexpr unsigned long long kNeededBytes = 2ULL << 30;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// A portable bundle in `folder` filled with members and notes.
bool build_bundle(const fs::path& folder) {
  fs::create_directories(folder / ".stage");
  store_ns::structured::StructuredFolderCreation creation;
  creation.staging_root = folder / ".stage";
  creation.folder_id = Uuid::random_v4();
  creation.store_generation = Uuid::random_v4();
  creation.created_at_unix_ms = 1;
  creation.final_root = folder / ".quorex";
  if (!store_ns::structured::create_structured_folder_database(creation)) return false;
  auto db = quorex::sqlite::Database::open(folder / ".quorex" / "metadata.db", {});
  if (!db || !db->execute("BEGIN")) return false;
  const std::string note(600, 'n');
  fs::create_directories(folder / ".quorex" / "notes");
  for (int i = 0; i < kMembers; ++i) {
    const std::string id = Uuid::random_v4().to_string();
    const std::string name = "file" + std::to_string(i) + ".txt";
    if (!db->run("INSERT INTO members (member_id, relative_path, basename, member_kind, lifecycle, entity_revision,"
                 " catalog_revision, created_at_unix_ms, updated_at_unix_ms) VALUES (?1, ?2, ?3, 'file', 'active', 1,"
                 " 1, 0, 0)",
                 id, "d" + std::to_string(i / 1000) + "/" + name, name)) {
      return false;
    }
    if (i < kNotes) std::ofstream(folder / ".quorex" / "notes" / (id + ".md")) << note;
  }
  return static_cast<bool>(db->execute("COMMIT"));
}

void BM_FolderTransitionConvert(benchmark::State& state) {
  for (auto _ : state) {
    quorex::bench::Scratch scratch;
    struct statvfs disk {};
    if (::statvfs(scratch.root.c_str(), &disk) != 0 ||
        static_cast<unsigned long long>(disk.f_bavail) * disk.f_frsize < kNeededBytes) {
      state.SkipWithError("less than 2 GiB free in the temporary folder");
      return;
    }
    const fs::path folder = scratch.root / "folder";
    if (!build_bundle(folder)) std::abort();
    auto opened = store_ns::open_folder_store(scratch.root / "home");
    if (!opened) std::abort();
    store_ns::FolderStore store = std::move(*opened);
    if (!store_ns::run_folder_transition_locked(store, folder.native(), store_ns::OpenAsCopyRequest{}, 1)) std::abort();

    std::atomic<bool> running = true;
    double longest_wait_ms = 0;
    std::thread prober([&] {
      while (running) {
        auto start = Clock::now();
        (void)store_ns::with_profile_store(store, [](store_ns::ProfileStore&) -> store_ns::ProfileResult<void> { return {}; });
        longest_wait_ms = std::max(longest_wait_ms, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
    auto cp_a = [&](const fs::path& from) {
      const fs::path to = scratch.root / "cp-a";
      const std::string command = "cp -a '" + from.native() + "' '" + to.native() + "'";
      auto start = Clock::now();
      if (std::system(command.c_str()) != 0) std::abort();
      const double took = seconds_since(start);
      fs::remove_all(to);
      return took;
    };

    // The deletion of the retired source after the switch, timed through the step hook.
    Clock::time_point switched;
    double cleanup = 0;
    store_ns::set_folder_transition_stop_hook([&](std::string_view, std::string_view step) {
      if (step == "switched") switched = Clock::now();
      if (step == "cleaned") cleanup = seconds_since(switched);
      return false;
    });
    auto start = Clock::now();
    auto local = store_ns::run_folder_transition_locked(store, folder.native(), store_ns::ConvertStorageRequest{false}, 2);
    const double to_local = seconds_since(start);
    if (!local) std::abort();
    const double cp_local = cp_a(local->storage_root);
    const double local_cleanup = cleanup;

    start = Clock::now();
    auto portable = store_ns::run_folder_transition_locked(store, folder.native(), store_ns::ConvertStorageRequest{true}, 3);
    const double to_portable = seconds_since(start);
    if (!portable) std::abort();
    const double cp_portable = cp_a(portable->storage_root);
    running = false;
    prober.join();
    store_ns::set_folder_transition_stop_hook({});

    state.SetIterationTime(to_local + to_portable);
    state.counters["to_local_s"] = to_local;
    state.counters["cp_a_s"] = cp_local;
    state.counters["to_local_ratio"] = to_local / cp_local;
    state.counters["to_local_delete_source_s"] = local_cleanup;
    state.counters["to_portable_s"] = to_portable;
    state.counters["to_portable_delete_source_s"] = cleanup;
    state.counters["to_portable_ratio"] = to_portable / cp_portable;
    state.counters["longest_lock_wait_ms"] = longest_wait_ms;
  }
}
BENCHMARK(BM_FolderTransitionConvert)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
