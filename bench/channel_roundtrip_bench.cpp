// Round trips of a trivial command over the loopback channel: requests per second and the
// 50th and 99th percentile latency, on one keep-alive connection.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "commands/command_table.h"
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

void BM_ChannelRoundTrip(benchmark::State& state) {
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
  http::request<http::string_body> request{http::verb::post, "/ipc/is_linux_cmd", 11};
  request.set(http::field::host, "127.0.0.1:" + std::to_string(port));
  request.set(http::field::cookie, "quorex_s_main=" + grant.secret);
  request.set(http::field::content_type, "application/json");
  request.body() = "{}";
  request.prepare_payload();

  std::vector<double> latencies;
  beast::flat_buffer buffer;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    http::write(stream, request);
    http::response<http::string_body> response;
    http::read(stream, buffer, response);
    latencies.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    benchmark::DoNotOptimize(response.body());
  }
  std::sort(latencies.begin(), latencies.end());
  if (!latencies.empty()) {
    state.counters["p50_us"] = latencies[latencies.size() / 2];
    state.counters["p99_us"] = latencies[latencies.size() * 99 / 100];
  }
  state.counters["requests_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);

  server.stop();
  work.reset();
  io.stop();
  for (auto& t : threads) t.join();
  blocking.join();
}
BENCHMARK(BM_ChannelRoundTrip)->UseRealTime()->MinTime(2.0);

}  // namespace
