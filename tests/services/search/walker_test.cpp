/*
 * Compares a folder walk and its ignore rules with git's own answers, and pins the rules that the
 * walk adds, such as .ignore files, a depth limit and a keep callback. The small tests feed
 * patterns and config text straight to the functions that read them. Two larger ones build a real
 * repository, let git check-ignore judge a list of paths, work out which paths should remain and
 * compare those with the walk. They set their own HOME and turn off the system config, since
 * ignore rules of the machine would change the result.
 */
#include "services/search/walker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "services/search/gitignore.h"
#include "support/home_env.h"
#include "support/temp_dir.h"

namespace quorex::search {
namespace {

namespace fs = std::filesystem;

// Missing parent folders are made on the way, so logs.log/inner also creates a folder called
// logs.log.
void write(const fs::path& path, const std::string& text = "x") {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Paths are made relative and put into a set, so the order of the walk plays no part. Folders are
// collected as well as files.
std::set<std::string> walk(const fs::path& root, WalkOptions options = {}) {
  std::set<std::string> found;
  Walker walker(root.string(), std::move(options));
  while (const WalkEntry* entry = walker.next()) found.insert(fs::path(entry->path).lexically_relative(root).string());
  return found;
}

// Sets an environment variable for one test.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  // The pointer is kept, not a copy, so the name must outlive the object, as a string literal
  // does.
  const char* name_;
  // Empty if the variable did not exist; it is then removed again instead of being set to an empty
  // text.
  std::optional<std::string> old_;
};

TEST(Wildmatch, FollowsGitPathRules) {
  struct Case {
    const char* pattern;
    const char* text;
    bool match;
  } cases[] = {
      {"*.c", "a.c", true},          {"*.c", "d/a.c", false},         {"a?c", "abc", true},
      {"a?c", "a/c", false},         {"**/foo", "foo", true},         {"**/foo", "a/b/foo", true},
      {"foo/**", "foo/a/b", true},   {"foo/**", "foo", false},        {"a/**/b", "a/b", true},
      {"a/**/b", "a/x/y/b", true},   {"a**b", "a/b", false},          {"a**b", "axxb", true},
      {"[a-c]x", "bx", true},        {"[!a-c]x", "dx", true},         {"[!a-c]x", "ax", false},
      {"[]]", "]", true},            {"[", "[", false},               {"\\*", "*", true},
      {"\\*", "a", false},           {"f[[:digit:]]", "f1", true},    {"f[[:digit:]]", "fa", false},
      {"[a/]b", "/b", false},        {"*/b", "a/b", true},            {"*/b", "a/c/b", false},
  };
  for (const Case& c : cases) EXPECT_EQ(wildmatch(c.pattern, c.text), c.match) << c.pattern << " ~ " << c.text;
}

TEST(GitConfig, ReadsCoreExcludesFile) {
  // The key is found whatever its case, the quotes and the trailing comment are taken off, and ~
  // comes back unexpanded. The same key under [user] or in a subsection of core does not count.
  EXPECT_EQ(core_excludes_file_setting("[user]\n excludesfile = no\n[core]\n\tExcludesFile = \"~/x y\" # c\n"),
            std::optional<std::string>("~/x y"));
  EXPECT_EQ(core_excludes_file_setting("[core \"sub\"]\nexcludesfile=a\n"), std::nullopt);
}

// The walker leaves out exactly what git itself ignores.
TEST(Walker, AgreesWithGitCheckIgnore) {
  if (std::system("git --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "git is not installed";
  testing::HomeEnv env;
  testing::TempDir dir;
  const fs::path root = dir.path() / "repo";
  const fs::path home = dir.path() / "userhome";
  fs::create_directories(root);
  fs::create_directories(home);
  // Declared after env, so this HOME is the one in force and is put back before env is destroyed.
  ScopedEnv home_env("HOME", home.string());
  ScopedEnv nosystem("GIT_CONFIG_NOSYSTEM", "1");
  ASSERT_EQ(std::system(("git init -q '" + root.string() + "'").c_str()), 0);
  write(home / ".gitconfig", "[core]\n\texcludesFile = ~/global-ignore\n");
  write(home / "global-ignore", "global_ignored\n*.bak\n");
  write(root / ".git/info/exclude", "excluded_by_info\n");
  write(root / ".gitignore",
        "# comment\n*.log\n!keep.log\nbuild/\n/anchored.txt\ndocs/**/*.tmp\n**/cache\n\\#hash\n\\!bang\n"
        "trail   \nspace\\ \n[abc]x.dat\nout/**\nfile[[:digit:]].c\r\n");
  write(root / "sub/.gitignore", "!*.log\nlocal_only\n/rooted\n");
  write(root / "sub/deeper/.gitignore", "*\n!*.keep\n");
  for (const char* name :
       {"a.log", "keep.log", "b.txt", "build/x.o", "sub/build", "anchored.txt", "sub/anchored.txt", "docs/a/b/c.tmp",
        "docs/c.tmp", "docs/c.txt", "x/cache/f", "cache", "#hash", "!bang", "trail", "space ", "ax.dat", "dx.dat",
        "out/y/z", "sub/a.log", "sub/local_only", "sub/rooted", "sub/x/rooted", "sub/deeper/f.txt", "sub/deeper/g.keep",
        "excluded_by_info", "q/global_ignored", "z.bak", "sub/z.bak", "file1.c", "fileA.c", "logs.log/inner",
        ".hidden/inside"}) {
    write(root / name);
  }

  std::set<std::string> all;
  std::ostringstream list;
  // Folders are listed along with files because the walk returns both; .git is neither listed nor
  // entered.
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    std::string rel = it->path().lexically_relative(root).string();
    if (rel == ".git") {
      it.disable_recursion_pending();
      continue;
    }
    all.insert(rel);
    list << rel << '\n';
  }
  // The list and git's answer lie beside the repository, so they do not become part of what is
  // walked.
  write(dir.path() / "paths", list.str());
  const std::string command = "cd '" + root.string() + "' && HOME='" + home.string() + "' XDG_CONFIG_HOME='" +
                              (env.root() / "config").string() +
                              "' GIT_CONFIG_NOSYSTEM=1 git check-ignore --no-index -v --stdin < '" +
                              (dir.path() / "paths").string() + "' > '" + (dir.path() / "ignored").string() + "'";
  // The shift takes the exit status out of the wait status: 0 means that some path matched, 1 that
  // none did, and anything higher is an error.
  ASSERT_LE(std::system(command.c_str()) >> 8, 1);
  std::set<std::string> ignored;
  std::ifstream out(dir.path() / "ignored");
  for (std::string line; std::getline(out, line);) {
    // With -v a line holds source, line number and pattern joined by colons, then a tab and the
    // path, such as .gitignore:2:*.log before a.log. The pattern starts after the second colon.
    // The escaped \!bang begins with a backslash, so it is not taken for a negation.
    std::size_t tab = line.find('\t');
    std::string source = line.substr(0, tab);
    std::size_t colon = source.find(':', source.find(':') + 1);
    if (source.substr(colon + 1).starts_with("!")) continue;  // matched a negation: kept
    ignored.insert(line.substr(tab + 1));
  }
  std::set<std::string> expected;
  for (const std::string& rel : all) {
    bool out_of_walk = false;
    // Climbs from the path to its topmost folder, since an ignored folder is not entered:
    // build/x.o goes because build is ignored, whatever is said of the file itself.
    for (fs::path p = rel; !p.empty(); p = p.parent_path()) out_of_walk = out_of_walk || ignored.contains(p.string());
    if (!out_of_walk) expected.insert(rel);
  }
  ASSERT_TRUE(ignored.contains("a.log"));  // git saw the rules at all

  WalkOptions options;
  // The expected set holds .gitignore files and .hidden/inside, so the walk has to return hidden
  // names too.
  options.skip_hidden = false;
  std::set<std::string> walked;
  for (const std::string& rel : walk(root, options)) {
    // The slash in the prefix matters: without it .gitignore would be dropped along with .git.
    if (rel != ".git" && !rel.starts_with(".git/")) walked.insert(rel);
  }
  EXPECT_EQ(walked, expected);
}

// A run of "**/" once made matching exponential in its length (22 took seconds per file).
TEST(Walker, LongRunsOfDoubleStarsMatchAsGitDoesInLinearTime) {
  if (std::system("git --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "git is not installed";
  testing::HomeEnv env;
  testing::TempDir dir;
  const fs::path root = dir.path() / "repo";
  const fs::path home = dir.path() / "userhome";
  fs::create_directories(home);
  ScopedEnv home_env("HOME", home.string());
  ScopedEnv nosystem("GIT_CONFIG_NOSYSTEM", "1");
  ASSERT_EQ(std::system(("git init -q '" + root.string() + "'").c_str()), 0);
  std::string run;
  // 200 repeats mean the same as one, x in any folder, but a matcher that tries all ways to share
  // out the folders would not finish in reasonable time.
  for (int i = 0; i < 200; ++i) run += "**/";
  write(root / ".gitignore", run + "x\nd/" + run + "*.tmp\n");
  const std::vector<std::string> files{"x", "y", "a/x", "a/y", "a/b/x", "a/b/y", "a/b/c/y", "d/q.tmp", "d/e/f/q.tmp",
                                       "e/q.tmp", "d/q.txt", "d/e/q.txt"};
  std::set<std::string> all{".gitignore"};
  std::ostringstream list;
  for (const auto& name : files) {
    write(root / name);
    // Adds the parent folders too: a/b/x also brings in a/b and a.
    for (fs::path p = name; !p.empty(); p = p.parent_path()) all.insert(p.string());
  }
  for (const auto& rel : all) list << rel << '\n';
  write(dir.path() / "paths", list.str());
  const std::string command = "cd '" + root.string() + "' && HOME='" + home.string() + "' XDG_CONFIG_HOME='" +
                              (env.root() / "config").string() + "' git check-ignore --no-index --stdin < '" +
                              (dir.path() / "paths").string() + "' > '" + (dir.path() / "ignored").string() + "'";
  // Status 1 would mean that git ignored nothing, so just 0 will do here.
  ASSERT_EQ(std::system(command.c_str()) >> 8, 0);
  std::set<std::string> ignored;
  std::ifstream out(dir.path() / "ignored");
  for (std::string line; std::getline(out, line);) ignored.insert(line);
  // Git's answer is pinned as well, so a rule that it reads differently shows up before the walk
  // is judged. e/q.tmp is not in it because the second rule starts at d/.
  EXPECT_EQ(ignored, (std::set<std::string>{"x", "a/x", "a/b/x", "d/q.tmp", "d/e/f/q.tmp"}));
  std::set<std::string> expected;
  for (const auto& rel : all) {
    // The ignored paths are all files here, so there are no ignored parent folders to look for as
    // in the test before.
    if (!ignored.contains(rel)) expected.insert(rel);
  }

  // Times the walk and the collecting of its paths, without git or the setup.
  const auto start = std::chrono::steady_clock::now();
  std::set<std::string> walked;
  for (const std::string& rel : walk(root)) {
    if (rel != ".git" && !rel.starts_with(".git/")) walked.insert(rel);
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  // ".gitignore" is hidden from the walk itself.
  expected.erase(".gitignore");
  EXPECT_EQ(walked, expected);
}

TEST(Walker, DotIgnoreRules) {
  struct Case {
    const char* name;
    bool git_repo;
    std::vector<std::pair<std::string, std::string>> files;  // path below the parent, text
    std::set<std::string> expected;                          // below the root "p/r"
  } cases[] = {
      {"outside a work tree", false, {{"r/.ignore", "*.tmp\n"}, {"r/a.tmp", ""}, {"r/b.txt", ""}}, {"b.txt"}},
      {"a .gitignore outside a work tree counts for nothing", false, {{"r/.gitignore", "b.txt\n"}, {"r/b.txt", ""}},
       {"b.txt"}},
      {"in the root's parent", false, {{".ignore", "secret\n"}, {"r/secret", ""}, {"r/open", ""}}, {"open"}},
      {"over a .gitignore whitelist", true,
       {{"r/.gitignore", "*.txt\n!x.txt\n"}, {"r/.ignore", "x.txt\n"}, {"r/x.txt", ""}, {"r/y.txt", ""}, {"r/z", ""}},
       {"z"}},
      {"a deeper .ignore over a shallower one", false,
       {{"r/.ignore", "*.md\n"}, {"r/d/.ignore", "!*.md\n"}, {"r/a.md", ""}, {"r/d/b.md", ""}},
       {"d", "d/b.md"}},
  };
  // The walk starts at p/r while .git and an .ignore may lie in p, so rules from above the root
  // are covered. An empty .git folder is enough to make .gitignore count. In the whitelist case
  // .gitignore takes x.txt back, but .ignore ranks higher and hides it again, which leaves z.
  for (const Case& c : cases) {
    testing::TempDir dir;
    const fs::path parent = dir.path() / "p";
    fs::create_directories(parent / "r");
    if (c.git_repo) fs::create_directories(parent / ".git");
    for (const auto& [path, text] : c.files) write(parent / path, text);
    EXPECT_EQ(walk(parent / "r"), c.expected) << c.name;
  }
}

TEST(Walker, DepthHiddenKeepAndLinks) {
  testing::TempDir dir;
  const fs::path root = dir.path();
  write(root / "a/b/c");
  write(root / ".h/x");
  fs::create_directory_symlink(root / "a", root / "link");
  WalkOptions shallow;
  shallow.max_depth = 1;
  // Depth 1 is what lies directly in the root. The link to a is listed but not followed, so link/b
  // is missing from the unlimited walk below as well.
  EXPECT_EQ(walk(root, shallow), (std::set<std::string>{"a", "link"}));
  WalkOptions keep;
  // Refusing b also drops a/b/c, because a refused folder is not entered.
  keep.keep = [](std::string_view path, bool) { return !path.ends_with("/b"); };
  EXPECT_EQ(walk(root, keep), (std::set<std::string>{"a", "link"}));
  WalkOptions hidden;
  hidden.skip_hidden = false;
  EXPECT_EQ(walk(root, hidden), (std::set<std::string>{".h", ".h/x", "a", "a/b", "a/b/c", "link"}));
}

}  // namespace
}  // namespace quorex::search
