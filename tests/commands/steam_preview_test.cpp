#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "services/steam/preview_runs.h"
#include "support/temp_dir.h"
#include "support/test_app.h"

namespace quorex::commands {
namespace {

using namespace std::chrono_literals;
using testing::shown;
using testing::TestApp;

const std::string kTimedOut = "error: Steam preview timed out (slow disk or first-time appinfo.vdf parse).";

// A scan that runs until it is told to stop (or, at most, ten seconds).
struct SlowScan {
  std::atomic_int started = 0;
  std::atomic_int stopped = 0;
  steam::SteamPreviewRuns::Scan scan() {
    return [this](const std::string&, const std::atomic_bool& stop) -> Result<steam::SteamGameInfo> {
      ++started;
      const auto until = std::chrono::steady_clock::now() + 10s;
      while (!stop && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(1ms);
      if (stop) ++stopped;
      return fail("Steam preview stopped");
    };
  }
};

std::string preview(TestApp& app, const std::string& path) {
  return shown(app.call_json("get_steam_game_preview_cmd", R"({"installPath":")" + path + R"("})"));
}

// A timed-out preview ran on in the blocking pool: previews of a slow tree held every thread.
TEST(SteamPreview, APreviewPastItsDeadlineStopsItsScanAndFreesItsThread) {
  TestApp app;
  testing::TempDir dir;
  SlowScan slow;
  app.app().manage(std::make_shared<steam::SteamPreviewRuns>(200ms, slow.scan()));
  // As many slow folders as the pool has threads, each asked twice at once.
  std::vector<std::thread> callers;
  std::vector<std::string> answers(4);
  for (int i = 0; i < 4; ++i) {
    callers.emplace_back([&, i] { answers[i] = preview(app, "/slow/" + std::to_string(i / 2)); });
  }
  for (auto& caller : callers) caller.join();
  EXPECT_EQ(answers, std::vector<std::string>(4, kTimedOut));
  EXPECT_EQ(slow.started, 2);
  // Each scan sees its stop flag within a moment of the last deadline.
  const auto until = std::chrono::steady_clock::now() + 2s;
  while (slow.stopped < 2 && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(1ms);
  EXPECT_EQ(slow.stopped, 2);
  const auto before = std::chrono::steady_clock::now();
  std::ofstream(dir.path() / "file") << "x";
  const auto stat = shown(app.call_json("stat_file_cmd", R"({"path":")" + (dir.path() / "file").string() + R"("})"));
  EXPECT_NE(stat.substr(0, 6), "error:") << stat;
  EXPECT_LT(std::chrono::steady_clock::now() - before, 2s);
}

TEST(SteamPreview, RequestsForAFolderWhoseScanRunsShareItsAnswer) {
  TestApp app;
  std::atomic_int started = 0;
  std::atomic_bool release = false;
  app.app().manage(std::make_shared<steam::SteamPreviewRuns>(
      10s, [&](const std::string& path, const std::atomic_bool&) -> Result<steam::SteamGameInfo> {
        ++started;
        while (!release) std::this_thread::sleep_for(1ms);
        steam::SteamGameInfo info;
        info.name = path;
        return info;
      }));
  std::vector<std::thread> callers;
  std::vector<std::string> answers(3);
  for (int i = 0; i < 3; ++i) callers.emplace_back([&, i] { answers[i] = preview(app, "/game"); });
  std::this_thread::sleep_for(300ms);
  release = true;
  for (auto& caller : callers) caller.join();
  EXPECT_EQ(started, 1);
  for (const auto& answer : answers) EXPECT_NE(answer.find(R"("name":"/game")"), std::string::npos) << answer;
}

}  // namespace
}  // namespace quorex::commands
