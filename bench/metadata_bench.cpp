// File metadata through the command channel: 2,000 generated files (JPEG with EXIF, MP4, MP3,
// FLAC, source code) read cold and then warm from the disk cache, and 50 requests at once for
// one file; against `exiftool -json -n` over the same files and `ffprobe` on each video.
// Needs ffmpeg, ffprobe and exiftool on PATH.

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>

#include "artifact_cache/artifact_cache.h"
#include "json/write.h"
#include "services/metadata/metadata_service.h"
#include "support/loopback_channel.h"

namespace {

namespace fs = std::filesystem;
namespace http = boost::beast::http;
using Clock = std::chrono::steady_clock;

// QUOREX_BENCH_PER_KIND makes a smaller set for a quick look.
int per_kind() {
  // Unset gives 400, which over five kinds makes 2,000 files. Text that is not a number reads as 0
  // and is raised to 1, so there is at least one file of each kind.
  const char* given = std::getenv("QUOREX_BENCH_PER_KIND");
  return given != nullptr ? std::max(1, std::atoi(given)) : 400;
}
constexpr int kConcurrent = 50;

fs::path fresh_folder() {
  // mkdtemp replaces the six X characters inside the string itself, which is why the pattern is
  // what gets returned.
  std::string pattern = (fs::temp_directory_path() / "quorex-bench-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) std::abort();
  return pattern;
}

// Both output streams are discarded, so a failure shows in the return value alone: false for a
// non-zero exit status.
bool run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// One sample of each kind, copied under new names.
std::vector<fs::path> make_files(const fs::path& dir) {
  const auto samples = dir / "samples";
  fs::create_directories(samples);
  const std::string s = samples.string();
  // The chain stops at the first command that fails. The exiftool step has to follow the first
  // ffmpeg step, because it writes its tags into the a.jpg made there.
  const bool made =
      run(fmt::format("ffmpeg -y -f lavfi -i testsrc=size=640x480:duration=1 -frames:v 1 '{}/a.jpg'", s)) &&
      run(fmt::format("exiftool -overwrite_original -Make=Canon '-Model=Canon EOS 5D' -ISO=200 '{}/a.jpg'", s)) &&
      run(fmt::format("ffmpeg -y -f lavfi -i testsrc=size=320x240:duration=1 -f lavfi -i sine=duration=1 "
                      "-c:v libx264 -pix_fmt yuv420p -c:a aac -shortest '{}/a.mp4'", s)) &&
      run(fmt::format("ffmpeg -y -f lavfi -i sine=duration=1 -metadata title=Bench -metadata artist=Quorex '{}/a.mp3'",
                      s)) &&
      run(fmt::format("ffmpeg -y -f lavfi -i sine=duration=1 -metadata title=Bench '{}/a.flac'", s));
  // An empty list is how the caller learns that a tool is missing or failed.
  if (!made) return {};
  {
    // The enclosing block closes the stream, so a.rs is complete on disk before it is copied
    // below.
    std::ofstream code(samples / "a.rs");
    for (int i = 0; i < 200; ++i) code << "fn line_" << i << "() {}\n";
  }
  std::vector<fs::path> files;
  const auto set = dir / "files";
  fs::create_directories(set);
  for (const auto* ext : {"jpg", "mp4", "mp3", "flac", "rs"}) {
    for (int i = 0, n = per_kind(); i < n; ++i) {
      // The number is padded to four digits, giving jpg-0000.jpg, jpg-0001.jpg and so on. Files of
      // one kind stay together, so requests go through the set kind by kind.
      auto target = set / fmt::format("{}-{:04}.{}", ext, i, ext);
      // Without a copy option this throws if the target exists, so the function needs a folder it
      // has not filled before.
      fs::copy_file(samples / (std::string("a.") + ext), target);
      files.push_back(target);
    }
  }
  return files;
}

// The path goes through the JSON writer, which adds the quotes and escapes; the literal around it
// therefore has none after the colon.
std::string body_for(const fs::path& path) { return R"({"path":)" + quorex::json::to_json(path.string()).value() + "}"; }

// Every file once over the one keep-alive connection; false when a reply is not a success.
bool read_all(quorex::bench::LoopbackChannel& channel, const std::vector<fs::path>& files) {
  // Each request waits for the reply to the one before, so the time is a sum of single round trips
  // with no overlap. The first failure ends the loop and leaves the remaining files unread.
  for (const auto& file : files) {
    auto reply = channel.round_trip(channel.request("get_file_metadata_cmd", body_for(file)));
    if (reply.result() != http::status::ok) return false;
  }
  return true;
}

// `count` requests for one file, each on its own connection, all sent before any is read.
bool read_at_once(quorex::bench::LoopbackChannel& channel, const fs::path& file, int count) {
  boost::asio::io_context io;
  std::vector<boost::asio::ip::tcp::socket> sockets;
  const auto request = channel.request("get_file_metadata_cmd", body_for(file));
  // The connections are all opened before the first request is written, so the requests follow one
  // another without a connect in between. Connecting still counts in the burst time, as the
  // caller's clock is already running.
  for (int i = 0; i < count; ++i) {
    sockets.emplace_back(io);
    sockets.back().connect({boost::asio::ip::make_address("127.0.0.1"), channel.port()});
  }
  for (auto& socket : sockets) http::write(socket, request);
  bool ok = true;
  for (auto& socket : sockets) {
    // Each connection gets its own buffer, because a read may take in bytes beyond the reply and
    // those belong to that socket.
    boost::beast::flat_buffer buffer;
    http::response<http::string_body> reply;
    http::read(socket, buffer, reply);
    // A bad status is remembered but does not stop the loop, so the remaining replies are still
    // read and the elapsed time covers the whole burst.
    ok = ok && reply.result() == http::status::ok;
  }
  return ok;
}

std::string quoted_list(const std::vector<fs::path>& files) {
  std::string list;
  // Each path brings its own leading space, so the list can be appended straight to a command.
  for (const auto& file : files) list += " '" + file.string() + "'";
  return list;
}

void BM_FileMetadata(benchmark::State& state) {
  const auto base = fresh_folder();
  const auto files = make_files(base);
  if (files.empty()) {
    state.SkipWithError("could not make the sample files (ffmpeg, exiftool)");
    return;
  }
  std::vector<fs::path> videos;
  for (const auto& f : files) {
    if (f.extension() == ".mp4") videos.push_back(f);
  }
  for (auto _ : state) {
    quorex::bench::LoopbackChannel channel;
    auto& app = channel.app();
    // Both states are registered before the first request, so that setting them up falls outside
    // the timings.
    app.manage(quorex::metadata::new_metadata_service_state(
        quorex::metadata::discover_metadata_tools(quorex::metadata::current_tool_search())));
    // The cache lies under the fresh base folder, so the first read_all finds nothing in it and
    // the second finds what the first one left.
    app.manage(*quorex::artifact_cache::activate_artifact_cache(base / "cache"));

    auto started = Clock::now();
    const bool cold_ok = read_all(channel, files);
    const double cold = seconds_since(started);
    started = Clock::now();
    const bool warm_ok = read_all(channel, files);
    const double warm = seconds_since(started);

    started = Clock::now();
    // One exiftool process gets the whole list, so its start-up is spread over the files; ffprobe
    // below starts once per video.
    const bool exiftool_ok = run("exiftool -json -n" + quoted_list(files));
    const double exiftool = seconds_since(started);
    started = Clock::now();
    bool ffprobe_ok = true;
    for (const auto& video : videos) {
      // Once a run fails, the && starts no further ones. The time then covers fewer videos, and
      // the printed line carries "(failed)".
      ffprobe_ok = ffprobe_ok && run(fmt::format("ffprobe -v quiet -print_format json -show_format -show_streams '{}'",
                                                 video.string()));
    }
    const double ffprobe = seconds_since(started);

    const auto one = base / "files" / "one.jpg";
    // A path that read_all has not requested, so the burst does not begin with a result stored
    // under this name. The copy is made before the clock starts.
    fs::copy_file(base / "samples" / "a.jpg", one);
    started = Clock::now();
    const bool burst_ok = read_at_once(channel, one, kConcurrent);
    const double burst = seconds_since(started);
    started = Clock::now();
    run("exiftool -json -n '" + one.string() + "'");
    const double exiftool_one = seconds_since(started);

    // Only our own failures mark the benchmark as failed; a failing exiftool or ffprobe shows in
    // the printed text. The lines below are still printed after a skip.
    if (!cold_ok || !warm_ok || !burst_ok) state.SkipWithError("a metadata request failed");
    const auto cold_label = fmt::format("{} files cold", files.size());
    const auto warm_label = fmt::format("{} files warm", files.size());
    // The two sides cover different sets: by default our time is for 2,000 files and that of
    // ffprobe for the 400 videos among them.
    const auto probe_label = fmt::format("{} files cold vs {} ffprobe runs", files.size(), videos.size());
    std::printf("%-40s quorex %.3f s; exiftool -json -n %.3f s%s; ratio %.3f\n", cold_label.c_str(), cold, exiftool,
                exiftool_ok ? "" : " (failed)", cold / exiftool);
    std::printf("%-40s quorex %.3f s; exiftool -json -n %.3f s; ratio %.3f\n", warm_label.c_str(), warm, exiftool,
                warm / exiftool);
    std::printf("%-40s quorex %.3f s; ffprobe per file %.3f s%s; ratio %.3f\n", probe_label.c_str(), cold, ffprobe,
                ffprobe_ok ? "" : " (failed)", cold / ffprobe);
    std::printf("%-40s quorex %.3f s; one exiftool run %.3f s; ratio %.3f\n", "50 concurrent requests for one JPEG",
                burst, exiftool_one, burst / exiftool_one);
    // A ratio below 1 means our side took less time: 2 s against 4 s gives 0.5.
    state.counters["cold_vs_exiftool"] = cold / exiftool;
    state.counters["warm_vs_exiftool"] = warm / exiftool;
    state.counters["cold_vs_ffprobe"] = cold / ffprobe;
    state.counters["burst_vs_exiftool_one"] = burst / exiftool_one;
  }
  std::error_code ignored;
  // The channel is local to the loop body, so it is gone before the folder holding its cache is
  // removed.
  fs::remove_all(base, ignored);
}
// A single iteration is required, since a second pass would try to copy one.jpg onto a file that
// exists.
BENCHMARK(BM_FileMetadata)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
