// Listing a folder of 10,000 and 100,000 files with read_directory over the loopback
// channel, warm, against `ls -f -l` on the same folder; the ratio is ours over ls's.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "services/files/directory_listing.h"
#include "support/loopback_channel.h"

namespace {

namespace http = boost::beast::http;
namespace fs = std::filesystem;

// A folder of `count` small files, made once per size and removed at exit.
class Folder {
 public:
  explicit Folder(std::int64_t count) {
    std::string pattern = (fs::temp_directory_path() / "quorex-listing-bench-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
    for (std::int64_t i = 0; i < count; ++i) {
      // Names with i divisible by 3 end in .jpg and the others in .txt, so the folder starts
      // file-0.jpg, file-1.txt, file-2.txt, file-3.jpg.
      auto name = path_ / ("file-" + std::to_string(i) + (i % 3 == 0 ? ".jpg" : ".txt"));
      int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
      // The length i % 5 runs from 0 to 4 and so stays within the four characters of "data":
      // file-5 is empty and file-7 holds "da". A file that cannot be opened is left out.
      if (fd >= 0) {
        (void)::write(fd, "data", static_cast<std::size_t>(i % 5));
        ::close(fd);
      }
    }
  }
  ~Folder() {
    // The error_code overload reports a failed removal here instead of throwing, which matters
    // because an exception leaving a destructor ends the program.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

  // Both benchmarks ask for the same sizes, so the second one reuses the folder the first one
  // filled. The map is static, which puts the removal at program exit.
  static Folder& of(std::int64_t count) {
    static std::map<std::int64_t, std::unique_ptr<Folder>> folders;
    // Indexing inserts a null pointer for a size not seen yet, so a null slot means the folder
    // still has to be made.
    auto& slot = folders[count];
    if (!slot) slot = std::make_unique<Folder>(count);
    return *slot;
  }

 private:
  fs::path path_;
};

// Returns the fastest of five runs, each including the start of a shell and of ls. A failing
// command gives 0, which the caller turns into a ratio of 0 instead of dividing by it.
double best_ls_seconds(const fs::path& folder) {
  std::string command = "ls -f -l '" + folder.string() + "' > /dev/null";
  double best = 1e9;
  for (int i = 0; i < 5; ++i) {
    auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) return 0;
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

void BM_ReadDirectoryOverChannel(benchmark::State& state) {
  Folder& folder = Folder::of(state.range(0));
  quorex::bench::LoopbackChannel channel;
  const auto request = channel.request("read_directory", R"({"path":")" + folder.path().string() + R"("})");
  auto round_trip = [&] { return channel.round_trip(request); };
  auto first = round_trip();  // warms the caches, and checks the answer
  // The floor is 100 bytes of reply per file, so 10,000 files need at least 1,000,000 bytes; an
  // empty or cut-off listing fails here. After the skip the timed loop makes no pass and total
  // stays 0.
  if (first.result() != http::status::ok || first.body().size() < static_cast<std::size_t>(state.range(0)) * 100) {
    state.SkipWithError("read_directory did not answer the listing");
  }

  // Summed by hand because the library's own timing is not available as a number for the ratio
  // with ls.
  double total = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    auto response = round_trip();
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    benchmark::DoNotOptimize(response.body());
  }
  double ours = state.iterations() ? total / static_cast<double>(state.iterations()) : 0;
  double ls = best_ls_seconds(folder.path());
  state.counters["quorex_ms"] = ours * 1000;
  state.counters["ls_ms"] = ls * 1000;
  state.counters["ratio_vs_ls"] = ls > 0 ? ours / ls : 0;
}
BENCHMARK(BM_ReadDirectoryOverChannel)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same listing written to JSON without the channel, to tell the two costs apart.
void BM_DirectoryEntriesJson(benchmark::State& state) {
  Folder& folder = Folder::of(state.range(0));
  for (auto _ : state) {
    // The folder is opened again on each pass, so the timing covers opening it as well as writing
    // the entries.
    auto listing = quorex::files::FolderListing::open(folder.path().string());
    if (!listing) state.SkipWithError(listing.error().c_str());
    quorex::json::Writer text;
    // SkipWithError does not leave the loop body, so listing has to be tested again before it is
    // used.
    if (listing && !listing->write_entries(text)) state.SkipWithError("listing failed");
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_DirectoryEntriesJson)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
