// get_git_info_cmd through the loopback channel on a 100,000-file repository (1,000 modified,
// 200 staged, 500 untracked), warm, against `git status --porcelain=v2` on it; the ratio is
// ours over git's (goal: at most 1.15).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "support/loopback_channel.h"
#include "support/source_tree.h"
#include "support/timing.h"

namespace {

namespace http = boost::beast::http;

void BM_GitInfoOverChannel(benchmark::State& state) {
  auto& tree = quorex::bench::SourceTree::get();
  if (!tree.ok()) return state.SkipWithError("could not build the repository with git");
  quorex::bench::LoopbackChannel channel;
  const auto request = channel.request("get_git_info_cmd", R"({"path":")" + tree.path().string() + R"("})");
  auto first = channel.round_trip(request);
  if (first.result() != http::status::ok ||
      first.body().find(R"("status":{"modified":1000,"untracked":500,"staged":200})") == std::string::npos) {
    return state.SkipWithError(("unexpected answer: " + first.body()).c_str());
  }
  const std::string peer = "git -C '" + tree.path().string() + "' status --porcelain=v2 > /dev/null";
  double ours = 0;
  for (auto _ : state) ours = quorex::bench::best_seconds_of(5, [&] { channel.round_trip(request); });
  const double git = quorex::bench::best_seconds_of(5, [&] { (void)std::system(peer.c_str()); });
  state.counters["ours_ms"] = ours * 1000;
  state.counters["git_ms"] = git * 1000;
  state.counters["ratio"] = ours / git;
}
BENCHMARK(BM_GitInfoOverChannel)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
