// Handler lists for 50 file types through the loopback channel (a probe file per type, then
// get_open_with_handlers_cmd) against `gio mime TYPE` for the same types; the ratio is ours
// over gio's.

#include <benchmark/benchmark.h>
#include <gio/gio.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "commands/open_with_commands.h"
#include "support/loopback_channel.h"

namespace {

namespace http = boost::beast::http;

// The extensions carry no dot; the place that builds a file name adds it.
const std::vector<std::string> kExtensions{
    "txt", "md",  "html", "css", "js",   "json", "xml", "csv", "pdf", "png", "jpg",  "gif",  "svg",
    "webp", "bmp", "tiff", "mp3", "ogg", "flac", "wav", "mp4", "mkv", "webm", "avi", "mov",  "zip",
    "tar", "gz",  "xz",   "bz2", "7z",   "rar",  "deb", "iso", "odt", "ods", "odp",  "doc",  "docx",
    "xls", "xlsx", "ppt", "pptx", "py",  "c",    "cpp", "h",   "rs",  "go",  "sh"};

// A round asks about every type once and the fastest of three rounds counts. Each type costs a new
// shell and a new gio process. One failing command makes the result 0, and the caller then reports
// a ratio of 0.
double gio_mime_seconds(const std::vector<std::string>& types) {
  double best = 1e9;
  for (int round = 0; round < 3; ++round) {
    auto start = std::chrono::steady_clock::now();
    for (const auto& type : types) {
      if (std::system(("gio mime '" + type + "' > /dev/null 2>&1").c_str()) != 0) return 0;
    }
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

void BM_OpenWithHandlersOverChannel(benchmark::State& state) {
  // Tested before a folder or channel exists, so this early return has nothing to clean up.
  if (::access("/usr/bin/gio", X_OK) != 0) {
    state.SkipWithError("gio is not installed");
    return;
  }
  char home_pattern[] = "/tmp/quorex-open-with-bench-XXXXXX";
  const std::filesystem::path home = ::mkdtemp(home_pattern);
  ::setenv("QUOREX_HOME", home.c_str(), 1);
  // Created after QUOREX_HOME points at the temporary folder, as are the probe files below.
  quorex::bench::LoopbackChannel channel;
  std::vector<http::request<http::string_body>> requests;
  std::vector<std::string> types;
  for (const auto& extension : kExtensions) {
    // Called directly and not through the channel: making the probe files is preparation and stays
    // out of the timings.
    auto probe = quorex::commands::ensure_open_with_probe_cmd(extension);
    if (!probe) {
      state.SkipWithError(probe.error().c_str());
      return;
    }
    requests.push_back(channel.request("get_open_with_handlers_cmd", R"({"path":")" + *probe + R"("})"));
    // With no data given, the guess rests on the name alone, such as probe.txt. GLib allocates the
    // result; g_autofree releases it at the end of the pass, after the vector has made its own
    // copy.
    g_autofree char* type = g_content_type_guess(("probe." + extension).c_str(), nullptr, 0, nullptr);
    types.emplace_back(type);
  }
  std::size_t listed = 0;
  for (auto& request : requests) {  // warms GIO's caches and checks the answers
    auto response = channel.round_trip(request);
    if (response.result() != http::status::ok) state.SkipWithError("get_open_with_handlers_cmd failed");
    // A body of two characters is an empty JSON list, [], so this counts the types that have at
    // least one handler.
    listed += response.body().size() > 2 ? 1 : 0;
  }

  double total = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    // One pass sends the requests for the whole set, so the mean per pass compares with one round
    // of gio_mime_seconds.
    for (auto& request : requests) benchmark::DoNotOptimize(channel.round_trip(request).body());
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  const double ours = state.iterations() ? total / static_cast<double>(state.iterations()) : 0;
  const double gio = gio_mime_seconds(types);
  state.counters["types"] = static_cast<double>(types.size());
  state.counters["types_with_handlers"] = static_cast<double>(listed);
  state.counters["quorex_ms"] = ours * 1000;
  state.counters["gio_mime_ms"] = gio * 1000;
  state.counters["ratio_vs_gio_mime"] = gio > 0 ? ours / gio : 0;
  std::error_code ignored;
  std::filesystem::remove_all(home, ignored);
}
// The iteration count is fixed at 20, and wall time is used because waiting for a reply costs this
// thread little CPU time.
BENCHMARK(BM_OpenWithHandlersOverChannel)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

}  // namespace
