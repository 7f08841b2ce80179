// The capture host driven over pipes: ping round trips (p50, p99), listing 500 Workspace
// Folders, and the read and parse of a 60 MiB write request next to `jq -c .` on the same
// body, as a ratio.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "capture_host/capture_destinations.h"
#include "capture_host/native_message.h"
#include "core/write_all.h"
#include "folder_store/folder_registry.h"
#include "folder_store/folder_store.h"
#include "lib/capture_host_mode.h"
#include "support/must.h"
#include "support/scratch_dir.h"
#include "support/timing.h"

namespace {

namespace fs = std::filesystem;
using namespace quorex;

// Puts the body's length in front as four bytes in the machine's own byte order. The 28-byte ping
// body becomes 32 bytes, starting with 1C 00 00 00 on a little-endian machine. The length has to
// fit in 32 bits.
std::string framed(std::string_view body) {
  const auto length = static_cast<std::uint32_t>(body.size());
  std::string out(4, '\0');
  std::memcpy(out.data(), &length, 4);
  return out + std::string(body);
}

void write_or_abort(int fd, std::string_view bytes) {
  if (write_all(fd, bytes) != 0) std::abort();
}

// A pipe may hand over fewer bytes than asked for, so this loops until the size is reached. End of
// input or an error before that aborts, as a short reply could not be parsed. A size of 0 returns
// at once without reading.
std::string read_exact(int fd, std::size_t size) {
  std::string out(size, '\0');
  std::size_t got = 0;
  while (got < size) {
    ssize_t n = ::read(fd, out.data() + got, size - got);
    if (n <= 0) std::abort();
    got += static_cast<std::size_t>(n);
  }
  return out;
}

// A host on a thread of its own, with a pipe each way.
struct PipedHost {
  // In each pair, index 0 is the read end and index 1 the write end. The host reads to_host[0] and
  // writes from_host[1]; the benchmark uses the other two.
  int to_host[2];
  int from_host[2];
  std::thread thread;

  PipedHost() {
    if (::pipe(to_host) != 0 || ::pipe(from_host) != 0) std::abort();
    thread = std::thread([this] {
      // Once the host returns, the thread closes the host's write end, so a caller still waiting
      // for a reply sees end of input and aborts instead of hanging.
      bench::must(lib::run_capture_host(to_host[0], from_host[1], [] { return Status{}; }));
      ::close(from_host[1]);
    });
  }
  // The order matters. Closing the write end gives the host end of input, which lets its loop
  // finish; joining before that would wait on a host that is itself waiting. The read ends are
  // closed last, when the thread no longer uses them.
  ~PipedHost() {
    ::close(to_host[1]);
    thread.join();
    ::close(to_host[0]);
    ::close(from_host[0]);
  }

