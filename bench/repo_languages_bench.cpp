// get_repo_languages_cmd through the loopback channel on the 100,000-file repository, warm,
// against `fdfind -j1 --type f --size +1b` (the same ignore-aware walk with a metadata read
// per file); the ratio is ours over fd's.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "support/loopback_channel.h"
#include "support/source_tree.h"
#include "support/timing.h"

namespace {

namespace http = boost::beast::http;

void BM_RepoLanguagesOverChannel(benchmark::State& state) {
  auto& tree = quorex::bench::SourceTree::get();
  if (!tree.ok()) return state.SkipWithError("could not build the repository with git");
  if (std::system("command -v fdfind > /dev/null") != 0) return state.SkipWithError("fdfind is not installed");
  quorex::bench::LoopbackChannel channel;
  const auto request = channel.request("get_repo_languages_cmd", R"({"path":")" + tree.path().string() + R"("})");
  auto first = channel.round_trip(request);
  if (first.result() != http::status::ok || first.body().find(R"("name":"C++")") == std::string::npos) {
    return state.SkipWithError(("unexpected answer: " + first.body()).c_str());
  }
  const std::string peer = "fdfind -j1 --type f --size +1b . '" + tree.path().string() + "' > /dev/null";
  double ours = 0;
  for (auto _ : state) ours = quorex::bench::best_seconds_of(5, [&] { channel.round_trip(request); });
  const double fd = quorex::bench::best_seconds_of(5, [&] { (void)std::system(peer.c_str()); });
  state.counters["ours_ms"] = ours * 1000;
  state.counters["fd_ms"] = fd * 1000;
  state.counters["ratio"] = ours / fd;
}
BENCHMARK(BM_RepoLanguagesOverChannel)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
