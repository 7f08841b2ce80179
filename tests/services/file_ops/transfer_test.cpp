/*
 * Tests copying, moving and linking items into a folder, with a row per source telling where it
 * went or why it failed. Each item is placed according to a conflict choice: take a free name,
 * skip, or replace, where a replaced item goes to the trash and two folders are merged. Most tests
 * use the real disk, and some swap in steps that fail at a chosen file or folder. Moves between
 * file systems need a second device and are skipped without one. The last tests stop the work part
 * way and check what the next write in that folder makes of the remains.
 */
#include "services/file_ops/transfer.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/trash.h"
#include "services/file_ops/file_tree.h"
#include "services/filesystem/staged_settle.h"
#include "support/kill_mid_write.h"

namespace quorex::services::file_ops {
namespace {

namespace fs = std::filesystem;
using testing::FileTree;

}  // namespace

// Placed outside the unnamed namespace, beside the type it prints, because GoogleTest finds it by
// argument-dependent lookup. Without it a failed comparison of rows would be hard to read.
void PrintTo(const FileOperation& row, std::ostream* out) {
  *out << "{" << row.source << " -> " << row.destination << ", " << (row.success ? "ok" : "failed") << ", "
       << row.error.value_or("no error") << ", " << row.was_renamed.value_or("not renamed") << "}";
}

namespace {

using R = ConflictResolution;

// The expected row for a success. `renamed` is given only where a numbered name was chosen, and
// then holds the bare file name, not the path.
FileOperation ok(const std::string& source, const std::string& destination,
                 std::optional<std::string> renamed = std::nullopt) {
  return {source, destination, true, std::nullopt, std::move(renamed)};
}

TEST(ConflictResolutionText, OnlyExactReplaceAndSkipAfterLowerCasing) {
  struct Case {
    const char* text;
    R expected;
  };
  // Unknown words fall back to Rename, the choice that leaves existing items alone. Text is not
  // trimmed, so " replace" with its leading space counts as unknown.
  for (const Case& c : {Case{"replace", R::Replace}, Case{"REPLACE", R::Replace}, Case{"Skip", R::Skip},
                        Case{"rename", R::Rename}, Case{"overwrite", R::Rename}, Case{"", R::Rename},
                        Case{" replace", R::Rename}}) {
    EXPECT_EQ(parse_conflict_resolution(c.text), c.expected) << '"' << c.text << '"';
  }
}

TEST(UniqueDestinationPath, NumbersTheStemBeforeTheLastDot) {
  FileTree tree;
  for (const char* taken : {"notes.txt", "notes (1).txt", ".env", "a.b.c", "Makefile", "archive.tar.gz"}) {
    tree.write(taken, "");
  }
  // The link has no target, yet it occupies its name, so the answer for it must be "dangling (1)".
  fs::create_symlink(tree.path("nowhere"), tree.path("dangling"));
  struct Case {
    const char* name;
    const char* expected;
  };
  // The number goes before the last dot only: "archive.tar.gz" gives "archive.tar (1).gz". The dot
  // that starts ".env" does not begin an extension, so the number goes at the end there.
  // "notes.txt" gets 2 because 1 is taken as well.
  for (const Case& c : {Case{"notes.txt", "notes (2).txt"}, Case{".env", ".env (1)"}, Case{"a.b.c", "a.b (1).c"},
                        Case{"Makefile", "Makefile (1)"}, Case{"archive.tar.gz", "archive.tar (1).gz"},
                        Case{"free.txt", "free.txt"}, Case{"dangling", "dangling (1)"}}) {
    EXPECT_EQ(unique_destination_path(tree.path(""), c.name), fs::path(tree.path(c.expected))) << c.name;
  }
}

TEST(UniqueDestinationPath, AnswersNothingWhenEveryNumberIsTaken) {
  FileTree tree;
  tree.write("x", "");
  // The search gives up after 10000, so the plain name and every number up to that must be taken
  // for it to answer nothing.
  for (int n = 1; n <= 10000; ++n) tree.write("x (" + std::to_string(n) + ")", "");
  EXPECT_EQ(unique_destination_path(tree.path(""), "x"), std::nullopt);
  auto rows = copy_files({tree.write("src/x", "new")}, tree.path(""), R::Rename).value();
  EXPECT_FALSE(rows[0].success);
  // The last name tried keeps its empty contents, so running out of numbers does not end in an
  // overwrite.
  EXPECT_EQ(FileTree::read(tree.path("x (10000)")), "");
}

TEST(Transfer, DestinationChecksFailTheWholeCall) {
  FileTree tree;
  std::string file = tree.write("file", "");
  std::string source = tree.write("s", "x");
  EXPECT_EQ(copy_files({source}, tree.path("missing"), R::Rename).error(), "Destination directory does not exist");
  EXPECT_EQ(move_files({source}, file, R::Rename, nullptr).error(), "Destination is not a directory");
  // An empty selection is a success without rows, not an error, as long as the folder is there.
  EXPECT_EQ(symlink_files({}, tree.dir("d"), R::Rename).value(), std::vector<FileOperation>{});
  EXPECT_TRUE(FileTree::exists(source));
}

// Enough sources for the copy to share them out: every file lands whole, the rows in the
// sources' order; with names that clash, the free names follow that order too.
TEST(Transfer, ManySourcesAllLandInTheirOrder) {
  FileTree tree;
  constexpr int kFiles = 1'500;
  std::vector<std::string> sources;
  for (int i = 0; i < kFiles; ++i) sources.push_back(tree.write("src/f" + std::to_string(i) + ".txt", std::to_string(i)));
  // The missing source sits at index 3 and shifts the later ones: f2 is at 2 and f3 at 4. Its row
  // must stay in that place even when the copies are shared out.
  sources.insert(sources.begin() + 3, tree.path("src/missing"));
  std::string dest = tree.dir("dest");
  auto rows = copy_files(sources, dest, R::Rename).value();
  ASSERT_EQ(rows.size(), sources.size());
  EXPECT_EQ(rows[3].error, "Source does not exist");
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i == 3) continue;
    const std::string name = fs::path(sources[i]).filename().native();
    ASSERT_EQ(rows[i], ok(sources[i], dest + "/" + name));
    ASSERT_EQ(FileTree::read(dest + "/" + name), FileTree::read(sources[i]));
  }
  // The count matches the good sources exactly, so no staged file has been left among them.
  EXPECT_EQ(std::distance(fs::directory_iterator(dest), fs::directory_iterator()), kFiles);

