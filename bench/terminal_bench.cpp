// A terminal session's output through the real channel: `cat` of a 256 MiB file in a session,
// its events read over the window's WebSocket until the exit event, beside
// `script -qec "cat FILE" /dev/null` on the same file; and the median time from one keystroke
// to its echo. Needs about 300 MiB free in the temporary folder.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <nlohmann/json.hpp>

#include "services/terminal/terminal_state.h"
#include "support/loopback_channel.h"

namespace {

namespace fs = std::filesystem;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using Clock = std::chrono::steady_clock;

// 268,435,456 bytes. The file is written in whole 100-byte lines, so it ends 44 bytes past this.
constexpr std::size_t kFileBytes = std::size_t{256} << 20;

// The main window's event connection.
class EventClient {
 public:
  // Connects, sets the options, then upgrades. The decorator puts the secret's cookie on the
  // handshake request, so it must be set before the handshake.
  EventClient(unsigned short port, const std::string& secret) : ws_(io_) {
    auto endpoint = boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), port);
    beast::get_lowest_layer(ws_).connect(endpoint);
    ws_.set_option(websocket::stream_base::decorator(
        [secret](websocket::request_type& request) { request.set(beast::http::field::cookie, "quorex_s_main=" + secret); }));
    // A message above 64 MiB makes the read fail.
    ws_.read_message_max(64 << 20);
    ws_.handshake("127.0.0.1:" + std::to_string(port), "/__quorex/events");
  }

  // The next frame's event name and payload text (a JSON string's body, unparsed).
  std::pair<std::string_view, std::string_view> next() {
    // Drops the previous frame, as a read appends to what the buffer still holds.
    buffer_.consume(buffer_.size());
    ws_.read(buffer_);
    frame_ = beast::buffers_to_string(buffer_.data());
    std::string_view text = frame_;
    // 9 is the length of "event":" with its quotes, as 11 below is that of "payload":". The
    // payload is looked for after the name, so the event field must come first in the frame.
    auto name_start = text.find("\"event\":\"") + 9;
    auto name_end = text.find('"', name_start);
    std::string_view name = text.substr(name_start, name_end - name_start);
    std::string_view payload;
    if (auto at = text.find("\"payload\":\"", name_end); at != std::string_view::npos) {
      auto start = at + 11;
      payload = text.substr(start, text.find('"', start) - start);
    }
    // Both views point into frame_ and hold only until the next call. The payload is empty when it
    // is not a JSON string.
    return {name, payload};
  }

 private:
  boost::asio::io_context io_;
  websocket::stream<beast::tcp_stream> ws_;
  beast::flat_buffer buffer_;
  std::string frame_;
};

// Counts the bytes without decoding, for padded base64: "YQ==" gives 4 / 4 * 3 - 2 = 1, and an
// empty text gives 0.
std::size_t decoded_size(std::string_view base64) {
  std::size_t padding = base64.ends_with("==") ? 2 : base64.ends_with('=') ? 1 : 0;
  return base64.size() / 4 * 3 - padding;
}

// Answers the reply's raw JSON text. Any status but 200 ends the whole run, since later steps
// would wait for events that may never come.
std::string call(quorex::bench::LoopbackChannel& channel, std::string_view command, const nlohmann::json& body) {
  auto reply = channel.round_trip(channel.request(command, body.dump()));
  if (reply.result_int() != 200) {
    std::fprintf(stderr, "%.*s failed: %s\n", static_cast<int>(command.size()), command.data(), reply.body().c_str());
    std::abort();
  }
  return reply.body();
}

// Turns text into numbers, which become a JSON array in the request: "a\n" is sent as [97,10].
std::vector<int> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

