#include "services/repository/git_info.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>

#include "platform/run_program.h"
#include "services/metadata/tool_discovery.h"
#include "support/temp_dir.h"
#include "support/tree_snapshot.h"

namespace quorex::repository {
namespace {

namespace fs = std::filesystem;
using testing::write_text;

std::string answer(const GitInfo& info) { return *json::to_json(info); }

TEST(GitHead, BranchFromTheHeadFile) {
  struct Case {
    std::string head;
    std::string branch;
  };
  for (const auto& c : std::vector<Case>{
           {"ref: refs/heads/feature/login\n", "feature/login"},
           {"ref: refs/heads/", ""},
           {"ref: refs/heads/main \r\n", "main"},
           {"0123456789abcdef0123456789abcdef01234567\n", "detached@0123456"},
           {"", "detached@"},
           {"abc", "detached@abc"},
           // A leading space: not the prefix, so detached on the trimmed text.
           {" ref: refs/heads/main", "detached@ref: re"},
           {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", "detached@\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"},
       }) {
    EXPECT_EQ(branch_from_head(c.head), c.branch) << c.head;
  }
}

TEST(GitHead, ATextEndingInsideACharacterIsReadOnlyToItsEnd) {
  // Each head is cut out of a longer text, so a read past its end would take the bytes after it.
  const std::string buffer = "ab\xF0\x9F\x98\x80XYZ";
  struct Case {
    std::size_t length;
    std::string branch;
  };
  for (const auto& c : std::vector<Case>{
           {3, "detached@ab\xF0"},
           {4, "detached@ab\xF0\x9F"},
           {5, "detached@ab\xF0\x9F\x98"},
           {6, "detached@ab\xF0\x9F\x98\x80"},
       }) {
    EXPECT_EQ(branch_from_head(std::string_view(buffer).substr(0, c.length)), c.branch) << c.length;
  }
}

TEST(GitConfig, OriginUrlFromTheConfigFile) {
  struct Case {
    std::string config;
    std::optional<std::string> url;
  };
  for (const auto& c : std::vector<Case>{
           {"[remote \"origin\"]\n\turl = git@example.com:a/b.git\n", "git@example.com:a/b.git"},
           {"[core]\n\tbare = false\r\n[remote \"origin\"]\r\n\turl = https://example.com/a.git\r\n",
            "https://example.com/a.git"},
           {"[remote \"origin\"]\n\turl=https://example.com/a.git\n", std::nullopt},
           {"[remote \"upstream\"]\n\turl = https://example.com/u.git\n", std::nullopt},
           {"[remote \"origin\"]\n\tfetch = x\n\n\turl = first\n\turl = second\n", "first"},
           {"[remote \"origin\"]\n[branch \"main\"]\n\turl = other\n", std::nullopt},
           {"[remote  \"origin\"]\n\turl = spaced\n", std::nullopt},
           // User names and tokens never leave the core.
           {"[remote \"origin\"]\n\turl = https://ann:ghp_secret@example.com/a.git\n", "https://example.com/a.git"},
           {"[remote \"origin\"]\n\turl = https://token@example.com/a@b.git\n", "https://example.com/a@b.git"},
           {"", std::nullopt},
       }) {
    EXPECT_EQ(origin_url_from_config(c.config), c.url) << c.config;
  }
}

TEST(GitPorcelain, CountsRecordsByTheirTwoStates) {
  using namespace std::string_literals;
  struct Case {
    std::string output;
    GitStatus counts;  // modified, untracked, staged
  };
  const std::string rest = " N... 100644 100644 100644 a b path"s;
  for (const auto& c : std::vector<Case>{
           {"", {0, 0, 0}},
           {"1 .M" + rest + '\0', {1, 0, 0}},
           {"1 M." + rest + '\0', {0, 0, 1}},
           {"1 MM" + rest + '\0', {1, 0, 1}},
           {"1 .D" + rest + '\0', {1, 0, 0}},
           {"1 D." + rest + '\0', {0, 0, 1}},
           {"? new file\0? dir/\0"s, {0, 2, 0}},
           {"u UU N... 100644 100644 100644 100644 a b c both\0"s, {0, 0, 1}},
           // A rename's original path is its own field, and may look like a record.
           {"2 R. N... 100644 100644 100644 a b R100 new\0? old\0"s, {0, 0, 1}},
           {"2 RM N... 100644 100644 100644 a b R100 new\0" "1 .M odd\0"s + "? u\0"s, {1, 1, 1}},
       }) {
    EXPECT_EQ(count_porcelain_v2(c.output), c.counts) << c.output;
  }
}

// Runs the installed git in `dir`.
std::string git(const fs::path& dir, std::vector<std::string> args) {
  static const auto program = metadata::find_on_search_path(std::getenv("PATH"), "git");
  if (!program) return "<no git>";
  args.insert(args.begin(), {"-C", dir.string(), "-c", "user.name=T", "-c", "user.email=t@example.com", "-c",
                             "init.defaultBranch=main", "-c", "protocol.file.allow=always"});
  auto run = platform::run_program(*program, args, std::chrono::seconds(20));
  return run ? run->out : "<failed>";
}

// The counting rule over `git status --porcelain`, as git's own short listing gives it.
GitStatus counted_by_git(const fs::path& dir) {
  GitStatus counts;
  const auto listing = git(dir, {"status", "--porcelain"});
  std::string_view rest(listing);
  while (!rest.empty()) {
    auto end = rest.find('\n');
    auto line = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    if (line.size() < 2) continue;
    if (line[0] != ' ' && line[0] != '?') ++counts.staged;
    if (line[1] == 'M' || line[1] == 'D') ++counts.modified;
    if (line[0] == '?') ++counts.untracked;
  }
  return counts;
}

class GitRepository : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!metadata::find_on_search_path(std::getenv("PATH"), "git")) GTEST_SKIP() << "git is not installed";
    repo = dir.path() / "repo";
    fs::create_directories(repo);
    git(repo, {"init", "-q"});
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) write_text(repo / name, std::string(name) + "\n");
    git(repo, {"add", "."});
    git(repo, {"commit", "-q", "-m", "first"});
  }

  testing::TempDir dir;
  fs::path repo;
};