  std::vector<std::string> clashing;
  // Neighbours share a name: i = 0 gives "other/0/f0.txt" and i = 1 gives "other/1/f0.txt". As
  // "f0.txt" is already in `dest` from the first copy, they must become (1) and (2) in that order.
  // The last, i = 1499, is the second f749, hence "f749 (2).txt".
  for (int i = 0; i < kFiles; ++i) clashing.push_back(tree.write("other/" + std::to_string(i % 2) + "/f" + std::to_string(i / 2) + ".txt", "x"));
  rows = copy_files(clashing, dest, R::Rename).value();
  EXPECT_EQ(rows[0], ok(clashing[0], dest + "/f0 (1).txt", "f0 (1).txt"));
  EXPECT_EQ(rows[1], ok(clashing[1], dest + "/f0 (2).txt", "f0 (2).txt"));
  EXPECT_EQ(rows[kFiles - 1].was_renamed, "f" + std::to_string(kFiles / 2 - 1) + " (2).txt");
}

TEST(Transfer, BadSourcesFailTheirRowOnly) {
  FileTree tree;
  std::string dest = tree.dir("dest");
  fs::create_symlink(tree.path("gone"), tree.path("broken"));
  std::string good = tree.write("good.txt", "g");
  // "/" exists but has no file name to place in the destination, so it is refused for another
  // reason than the missing path. Both leave the destination text empty, and the good source after
  // them is still copied.
  auto rows = copy_files({tree.path("missing"), "/", good}, dest, R::Rename).value();
  EXPECT_EQ(rows[0], (FileOperation{tree.path("missing"), "", false, "Source does not exist", std::nullopt}));
  EXPECT_EQ(rows[1], (FileOperation{"/", "", false, "Invalid source path", std::nullopt}));
  EXPECT_EQ(rows[2], ok(good, dest + "/good.txt"));
  // A link is made to what a link points at, so a dangling one has nothing to link to.
  EXPECT_EQ(symlink_files({tree.path("broken")}, dest, R::Rename).value()[0].error, "Source does not exist");
}

TEST(Transfer, ADanglingLinkIsCopiedAndMovedAsTheLinkItIs) {
  FileTree tree;
  fs::create_symlink(tree.path("gone"), tree.path("broken"));
  // Existence is judged on the link itself here, unlike in `symlink_files`, which needs a target
  // to point at.
  EXPECT_EQ(copy_item(tree.path("broken"), tree.dir("copied"), R::Rename), ok(tree.path("broken"), tree.path("copied/broken")));
  EXPECT_EQ(move_item(tree.path("broken"), tree.dir("moved"), R::Rename), ok(tree.path("broken"), tree.path("moved/broken")));
  EXPECT_EQ(fs::read_symlink(tree.path("copied/broken")), tree.path("gone"));
  EXPECT_EQ(fs::read_symlink(tree.path("moved/broken")), tree.path("gone"));
  EXPECT_FALSE(FileTree::exists(tree.path("broken")));
}

TEST(Transfer, NewItemsNeverWriteThroughALinkHoldingTheirName) {
  FileTree tree;
  std::string dest = tree.dir("dest");
  // The link leads to a path that does not exist, so opening "f.txt" for writing would quietly
  // create "victim" elsewhere. The name has to count as taken instead.
  fs::create_symlink(tree.path("victim"), dest + "/f.txt");
  std::string source = tree.write("f.txt", "new");
  EXPECT_EQ(copy_item(source, dest, R::Rename), ok(source, dest + "/f (1).txt", "f (1).txt"));
  EXPECT_EQ(copy_item(source, dest, R::Skip).error, "Skipped (file exists)");
  EXPECT_FALSE(FileTree::exists(tree.path("victim")));
  EXPECT_TRUE(fs::is_symlink(dest + "/f.txt"));
}

TEST(Transfer, EachConflictChoiceForFiles) {
  for (bool moving : {false, true}) {
    SCOPED_TRACE(moving ? "move" : "copy");
    FileTree tree;
    std::string dest = tree.dir("dest");
    tree.write("dest/notes.txt", "old");
    tree.write("dest/notes (1).txt", "older");
    // Runs the same case as a move or a copy, since both must resolve conflicts alike and differ
    // only in what becomes of the source.
    auto place = [&](const std::string& source, R resolution) {
      return moving ? move_item(source, dest, resolution) : copy_item(source, dest, resolution);
    };

    std::string a = tree.write("a/notes.txt", "renamed");
    EXPECT_EQ(place(a, R::Rename), ok(a, dest + "/notes (2).txt", "notes (2).txt"));
    EXPECT_EQ(FileTree::read(dest + "/notes (2).txt"), "renamed");

    std::string b = tree.write("b/notes.txt", "skipped");
    // A skip is reported as a success that also carries a text in `error`, with the occupied path
    // as destination. Callers that look at `error` alone would take it for a failure.
    EXPECT_EQ(place(b, R::Skip), (FileOperation{b, dest + "/notes.txt", true, "Skipped (file exists)", std::nullopt}));
    EXPECT_EQ(FileTree::read(dest + "/notes.txt"), "old");
    // Holds for the move too: a skipped source must stay where it is.
    EXPECT_TRUE(FileTree::exists(b));

    std::string c = tree.write("c/notes.txt", "replacing");
    EXPECT_EQ(place(c, R::Replace), ok(c, dest + "/notes.txt"));
    EXPECT_EQ(FileTree::read(dest + "/notes.txt"), "replacing");
    // The replaced file can be fetched back from the trash under its own name.
    EXPECT_EQ(FileTree::read((tree.trash() / "files" / "notes.txt").native()), "old");
    EXPECT_EQ(FileTree::exists(c), !moving);
  }
}

