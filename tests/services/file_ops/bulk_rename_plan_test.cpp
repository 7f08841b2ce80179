/*
 * Checks the rules a bulk rename must pass before anything is moved, first for a single
 * destination name, then for a whole plan against real files in a temporary folder.
 * plan_bulk_rename returns either one item for each requested pair, in the same order, or the
 * message of the first rule broken. Name rules follow Windows whatever the platform, and plan
 * messages end with the offending path where there is one.
 */
#include "services/file_ops/bulk_rename_plan.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/tree_snapshot.h"
#include "support/temp_dir.h"

namespace quorex::services::file_ops {
namespace {

namespace fs = std::filesystem;
using testing::write_text;

TEST(DestinationNameRules, FirstBrokenRuleInOrder) {
  struct Case {
    std::string name;
    std::optional<std::string> message;
  };
  // Order shows in "a:b.", which breaks both the character rule and the trailing dot rule but
  // reports the first. A reserved name is matched without regard to case on the part before the
  // first dot, so "Nul.tar.gz" reports "NUL", while "CONX" passes.
  const std::vector<Case> cases = {
      {".", "\".\" is not a valid destination name"},
      {"..", "\"..\" is not a valid destination name"},
      {"", "Destination name cannot be empty"},
      {"a\\b", "Destination name contains a path separator or null character"},
      {std::string("a\0b", 3), "Destination name contains a path separator or null character"},
      {"a<b", "Destination name contains a character Windows does not allow"},
      {"what?", "Destination name contains a character Windows does not allow"},
      {"a:b.", "Destination name contains a character Windows does not allow"},
      {"trailing ", "Windows destination names cannot end with a dot or space"},
      {"trailing.", "Windows destination names cannot end with a dot or space"},
      {"con.txt", "\"CON\" is reserved by Windows"},
      {"Nul.tar.gz", "\"NUL\" is reserved by Windows"},
      {"lpt9", "\"LPT9\" is reserved by Windows"},
      {"COM0", std::nullopt},
      {"LPT0", std::nullopt},
      {"CONX", std::nullopt},
      {"tab\there", std::nullopt},
      {".profile", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(destination_name_error(c.name), c.message) << c.name;
}

// Lower-casing must reach beyond ASCII, so "É" becomes "é". A byte that is not valid UTF-8 becomes
// U+FFFD instead of failing.
TEST(PathComparisonKey, FullUnicodeLowerCaseAndReplacedInvalidBytes) {
  EXPECT_EQ(path_comparison_key("/D/ÉCOLE.TXT"), "/d/école.txt");
  EXPECT_EQ(path_comparison_key(fs::path("/d/a\xff")), "/d/a\xEF\xBF\xBD");
}

// Each test gets a new fixture object and so its own folder, with the files written again by
// SetUp.
class BulkRenamePlan : public ::testing::Test {
 protected:
  void SetUp() override {
    write_text(at("a.txt"), "a");
    write_text(at("b.txt"), "b");
    write_text(at("stray.txt"), "stray");
    write_text(at("sub/inner.txt"), "inner");
    fs::create_directories(at("other"));
    // A link whose target does not exist: following it finds nothing, yet the name "ghost" is
    // taken.
    fs::create_symlink(at("missing-target"), at("ghost"));
  }
  std::string at(const std::string& name) const { return (dir_.path() / name).string(); }
  BulkRenamePath pair(const std::string& from, const std::string& to) const { return {at(from), at(to)}; }

  testing::TempDir dir_;
};

TEST_F(BulkRenamePlan, RefusesTheFirstBrokenRule) {
  struct Case {
    std::string label;
    std::vector<BulkRenamePath> paths;
    std::string message;
  };
  // Each case breaks the rule in its label. "Identical by components" differs by a trailing slash
  // alone. In the folder case the descendant comes first in the list, and the message still names
  // it and not the folder. "stray.txt" is occupied because no pair moves it away, and "ghost"
  // shows that the check must look at the link itself, not its target.
  const std::vector<Case> cases = {
      {"empty", {}, "Bulk Rename plan is empty"},
      {"relative", {{"a.txt", at("c.txt")}}, "Bulk Rename paths must be absolute"},
      {"identical", {pair("a.txt", "a.txt")}, "Source and destination are identical: " + at("a.txt")},
      {"identical by components",
       {{at("a.txt"), at("a.txt") + "/"}},
       "Source and destination are identical: " + at("a.txt")},
      {"other folder",
       {pair("a.txt", "other/a.txt")},
       "Bulk Rename cannot move an item to another folder: " + at("other/a.txt")},
      {"no file name", {{at("a.txt"), at("..")}}, "Destination has no valid filename: " + at("..")},
      {"name not text", {pair("a.txt", "bad\xff")}, "Destination has no valid filename: " + at("bad\xff")},
      {"reserved", {pair("a.txt", "con.txt")}, "\"CON\" is reserved by Windows: " + at("con.txt")},
      {"trailing dot", {pair("a.txt", "a.")}, "Windows destination names cannot end with a dot or space: " + at("a.")},
      {"missing source", {pair("nothing.txt", "c.txt")}, "Source path no longer exists: " + at("nothing.txt")},
      {"duplicate source", {pair("a.txt", "c.txt"), pair("a.txt", "d.txt")}, "Duplicate source path: " + at("a.txt")},
      {"destinations differing in case",
       {pair("a.txt", "c.txt"), pair("b.txt", "C.TXT")},
       "Duplicate destination path: " + at("C.TXT")},
      {"folder with descendant",
       {pair("sub/inner.txt", "sub/inner2.txt"), pair("sub", "sub2")},
       "A selected folder and its descendant cannot be renamed together: " + at("sub/inner.txt")},
      {"occupied",
       {pair("a.txt", "c.txt"), pair("b.txt", "stray.txt")},
       "Destination is occupied outside this rename: " + at("stray.txt")},
      {"dangling link occupies",
       {pair("a.txt", "ghost")},
       "Destination is occupied outside this rename: " + at("ghost")},
  };
  for (const auto& c : cases) {
    auto plan = plan_bulk_rename(c.paths);
    // Stops the test if a plan was made, because there is then no error to read on the next line.
    ASSERT_FALSE(plan) << c.label;
    EXPECT_EQ(plan.error(), c.message) << c.label;
  }
}

TEST_F(BulkRenamePlan, AcceptsSwapsCaseChangesAndLinksAsSources) {
  // A destination that exists is allowed when the plan also moves it away, as in the swap. "A.txt"
  // may be the very file being renamed where the file system ignores case. "ghost" as a source
  // shows that a dangling link counts as existing.
  const std::vector<std::vector<BulkRenamePath>> accepted = {
      {pair("a.txt", "b.txt"), pair("b.txt", "a.txt")},
      {pair("a.txt", "A.txt")},
      {pair("ghost", "phantom"), pair("sub", "COM0")},
  };
  for (const auto& paths : accepted) {
    auto plan = plan_bulk_rename(paths);
    ASSERT_TRUE(plan) << plan.error();
    ASSERT_EQ(plan->size(), paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
      EXPECT_EQ((*plan)[i].source, paths[i].source);
      EXPECT_EQ((*plan)[i].destination_path, fs::path(paths[i].destination));
      // Planning moves nothing, so the current path still equals the original and the state is
      // in_place.
      EXPECT_EQ((*plan)[i].current_path, (*plan)[i].original_path);
      EXPECT_EQ((*plan)[i].state, BulkRenameItemState::in_place);
    }
  }
}

TEST_F(BulkRenamePlan, ADestinationHeldThroughAnotherSpellingOfTheSamePathIsOccupiedByThePlan) {
  // ".../sub/../b.txt" is a source of the plan by canonical path, not by comparison key.
  auto plan = plan_bulk_rename({{at("sub/../b.txt"), at("sub/../q.txt")}, pair("a.txt", "b.txt")});
  // "a.txt" may take "b.txt" because the first pair moves that file to "q.txt". Comparing the
  // spellings alone would miss this and report the destination as occupied.
  EXPECT_TRUE(plan) << plan.error();
}

}  // namespace
}  // namespace quorex::services::file_ops