struct ChangeCase {
  std::string name;
  std::function<void(const fs::path& dir, const fs::path& repo)> change;
  GitStatus counts;  // modified, untracked, staged
};

class GitCounts : public GitRepository, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(GitCounts, EqualTheRuleOverGitsOwnListing) {
  GetParam().change(dir.path(), repo);
  const auto info = get_git_info(repo.string());
  ASSERT_TRUE(info.status) << answer(info);
  EXPECT_EQ(*info.status, GetParam().counts) << answer(info);
  EXPECT_EQ(*info.status, counted_by_git(repo)) << git(repo, {"status", "--porcelain"});
  EXPECT_EQ(info.branch, "main");
}

INSTANTIATE_TEST_SUITE_P(
    Changes, GitCounts,
    ::testing::Values(
        ChangeCase{"clean", [](auto&, auto&) {}, {0, 0, 0}},
        ChangeCase{"modified", [](auto&, const fs::path& r) { write_text(r / "a.txt", "changed\n"); }, {1, 0, 0}},
        ChangeCase{"deleted", [](auto&, const fs::path& r) { fs::remove(r / "a.txt"); }, {1, 0, 0}},
        ChangeCase{"staged",
                   [](auto&, const fs::path& r) {
                     write_text(r / "n.txt", "n\n");
                     git(r, {"add", "n.txt"});
                   },
                   {0, 0, 1}},
        ChangeCase{"staged_then_modified",
                   [](auto&, const fs::path& r) {
                     write_text(r / "a.txt", "one\n");
                     git(r, {"add", "a.txt"});
                     write_text(r / "a.txt", "two\n");
                   },
                   {1, 0, 1}},
        ChangeCase{"renamed", [](auto&, const fs::path& r) { git(r, {"mv", "b.txt", "moved.txt"}); }, {0, 0, 1}},
        ChangeCase{"conflict",
                   [](auto&, const fs::path& r) {
                     git(r, {"checkout", "-q", "-b", "other"});
                     write_text(r / "a.txt", "other\n");
                     git(r, {"commit", "-q", "-am", "other"});
                     git(r, {"checkout", "-q", "main"});
                     write_text(r / "a.txt", "mine\n");
                     git(r, {"commit", "-q", "-am", "mine"});
                     git(r, {"merge", "-q", "other"});
                   },
                   {0, 0, 1}},
        ChangeCase{"untracked_folder",
                   [](auto&, const fs::path& r) {
                     write_text(r / "u" / "one.txt", "1");
                     write_text(r / "u" / "two.txt", "2");
                     write_text(r / "loose.txt", "3");
                   },
                   {0, 2, 0}},
        ChangeCase{"ignored",
                   [](auto&, const fs::path& r) {
                     write_text(r / ".gitignore", "*.log\n");
                     git(r, {"add", ".gitignore"});
                     git(r, {"commit", "-q", "-m", "ignore"});
                     write_text(r / "x.log", "x");
                   },
                   {0, 0, 0}},
        ChangeCase{"submodule_at_a_new_commit",
                   [](const fs::path& d, const fs::path& r) {
                     const auto source = d / "source";
                     fs::create_directories(source);
                     git(source, {"init", "-q"});
                     write_text(source / "s.txt", "s\n");
                     git(source, {"add", "."});
                     git(source, {"commit", "-q", "-m", "s"});
                     git(r, {"submodule", "add", "-q", source.string(), "sub"});
                     git(r, {"commit", "-q", "-m", "sub"});
                     write_text(r / "sub" / "s.txt", "s2\n");
                     git(r / "sub", {"commit", "-q", "-am", "s2"});
                     // Dirty content inside the submodule is not looked at.
                     write_text(r / "sub" / "dirty.txt", "d");
                   },
                   {1, 0, 0}}),
    [](const auto& info) { return info.param.name; });