TEST(Transfer, CopyKeepsPermissionsAndModificationTime) {
  FileTree tree;
  std::string source = tree.write("script.sh", "#!/bin/sh\n");
  ::chmod(source.c_str(), 0751);
  // The first time is the access time and the second the modification time; only the second is
  // checked, since reading the source may change the first.
  const struct timespec times[2] = {{1'500'000'000, 0}, {1'600'000'000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, source.c_str(), times, 0), 0);
  auto rows = copy_files({source}, tree.dir("dest"), R::Rename).value();
  ASSERT_TRUE(rows[0].success) << rows[0].error.value_or("");
  struct stat info {};
  ASSERT_EQ(::stat(tree.path("dest/script.sh").c_str(), &info), 0);
  // The mask drops the file type bits and keeps the permissions together with the setuid, setgid
  // and sticky bits.
  EXPECT_EQ(info.st_mode & 07777, 0751u);
  EXPECT_EQ(info.st_mtim.tv_sec, 1'600'000'000);
}

TEST(Transfer, ReplacingFolderByFolderMerges) {
  for (bool moving : {false, true}) {
    SCOPED_TRACE(moving ? "move" : "copy");
    FileTree tree;
    tree.write("src/box/same.txt", "new");
    tree.write("src/box/sub/deep.txt", "deep");
    tree.write("dest/box/same.txt", "old");
    tree.write("dest/box/only-target.txt", "kept");
    tree.write("dest/box/sub/other.txt", "kept too");
    FileOperation merged = moving ? move_item(tree.path("src/box"), tree.path("dest"), R::Replace)
                                  : copy_item(tree.path("src/box"), tree.path("dest"), R::Replace);
    EXPECT_EQ(merged, ok(tree.path("src/box"), tree.path("dest/box")));
    EXPECT_EQ(FileTree::read(tree.path("dest/box/same.txt")), "new");
    EXPECT_EQ(FileTree::read(tree.path("dest/box/only-target.txt")), "kept");
    EXPECT_EQ(FileTree::read(tree.path("dest/box/sub/other.txt")), "kept too");
    EXPECT_EQ(FileTree::read(tree.path("dest/box/sub/deep.txt")), "deep");
    // Within a merge, replacement happens file by file, so the trash receives the old "same.txt"
    // and not the whole target folder.
    EXPECT_TRUE(tree.trashed().contains("same.txt"));
    // A move trashes the emptied source folder; a copy leaves the source alone.
    EXPECT_EQ(FileTree::exists(tree.path("src/box")), !moving);
  }
}

TEST(Transfer, AFailedMergeMoveKeepsTheSourceFolderAndNamesTheEntry) {
  FileTree tree;
  tree.write("src/box/movable.txt", "m");
  tree.write("src/box/blocked", "file onto folder");
  // A folder already holds the name "blocked", and a file may not replace a folder, so this one
  // entry fails while the rest of the merge can go ahead.
  tree.dir("dest/box/blocked");
  FileOperation merged = move_item(tree.path("src/box"), tree.path("dest"), R::Replace);
  EXPECT_FALSE(merged.success);
  // The entry's name comes first in the message, as the row itself only names the outer folder.
  EXPECT_TRUE(merged.error.value_or("").starts_with("blocked: Move failed: ")) << merged.error.value_or("");
  EXPECT_EQ(FileTree::read(tree.path("dest/box/movable.txt")), "m");
  // The source folder must not be trashed after a partial merge, because it still holds the entry
  // that did not move.
  EXPECT_TRUE(FileTree::exists(tree.path("src/box/blocked")));
}

TEST(Transfer, ReplacingAcrossKinds) {
  FileTree tree;
  tree.write("src/thing/inside.txt", "i");
  tree.write("dest/thing", "a file in the way");
  // A folder may take the place of a file: the file goes to the trash and the folder gets its
  // name. The opposite direction, tested below, is refused, so that a single file cannot displace
  // a whole folder.
  EXPECT_EQ(copy_item(tree.path("src/thing"), tree.path("dest"), R::Replace), ok(tree.path("src/thing"), tree.path("dest/thing")));
  EXPECT_EQ(FileTree::read(tree.path("dest/thing/inside.txt")), "i");
  EXPECT_EQ(FileTree::read((tree.trash() / "files" / "thing").native()), "a file in the way");

  tree.write("src2/folder", "file");
  tree.write("dest/folder/kept.txt", "k");
  for (bool moving : {false, true}) {
    // The refused copy leaves both sides as they were, so the move can use the same source in the
    // next round.
    FileOperation refused = moving ? move_item(tree.path("src2/folder"), tree.path("dest"), R::Replace)
                                   : copy_item(tree.path("src2/folder"), tree.path("dest"), R::Replace);
    EXPECT_FALSE(refused.success);
    EXPECT_TRUE(refused.error.value_or("").starts_with(moving ? "Move failed: " : "Copy failed: "))
        << refused.error.value_or("");
    EXPECT_EQ(FileTree::read(tree.path("dest/folder/kept.txt")), "k");
  }
}

TEST(Transfer, AnItemNeverReplacesItselfNorLandsInsideItself) {
  FileTree tree;
  std::string file = tree.write("here/f.txt", "precious");
  // Replacing would trash the very file being copied, so a copy into its own folder takes a
  // numbered name even under Replace.
  EXPECT_EQ(copy_item(file, tree.path("here"), R::Replace), ok(file, tree.path("here/f (1).txt"), "f (1).txt"));
  // The item is already where it should go, so the move succeeds without touching it or the trash.
  EXPECT_EQ(move_item(file, tree.path("here"), R::Replace), ok(file, file));
  EXPECT_EQ(FileTree::read(file), "precious");
  EXPECT_TRUE(tree.trashed().empty());

  std::string folder = tree.write("tree/a/b.txt", "b");
  // Cutting the six characters of "/b.txt" leaves the folder "tree/a" itself; the other target
  // lies below it. Copying into either would keep finding its own output, and moving would cut the
  // folder off from the tree.
  for (const std::string& into : {folder.substr(0, folder.size() - 6), tree.dir("tree/a/deeper")}) {
    for (R resolution : {R::Rename, R::Replace}) {
      FileOperation copied = copy_item(tree.path("tree/a"), into, resolution);
      EXPECT_FALSE(copied.success) << into;
      FileOperation moved = move_item(tree.path("tree/a"), into, resolution);
      EXPECT_FALSE(moved.success) << into;
    }
  }
  EXPECT_EQ(FileTree::read(tree.path("tree/a/b.txt")), "b");
  // A numbered name must not become a way round the check: "a (1)" inside "a" would still be
  // inside the source.
  EXPECT_FALSE(FileTree::exists(tree.path("tree/a/a (1)")));
}

TEST(Transfer, CopiesKeepLinksAsLinksAndSpecialFilesAsTheirKind) {
  FileTree tree;
  tree.write("outside/o.txt", "o");
  tree.write("a/x.txt", "x");
  // This link points back at the folder that holds it, so a copy that followed links would descend
  // without end.
  fs::create_directory_symlink(tree.path("a"), tree.path("a/loop"));
  fs::create_directory_symlink(tree.path("outside"), tree.path("a/out"));
  // Opening a pipe for reading waits for a writer, so the copy has to create a new pipe instead of
  // reading this one.
  ASSERT_EQ(::mkfifo(tree.path("a/pipe").c_str(), 0640), 0);
  fs::create_directory_symlink(tree.path("outside"), tree.path("top-link"));
  std::string dest = tree.dir("dest");

  EXPECT_EQ(copy_item(tree.path("a"), dest, R::Rename), ok(tree.path("a"), dest + "/a"));
  EXPECT_EQ(copy_item(tree.path("top-link"), dest, R::Rename), ok(tree.path("top-link"), dest + "/top-link"));

  EXPECT_EQ(FileTree::read(dest + "/a/x.txt"), "x");
  EXPECT_EQ(fs::read_symlink(dest + "/a/loop"), tree.path("a"));
  EXPECT_EQ(fs::read_symlink(dest + "/a/out"), tree.path("outside"));
  EXPECT_EQ(fs::read_symlink(dest + "/top-link"), tree.path("outside"));
  EXPECT_EQ(fs::status(dest + "/a/pipe").type(), fs::file_type::fifo);
  EXPECT_EQ(fs::directory_iterator(tree.path("outside")) != fs::directory_iterator(), true);
  // Still one entry, so nothing was written through the links into the folder they point at.
  EXPECT_EQ(std::distance(fs::directory_iterator(tree.path("outside")), fs::directory_iterator()), 1);
}

TEST(Transfer, AReplaceMergeNeverWorksThroughAFolderLink) {
  for (bool moving : {false, true}) {
    for (bool link_in_source : {true, false}) {
      SCOPED_TRACE(std::string(moving ? "move" : "copy") + (link_in_source ? ", link in source" : ", link in target"));
      FileTree tree;
      tree.write("unrelated/u.txt", "not part of the selection");
      // The link stands on one side of the merge and a real folder of the same name on the other.
      // The four rounds cover both sides, for copy and for move.
      const std::string link = link_in_source ? "src/box/sub" : "dest/box/sub";
      const std::string real = link_in_source ? "dest/box/sub" : "src/box/sub";
      tree.dir(link_in_source ? "src/box" : "dest/box");
      fs::create_directory_symlink(tree.path("unrelated"), tree.path(link));
      tree.write(real + "/real.txt", "real");
      tree.write("src/box/top.txt", "top");
      tree.dir("dest/box");

      FileOperation merged = moving ? move_item(tree.path("src/box"), tree.path("dest"), R::Replace)
                                    : copy_item(tree.path("src/box"), tree.path("dest"), R::Replace);

      // What the link points at is never read, moved into, trashed or changed.
      EXPECT_EQ(std::distance(fs::directory_iterator(tree.path("unrelated")), fs::directory_iterator()), 1);
      // Following the link would mix the user's unrelated files into the merge, and a move could
      // carry them off or trash them.
      EXPECT_EQ(FileTree::read(tree.path("unrelated/u.txt")), "not part of the selection");
      EXPECT_EQ(FileTree::read(tree.path("dest/box/top.txt")), "top");
      if (link_in_source) {
        // A link cannot replace a real folder: that entry fails and the folder stays.
        EXPECT_FALSE(merged.success);
        EXPECT_TRUE(merged.error.value_or("").starts_with("sub: ")) << merged.error.value_or("");
        EXPECT_EQ(FileTree::read(tree.path("dest/box/sub/real.txt")), "real");
        EXPECT_TRUE(fs::is_symlink(tree.path("src/box/sub")));
      } else {
        // The link in the way goes to the trash as a link and the folder takes its place.
        EXPECT_EQ(merged, ok(tree.path("src/box"), tree.path("dest/box")));
        EXPECT_FALSE(fs::is_symlink(tree.path("dest/box/sub")));
        EXPECT_EQ(FileTree::read(tree.path("dest/box/sub/real.txt")), "real");
        // What lies in the trash must be the link itself, not a copy of the folder it pointed at.
        EXPECT_TRUE(fs::is_symlink(tree.trash() / "files" / "sub"));
      }
    }
  }
}

// Disk steps, except that copying `failing_name` writes part of it and fails with EIO, and
// listing `unreadable` fails with EIO.
struct FaultySteps {
  std::string failing_name;
  fs::path unreadable;
  // The returned functions hold `this`, so the FaultySteps object must outlive every use of them.
  // That is why the tests keep it in a named variable.
  TransferSteps steps() const {
    TransferSteps s = disk_transfer_steps();
    s.copy_file = [this](const fs::path& from, const fs::path& to, bool sync) -> Result<void, int> {
      if (from.filename() == failing_name) {
        // Leaves a partial file behind, as a full or failing disk would, so that a test can see
        // whether the caller removes it.
        std::ofstream(to) << "half";
        return tl::unexpected<int>(EIO);
      }
      return disk_transfer_steps().copy_file(from, to, sync);
    };
    s.list_folder = [this](const fs::path& folder) -> Result<std::vector<std::string>, int> {
      if (folder == unreadable) return tl::unexpected<int>(EIO);
      return disk_transfer_steps().list_folder(folder);
    };
    return s;
  }
};

// Returns the raw names, hidden ones included, so a leftover staged file shows up in a comparison.
std::set<std::string> names_in(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().native());
  return names;
}

