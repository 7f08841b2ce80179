/*
 * Checks reading and saving a file's note under a revision that keeps a save from overwriting text
 * its caller has not seen. A snapshot gives the text and its revision; a save hands a revision
 * back and is refused as a conflict if the stored text has a different one, unless it is forced.
 * Notes are files in the bundle, keyed by member id or, for legacy notes, by relative path. The
 * fixture writes and reads those files directly, which stands for edits made elsewhere.
 */
#include "folder_store/workspace_access/note_access.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/blake3_hash.h"
#include "folder_store/workspace_data/file_notes.h"
#include "folder_store/workspace_data/value_reads.h"
#include "folder_store/workspace_data/workspace_fixture.h"

namespace quorex::folder_store {
namespace {

namespace fs = std::filesystem;
using Status = FileNoteSaveOutcome::Status;

// The BLAKE3 hash of the empty text, written out so that the expected value does not come from the
// function under test. A file without a note has this revision too.
const std::string kEmptyRevision = "af1349b9f5f9a1a6a0404dea36dcc9499bcb25c9adc112b7cc9a93cae41f3262";

class NoteAccess : public testing::WorkspaceTest {
 protected:
  void SetUp() override {
    WorkspaceTest::SetUp();
    if (HasFatalFailure()) return;
    fs::create_directories(bundle_root / "notes");
    file("a.md");
  }
  std::string path(const std::string& relative) { return (content / relative).native(); }
  // An ofstream does not create folders, so SetUp has to make notes first.
  void put_note(const std::string& key, const std::string& text) {
    std::ofstream(workspace::file_note_path(bundle_root, key)) << text;
  }
  // Gives no value when the file cannot be opened, which keeps a removed note distinct from an
  // empty one.
  std::optional<std::string> stored(const std::string& key) {
    std::ifstream in(workspace::file_note_path(bundle_root, key));
    if (!in) return std::nullopt;
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  FileNoteSnapshot snapshot(const std::string& file) {
    auto got = read_file_note_snapshot(db, descriptor, path(file));
    EXPECT_TRUE(got) << got.error();
    return got ? *got : FileNoteSnapshot{};
  }
  // A conflict is an outcome, not an error, so it passes through here. Tests that expect an error
  // call save_file_note_checked themselves.
  FileNoteSaveOutcome save(const std::string& file, const std::string& text, const std::string& expected,
                           bool force = false) {
    auto got = save_file_note_checked(db, descriptor, path(file), text, expected, force);
    EXPECT_TRUE(got) << got.error();
    return got ? *got : FileNoteSaveOutcome{};
  }
};

TEST_F(NoteAccess, RevisionsAreTheBlake3HexOfTheStoredTextBeforeTrimming) {
  EXPECT_EQ(note_content_revision(""), kEmptyRevision);
  EXPECT_EQ(snapshot("a.md"), (FileNoteSnapshot{std::nullopt, kEmptyRevision}));

  const Uuid a = member("a.md");
  // Whitespace alone reads as no note, yet its revision is the hash of the stored bytes; a save
  // has to pass that hash, not kEmptyRevision.
  const std::string blank = "  \n\t\n";
  put_note(a.to_string(), blank);
  EXPECT_EQ(snapshot("a.md"), (FileNoteSnapshot{std::nullopt, blake3_hex(blank)}));
  EXPECT_EQ(save("a.md", "# One", blake3_hex(blank)), (FileNoteSaveOutcome{Status::Saved, blake3_hex("# One")}));
  EXPECT_EQ(snapshot("a.md"), (FileNoteSnapshot{"# One", blake3_hex("# One")}));
}

TEST_F(NoteAccess, AStaleRevisionIsAConflictThatWritesNothingUntilForced) {
  const Uuid a = member("a.md");
  put_note(a.to_string(), "loaded");
  const std::string loaded = blake3_hex("loaded");
  put_note(a.to_string(), "edited elsewhere");
  const std::string current = blake3_hex("edited elsewhere");

  std::string upper = current;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Revisions must match exactly: the right hash in upper case or with a trailing space conflicts
  // just as the outdated one and an empty string do.
  for (const std::string& expected : {loaded, upper, current + " ", std::string()}) {
    // The conflict carries the current revision, not the one that was sent.
    EXPECT_EQ(save("a.md", "mine", expected), (FileNoteSaveOutcome{Status::Conflict, current})) << expected;
    EXPECT_EQ(stored(a.to_string()), "edited elsewhere");
  }
  EXPECT_EQ(save("a.md", "mine", loaded, true), (FileNoteSaveOutcome{Status::Saved, blake3_hex("mine")}));
  EXPECT_EQ(stored(a.to_string()), "mine");
}

TEST_F(NoteAccess, AForcedSaveDoesNotReadANoteThatCannotBeRead) {
  const Uuid a = member("a.md");
  // A lone E9 byte at the end is not valid UTF-8, so the note cannot be read as text.
  put_note(a.to_string(), "caf\xE9");
  EXPECT_FALSE(read_file_note_snapshot(db, descriptor, path("a.md")));
  // Without force the stored text must be read to compare revisions, so this ends in an error and
  // not in a conflict.
  auto checked = save_file_note_checked(db, descriptor, path("a.md"), "fixed", kEmptyRevision, false);
  ASSERT_FALSE(checked);
  EXPECT_TRUE(checked.error().starts_with("Failed to read file note: ")) << checked.error();
  EXPECT_EQ(save("a.md", "fixed", "", true), (FileNoteSaveOutcome{Status::Saved, blake3_hex("fixed")}));
  EXPECT_EQ(stored(a.to_string()), "fixed");
}

TEST_F(NoteAccess, TheFirstSaveRegistersTheFileAndMovesOffTheLegacyNote) {
  put_note("a.md", "legacy");
  EXPECT_EQ(snapshot("a.md"), (FileNoteSnapshot{"legacy", blake3_hex("legacy")}));
  // The revision to pass is that of the legacy text, since that is what the snapshot showed,
  // although the save goes to a new file under the member's id.
  EXPECT_EQ(save("a.md", "new", blake3_hex("legacy")), (FileNoteSaveOutcome{Status::Saved, blake3_hex("new")}));

  auto id = workspace::find_active_member_id(db, descriptor, path("a.md"));
  ASSERT_TRUE(id && *id) << (id ? "no member" : id.error());
  EXPECT_EQ(stored(**id), "new");
  // The legacy file is left as it was; the member's note merely takes precedence over it.
  EXPECT_EQ(stored("a.md"), "legacy");
  EXPECT_EQ(snapshot("a.md").content, "new");

  // Saving the empty text removes the member's note; the legacy note shows through again.
  EXPECT_EQ(save("a.md", "", blake3_hex("new")), (FileNoteSaveOutcome{Status::Saved, kEmptyRevision}));
  EXPECT_EQ(stored(**id), std::nullopt);
  EXPECT_EQ(snapshot("a.md").content, "legacy");
}

TEST_F(NoteAccess, WritesRefuseAPathWithoutAUsableName) {
  struct Case {
    std::string file;
    std::string error_start;
  };
  // The first path ends in ".." and so names no file, the second has a name that is not valid
  // UTF-8, and the third is well formed but lies beside the Workspace Folder.
  const Case cases[] = {
      {path("a.md") + "/..", "Invalid file path"},
      {path("caf\xE9.md"), "Invalid file path"},
      {(env.root() / "outside.md").native(), "File is outside the resolved Workspace root"},
  };
  for (const Case& c : cases) {
    auto written = write_file_note(db, descriptor, c.file, "text");
    ASSERT_FALSE(written) << c.file;
    EXPECT_TRUE(written.error().starts_with(c.error_start)) << written.error();
  }
}

}  // namespace
}  // namespace quorex::folder_store
