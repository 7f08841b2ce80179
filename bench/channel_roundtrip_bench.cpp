// Round trips of a trivial command over the loopback channel: requests per second and the
// 50th and 99th percentile latency, on one keep-alive connection.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "support/loopback_channel.h"

namespace {

void BM_ChannelRoundTrip(benchmark::State& state) {
  quorex::bench::LoopbackChannel channel;
  const auto request = channel.request("is_linux_cmd", "{}");

  std::vector<double> latencies;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    auto response = channel.round_trip(request);
    latencies.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    benchmark::DoNotOptimize(response.body());
  }
  std::sort(latencies.begin(), latencies.end());
  if (!latencies.empty()) {
    state.counters["p50_us"] = latencies[latencies.size() / 2];
    state.counters["p99_us"] = latencies[latencies.size() * 99 / 100];
  }
  state.counters["requests_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ChannelRoundTrip)->UseRealTime()->MinTime(2.0);

}  // namespace