TEST(Transfer, AFailedReplaceLeavesTheOldFileInPlaceAndTrashesNothing) {
  FileTree tree;
  std::string source = tree.write("src/notes.txt", "new contents");
  tree.write("dest/notes.txt", "the good old file");
  FaultySteps faults{"notes.txt", {}};

  FileOperation copied = copy_item(source, tree.path("dest"), R::Replace, faults.steps());

  EXPECT_EQ(copied, (FileOperation{source, tree.path("dest/notes.txt"), false,
                                   "Copy failed: Input/output error (os error 5)", std::nullopt}));
  // The new contents must be complete before the old file is touched. Trashing first and copying
  // afterwards would leave the name empty or half written at this point.
  EXPECT_EQ(FileTree::read(tree.path("dest/notes.txt")), "the good old file");
  // The half-written staged file has been removed again.
  EXPECT_EQ(names_in(tree.path("dest")), (std::set<std::string>{"notes.txt"}));
  EXPECT_TRUE(tree.trashed().empty());
}

TEST(Transfer, AMergeWhoseFolderCannotBeReadFailsAndTrashesNothing) {
  FileTree tree;
  tree.write("src/box/a.txt", "a");
  tree.write("src/box/sub/unlisted.txt", "never listed");
  tree.dir("dest/box/sub");
  // The folder can be seen but not listed. Treating that as empty would let the move trash "sub"
  // together with the file nobody read.
  FaultySteps faults{"", tree.path("src/box/sub")};

  FileOperation merged = move_item(tree.path("src/box"), tree.path("dest"), R::Replace, faults.steps());

  EXPECT_FALSE(merged.success);
  EXPECT_EQ(merged.error, "Failed to read source directory: Input/output error (os error 5)");
  EXPECT_EQ(FileTree::read(tree.path("src/box/sub/unlisted.txt")), "never listed");
  // The entry that could be moved has moved and stays moved; the failure does not undo it.
  EXPECT_EQ(FileTree::read(tree.path("dest/box/a.txt")), "a");
  EXPECT_TRUE(tree.trashed().empty());
}

