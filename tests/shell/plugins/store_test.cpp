/*
 * Tests the key-value store plug-in against real files in a temporary folder. Loading a path
 * yields a resource id, and the later commands name the store by that id. Values live in memory
 * until save, or until a change when autoSave is on. A second harness stands for a new process, as
 * it can learn the values only from the file. The tests also read the file directly, to show when
 * it is written and that a broken or blocked file costs no data.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "shell/plugins/plugin_harness.h"
#include "shell/plugins/plugins.h"
#include "support/temp_dir.h"

namespace quorex::shell {
namespace {

using nlohmann::json;
using testing::PluginHarness;

// A file that cannot be opened reads as empty text, so a missing file shows up as a failed
// comparison.
std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Replaces the contents. The stream is a temporary that closes at the end of the statement, so the
// text is on disk before the next call reads it.
void write_text(const std::filesystem::path& path, const std::string& text) { std::ofstream(path) << text; }

class StorePlugin : public ::testing::Test {
 protected:
  // Returns the resource id as a number, or the error text as a JSON string when loading fails.
  // Options are left out of the arguments unless given.
  json load(PluginHarness& harness, const std::filesystem::path& path, json options = nullptr) {
    json args{{"path", path.string()}};
    if (!options.is_null()) args["options"] = options;
    return harness.value("load", args);
  }

  // Declared first because path_ is built from it. It is also destroyed last, after the harness
  // has waited for its pool.
  testing::TempDir dir_;
  PluginHarness harness_{make_store_plugin()};
  std::filesystem::path path_ = dir_.path() / "settings.json";
};

TEST_F(StorePlugin, SavedValuesComeBackInAFreshProcessInInsertionOrder) {
  const json rid = load(harness_, path_);
  ASSERT_TRUE(rid.is_number()) << rid;
  EXPECT_EQ(harness_.call("set", {{"rid", rid}, {"key", "zeta"}, {"value", {{"dark", true}}}}), "null");
  EXPECT_EQ(harness_.call("set", {{"rid", rid}, {"key", "alpha"}, {"value", 3}}), "null");
  EXPECT_FALSE(std::filesystem::exists(path_));  // nothing is written before save
  EXPECT_EQ(harness_.call("save", {{"rid", rid}}), "null");
  // These JSON objects compare without regard to key order, so this line checks the contents
  // alone; the order is checked below through keys and entries.
  EXPECT_EQ(json::parse(read_text(path_)), (json{{"zeta", {{"dark", true}}}, {"alpha", 3}}));

  PluginHarness later(make_store_plugin());
  const json again = load(later, path_);
  // Sorted keys would put alpha first, so zeta in front proves that the order of insertion
  // survived the file.
  EXPECT_EQ(later.value("keys", {{"rid", again}}), (json{"zeta", "alpha"}));
  EXPECT_EQ(later.value("entries", {{"rid", again}}), json::parse(R"([["zeta",{"dark":true}],["alpha",3]])"));
  EXPECT_EQ(later.value("values", {{"rid", again}}), json::parse(R"([{"dark":true},3])"));
  // get answers a pair of value and whether the key exists, here 3 and true. A missing key gives
  // null and false.
  EXPECT_EQ(later.value("get", {{"rid", again}, {"key", "alpha"}}), json::parse("[3,true]"));
  EXPECT_EQ(later.value("get", {{"rid", again}, {"key", "missing"}}), json::parse("[null,false]"));
  EXPECT_EQ(later.value("length", {{"rid", again}}), 2);
}

TEST_F(StorePlugin, KeyOperations) {
  // There is no file yet, so the store starts out with the defaults.
  const json rid = load(harness_, path_, {{"defaults", {{"theme", "light"}}}});
  EXPECT_EQ(harness_.value("get", {{"rid", rid}, {"key", "theme"}}), json::parse(R"(["light",true])"));
  harness_.call("set", {{"rid", rid}, {"key", "n"}, {"value", nullptr}});
  EXPECT_EQ(harness_.value("has", {{"rid", rid}, {"key", "n"}}), true);  // a null value still exists
  // Only the second element tells a stored null from a missing key, which would give [null,false].
  EXPECT_EQ(harness_.value("get", {{"rid", rid}, {"key", "n"}}), json::parse("[null,true]"));
  EXPECT_EQ(harness_.value("delete", {{"rid", rid}, {"key", "n"}}), true);
  // The answer says whether something was removed, so deleting the same key again is no error but
  // gives false.
  EXPECT_EQ(harness_.value("delete", {{"rid", rid}, {"key", "n"}}), false);
  EXPECT_EQ(harness_.call("clear", {{"rid", rid}}), "null");
  // clear empties the store altogether, defaults included; reset is what brings the defaults back.
  EXPECT_EQ(harness_.value("length", {{"rid", rid}}), 0);
  EXPECT_EQ(harness_.call("reset", {{"rid", rid}}), "null");
  EXPECT_EQ(harness_.value("entries", {{"rid", rid}}), json::parse(R"([["theme","light"]])"));
  EXPECT_EQ(harness_.call("get", {{"rid", rid}}), "error: missing required key key");
  EXPECT_EQ(harness_.call("get", {{"rid", 999}, {"key", "a"}}), "error: No store with resource id 999");
}

TEST_F(StorePlugin, ManyKeysAreReadInOneCallInTheOrderAsked) {
  const json rid = load(harness_, path_, {{"defaults", {{"theme", "light"}}}});
  harness_.call("set", {{"rid", rid}, {"key", "n"}, {"value", nullptr}});
  harness_.call("set", {{"rid", rid}, {"key", "plugin:a"}, {"value", {{"size", 3}}}});
  // The answers stand in the order of the request, not of the store, and a missing key keeps its
  // place with [null,false]. A caller can therefore match them by position.
  EXPECT_EQ(harness_.value("get_many", {{"rid", rid}, {"keys", {"plugin:a", "missing", "n", "theme"}}}),
            json::parse(R"([[{"size":3},true],[null,false],[null,true],["light",true]])"));
  EXPECT_EQ(harness_.value("get_many", {{"rid", rid}, {"keys", json::array()}}), json::array());
  EXPECT_EQ(harness_.call("get_many", {{"rid", rid}}), "error: missing required key keys");
  // A single string is not taken as a list of one key.
  EXPECT_TRUE(harness_.call("get_many", {{"rid", rid}, {"keys", "plugin:a"}}).starts_with("error: "));
}

TEST_F(StorePlugin, OnePathIsOneStore) {
  // get_store only looks up what is already loaded; before the first load it answers null and
  // opens nothing.
  EXPECT_EQ(harness_.value("get_store", {{"path", path_.string()}}), nullptr);
  const json rid = load(harness_, path_);
  const json other = load(harness_, dir_.path() / "other.json");
  EXPECT_NE(rid, other);
  // The path is written with an extra "." step, yet leads to the same id. Two stores on one file
  // would overwrite each other's changes on save.
  EXPECT_EQ(load(harness_, dir_.path() / "." / "settings.json"), rid);
  EXPECT_EQ(harness_.value("get_store", {{"path", path_.string()}}), rid);
  EXPECT_EQ(harness_.call("load", {{"path", "settings.json"}}), "error: Store path must be absolute");
}

TEST_F(StorePlugin, CorruptFileIsRefusedAndLeftAsItWas) {
  write_text(path_, "{\"a\": 1,");
  const std::string answer = harness_.call("load", {{"path", path_.string()}});
  EXPECT_TRUE(answer.starts_with("error: Failed to parse store " + path_.string() + ": ")) << answer;
  // A failed load must not touch the file, so that its contents can still be rescued by hand.
  EXPECT_EQ(read_text(path_), "{\"a\": 1,");
  // This parses as JSON, so it reaches the second check, that the top level is an object.
  write_text(path_, "[1, 2]");
  EXPECT_TRUE(harness_.call("load", {{"path", path_.string()}}).ends_with(": the file is not a JSON object"));
}

TEST_F(StorePlugin, ReloadReadsTheFileAgainAndKeepsDataWhenItIsBroken) {
  write_text(path_, R"({"a": 1})");
  const json rid = load(harness_, path_);
  write_text(path_, R"({"b": 2})");
  EXPECT_EQ(harness_.call("reload", {{"rid", rid}}), "null");
  // The new contents replace the old ones: a is gone and is not merged with b.
  EXPECT_EQ(harness_.value("keys", {{"rid", rid}}), json{"b"});
  write_text(path_, "not json");
  EXPECT_TRUE(harness_.call("reload", {{"rid", rid}}).starts_with("error: Failed to parse store "));
  // The file has to parse before the data in memory is exchanged, so after the failed reload b is
  // still there.
  EXPECT_EQ(harness_.value("keys", {{"rid", rid}}), json{"b"});
}

TEST_F(StorePlugin, SaveReplacesTheFileInsteadOfRewritingIt) {
  write_text(path_, R"({"old": true})");
  ::chmod(path_.c_str(), 0640);
  const auto linked = dir_.path() / "linked.json";
  // Gives the old file a second name, which makes it visible whether save wrote into that file or
  // put a new one in its place.
  std::filesystem::create_hard_link(path_, linked);
  const json rid = load(harness_, path_);
  harness_.call("set", {{"rid", rid}, {"key", "new"}, {"value", 1}});
  ASSERT_EQ(harness_.call("save", {{"rid", rid}}), "null");
  // A rename leaves the other link on the old contents; an in-place write would not.
  EXPECT_EQ(json::parse(read_text(linked)), (json{{"old", true}}));
  EXPECT_EQ(json::parse(read_text(path_)), (json{{"old", true}, {"new", 1}}));
  struct stat info {};
  ASSERT_EQ(::stat(path_.c_str(), &info), 0);
  // The replacement is a new file, so the mode 0640 of the old one has to be carried over on
  // purpose.
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) names.push_back(entry.path().filename());
  // Directory iteration has no fixed order, hence the sort. The exact list also shows that no
  // temporary file remains after a save.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"linked.json", "settings.json"}));
}

TEST_F(StorePlugin, SaveCreatesMissingFoldersAndReportsFailures) {
  const auto nested = dir_.path() / "a" / "b" / "s.json";
  // Neither a nor b exists yet. Loading accepts that, and the folders are made when the file is
  // first written.
  const json rid = load(harness_, nested, {{"autoSave", true}});
  EXPECT_EQ(harness_.call("set", {{"rid", rid}, {"key", "k"}, {"value", "v"}}), "null");
  EXPECT_EQ(json::parse(read_text(nested)), (json{{"k", "v"}}));  // written by the change itself

  const json blocked = load(harness_, path_);
  // Made after the load, so that the store opens normally and only the final replace step fails.
  std::filesystem::create_directory(path_);  // a folder now stands where the file goes
  EXPECT_EQ(harness_.call("save", {{"rid", blocked}}),
            "error: Failed to replace " + path_.string() + ": Is a directory (os error 21)");
  // The two entries are the folder a from the first half and the folder settings.json.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()), {}), 2);  // no temporary left
}

}  // namespace
}  // namespace quorex::shell
