/*
 * Sends repository preview commands to a test app as JSON text and compares the reply or error in
 * full. A table covers single calls, each with its own folder and app. A separate test runs twelve
 * previews at once on repositories that could block a reader, and checks that an unrelated file
 * command still answers in time.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <future>

#include <nlohmann/json.hpp>

#include "support/temp_dir.h"
#include "support/test_app.h"
#include "support/tree_snapshot.h"

namespace quorex::commands {
namespace {

using testing::shown;

struct ChannelCase {
  std::string name;
  std::string body;  // "{dir}" is a folder holding a package.json and a plain folder "plain"
  std::string expected;
};

class RepositoryChannel : public ::testing::TestWithParam<ChannelCase> {};

TEST_P(RepositoryChannel, Answers) {
  testing::TempDir dir;
  // The scripts are stored as "b", "a" and expected as "a", "b", so the reply lists them in sorted
  // order.
  testing::write_text(dir.path() / "package.json", R"({"name":"app","scripts":{"b":"","a":""}})");
  testing::write_text(dir.path() / "plain" / "f.txt", "f");
  testing::TestApp app;
  std::string body = GetParam().body;
  // Searches from the start after each replacement, so every "{dir}" is filled in. The loop ends
  // because the inserted path does not itself contain "{dir}".
  for (auto at = body.find("{dir}"); at != std::string::npos; at = body.find("{dir}")) {
    body.replace(at, 5, dir.path().string());
  }
  EXPECT_EQ(shown(app.call_json(GetParam().name, body)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, RepositoryChannel,
    ::testing::Values(
        ChannelCase{"get_package_info_cmd", R"({"path":"{dir}"})",
                    R"({"name":"app","version":null,"description":null,"scripts":["a","b"],"dependencies_count":0,)"
                    R"("dev_dependencies_count":0})"},
        ChannelCase{"get_package_info_cmd", R"({"path":"{dir}/plain"})", "null"},
        ChannelCase{"get_package_info_cmd", R"({"path":1})",
                    "error: invalid args `path` for command `get_package_info_cmd`: invalid type: integer `1`, "
                    "expected a string"},
        ChannelCase{"get_git_info_cmd", R"({"path":"{dir}/plain"})",
                    R"({"is_git_repo":false,"branch":null,"remote_url":null,"status":null})"},
        ChannelCase{"get_git_info_cmd", R"({"path":"plain"})", "error: Path is not absolute: plain"},
        ChannelCase{"get_git_info_cmd", R"({})",
                    "error: invalid args `path` for command `get_git_info_cmd`: command get_git_info_cmd missing "
                    "required key path"}));

// A tree a person browses may hold repositories whose HEAD is a named pipe: their previews
// answer at once, and a stat asked after them is not held behind them.
TEST(RepositoryCommands, TwelvePipedRepositoriesHoldNoFileCommand) {
  testing::TempDir dir;
  testing::TestApp app;
  std::vector<std::future<std::string>> previews;
  for (int i = 0; i < 12; ++i) {
    const auto repo = dir.path() / ("repo-" + std::to_string(i));
    std::filesystem::create_directories(repo / ".git");
    // Opening a pipe to read normally blocks until a writer opens it, and nothing here ever
    // writes. A preview that read HEAD like a plain file would hang.
    ASSERT_EQ(::mkfifo((repo / ".git" / "HEAD").c_str(), 0600), 0);
    const std::string body = nlohmann::json{{"path", repo.string()}}.dump();
    // `std::launch::async` starts the calls at once, so all twelve can be pending together. The
    // body is captured by value because it ends with this pass of the loop, and the app by
    // reference because it outlives the futures.
    previews.push_back(std::async(std::launch::async, [&app, body] { return shown(app.call_json("get_git_info_cmd", body)); }));
  }
  testing::write_text(dir.path() / "note.txt", "n");
  const std::string stat_body = nlohmann::json{{"path", (dir.path() / "note.txt").string()}}.dump();
  auto stat = std::async(std::launch::async, [&app, stat_body] { return shown(app.call_json("stat_file_cmd", stat_body)); });
  // One second is the limit for the unrelated command; the previews are not awaited first, so they
  // may still be running.
  ASSERT_EQ(stat.wait_for(std::chrono::seconds(1)), std::future_status::ready);
  // `rfind` with position 0 matches only at the start, so this says that the reply does not begin
  // with "error".
  EXPECT_EQ(stat.get().rfind("error", 0), std::string::npos);
  for (auto& preview : previews) {
    // A repository whose HEAD is a pipe is reported as no repository at all, though its .git
    // folder exists.
    EXPECT_EQ(preview.get(), R"({"is_git_repo":false,"branch":null,"remote_url":null,"status":null})");
  }
}

}  // namespace
}  // namespace quorex::commands
