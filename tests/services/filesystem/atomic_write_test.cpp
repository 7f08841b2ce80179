/*
 * Saves files by writing a temporary and moving it onto the target, then reads the folder back to
 * see what was left. Most tests go through write_file_atomically and check the content, the mode,
 * links and the absence of temporaries after success and failure. One kills a process in the
 * middle of a save, and the last stages the bytes itself and calls move_into_place, so that it can
 * change the folder between the two steps.
 */
#include "services/filesystem/atomic_write.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <fstream>
#include <sstream>

#include "core/blake3_hash.h"
#include "core/staged_name.h"
#include "support/file_size_limit.h"
#include "support/kill_mid_write.h"
#include "support/temp_dir.h"

namespace quorex::services {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// Binary mode keeps "\r\n" and other bytes as they are on disk. A missing file reads as empty
// text, so a check against "" does not prove that the file exists.
std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The stream is a temporary object, so it is flushed and closed when the statement ends and the
// next line sees the whole file.
void put(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Looks only at the names directly in `folder`, so a test whose link and target lie in different
// folders has to ask about both.
bool holds_autosave_temporary(const fs::path& folder) {
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().filename().string().find(".quorex-autosave-") != std::string::npos) return true;
  }
  return false;
}

std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// stat follows links, so a link gives its target's mode. The mask keeps the permission, set-id and
// sticky bits and drops the file type.
mode_t mode_of(const fs::path& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info.st_mode & 07777;
}

TEST(WriteFileAtomically, CreatesOrReplacesAndAnswersTheRevisionOfTheBytes) {
  TempDir dir;
  const auto path = (dir.path() / "note.md").string();
  // The first round creates the file and the others replace it. Line endings, an empty body and a
  // byte order mark must come through untouched, as the revision is a hash of these exact bytes.
  for (const std::string content : {"first\r\n", "", "\xEF\xBB\xBFsecond"}) {
    auto revision = write_file_atomically(path, content);
    ASSERT_TRUE(revision) << revision.error();
    EXPECT_EQ(*revision, blake3_hex(content));
    EXPECT_EQ(slurp(path), content);
  }
  EXPECT_FALSE(holds_autosave_temporary(dir.path()));
}

TEST(WriteFileAtomically, KeepsTheModeOfTheFileItReplaces) {
  TempDir dir;
  const auto path = dir.path() / "script.sh";
  put(path, "old");
  ::chmod(path.c_str(), 0751);
  ASSERT_TRUE(write_file_atomically(path.string(), "new"));
  // 0751 is not a mode that a newly created file would normally get, so finding it shows that it
  // was carried over from the old file.
  EXPECT_EQ(mode_of(path), 0751u);
  EXPECT_EQ(slurp(path), "new");
}

TEST(WriteFileAtomically, WritesTheTargetOfASymbolicLinkAndKeepsTheLink) {
  TempDir dir;
  fs::create_directory(dir.path() / "real");
  const auto target = dir.path() / "real" / "doc.txt";
  put(target, "old");
  ::chmod(target.c_str(), 0600);
  const auto absolute = dir.path() / "absolute-link";
  const auto relative = dir.path() / "relative-link";
  fs::create_symlink(target, absolute);
  // This text only makes sense from the link's own folder; resolved against the working directory
  // it would name some other place.
  fs::create_symlink("real/doc.txt", relative);

  for (const auto& link : {absolute, relative}) {
    const std::string content = "through " + link.filename().string();
    ASSERT_TRUE(write_file_atomically(link.string(), content));
    // A rename onto the link's own path would have put a plain file there, and the target would
    // have kept its old text.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(slurp(target), content);
    EXPECT_EQ(mode_of(target), 0600u);
  }
  EXPECT_FALSE(holds_autosave_temporary(dir.path()));
  EXPECT_FALSE(holds_autosave_temporary(dir.path() / "real"));
}

TEST(WriteFileAtomically, PlacesTheTemporaryBesideTheLinkTargetOnAnotherVolume) {
  // A temporary beside the link would have to cross volumes, which a rename cannot.
  if (!fs::is_directory("/dev/shm")) GTEST_SKIP() << "no /dev/shm";
  TempDir dir;
  const auto target = dir.path() / "data.bin";
  put(target, "old");
  // The process id keeps test runs at the same time apart in this shared folder, and the remove
  // below clears a link left by an earlier process with the same id.
  const fs::path link = "/dev/shm/quorex-link-" + std::to_string(::getpid());
  fs::remove(link);
  fs::create_symlink(target, link);
  auto written = write_file_atomically(link.string(), "new");
  // Removed before the assertion, which returns from the test on failure and would leave the link
  // behind.
  fs::remove(link);
  ASSERT_TRUE(written) << written.error();
  EXPECT_EQ(slurp(target), "new");
}

