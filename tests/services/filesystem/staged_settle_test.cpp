/*
 * Plants the hidden staged names that killed writers would leave in a folder, then checks what the
 * next write there, or a start, makes of them. The first test crosses each kind of leftover with
 * each trigger and compares the complete folder listing afterwards. The second covers the opposite
 * rule: names registered through LiveStagedNames stay while their holder exists.
 */
#include "services/filesystem/staged_settle.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/staged_name.h"
#include "lib/home_claim.h"
#include "services/archive/archive_compress.h"
#include "services/archive/archive_extract.h"
#include "services/archive/archive_fixtures.h"
#include "services/file_ops/file_tree.h"
#include "services/file_ops/transfer.h"
#include "services/filesystem/atomic_write.h"

namespace quorex::services {
namespace {

namespace fs = std::filesystem;
using testing::FileTree;

// What each writer leaves when it is killed after staging under a hidden name (its lock gone
// with it), and what the next write in that folder, or a start, makes of it.
struct Leftover {
  // Doubles as the content of a file leftover, which is how the check on gone.txt recognises the
  // item put back there.
  const char* writer;
  std::string name;
  bool folder;
  // The special value "self" means the leftover keeps its staged name; anything else but nullptr
  // is the name it is restored to.
  const char* settled_as;  // the name it ends under; none: removed
};

// Most kinds hold unfinished new data and are removed. A replaced item is the user's old file, so
// it goes back to gone.txt, a name nothing else in the folder holds.
std::vector<Leftover> leftovers() {
  namespace k = staged_kind;
  return {
      {"copy", staged_name("copied.bin", k::copy), false, nullptr},
      {"home save", staged_name("notes.txt", k::save), false, nullptr},
      {"text save or image edit", staged_name("notes.txt", k::autosave), false, nullptr},
      {"compress", staged_name("out.zip", k::compress), false, nullptr},
      {"extraction", staged_name("out", k::extract), true, nullptr},
      {"replace, its new item", staged_name("notes.txt", k::replace), false, nullptr},
      {"replace, the old item set aside", staged_name("gone.txt", k::replaced), false, "gone.txt"},
      {"an earlier version's copy", ".quorex-copy-0b9a8f52-5f2c-4c1e-9d6a-0a1b2c3d4e5f", false, nullptr},
      {"folder bundle stage, left to its journal", staged_name("presentation.json", k::write), false, "self"},
  };
}

TEST(StagedSettle, EveryWritersLeftoverIsSettledAtTheNextWriteThereAndAtAStart) {
  struct NextWrite {
    const char* name;
    // A failed ASSERT inside one of these lambdas leaves only the lambda, so the listing checks
    // after the run still take place and may fail as well.
    std::function<void(const FileTree& tree)> run;
    std::set<std::string> made;  // what the write itself adds to the folder
    const char* notes;           // notes.txt afterwards
  };
  const std::vector<NextWrite> writes = {
      {"a copy into it",
       [](const FileTree& tree) {
         // The source lies in src, outside the folder being settled, so only the copied result
         // shows up in dest.
         ASSERT_TRUE(file_ops::copy_files({tree.path("src/new.txt")}, tree.path("dest"),
                                          file_ops::ConflictResolution::Rename));
       },
       {"new.txt"}, "old"},
      {"a save there",
       [](const FileTree& tree) { ASSERT_TRUE(replace_file_contents(tree.path("dest/notes.txt"), "new")); }, {}, "new"},
      {"a compress there",
       [](const FileTree& tree) {
         ASSERT_TRUE(archive::archive_compress({tree.path("src/new.txt")}, tree.path("dest/made.zip"),
                                               archive::CompressFormat::Zip, std::nullopt, false));
       },
       {"made.zip"}, "old"},
      {"an extraction there",
       [](const FileTree& tree) {
         ASSERT_TRUE(archive::archive_extract(tree.path("src/a.zip"), fs::path(tree.path("dest/unpacked")), std::nullopt));
       },
       {"unpacked"}, "old"},
      {"a start", [](const FileTree& tree) { lib::sweep_home_staged_names(tree.path("")); }, {}, "old"},
  };
  for (const NextWrite& write : writes) {
    SCOPED_TRACE(write.name);
    // A fresh tree for each trigger, so one run can't tidy up for the next.
    FileTree tree;
    tree.write("src/new.txt", "new");
    ASSERT_TRUE(quorex::testing::write_fixture(tree.path("src/a.zip"), quorex::testing::FixtureFormat::Zip,
                                                {quorex::testing::file("inside.txt", "in")}));
    // Several leftovers were staged for this same name. Unless the write itself replaces it, the
    // file must still read "old", which shows that no staged content was moved over it.
    tree.write("dest/notes.txt", "old");
    std::set<std::string> expected = write.made;
    expected.insert("notes.txt");
    for (const Leftover& left : leftovers()) {
      if (left.folder) {
        // The folder is given a file, so settling it has to remove a tree and not just an empty
        // directory.
        tree.write("dest/" + left.name + "/half.bin", "half");
      } else {
        tree.write("dest/" + left.name, left.writer);
      }
      if (left.settled_as != nullptr) expected.insert(std::string(left.settled_as) == "self" ? left.name : left.settled_as);
    }

    write.run(tree);

    std::set<std::string> names;
    // Directory iteration also returns dot names, so a hidden leftover that wasn't settled makes
    // the sets differ.
    for (const auto& entry : fs::directory_iterator(tree.path("dest"))) names.insert(entry.path().filename().native());
    EXPECT_EQ(names, expected);
    EXPECT_EQ(FileTree::read(tree.path("dest/notes.txt")), write.notes);
    EXPECT_EQ(FileTree::read(tree.path("dest/gone.txt")), "replace, the old item set aside");
  }
}

// A name a live writer of this process holds stays, file or folder.
TEST(StagedSettle, ALiveWritersStagedNamesStay) {
  FileTree tree;
  // Both kinds used here, replace and extract, are removed in the test above, so their survival is
  // down to the registration alone.
  const fs::path file = tree.write("dest/" + staged_name("notes.txt", staged_kind::replace), "copying");
  const fs::path folder = tree.dir("dest/" + staged_name("out", staged_kind::extract));
  // Has to be in place before settling starts, and it lasts to the end of the test so the checks
  // run while the names are still held.
  LiveStagedNames live({file, folder});
  settle_staged_names(tree.path("dest"));
  EXPECT_TRUE(fs::exists(file));
  EXPECT_TRUE(fs::exists(folder));
}

}  // namespace
}  // namespace quorex::services