void BM_TerminalCat(benchmark::State& state) {
  ::setenv("SHELL", "/bin/sh", 1);
  std::string pattern = (fs::temp_directory_path() / "quorex-bench-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    state.SkipWithError("cannot create a temporary folder");
    return;
  }
  const fs::path root = pattern;
  const fs::path file = root / "text";
  {
    // Printable lines, as a log or a listing would print.
    std::ofstream out(file, std::ios::binary);
    // The fixed seed gives the same text on every run.
    std::mt19937 random(11);
    std::string line;
    for (std::size_t written = 0; written < kFileBytes; written += line.size()) {
      line.clear();
      // Codes 32 to 126, space to tilde, so no control character reaches the terminal.
      for (int i = 0; i < 99; ++i) line.push_back(static_cast<char>(' ' + random() % 95));
      line.push_back('\n');
      out << line;
    }
  }

  quorex::bench::LoopbackChannel channel;
  channel.app().manage(std::make_shared<quorex::terminal::TerminalState>());
  // Connected before the first session is spawned, so the socket is already open when output
  // starts. Declared after the channel, it is also closed before the server stops.
  EventClient events(channel.port(), channel.secret());
  const nlohmann::json spawn_args{{"cwd", root.string()}, {"cols", 200}, {"rows", 50}};

  for (auto _ : state) {
    // Output: the shell becomes cat, so its exit ends the session's output.
    const std::string id = nlohmann::json::parse(call(channel, "spawn_terminal_cmd", spawn_args)).get<std::string>();
    const std::string output = "terminal_output:" + id;
    const std::string exit = "terminal_exit:" + id;
    // The clock starts before the command is sent, so its round trip and the start of cat count in
    // the time.
    const auto start = Clock::now();
    call(channel, "write_terminal_cmd", {{"id", id}, {"data", bytes_of("exec cat '" + file.string() + "'\n")}});
    std::size_t received = 0;
    std::size_t count = 0;
    for (;;) {
      auto [name, payload] = events.next();
      if (name == exit) break;
      // Event names carry the session's id, so events of other sessions are passed over.
      if (name != output) continue;
      // Counts everything the terminal emits, including any prompt or echo, so it can differ from
      // the file's size.
      received += decoded_size(payload);
      ++count;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    call(channel, "kill_terminal_cmd", {{"id", id}});

    const auto peer_start = Clock::now();
    // With -e, script answers the exit status of cat, so a failing cat is noticed too. The
    // /dev/null inside the command takes the typescript, the second one the output.
    const std::string peer = "script -qec \"cat '" + file.string() + "'\" /dev/null > /dev/null";
    if (std::system(peer.c_str()) != 0) {
      state.SkipWithError("script (util-linux) did not run");
      // Leaves the loop rather than the function, so the folder is still removed below.
      break;
    }
    const double peer_seconds = std::chrono::duration<double>(Clock::now() - peer_start).count();

    // Echo: one keystroke at a time into a quiet shell, until its echo comes back.
    const std::string echo_id = nlohmann::json::parse(call(channel, "spawn_terminal_cmd", spawn_args)).get<std::string>();
    const std::string echo_output = "terminal_output:" + echo_id;
    // Without canonical mode the terminal passes on each key at once, with no newline needed, and
    // the empty prompt adds no output of its own.
    call(channel, "write_terminal_cmd", {{"id", echo_id}, {"data", bytes_of("stty -icanon; PS1=''\n")}});
    // Lets the shell apply the settings before the first key is timed. Events arriving meanwhile
    // wait in the socket and are skipped by the first echo loop.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::vector<double> echoes;
    for (int i = 0; i < 100; ++i) {
      const auto typed = Clock::now();
      call(channel, "write_terminal_cmd", {{"id", echo_id}, {"data", bytes_of("a")}});
      for (;;) {
        auto [name, payload] = events.next();
        if (name == echo_output && payload.find("YQ") != std::string_view::npos) break;  // base64 of "a"
      }
      // Includes the write command's own round trip, as the clock starts before the call.
      echoes.push_back(std::chrono::duration<double, std::milli>(Clock::now() - typed).count());
    }
    call(channel, "kill_terminal_cmd", {{"id", echo_id}});
    std::sort(echoes.begin(), echoes.end());

    // Both rates divide the file's size, not the bytes received, so the ratio reduces to the two
    // times. With 2 s here and 3 s for script, the rate is 128 MiB/s and the ratio 1.5; above 1
    // the session is the faster.
    const double mib = static_cast<double>(kFileBytes) / (1 << 20);
    state.counters["MiB_per_s"] = mib / seconds;
    state.counters["events_per_s"] = static_cast<double>(count) / seconds;
    state.counters["output_MiB"] = static_cast<double>(received) / (1 << 20);
    state.counters["script_MiB_per_s"] = mib / peer_seconds;
    state.counters["ratio_vs_script"] = peer_seconds / seconds;
    // With 100 sorted samples this is index 50, the upper of the two middle ones.
    state.counters["echo_median_ms"] = echoes[echoes.size() / 2];
    std::printf("terminal: %.1f MiB/s, %.0f events/s; script: %.1f MiB/s; ratio %.2f; echo median %.1f ms\n",
                mib / seconds, count / seconds, mib / peer_seconds, peer_seconds / seconds, echoes[echoes.size() / 2]);
  }
  std::error_code ignored;
  fs::remove_all(root, ignored);
}
// One iteration already streams the whole file and types 100 keys. Real time is reported because
// much of the work runs in other threads and processes, which this thread's CPU time would miss.
BENCHMARK(BM_TerminalCat)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