TEST(Transfer, NamesThatAreNotUtf8KeepTheirBytesOnDisk) {
  FileTree tree;
  const std::string odd = "caf\xE9.txt", other = "caf\xE8.txt";
  tree.write("src/" + odd, "1");
  tree.write("src/" + other, "2");
  tree.write("box/" + odd, "merged");
  tree.dir("dest/box");
  std::string dest = tree.path("dest");

  auto rows = copy_files({tree.path("src/" + odd), tree.path("src/" + other)}, dest, R::Rename).value();
  // Both rows show the same destination, as the differing bytes turn into U+FFFD in the text. On
  // disk they are two files, and neither may be numbered as if it clashed with the other.
  EXPECT_EQ(rows[0], ok(tree.path("src/" + odd), dest + "/caf\uFFFD.txt"));
  EXPECT_EQ(rows[1], ok(tree.path("src/" + other), dest + "/caf\uFFFD.txt"));
  EXPECT_EQ(move_item(tree.path("box"), dest, R::Replace), ok(tree.path("box"), dest + "/box"));
  EXPECT_EQ(names_in(dest), (std::set<std::string>{odd, other, "box"}));
  EXPECT_EQ(FileTree::read(dest + "/box/" + odd), "merged");
}

TEST(Transfer, MovingALinkMovesTheLinkItself) {
  FileTree tree;
  std::string target = tree.write("target/t.txt", "t");
  fs::create_directory_symlink(tree.path("target"), tree.path("link"));
  EXPECT_EQ(move_item(tree.path("link"), tree.dir("dest"), R::Rename), ok(tree.path("link"), tree.path("dest/link")));
  EXPECT_TRUE(fs::is_symlink(tree.path("dest/link")));
  // The folder behind the link keeps its contents, so the move did not go through it.
  EXPECT_EQ(FileTree::read(target), "t");
}

