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

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "commands/command_table.h"
#include "services/files/directory_listing.h"
#include "lib/startup_context.h"
#include "shell/access.h"
#include "shell/app.h"
#include "shell/assets.h"
#include "shell/events.h"
#include "shell/headless_windows.h"
#include "shell/server.h"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace fs = std::filesystem;

// A folder of `count` small files, made once per size and removed at exit.
class Folder {
 public:
  explicit Folder(std::int64_t count) {
    std::string pattern = (fs::temp_directory_path() / "quorex-listing-bench-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
    for (std::int64_t i = 0; i < count; ++i) {
      auto name = path_ / ("file-" + std::to_string(i) + (i % 3 == 0 ? ".jpg" : ".txt"));
      int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
      if (fd >= 0) {
        (void)::write(fd, "data", static_cast<std::size_t>(i % 5));
        ::close(fd);
      }
    }
  }
  ~Folder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

  static Folder& of(std::int64_t count) {
    static std::map<std::int64_t, std::unique_ptr<Folder>> folders;
    auto& slot = folders[count];
    if (!slot) slot = std::make_unique<Folder>(count);
    return *slot;
  }

 private:
  fs::path path_;
};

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
  asio::io_context io;
  auto work = asio::make_work_guard(io);
  asio::thread_pool blocking(2);
  quorex::shell::AssetTable assets;
  auto context = *quorex::lib::build_startup_context(assets);
  quorex::shell::App app(io, blocking, context);
  quorex::shell::HeadlessWindows windows;
  quorex::shell::EventHub events;
  app.set_windows(&windows);
  app.set_events(&events);
  quorex::shell::AccessControl access;
  quorex::shell::Server server(io, app, access, assets, events,
                               {quorex::commands::invoke_handler, [](quorex::shell::CommandRequest&&) {}});
  const auto port = *server.listen(0);
  const auto grant = access.register_window("main");
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) threads.emplace_back([&io] { io.run(); });

  asio::io_context client_io;
  beast::tcp_stream stream(client_io);
  stream.connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
  http::request<http::string_body> request{http::verb::post, "/ipc/read_directory", 11};
  request.set(http::field::host, "127.0.0.1:" + std::to_string(port));
  request.set(http::field::cookie, "quorex_s_main=" + grant.secret);
  request.set(http::field::content_type, "application/json");
  request.body() = R"({"path":")" + folder.path().string() + R"("})";
  request.prepare_payload();

  beast::flat_buffer buffer;
  auto round_trip = [&] {
    http::write(stream, request);
    http::response_parser<http::string_body> parser;
    parser.body_limit(boost::none);
    http::read(stream, buffer, parser);
    return parser.release();
  };
  auto first = round_trip();  // warms the caches, and checks the answer
  if (first.result() != http::status::ok || first.body().size() < static_cast<std::size_t>(state.range(0)) * 100) {
    state.SkipWithError("read_directory did not answer the listing");
  }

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

  server.stop();
  work.reset();
  io.stop();
  for (auto& t : threads) t.join();
  blocking.join();
}
BENCHMARK(BM_ReadDirectoryOverChannel)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same listing written to JSON without the channel, to tell the two costs apart.
void BM_DirectoryEntriesJson(benchmark::State& state) {
  Folder& folder = Folder::of(state.range(0));
  for (auto _ : state) {
    auto text = quorex::files::directory_entries_json(folder.path().string());
    if (!text) state.SkipWithError(text.error().c_str());
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_DirectoryEntriesJson)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
