// Copies and moves 10,000 small files and one 1 GiB file, and sets the times beside cp -r and
// mv on the same data; moves 1,000 members of an open Workspace Folder into another of its
// folders through move_files_cmd, beside mv of as many plain files. Needs about 3 GiB free in
// the temporary folder.

#include <benchmark/benchmark.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "commands/file_ops_commands.h"
#include "folder_store/folder_registry.h"
#include "folder_store/folder_store.h"
#include "folder_store/workspace_access/workspace_frames.h"
#include "services/file_ops/transfer.h"
#include "support/scratch_dir.h"
#include "support/workspace_bundle.h"

namespace {

namespace fs = std::filesystem;
namespace ops = quorex::services::file_ops;
using Clock = std::chrono::steady_clock;

constexpr std::uintmax_t kLargeBytes = std::uintmax_t{1} << 30;
constexpr int kSmallFiles = 10'000;

// A temporary folder that is removed with its contents when the object goes out of scope. The
// constructor does not throw for a missing folder or a full disk: it leaves usable false and the
// reason in why, so the caller must test usable before it touches root.
struct Workspace {
  fs::path root;
  bool usable = false;
  std::string why;

  explicit Workspace(std::uintmax_t needed) {
    std::string pattern = (fs::temp_directory_path() / "quorex-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      why = "cannot create a temporary folder";
      return;
    }
    root = pattern;
    struct statvfs info {};
    // Too little space is found only after the folder was made. Root is already set by then, so
    // the destructor still removes it.
    if (::statvfs(root.c_str(), &info) != 0 || info.f_bavail * info.f_frsize < needed) {
      why = "not enough free disk space in " + root.native();
      return;
    }
    usable = true;
  }
  ~Workspace() {
    // The error_code overload keeps a failed removal from throwing out of the destructor. Root is
    // empty if mkdtemp failed, and then there is nothing to remove.
    std::error_code ignored;
    if (!root.empty()) fs::remove_all(root, ignored);
  }
};

void make_small_files(const fs::path& dir) {
  fs::create_directories(dir);
  for (int i = 0; i < kSmallFiles; ++i) std::ofstream(dir / ("file-" + std::to_string(i) + ".txt")) << "content " << i;
}

void make_large_file(const fs::path& file) {
  std::ofstream out(file, std::ios::binary);
  std::mt19937_64 random(42);
  // 131,072 words of 8 bytes make a 1 MiB chunk, so 1,024 rounds give exactly 1 GiB.
  std::vector<std::uint64_t> chunk(1 << 17);
  for (std::uintmax_t written = 0; written < kLargeBytes; written += chunk.size() * 8) {
    // New random words for each chunk keep the file free of repeats and of long runs of zeros, so
    // a file system that compresses cannot shorten the copy much. The fixed seed gives the same
    // file on each run.
    for (auto& word : chunk) word = random();
    out.write(reinterpret_cast<const char*>(chunk.data()), static_cast<std::streamsize>(chunk.size() * 8));
  }
}

// The sync comes before the clock starts, so its own cost is not counted either.
double seconds_of(const auto& work) {
  ::sync();  // neither side pays for the other's write-back
  auto start = Clock::now();
  work();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Includes the start of the shell. A command that fails aborts the run, so a peer time stands for
// finished work.
double shell_seconds(const std::string& command) {
  return seconds_of([&] {
    if (std::system(command.c_str()) != 0) std::abort();
  });
}

std::string quoted(const fs::path& path) { return "'" + path.native() + "'"; }

// Collects the paths before anything is moved, so the folder is not changed while it is being
// walked. The order is whatever the file system gives.
std::vector<std::string> entries_of(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& entry : fs::directory_iterator(dir)) out.push_back(entry.path().native());
  return out;
}

// A ratio below 1 means quorex was faster.
void report(benchmark::State& state, double ours, double peer) {
  state.counters["quorex_s"] = ours;
  state.counters["peer_s"] = peer;
  state.counters["ratio"] = ours / peer;
}

void BM_CopySmallFiles(benchmark::State& state) {
  Workspace space(std::uintmax_t{512} << 20);
  if (!space.usable) return state.SkipWithError(space.why.c_str());
  make_small_files(space.root / "src" / "tree");
  for (auto _ : state) {
    // The target for quorex has to be there, but peer is left out on purpose: cp -r then creates
    // it as the copy of the tree. If it existed, the copy would land in peer/tree.
    fs::create_directories(space.root / "ours");
    double ours = seconds_of([&] { ops::copy_files({(space.root / "src" / "tree").native()}, (space.root / "ours").native(), ops::ConflictResolution::Rename); });
    double peer = shell_seconds("cp -r " + quoted(space.root / "src" / "tree") + " " + quoted(space.root / "peer"));
    report(state, ours, peer);
  }
}
BENCHMARK(BM_CopySmallFiles)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_MoveSmallFiles(benchmark::State& state) {
  Workspace space(std::uintmax_t{512} << 20);
  if (!space.usable) return state.SkipWithError(space.why.c_str());
  // Two equal sets, because a move uses up its source and each side needs its own.
  make_small_files(space.root / "a");
  make_small_files(space.root / "b");
  fs::create_directories(space.root / "ours");
  fs::create_directories(space.root / "peer");
  for (auto _ : state) {
    auto sources = entries_of(space.root / "a");
    double ours = seconds_of([&] { ops::move_files(sources, (space.root / "ours").native(), ops::ConflictResolution::Rename, nullptr); });
    // "{} +" hands many paths to each mv, so few processes are started and the argument limit is
    // kept. -mindepth 1 leaves out the folder itself, and -maxdepth 1 takes only its direct
    // entries.
    double peer = shell_seconds("find " + quoted(space.root / "b") + " -mindepth 1 -maxdepth 1 -exec mv -t " + quoted(space.root / "peer") + " {} +");
    report(state, ours, peer);
  }
}
BENCHMARK(BM_MoveSmallFiles)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_CopyLargeFile(benchmark::State& state) {
  // Room for the source and the two copies, plus 256 MiB to spare: 3.25 GiB in all.
  Workspace space(kLargeBytes * 3 + (std::uintmax_t{256} << 20));
  if (!space.usable) return state.SkipWithError(space.why.c_str());
  fs::create_directories(space.root / "ours");
  make_large_file(space.root / "large.bin");
  for (auto _ : state) {
    double ours = seconds_of([&] { ops::copy_files({(space.root / "large.bin").native()}, (space.root / "ours").native(), ops::ConflictResolution::Rename); });
    double peer = shell_seconds("cp " + quoted(space.root / "large.bin") + " " + quoted(space.root / "peer.bin"));
    report(state, ours, peer);
  }
}
BENCHMARK(BM_CopyLargeFile)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_MoveLargeFile(benchmark::State& state) {
  // Two large files are enough here, since source and target share one temporary folder and mv can
  // rename there without copying data.
  Workspace space(kLargeBytes * 2 + (std::uintmax_t{256} << 20));
  if (!space.usable) return state.SkipWithError(space.why.c_str());
  fs::create_directories(space.root / "ours");
  fs::create_directories(space.root / "peer");
  make_large_file(space.root / "a.bin");
  // A copy of the first file, so both sides move the same bytes and the random data is made only
  // once.
  fs::copy_file(space.root / "a.bin", space.root / "b.bin");
  for (auto _ : state) {
    double ours = seconds_of([&] { ops::move_files({(space.root / "a.bin").native()}, (space.root / "ours").native(), ops::ConflictResolution::Rename, nullptr); });
    double peer = shell_seconds("mv " + quoted(space.root / "b.bin") + " " + quoted(space.root / "peer"));
    report(state, ours, peer);
  }
}
// One iteration, because a.bin and b.bin are gone from their places after the first pass.
BENCHMARK(BM_MoveLargeFile)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_MoveWorkspaceMembers(benchmark::State& state) {
  namespace sf = quorex::folder_store::structured;
  constexpr int kMembers = 1'000;
  quorex::bench::Scratch scratch;
  scratch.use_as_homes();
  auto store = std::make_shared<quorex::folder_store::FolderStore>(
      *quorex::folder_store::open_folder_store(scratch.root / "home"));
  const fs::path content = scratch.root / "content";
  const fs::path plain = scratch.root / "plain";
  fs::create_directories(content / "docs");
  fs::create_directories(content / "moved");
  fs::create_directories(plain / "docs");
  fs::create_directories(plain / "moved");
  // Each member has a plain twin with the same name and content, so mv gets the same load without
  // a Workspace Folder around it.
  for (int i = 0; i < kMembers; ++i) {
    const std::string name = "file-" + std::to_string(i) + ".txt";
    std::ofstream(content / "docs" / name) << i;
    std::ofstream(plain / "docs" / name) << i;
  }
  auto made = quorex::folder_store::initialize_structured_folder(*store, content.native(), "Bench", 1'700'000'000'000);
  if (!made) std::abort();
  {
    // The inner scope lets go of this connection before the runtime for the same folder is
    // acquired below.
    auto opened = sf::open_structured_folder_database(made->storage_root);
    if (!opened) std::abort();
    quorex::bench::add_bench_members(opened->bundle.connection, kMembers);
  }
  quorex::folder_store::mark_folder_store_ready(*store);
  auto access = quorex::folder_store::require_workspace_access(*store);
  if (!access) std::abort();
  // Held in a local until the function ends, so the folder stays open while the move is timed.
  auto runtime = quorex::folder_store::acquire_workspace_runtime(**access, made->root_path);
  if (!runtime) std::abort();
  for (auto _ : state) {
    // Listed outside the timed part, so quorex is timed for the move command alone, while find
    // lists its folder within its own time.
    auto sources = entries_of(content / "docs");
    double ours = seconds_of([&] {
      auto rows = quorex::commands::move_files_cmd(store, sources, (content / "moved").native(), "rename");
      // Checks the command as a whole; the rows it returns are not looked at one by one.
      if (!rows) std::abort();
    });
    double peer = shell_seconds("find " + quoted(plain / "docs") + " -mindepth 1 -maxdepth 1 -exec mv -t " +
                                quoted(plain / "moved") + " {} +");
    report(state, ours, peer);
  }
}
BENCHMARK(BM_MoveWorkspaceMembers)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