TEST(Transfer, LinksPointAtTheCanonicalTarget) {
  FileTree tree;
  tree.write("real/f.txt", "f");
  fs::create_directory_symlink(tree.path("real"), tree.path("alias"));
  std::string dest = tree.dir("dest");
  auto rows = symlink_files({tree.path("real"), tree.path("alias"), tree.path("real/f.txt")}, dest, R::Rename).value();
  EXPECT_EQ(rows[0], ok(tree.path("real"), dest + "/real"));
  EXPECT_EQ(rows[1], ok(tree.path("alias"), dest + "/alias"));
  EXPECT_EQ(fs::read_symlink(dest + "/real"), tree.path("real"));
  // The new link keeps the name "alias" but points at "real", so it goes on working if the alias
  // is removed.
  EXPECT_EQ(fs::read_symlink(dest + "/alias"), tree.path("real"));
  EXPECT_EQ(fs::read_symlink(dest + "/f.txt"), tree.path("real/f.txt"));

  tree.write("other/f.txt", "other");
  EXPECT_EQ(link_item(tree.path("other/f.txt"), dest, R::Skip).error, "Skipped (file exists)");
  EXPECT_EQ(link_item(tree.path("other/f.txt"), dest, R::Rename).was_renamed, "f (1).txt");
  // "f.txt" in `dest` is itself a link by now. Replace puts that link in the trash and leaves the
  // file it points at alone.
  EXPECT_EQ(link_item(tree.path("other/f.txt"), dest, R::Replace), ok(tree.path("other/f.txt"), dest + "/f.txt"));
  EXPECT_EQ(fs::read_symlink(dest + "/f.txt"), tree.path("other/f.txt"));
  EXPECT_TRUE(tree.trashed().contains("f.txt"));
}

// A second file system for moves between volumes: /dev/shm when it is another device.
std::optional<std::string> other_device_dir(const std::string& near) {
  struct stat here {}, shm {};
  // On the same device a move would be a plain rename and the copying path would go untested, so
  // the folder is refused then.
  if (::stat(near.c_str(), &here) != 0 || ::stat("/dev/shm", &shm) != 0 || here.st_dev == shm.st_dev) {
    return std::nullopt;
  }
  // mkdtemp writes the chosen name into this array, so it cannot be a string literal.
  char pattern[] = "/dev/shm/quorex-test-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) return std::nullopt;
  return std::string(pattern);
}

// Fixture for moves onto another device. `other_` stays empty when the test is skipped, so
// `other()` may be used only in test bodies, which do not run after a skip in SetUp.
class OtherFileSystem : public ::testing::Test {
 protected:
  void SetUp() override {
    other_ = other_device_dir(tree.path(""));
    if (!other_) GTEST_SKIP() << "/dev/shm is not a separate file system here";
  }
  void TearDown() override {
    // TearDown runs even after a skip, when there is no folder to remove.
    if (!other_) return;
    fs::remove_all(*other_);
    // Items replaced there went to that file system's own trash; take back only ours.
    const fs::path trash = fs::path("/dev/shm") / (".Trash-" + std::to_string(::getuid()));
    // The info files in a volume's trash name the old path relative to the top of the volume, so a
    // line such as "Path=<our folder>/" marks the items of this test. Entries of other programs do
    // not match and are left alone.
    const std::string ours = "Path=" + fs::path(*other_).filename().native() + "/";
    std::error_code ignored;
    for (const auto& info : fs::directory_iterator(trash / "info", ignored)) {
      if (FileTree::read(info.path().native()).value_or("").find(ours) == std::string::npos) continue;
      // The stem drops ".trashinfo" and gives the trashed item's name: "notes.txt.trashinfo"
      // belongs to "files/notes.txt".
      fs::remove_all(trash / "files" / info.path().stem(), ignored);
      fs::remove(info.path(), ignored);
    }
    // Inner folders come first, because the trash folder itself can be removed only once they are
    // gone.
    for (const fs::path& dir : {trash / "files", trash / "info", trash}) fs::remove(dir, ignored);  // when empty
  }
  const std::string& other() const { return *other_; }

  FileTree tree;

 private:
  std::optional<std::string> other_;
};

TEST_F(OtherFileSystem, MovingCopiesThenTrashesTheSourceAndKeepsLinksAsLinks) {
  std::string file = tree.write("f.txt", "file");
  tree.write("folder/inner/i.txt", "inner");
  fs::create_symlink(tree.path("nowhere"), tree.path("folder/dangling"));
  ASSERT_EQ(::mkfifo(tree.path("folder/pipe").c_str(), 0600), 0);
  tree.write("linked/l.txt", "through a link");
  fs::create_directory_symlink(tree.path("linked"), tree.path("folder-link"));
  fs::create_symlink(tree.path("nowhere"), tree.path("dangling"));
  std::ofstream(other() + "/f.txt") << "taken";

  // A rename cannot cross devices, so each item is copied and its source then trashed. The
  // selection covers a clashing file, a folder with special contents, a link to a folder and a
  // dangling link.
  auto rows = move_files({file, tree.path("folder"), tree.path("folder-link"), tree.path("dangling")}, other(),
                         R::Rename, nullptr)
                  .value();
  EXPECT_EQ(rows[0], ok(file, other() + "/f (1).txt", "f (1).txt"));
  EXPECT_EQ(rows[1], ok(tree.path("folder"), other() + "/folder"));
  EXPECT_EQ(rows[2], ok(tree.path("folder-link"), other() + "/folder-link"));
  EXPECT_EQ(rows[3], ok(tree.path("dangling"), other() + "/dangling"));
  EXPECT_EQ(FileTree::read(other() + "/f (1).txt"), "file");
  EXPECT_EQ(FileTree::read(other() + "/folder/inner/i.txt"), "inner");
  EXPECT_EQ(fs::read_symlink(other() + "/folder/dangling"), tree.path("nowhere"));
  EXPECT_EQ(fs::symlink_status(other() + "/folder/pipe").type(), fs::file_type::fifo);
  // A link moves as the link it is, never as a copy of what it points at.
  EXPECT_EQ(fs::read_symlink(other() + "/folder-link"), tree.path("linked"));
  EXPECT_EQ(fs::read_symlink(other() + "/dangling"), tree.path("nowhere"));
  EXPECT_FALSE(FileTree::exists(file));
  EXPECT_FALSE(FileTree::exists(tree.path("folder")));
  EXPECT_EQ(FileTree::read(tree.path("linked/l.txt")), "through a link");
  // The sources are in the trash rather than deleted, links included, so the move can still be
  // undone by hand.
  EXPECT_EQ(tree.trashed(), (std::set<std::string>{"f.txt", "folder", "folder-link", "dangling"}));
}

