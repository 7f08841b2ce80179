// Opening a folder of 100,000 files with open_directory_cmd in the columns form (second
// argument 0) or the packed form (1) over the loopback channel (forced, so every call reads the
// folder, and released after each call), beside read_directory on the same folder; the ratio is
// the open's time over the read's.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "commands/directory_runtime_commands.h"
#include "services/directory_runtime/directory_runtime.h"
#include "services/files/listing_encoding.h"
#include "support/loopback_channel.h"
#include "support/scratch_dir.h"

namespace {

namespace http = boost::beast::http;

// A folder of `count` small files, made once for the run.
const quorex::bench::Scratch& folder_of(std::int64_t count) {
  // Filled on the first call only. Later calls return the same folder whatever count they pass, so
  // the registered runs must agree on the count, as both do with 100,000. It lives until the
  // process ends.
  static const auto folder = [count] {
    auto made = std::make_unique<quorex::bench::Scratch>();
    for (std::int64_t i = 0; i < count; ++i) {
      // Files 0, 3, 6 and so on end in .jpg and the rest in .txt, so the listing holds two file
      // types.
      auto name = made->root / ("file-" + std::to_string(i) + (i % 3 == 0 ? ".jpg" : ".txt"));
      int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
      // Sizes go round from 0 to 4 bytes: file 7 holds "da". A file that cannot be created is
      // skipped here, and the check of the first answer then finds the count short.
      if (fd >= 0) {
        (void)::write(fd, "data", static_cast<std::size_t>(i % 5));
        ::close(fd);
      }
    }
    return made;
  }();
  return *folder;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_OpenDirectoryOverChannel(benchmark::State& state) {
  // The path is pasted into the JSON bodies below without escaping, so it must hold no quotes or
  // backslashes.
  const std::string path = folder_of(state.range(0)).root.string();
  quorex::bench::LoopbackChannel channel;
  channel.app().manage(std::make_shared<quorex::directory_runtime::DirectoryRuntimeState>(
      quorex::commands::directory_runtime_host(channel.app())));
  auto open = channel.request("open_directory_cmd", R"({"path":")" + path + R"(","force":true})");
  const bool packed = state.range(1) == 1;
  // Both forms send the same command and body; the Accept header alone picks the encoding of the
  // answer.
  open.set(http::field::accept,
           packed ? quorex::files::kListingPackedMediaType : quorex::files::kListingColumnsMediaType);
  const auto release = channel.request("release_directory_cmd", R"({"path":")" + path + R"("})");
  const auto read = channel.request("read_directory", R"({"path":")" + path + R"("})");

  // Warms the caches, and checks the answers.
  auto first = channel.round_trip(open);
  const auto& body = first.body();
  std::uint32_t packed_count = 0;
  // The packed form starts with a four-byte mark and has its entry count at bytes 8 to 11, hence
  // the minimum of 12. memcpy avoids an unaligned read. If the header does not match, the count
  // stays 0 and the check below fails.
  if (packed && body.size() >= 12 && body.starts_with("QXLP")) std::memcpy(&packed_count, body.data() + 8, 4);
  // The columns form is text, so the check looks for "count":100000 in it.
  const bool answered = packed ? static_cast<std::int64_t>(packed_count) == state.range(0)
                               : body.find("\"count\":" + std::to_string(state.range(0))) != std::string::npos;
  if (first.result() != http::status::ok || !answered) {
    state.SkipWithError("open_directory_cmd did not answer the listing");
    return;
  }
  // Released here so that the first timed open starts from the same state as the later ones, which
  // each follow a release.
  if (channel.round_trip(release).result() != http::status::ok) state.SkipWithError("release failed");
  if (channel.round_trip(read).result() != http::status::ok) state.SkipWithError("read_directory failed");

  double open_total = 0;
  double read_total = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    auto opened = channel.round_trip(open);
    const double open_seconds = seconds_since(start);
    benchmark::DoNotOptimize(opened.body());
    // Only the open counts as the benchmark's time. The release and read_directory are measured
    // apart or not at all.
    state.SetIterationTime(open_seconds);
    open_total += open_seconds;

    state.PauseTiming();
    (void)channel.round_trip(release);
    // The clock is started again after the release, so the read's time does not include it.
    start = std::chrono::steady_clock::now();
    auto listed = channel.round_trip(read);
    read_total += seconds_since(start);
    benchmark::DoNotOptimize(listed.body());
    state.ResumeTiming();
  }
  const double runs = static_cast<double>(state.iterations());
  // Averages over the iterations, with guards against dividing by 0. Ten opens taking 2 s in total
  // give 200 ms; if the reads took 1 s, that is 100 ms and a ratio of 2.
  const double open_ms = runs > 0 ? open_total / runs * 1000 : 0;
  const double read_ms = runs > 0 ? read_total / runs * 1000 : 0;
  state.counters["open_ms"] = open_ms;
  state.counters["read_directory_ms"] = read_ms;
  state.counters["ratio_vs_read"] = read_ms > 0 ? open_ms / read_ms : 0;
}
BENCHMARK(BM_OpenDirectoryOverChannel)->Args({100'000, 0})->Args({100'000, 1})->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