TEST_F(GitRepository, ReadsTheHeadAndConfigFilesOfTheRepository) {
  git(repo, {"remote", "add", "origin", "https://ann:token@example.com/repo.git"});
  git(repo, {"checkout", "-q", "-b", "feature/login"});
  EXPECT_EQ(answer(get_git_info(repo.string())),
            R"({"is_git_repo":true,"branch":"feature/login","remote_url":"https://example.com/repo.git",)"
            R"("status":{"modified":0,"untracked":0,"staged":0}})");
  git(repo, {"checkout", "-q", "--detach"});
  const auto commit = git(repo, {"rev-parse", "HEAD"});
  EXPECT_EQ(get_git_info(repo.string()).branch, "detached@" + commit.substr(0, 7));
}

TEST_F(GitRepository, ALinkedWorktreeHasNoHeadOrConfigOfItsOwnButCounts) {
  const auto linked = dir.path() / "linked";
  git(repo, {"worktree", "add", "-q", linked.string()});
  ASSERT_TRUE(fs::is_regular_file(linked / ".git"));
  write_text(linked / "a.txt", "changed\n");
  EXPECT_EQ(answer(get_git_info(linked.string())),
            R"({"is_git_repo":true,"branch":null,"remote_url":null,"status":{"modified":1,"untracked":0,"staged":0}})");
}

TEST_F(GitRepository, WithoutGitOrOutsideAWorkTreeTheStatusIsNull) {
  GitRunSettings nowhere{(dir.path() / "empty-bin").string()};
  EXPECT_EQ(answer(get_git_info(repo.string(), nowhere)),
            R"({"is_git_repo":true,"branch":"main","remote_url":null,"status":null})");
  // A .git folder git does not take for a repository: it exits with 128.
  const auto fake = dir.path() / "fake";
  write_text(fake / ".git" / "HEAD", "ref: refs/heads/x\n");
  EXPECT_EQ(answer(get_git_info(fake.string())),
            R"({"is_git_repo":true,"branch":"x","remote_url":null,"status":null})");
}

TEST(GitInfo, APlainFolderOrAnUnusablePathStartsNoGit) {
  testing::TempDir dir;
  const auto bin = dir.path() / "bin";
  const auto marker = dir.path() / "git-started";
  write_text(bin / "git", "#!/bin/sh\ntouch '" + marker.string() + "'\n");
  fs::permissions(bin / "git", fs::perms::owner_all);
  const GitRunSettings stub{bin.string()};
  write_text(dir.path() / "plain" / "f.txt", "f");
  write_text(dir.path() / "repo" / ".git" / "HEAD", "ref: refs/heads/main\n");
  const std::string none = R"({"is_git_repo":false,"branch":null,"remote_url":null,"status":null})";
  EXPECT_EQ(answer(get_git_info((dir.path() / "plain").string(), stub)), none);
  EXPECT_EQ(answer(get_git_info("repo", stub)), none);
  EXPECT_EQ(answer(get_git_info((dir.path() / "repo").string() + std::string(1, '\0'), stub)), none);
  EXPECT_FALSE(fs::exists(marker));
  // The stub does run for a repository, and succeeds without output.
  EXPECT_EQ(get_git_info((dir.path() / "repo").string(), stub).status, (GitStatus{0, 0, 0}));
  EXPECT_TRUE(fs::exists(marker));
}