TEST_F(OtherFileSystem, AFailedFolderMoveLeavesNoPartialTree) {
  tree.write("folder/a.txt", "a");
  tree.write("folder/sub/b.txt", "b");
  tree.write("folder/sub/c.txt", "c");
  FaultySteps faults{"c.txt", {}};

  FileOperation moved = move_item(tree.path("folder"), other(), R::Rename, faults.steps());

  EXPECT_FALSE(moved.success);
  // The message names the nested file that failed, since the row itself only gives the top folder.
  EXPECT_EQ(moved.error, "Copy failed: Failed to copy " + tree.path("folder/sub/c.txt") +
                             ": Input/output error (os error 5)");
  // Parts already copied, whichever they were, are cleared away, so no incomplete folder can pass
  // for the moved one.
  EXPECT_TRUE(names_in(other()).empty());
  EXPECT_EQ(FileTree::read(tree.path("folder/sub/c.txt")), "c");
  EXPECT_TRUE(tree.trashed().empty());
}

TEST_F(OtherFileSystem, AFailedReplacingMoveLeavesTheOldFileInPlace) {
  std::string source = tree.write("notes.txt", "new");
  std::ofstream(other() + "/notes.txt") << "the good old file";
  FaultySteps faults{"notes.txt", {}};

  FileOperation moved = move_item(source, other(), R::Replace, faults.steps());
  EXPECT_FALSE(moved.success);
  EXPECT_EQ(FileTree::read(other() + "/notes.txt"), "the good old file");
  EXPECT_EQ(names_in(other()), (std::set<std::string>{"notes.txt"}));
  // The source may be trashed only once the new file holds its final name.
  EXPECT_EQ(FileTree::read(source), "new");

  // The same move with the ordinary steps now succeeds, so the failed attempt left nothing behind
  // that blocks a retry.
  EXPECT_EQ(move_item(source, other(), R::Replace), ok(source, other() + "/notes.txt"));
  EXPECT_EQ(FileTree::read(other() + "/notes.txt"), "new");
  EXPECT_EQ(names_in(other()), (std::set<std::string>{"notes.txt"}));
}

TEST(CopyFiles, ACopyKilledMidFileLeavesNoPartialFileUnderAFinalName) {
  FileTree tree;
  std::vector<std::string> sources;
  // Eight files of 8 MiB, each filled with its own letter, so that the copy runs long enough to be
  // killed in the middle and mixed-up contents would show.
  for (int i = 0; i < 8; ++i) sources.push_back(tree.write("src/f" + std::to_string(i), std::string(8 << 20, 'a' + i)));
  const std::string dest = tree.dir("dest");
  ASSERT_TRUE(testing::kill_while_writing_below(dest, [&] { (void)copy_files(sources, dest, R::Rename); }));
  for (const auto& entry : fs::directory_iterator(dest)) {
    const std::string name = entry.path().filename().string();
    // Only names like "f0" pass, so a partial file left under a hidden staging name fails the test
    // as well.
    ASSERT_TRUE(name.size() == 2 && name[0] == 'f') << name;
    // How many files had landed is left open, but each one that did must be complete.
    EXPECT_EQ(FileTree::read(entry.path().string()), FileTree::read(tree.path("src/" + name))) << name;
  }
}

TEST(CopyFiles, TheNextTransferIntoAFolderRemovesTheStaleStagedFilesThere) {
  FileTree tree;
  const std::string stale_copy = ".quorex-copy-0b7e3c1a-59d2-4f6e-9a41-2d8c7f0e5b13";
  const std::string stale_save = ".a.txt.quorex-autosave-0b7e3c1a-59d2-4f6e-9a41-2d8c7f0e5b13.tmp";
  const std::string held = ".quorex-copy-1f0e2d3c-4b5a-4697-8877-665544332211";
  // Has the staging prefix but no UUID after it, so it may be a person's own file and must not be
  // cleaned up.
  const std::string person = ".quorex-copy-notes";
  for (const bool moving : {false, true}) {
    const std::string dest = tree.dir(moving ? "moved" : "copied");
    for (const auto& name : {stale_copy, stale_save, held, person}) tree.write(fs::path(dest).filename().string() + "/" + name, "part");
    // A copy still at work holds its staged file locked.
    const int live = ::open((dest + "/" + held).c_str(), O_RDONLY | O_CLOEXEC);
    // The lock belongs to this open of the file, so another open in the same process meets it as
    // held too. It is kept until the transfer has returned.
    ASSERT_EQ(::flock(live, LOCK_EX), 0);
    const std::string source = tree.write("x" + std::to_string(moving), "whole");
    auto rows = moving ? move_files({source}, dest, R::Rename, nullptr).value() : copy_files({source}, dest, R::Rename).value();
    ::close(live);
    ASSERT_TRUE(rows.at(0).success) << rows.at(0).error.value_or("");
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dest)) names.insert(entry.path().filename().string());
    // Both stale names are gone, the autosave one too, so the cleaning covers staged files of
    // other writers. The locked file and the person's file are still there.
    EXPECT_EQ(names, (std::set<std::string>{"x" + std::to_string(moving), held, person})) << moving;
  }
}