  // Sends one request and waits for its whole reply, so calls must come one at a time. The reply
  // has the same framing: four bytes of length, then that many bytes of body.
  std::string ask(std::string_view body) {
    write_or_abort(to_host[1], framed(body));
    std::uint32_t length = 0;
    // The temporary string lives until the end of the full statement, so its data is still valid
    // while memcpy reads it.
    std::memcpy(&length, read_exact(from_host[0], 4).data(), 4);
    return read_exact(from_host[0], length);
  }
};

// Gives each variable a folder of its own under the scratch root. It has to run before the store
// is opened and before the host's thread starts, since setenv must not race with reads of the
// environment.
void set_home(const fs::path& root) {
  for (const char* name : {"QUOREX_HOME", "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                           "XDG_RUNTIME_DIR"}) {
    fs::create_directories(root / name);
    ::setenv(name, (root / name).c_str(), 1);
  }
}

void BM_CaptureHost(benchmark::State& state) {
  bench::Scratch scratch;
  set_home(scratch.root);
  {
    auto store = folder_store::open_folder_store(scratch.root / "QUOREX_HOME");
    if (!store) std::abort();
    for (int i = 0; i < 500; ++i) {
      // Starting at 1000 keeps the names equally long, from folder-1000 to folder-1499, so they
      // sort in number order.
      const fs::path folder = scratch.root / "folders" / ("folder-" + std::to_string(1000 + i));
      fs::create_directories(folder);
      auto made = folder_store::initialize_structured_folder(*store, folder.native(), std::nullopt, 1000);
      if (!made) std::abort();
    }
  }

  for (auto _ : state) {
    PipedHost host;
    std::vector<double> pings;
    for (int i = 0; i < 1000; ++i) {
      pings.push_back(bench::seconds_of([&] { benchmark::DoNotOptimize(host.ask(R"({"v":1,"id":"p","op":"ping"})")); }));
    }
    std::sort(pings.begin(), pings.end());
    // With 1,000 sorted samples these are the entries at index 500 and index 990, turned from
    // seconds into microseconds.
    state.counters["ping_p50_us"] = pings[pings.size() / 2] * 1e6;
    state.counters["ping_p99_us"] = pings[pings.size() * 99 / 100] * 1e6;

    std::string listed;
    state.counters["list_500_ms"] =
        bench::seconds_of([&] { listed = host.ask(R"({"v":1,"id":"l","op":"listDestinations"})"); }) * 1e3;
    state.counters["list_reply_kb"] = static_cast<double>(listed.size()) / 1024.0;
    // The registry's root listing alone, without the schemas.
    {
      auto store = folder_store::open_folder_store(scratch.root / "QUOREX_HOME");
      if (!store) std::abort();
      state.counters["roots_only_500_ms"] =
          bench::seconds_of([&] { benchmark::DoNotOptimize(capture_host::list_capture_roots(*store)); }) * 1e3;
    }
    // 12 is the length of the searched text "folderId":" with its quotes, so id_at points at the
    // first character of the id. 36 is the length of a UUID in text form. The first folder listed
    // becomes the target of the write.
    const auto id_at = listed.find("\"folderId\":\"") + 12;
    const std::string folder_id = listed.substr(id_at, 36);

    // A page of prose with the escapes a capture carries, to 60 MiB.
    std::string markdown;
    // The doubled backslashes leave JSON escapes in the string itself, so it can be pasted into
    // the body as it is and the parser has to decode each one.
    const std::string line = "Some \\\"quoted\\\" text, a tab\\t and a line of a captured page \\u00e9\\n";
    while (markdown.size() < 60u * 1024 * 1024) markdown += line;
    const std::string body = R"({"v":1,"id":"w","op":"write","payload":{"folderId":")" + folder_id +
                             R"(","title":"Big page","markdown":")" + markdown + "\"}}";
    const std::string frame = framed(body);
    double ours = bench::seconds_of([&] {
      std::size_t at = 0;
      // Feeds the frame from memory, so no pipe is part of this time. At the end of the frame
      // min() gives 0, which the reader sees as end of input.
      capture_host::NativeInput input([&](char* out, std::size_t size) -> ssize_t {
        std::size_t n = std::min(size, frame.size() - at);
        std::memcpy(out, frame.data() + at, n);
        at += n;
        return static_cast<ssize_t>(n);
      });
      auto request = capture_host::read_native_message(input);
      if (!request || !*request) std::abort();
      benchmark::DoNotOptimize(request);
    });
    const fs::path body_file = scratch.root / "body.json";
    // The unnamed stream is closed at the end of this statement, so jq finds the complete file.
    std::ofstream(body_file, std::ios::binary) << body;
    const std::string jq = "jq -c . < '" + body_file.string() + "' > /dev/null";
    double theirs = bench::seconds_of([&] {
      if (std::system(jq.c_str()) != 0) std::abort();
    });
    state.counters["read_parse_60mib_ms"] = ours * 1e3;
    state.counters["jq_60mib_ms"] = theirs * 1e3;
    state.counters["ratio_to_jq"] = ours / theirs;
    // Sends the same body through the pipe to the running host, so this figure also holds the
    // transfer and the write itself. Any reply without "ok":true aborts.
    state.counters["write_60mib_round_trip_ms"] = bench::seconds_of([&] {
      auto reply = host.ask(body);
      if (reply.find("\"ok\":true") == std::string::npos) std::abort();
    }) * 1e3;
  }
}
// Real time is used because much of the work happens on the host's thread and in jq, which the
// main thread's CPU time would leave out.
BENCHMARK(BM_CaptureHost)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
