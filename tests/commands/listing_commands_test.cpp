/*
 * Sends listing, path entry, folder resolving, link info and stat requests as JSON text through a
 * TestApp and compares the replies as text or parsed JSON. The fixture's temporary folder supplies
 * absolute paths through at(), and path_body() quotes them into a request. Failures come back as
 * text beginning with "error: ", so one table can hold good answers and refusals side by side.
 */
#include "commands/listing_commands.h"

#include <cstdlib>
#include <filesystem>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "services/files/file_tree.h"
#include "support/test_app.h"

namespace quorex::commands {
namespace {

namespace fs = std::filesystem;
using testing::shown;
using testing::write_text;

// Escapes the text as a JSON string, quotes included, so typed values with backslashes or quotes
// can be pasted into a raw body.
std::string quoted(const std::string& text) { return *json::to_json(text); }

class ListingCommandsTest : public ::testing::Test {
 protected:
  std::string root() const { return dir_.path().string(); }
  std::string at(const std::string& name) const { return (dir_.path() / name).string(); }
  std::string call(const std::string& name, const std::string& body) { return shown(app_.call_json(name, body)); }
  std::string path_body(const std::string& path) { return R"({"path":)" + quoted(path) + "}"; }

  testing::TempDir dir_;
  testing::TestApp app_;
};

TEST_F(ListingCommandsTest, ReadDirectoryAnswersTheEntriesOrTheFolderError) {
  write_text(at("a.txt"), "abc");
  testing::set_modified(at("a.txt"), 1'700'000'000);
  auto listed = *json::parse(call("read_directory", path_body(root())));
  ASSERT_EQ(listed.size(), 1u) << listed.dump();
  EXPECT_EQ(listed[0]["path"], at("a.txt"));
  EXPECT_EQ(listed[0]["size"], 3);
  // Seconds on disk become milliseconds in the reply, hence the three extra zeros.
  EXPECT_EQ(listed[0]["modified"], 1'700'000'000'000);

  // The workspace root changes nothing without a registry of Workspace Folders.
  fs::create_directory(at("ws"));
  auto with_root = *json::parse(call("read_directory", R"({"path":)" + quoted(root()) +
                                                           R"(,"activeWorkspaceRoot":)" + quoted(at("ws")) + "}"));
  for (const auto& e : with_root) EXPECT_EQ(e["is_workspace"], false);

  struct Case {
    std::string body;
    std::string expected;
  } cases[] = {
      {path_body(at("a.txt")), "error: Path is not a directory"},
      {path_body(at("missing")), "error: Directory does not exist"},
      {path_body("a/relative"), "error: Path is not absolute: a/relative"},
      {R"({"path":")" + root() + R"(\u0000/x"})", "error: Path contains a NUL byte"},
      {"{}", "error: invalid args `path` for command `read_directory`: command read_directory missing required key path"},
  };
  for (const auto& c : cases) EXPECT_EQ(call("read_directory", c.body), c.expected) << c.body;
}

TEST_F(ListingCommandsTest, PluginDirectoryReadAndPathEntry) {
  write_text(at("a.txt"), "");
  auto result = *json::parse(call("read_plugin_directory_cmd", R"({"path":)" + quoted(root()) +
                                                                   R"(,"activeWorkspaceRoot":null})"));
  EXPECT_EQ(result["entries"].size(), 1u);
  EXPECT_EQ(result["failures"], json::Value::array());
  // Here activeWorkspaceRoot is left out, above it is null; both are accepted.
  EXPECT_EQ(call("read_plugin_directory_cmd", path_body(at("a.txt"))), "error: Path is not a directory");

  auto entry = *json::parse(call("get_path_entry_cmd", path_body(at("a.txt"))));
  EXPECT_EQ(entry["name"], "a.txt");
  EXPECT_EQ(entry["is_file"], true);
  // The root folder has no last component that could serve as the entry's name.
  EXPECT_EQ(call("get_path_entry_cmd", path_body("/")), "error: Path has no file name");
  EXPECT_EQ(call("get_path_entry_cmd", path_body(at("gone"))), "error: No such file or directory (os error 2)");
}

TEST_F(ListingCommandsTest, RecursiveListingsThroughTheChannel) {
  fs::create_directories(at("a/b"));
  write_text(at("a/b/pic.png"), "x");
  // The PDF is there to be left out: only the picture, two levels down, counts as media.
  write_text(at("a/b/doc.pdf"), "x");
  auto media = *json::parse(call("read_directory_recursive_cmd", path_body(root())));
  ASSERT_EQ(media.size(), 1u);
  EXPECT_EQ(media[0]["path"], at("a/b/pic.png"));

  // A stop path drops the folder itself as well as what lies below it. It is given as a/b/ and
  // still matches a/b, so only a is left.
  EXPECT_EQ(call("list_directories_recursive_cmd",
                 R"({"path":)" + quoted(root()) + R"(,"stopPaths":[)" + quoted(at("a/b/")) + "]}"),
            R"([{"path":)" + quoted(at("a")) + R"(,"name":"a"}])");
  EXPECT_EQ(call("list_directories_recursive_cmd", R"({"path":)" + quoted(at("a/b/pic.png")) + R"(,"stopPaths":[]})"),
            "error: Path is not a directory");
}

TEST_F(ListingCommandsTest, ResolveTypedFolderPaths) {
  fs::create_directories(at("home/Documents"));
  fs::create_directory(at("Program Files"));
  write_text(at("file.txt"), "");
  fs::create_directory_symlink(at("Program Files"), at("pf-link"));
  // HOME belongs to the whole process. Its value is copied because setenv may invalidate the
  // pointer getenv returned.
  const char* saved = std::getenv("HOME");
  std::string old_home = saved ? saved : "";
  ::setenv("HOME", at("home").c_str(), 1);
  // The command resolves links, so expected paths are resolved as well: pf-link must answer the
  // folder it points to.
  auto canonical = [](const std::string& p) { return "\"" + fs::canonical(p).string() + "\""; };

  // Outer blanks and paired quotes are dropped, extra slashes collapse, and ~ stands for HOME
  // before either kind of slash. An absolute path after "~/" answers that path, not one below
  // home. An unknown user and $HOME are not expanded and end as folders that do not exist.
  struct Case {
    std::string typed;
    std::string expected;
  } cases[] = {
      {"  \"" + at("Program Files") + "\"  ", canonical(at("Program Files"))},
      {at("Program Files") + "/", canonical(at("Program Files"))},
      {root() + "//Program Files", canonical(at("Program Files"))},
      {at("pf-link"), canonical(at("Program Files"))},
      {"~", canonical(at("home"))},
      {"~/Documents", canonical(at("home/Documents"))},
      {"~\\Documents", canonical(at("home/Documents"))},
      {"~/" + root(), canonical(root())},
      {"\"", "error: Directory does not exist"},
      {"~no-such-user-here", "error: Directory does not exist"},
      {"$HOME", "error: Directory does not exist"},
      {at("file.txt"), "error: Path is not a directory"},
      {" \t ", "error: Path is empty"},
      {"", "error: Path is empty"},
  };
  for (const auto& c : cases) EXPECT_EQ(call("resolve_explorer_directory_cmd", path_body(c.typed)), c.expected) << c.typed;
  EXPECT_EQ(call("resolve_explorer_directory_cmd", R"({"path":"/tmp\u0000/x"})"), "error: Path contains a NUL byte");

  // A variable that was unset before must be removed again; an empty HOME would be a different
  // environment for later tests.
  if (saved) {
    ::setenv("HOME", old_home.c_str(), 1);
  } else {
    ::unsetenv("HOME");
  }
}

TEST_F(ListingCommandsTest, LinkInfoOfABatch) {
  fs::create_directory(at("dir"));
  fs::create_directory_symlink(at("dir"), at("link"));
  fs::create_symlink("nowhere", at("dangling"));
  EXPECT_EQ(call("get_paths_link_info_cmd", R"({"paths":[]})"), "{}");
  auto info = *json::parse(call("get_paths_link_info_cmd", R"({"paths":[)" + quoted(at("link")) + "," +
                                                              quoted(at("dangling")) + "," + quoted(at("link")) +
                                                              R"(,"link",)" + quoted(at("dir")) + "]}"));
  // Five paths were asked, at("link") twice. The reply is an object keyed by path, so the repeat
  // adds no key and four remain.
  EXPECT_EQ(info.size(), 4u);
  EXPECT_EQ(info[at("link")]["symlink_target"], fs::canonical(at("dir")).string());
  EXPECT_EQ(info[at("dangling")]["symlink_broken"], true);
  // A broken link answers its target as stored in the link, while a working one answers the
  // resolved path.
  EXPECT_EQ(info[at("dangling")]["symlink_target"], "nowhere");
  // The bare relative "link" is answered like a plain folder, not with an error, so one odd path
  // does not cost the batch.
  for (const std::string& key : {std::string("link"), at("dir")}) {
    EXPECT_EQ(info[key].dump(), R"({"is_symlink":false,"symlink_broken":false,"symlink_target":null})") << key;
  }
}

TEST_F(ListingCommandsTest, StatFileAnswersSizeAndTime) {
  write_text(at("empty"), "");
  // 1'650'000'000 s and 250'000'000 ns make 1650000000250 ms.
  testing::set_modified(at("empty"), 1'650'000'000, 250'000'000);
  write_text(at("old"), "12345");
  // A time before 1970 is answered as 0, not as a negative number.
  testing::set_modified(at("old"), -10);
  fs::create_directory(at("dir"));
  // The link is followed: its reply has the five bytes and the time of the file it points to.
  fs::create_symlink(at("old"), at("old-link"));
  struct Case {
    std::string path;
    std::string expected;
  } cases[] = {
      {at("empty"), R"({"size":0,"modified":1650000000250})"},
      {at("old"), R"({"size":5,"modified":0})"},
      {at("old-link"), R"({"size":5,"modified":0})"},
      {at("dir"), "error: Path is not a file"},
      {at("missing"), "error: File does not exist"},
      {"old", "error: Path is not absolute: old"},
  };
  for (const auto& c : cases) EXPECT_EQ(call("stat_file_cmd", path_body(c.path)), c.expected) << c.path;
}

}  // namespace
}  // namespace quorex::commands