TEST(WriteFileAtomically, ADanglingLinkCreatesTheFileItNames) {
  TempDir dir;
  const auto link = dir.path() / "link";
  fs::create_symlink("created.txt", link);
  ASSERT_TRUE(write_file_atomically(link.string(), "made"));
  // The link must survive, and the new file must appear under the name stored in it, beside the
  // link.
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(slurp(dir.path() / "created.txt"), "made");
}

TEST(WriteFileAtomically, RefusingLinksWritesNothingThroughAnyLinkAtTheLastName) {
  TempDir dir;
  put(dir.path() / "target.txt", "kept");
  fs::create_symlink("target.txt", dir.path() / "live");
  fs::create_symlink("planted.txt", dir.path() / "dangling");
  // Error 40 is ELOOP, which the system also uses when asked not to follow a link. The dangling
  // case matters because a check for an existing target would let it through and create
  // "planted.txt".
  for (const char* name : {"live", "dangling"}) {
    const std::string link = (dir.path() / name).string();
    auto written = write_file_atomically(link, "new", LastLink::Refuse);
    ASSERT_FALSE(written) << name;
    EXPECT_EQ(written.error(), "Failed to write file '" + link + "': Too many levels of symbolic links (os error 40)");
    EXPECT_TRUE(fs::is_symlink(link));
  }
  EXPECT_EQ(slurp(dir.path() / "target.txt"), "kept");
  EXPECT_FALSE(fs::exists(dir.path() / "planted.txt"));
  // A plain name is written as ever.
  ASSERT_TRUE(write_file_atomically((dir.path() / "plain.txt").string(), "new", LastLink::Refuse));
  EXPECT_EQ(slurp(dir.path() / "plain.txt"), "new");
}

TEST(WriteFileAtomically, FailuresLeaveTheTargetAndNoTemporary) {
  TempDir dir;
  const auto file = dir.path() / "kept.txt";
  put(file, "kept");
  fs::create_directory(dir.path() / "folder");
  put(dir.path() / "folder" / "inside", "x");

  // The temporary goes in the target's folder, so a missing folder already fails at the first
  // step, before any bytes are written.
  auto missing = write_file_atomically((dir.path() / "missing" / "a.txt").string(), "x");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "Failed to create autosave temp file: No such file or directory (os error 2)");

  auto onto_folder = write_file_atomically((dir.path() / "folder").string(), "x");
  ASSERT_FALSE(onto_folder);
  EXPECT_EQ(onto_folder.error(), "Cannot save '" + (dir.path() / "folder").string() + "': it is a folder, not a regular file");

  {
    // The limit lasts for this block only. 4096 bytes do not fit into 16, so the write fails part
    // way, with a temporary already begun that has to be gone afterwards.
    testing::FileSizeLimit limit(16);
    auto too_big = write_file_atomically(file.string(), std::string(4096, 'z'));
    ASSERT_FALSE(too_big);
    EXPECT_EQ(too_big.error(), "Failed to write autosave temp file: File too large (os error 27)");
  }
  EXPECT_EQ(slurp(file), "kept");
  EXPECT_TRUE(fs::is_directory(dir.path() / "folder"));
  EXPECT_FALSE(holds_autosave_temporary(dir.path()));
}

TEST(WriteFileAtomically, PathsWithoutParentOrNameAreRefused) {
  TempDir dir;
  EXPECT_EQ(write_file_atomically("/", "x").error(), "File '/' has no parent directory");
  // ".." has a parent but does not name a file. The Latin-1 byte below is refused for another
  // reason: the name is not valid UTF-8.
  const auto up = (dir.path() / "..").string();
  EXPECT_EQ(write_file_atomically(up, "x").error(), "File '" + up + "' has an invalid name");
  const auto latin1 = (dir.path() / "caf\xE9").string();
  EXPECT_EQ(write_file_atomically(latin1, "x").error(), "File '" + latin1 + "' has an invalid name");
}