// A restore by moving an item back out of the trash takes its info file with it, so the name is
// free again: trashing, restoring and trashing again never piles up ".2.2" names. An info file a
// restore by hand left behind is taken back once it is old.
TEST(MoveFiles, AnItemMovedBackOutOfTheTrashLeavesNoInfoFile) {
  FileTree tree;
  const std::string item = tree.write("notes/a.txt", "one");
  for (int round = 0; round < 3; ++round) {
    ASSERT_TRUE(platform::move_to_trash(item));
    // Each round must find the plain name free again; an info file left by the round before would
    // push this one to another name.
    EXPECT_EQ(tree.trashed(), (std::set<std::string>{"a.txt"})) << round;
    auto rows = move_files({(tree.trash() / "files" / "a.txt").string()}, tree.path("notes"), R::Rename, nullptr);
    ASSERT_TRUE(rows && rows->at(0).success) << round;
    EXPECT_FALSE(tree.trash_info("a.txt")) << round;
  }
  ASSERT_TRUE(platform::move_to_trash(item));
  // A plain rename stands in for a restore by hand: the item returns but its info file stays
  // behind.
  std::filesystem::rename(tree.trash() / "files" / "a.txt", item);
  const auto info = tree.trash() / "info" / "a.txt.trashinfo";
  const auto old = std::filesystem::last_write_time(info) - std::chrono::minutes(5);
  // Set back by five minutes so that the leftover counts as old. The next trashing may then take
  // the name "a.txt" over again.
  std::filesystem::last_write_time(info, old);
  ASSERT_TRUE(platform::move_to_trash(item));
  EXPECT_EQ(tree.trashed(), (std::set<std::string>{"a.txt"}));

  // The trash of another volume: its top folder's ".Trash-<uid>" and ".Trash/<uid>" names.
  for (const std::string top : {"vol/.Trash-1000", "vol2/.Trash/1000"}) {
    const std::string left = tree.write(top + "/files/b.txt", "two");
    const std::string left_info = tree.write(top + "/info/b.txt.trashinfo", "[Trash Info]\n");
    auto rows = move_files({left}, tree.path("notes"), R::Rename, nullptr);
    ASSERT_TRUE(rows && rows->at(0).success) << top;
    EXPECT_FALSE(std::filesystem::exists(left_info)) << top;
    // Clears the name so that the second layout meets the same free destination as the first.
    std::filesystem::remove(tree.path("notes/b.txt"));
  }
}

}  // namespace
}  // namespace quorex::services::file_ops

namespace quorex::services::file_ops {
namespace {

// A replace killed after each of its steps, then the next write in that folder: nothing hidden is
// left, and the target is whole, the old item or the new one, never missing; an old item
// replaced is in the trash under its own name.
TEST(Transfer, AReplaceKilledAfterAnyStepIsSettledAtTheNextWriteThere) {
  struct Case {
    const char* step;
    bool replaced;  // the new item holds the name
  };
  for (bool folder_source : {false, true}) {
    // After "set aside" the old item has left its name and the new one has not yet arrived.
    // Settling must put the old one back, so `replaced` is still false; from "placed" on, the new
    // item stays.
    for (const Case& c : {Case{"staged", false}, Case{"set aside", false}, Case{"placed", true}}) {
      SCOPED_TRACE(std::string(c.step) + (folder_source ? ", a folder over a file" : ", a file over a file"));
      FileTree tree;
      const std::string source = folder_source ? tree.dir("src/notes.txt") : tree.write("src/notes.txt", "new");
      if (folder_source) tree.write("src/notes.txt/inside", "new");
      tree.write("dest/notes.txt", "old");
      tree.write("dest/other.txt", "untouched");
      const std::set<std::string> trashed_before = tree.trashed();

      // The replace runs in a child process, so it can stop dead while the parent keeps the tree
      // and examines it.
      const pid_t child = ::fork();
      if (child == 0) {
        TransferSteps steps = disk_transfer_steps();
        const std::string stop = c.step;
        steps.reached = [stop](std::string_view step) {
          // _exit runs no destructors. A normal return would let the child's copy of `tree` delete
          // the folder the parent is about to check, and would let the replace clean up after
          // itself.
          if (step == stop) ::_exit(0);
        };
        (void)copy_item(source, tree.path("dest"), R::Replace, steps);
        ::_exit(1);
      }
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      // The child exits with 1 when the copy finishes without meeting the step, so a renamed or
      // removed step fails here instead of passing unnoticed.
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the replace never reached its step";

      // Stands for the next write in the folder, which settles whatever an interrupted one left
      // there.
      settle_staged_names(tree.path("dest"));

      EXPECT_EQ(names_in(tree.path("dest")), (std::set<std::string>{"notes.txt", "other.txt"}));
      const std::string target = tree.path("dest/notes.txt");
      if (c.replaced && folder_source) {
        EXPECT_EQ(FileTree::read(target + "/inside"), "new");
      } else {
        EXPECT_EQ(FileTree::read(target), c.replaced ? "new" : "old");
      }
      std::set<std::string> trashed_now = tree.trashed();
      for (const auto& name : trashed_before) trashed_now.erase(name);
      if (c.replaced) {
        ASSERT_EQ(trashed_now.size(), 1u);
        // Just the start of the name is compared, which leaves room for a suffix added in the
        // trash; the contents are checked next.
        EXPECT_TRUE(trashed_now.begin()->starts_with("notes.txt"));
        EXPECT_EQ(FileTree::read((tree.trash() / "files" / *trashed_now.begin()).native()), "old");
      } else {
        // When the old file keeps its name, settling must not also leave a copy of it or the
        // unused new item in the trash.
        EXPECT_TRUE(trashed_now.empty());
      }
    }
  }
}

}  // namespace
}  // namespace quorex::services::file_ops