// The repository's configuration names programs for the file-system monitor and for filter
// drivers (one with the empty name) that the files it lists select; every file is stat-dirty.
TEST_F(GitRepository, AHostileRepositoryRunsNothingAndStillCounts) {
  const auto marker = [&](int i) { return dir.path() / ("marker-" + std::to_string(i)); };
  write_text(repo / "d.dat", "d\n");
  write_text(repo / "e.txt", "e\n");
  git(repo, {"add", "d.dat", "e.txt"});
  git(repo, {"commit", "-q", "-m", "dat"});
  // Values are quoted: ";" would begin a comment.
  const auto touch = [&](int i) { return "\"touch '" + marker(i).string() + "'"; };
  write_text(dir.path() / "included.cfg", "[filter \"inc\"]\n\tclean = " + touch(4) + "; cat\"\n");
  std::ofstream(repo / ".git" / "config", std::ios::app)
      << "[core]\n\tfsmonitor = " << touch(1) << "; false\"\n"
      << "[filter \"evil\"]\n\tclean = " << touch(2) << "; cat\"\n\trequired = true\n"
      << "[filter \"proc\"]\n\tprocess = " << touch(5) << "\"\n"
      << "[filter \"\"]\n\tclean = " << touch(3) << "; cat\"\n"
      << "[include]\n\tpath = " << (dir.path() / "included.cfg").string() << "\n";
  write_text(repo / ".gitattributes", "a.txt filter=evil\nd.dat filter=\nb.txt filter=inc\ne.txt filter=proc\n");
  write_text(repo / "c.txt", "changed\n");
  const auto stat_dirty = [&] {
    for (const char* name : {"a.txt", "b.txt", "d.dat", "e.txt"}) {
      fs::last_write_time(repo / name, fs::file_time_type::clock::now() + std::chrono::hours(1));
    }
  };
  // Plain git runs them all: the fixture is hostile.
  stat_dirty();
  git(repo, {"status", "--porcelain"});
  for (int i = 1; i <= 5; ++i) EXPECT_TRUE(fs::exists(marker(i))) << i;
  for (int i = 1; i <= 5; ++i) fs::remove(marker(i));

  stat_dirty();
  const auto info = get_git_info(repo.string());
  EXPECT_EQ(info.status, (GitStatus{1, 1, 0})) << answer(info);
  for (int i = 1; i <= 5; ++i) EXPECT_FALSE(fs::exists(marker(i))) << i;
  EXPECT_FALSE(fs::exists(repo / ".git" / "index.lock"));
}

TEST_F(GitRepository, AFilterWhoseNameCannotBeBlankedGivesNoStatus) {
  std::ofstream(repo / ".git" / "config", std::ios::app) << "[filter \"a=b\"]\n\tclean = \"touch '"
                                                         << (dir.path() / "marker").string() << "'; cat\"\n";
  write_text(repo / ".gitattributes", "a.txt filter=a=b\n");
  fs::last_write_time(repo / "a.txt", fs::file_time_type::clock::now() + std::chrono::hours(1));
  EXPECT_EQ(get_git_info(repo.string()).status, std::nullopt);
  EXPECT_FALSE(fs::exists(dir.path() / "marker"));
}

TEST_F(GitRepository, AGitThatOutlivesItsLimitIsKilledWithNoStatus) {
  const auto bin = dir.path() / "bin";
  write_text(bin / "git", "#!/bin/sh\nsleep 30\n");
  fs::permissions(bin / "git", fs::perms::owner_all);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(get_git_info(repo.string(), {bin.string(), std::chrono::milliseconds(200)}).status, std::nullopt);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

// A pipe where git reads first would hold git, and the thread that waits for it, until its
// limit: a pipe as `.git` or its HEAD is no repository; elsewhere git is not started.
TEST(GitInfo, APipeWhereGitReadsFirstStartsNoGit) {
  struct Case {
    const char* pipe;
    bool is_repo;
  };
  for (const Case& c : {Case{".git", false}, Case{".git/HEAD", false}, Case{".git/config", true},
                        Case{".git/index", true}, Case{".git/commondir", true}, Case{".gitignore", true},
                        Case{".gitattributes", true}}) {
    testing::TempDir dir;
    const auto bin = dir.path() / "bin";
    const auto marker = dir.path() / "git-started";
    write_text(bin / "git", "#!/bin/sh\ntouch '" + marker.string() + "'\n");
    fs::permissions(bin / "git", fs::perms::owner_all);
    const auto repo = dir.path() / "repo";
    fs::create_directories(repo);
    if (std::string_view(c.pipe) != ".git") {
      fs::create_directories(repo / ".git");
      if (std::string_view(c.pipe) != ".git/HEAD") write_text(repo / ".git" / "HEAD", "ref: refs/heads/main\n");
    }
    ASSERT_EQ(::mkfifo((repo / c.pipe).c_str(), 0600), 0) << c.pipe;
    const auto info = get_git_info(repo.string(), {bin.string()});
    EXPECT_EQ(info.is_git_repo, c.is_repo) << c.pipe;
    EXPECT_EQ(info.status, std::nullopt) << c.pipe;
    EXPECT_FALSE(fs::exists(marker)) << c.pipe;
    EXPECT_TRUE(fs::is_fifo(repo / c.pipe)) << c.pipe;
  }
}

}  // namespace
}  // namespace quorex::repository