TEST(WriteFileAtomically, ASaveKilledMidWriteLeavesOneWholeVersionAndNothingBesideIt) {
  TempDir dir;
  const auto note = dir.path() / "note.md";
  put(note, "old");
  // 64 MiB (67,108,864 bytes) makes each write long enough for the kill to land inside one.
  const std::string next(64 << 20, 'n');
  // The child saves over and over until it is killed, and `caught` tells whether that happened
  // during a write; without it the checks below would prove nothing.
  const bool caught = testing::kill_while_writing_below(dir.path(), [&] {
    while (true) (void)replace_file_contents(note.string(), next);
  });
  ASSERT_TRUE(caught);
  const std::string after_kill = slurp(note);
  // Earlier rounds may have finished, so both whole versions are right. Any other length means a
  // reader could have seen a half-written file.
  EXPECT_TRUE(after_kill == "old" || after_kill == next) << after_kill.size() << " bytes";
  // The killed process could not clean up after itself, so an unfinished save must not leave a
  // name in the folder at all.
  EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"note.md"});

  ASSERT_TRUE(write_file_atomically(note.string(), "saved again"));
  EXPECT_EQ(slurp(note), "saved again");
  EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"note.md"});
}

// Stale ones of any target in the folder go (their writers died); a live writer's and names
// the rule did not make stay.
TEST(WriteFileAtomically, TheNextSaveRemovesTheFoldersStaleTemporaries) {
  TempDir dir;
  const auto note = dir.path() / "note.md";
  put(note, "old");
  const std::string uuid = "0b7e3c1a-59d2-4f6e-9a41-2d8c7f0e5b13";
  const std::string stale = ".note.md.quorex-autosave-" + uuid + ".tmp";
  const std::string held = ".note.md.quorex-autosave-1f0e2d3c-4b5a-4697-8877-665544332211.tmp";
  const std::string other = ".other.md.quorex-autosave-" + uuid + ".tmp";
  // The same pattern but with "mine" where the others have a UUID, so it must be taken for a
  // person's file and kept.
  const std::string person = ".note.md.quorex-autosave-mine.tmp";
  for (const auto& name : {stale, held, other, person}) put(dir.path() / name, std::string(4096, 'x'));
  // A writer still at work holds its temporary locked.
  const int live = ::open((dir.path() / held).c_str(), O_RDONLY | O_CLOEXEC);
  // A flock lock belongs to one opening of the file, so the save's own attempt to lock conflicts
  // with this one even inside the same process. The descriptor must stay open until the save
  // returns, since closing it drops the lock.
  ASSERT_EQ(::flock(live, LOCK_EX), 0);

  ASSERT_TRUE(write_file_atomically(note.string(), "new"));
  ::close(live);
  EXPECT_EQ(slurp(note), "new");
  // "stale" and "other" are gone, so the clean-up is not limited to temporaries of the file being
  // saved.
  EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"note.md", held, person}));
}

// A save over a checked revision lands only on the file checked: one renamed away by another
// program while the bytes were staged stays where it went, with nothing new at the old name.
TEST(WriteFileAtomically, ASaveOverTheCheckedFileNeverRecreatesItsOldName) {
  struct Case {
    const char* name;
    bool renamed_away;
    Replaces replaces;
    bool placed;
  };
  for (const Case& c : {Case{"still there", false, Replaces::CheckedFile, true},
                        Case{"renamed away", true, Replaces::CheckedFile, false},
                        Case{"renamed away, any target", true, Replaces::Whatever, true}}) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const auto note = dir.path() / "Meeting.md";
    const auto moved = dir.path() / "Renamed.md";
    put(note, "old");
    // Staging is done by hand to leave a gap before the move, which is where the other program's
    // rename takes place.
    auto staged = platform::StagedFile::create(dir.path(), "Meeting.md", staged_kind::autosave, 0666);
    ASSERT_TRUE(staged);
    ASSERT_EQ(::write(staged->fd(), "new", 3), 3);
    if (c.renamed_away) fs::rename(note, moved);

    auto placed = move_into_place(note.string(), StagedContent{&*staged, blake3_hex("new"), std::nullopt},
                                  LastLink::Follow, c.replaces);
    EXPECT_EQ(static_cast<bool>(placed), c.placed);
    if (!c.placed) {
      // The old name no longer exists at the time of the move, and that is reported as a step of
      // its own, so the message can say the file was moved or deleted.
      EXPECT_EQ(placed.error().step, ReplaceFailure::Step::Gone);
      EXPECT_EQ(atomic_write_message(note.string(), placed.error()),
                "File '" + note.string() + "' was moved or deleted while it was saved");
      EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"Renamed.md"});
      EXPECT_EQ(slurp(moved), "old");
    } else {
      EXPECT_EQ(slurp(note), "new");
      // With any target allowed, the old name is made anew beside "Renamed.md", which gives two
      // names; where nothing was renamed there is just the one.
      EXPECT_EQ(names_in(dir.path()).size(), c.renamed_away ? 2U : 1U);
    }
    // `staged` is still alive here, so a refused move must leave no temporary name even before its
    // destructor runs.
    EXPECT_FALSE(holds_autosave_temporary(dir.path()));
  }
}

}  // namespace
}  // namespace quorex::services
