#include <gtest/gtest.h>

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
  testing::write_text(dir.path() / "package.json", R"({"name":"app","scripts":{"b":"","a":""}})");
  testing::write_text(dir.path() / "plain" / "f.txt", "f");
  testing::TestApp app;
  std::string body = GetParam().body;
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
        ChannelCase{"get_git_info_cmd", R"({"path":"plain"})",
                    R"({"is_git_repo":false,"branch":null,"remote_url":null,"status":null})"},
        ChannelCase{"get_git_info_cmd", R"({})",
                    "error: invalid args `path` for command `get_git_info_cmd`: command get_git_info_cmd missing "
                    "required key path"}));

}  // namespace
}  // namespace quorex::commands
