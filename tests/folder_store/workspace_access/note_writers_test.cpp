/*
 * Sets, removes and autosaves member notes through the writers and reads them back with the
 * workspace's own note reader. Writers and reader share one descriptor and database, so the
 * expectations see what was stored as well as what was answered. An autosave carries the BLAKE3
 * hex digest of the text its caller loaded, and that digest decides between a save and a conflict
 * unless the save is forced.
 */
#include "folder_store/workspace_access/note_writers.h"

#include <gtest/gtest.h>

#include <string>

#include "core/blake3_hash.h"
#include "workspace/services/file_notes.h"
#include "workspace/services/value_reads.h"
#include "workspace/services/workspace_fixture.h"

namespace quorex::folder_store {
namespace {

class NoteWriters : public testing::WorkspaceTest {
 protected:
  void SetUp() override {
    WorkspaceTest::SetUp();
    // A fatal assertion in the base SetUp only leaves that function, so without this check file()
    // would run on a half-built workspace.
    if (HasFatalFailure()) return;
    file("a.txt");
  }
  std::string path(const std::string& relative) { return (content / relative).native(); }
  // A failed read is recorded as a test failure and then answered as nullopt, which otherwise
  // means that there is no note.
  std::optional<std::string> note(const std::string& relative) {
    auto read = workspace::read_file_note(db, descriptor, path(relative));
    EXPECT_TRUE(read) << read.error();
    return read.value_or(std::nullopt);
  }
};

TEST_F(NoteWriters, SetStoresBlanksAndEmptyTextRemoves) {
  // Two blanks count as text and come back untrimmed; only the zero-length text below removes the
  // note.
  ASSERT_TRUE(set_member_note(db, descriptor, path("a.txt"), "  "));
  EXPECT_EQ(note("a.txt"), "  ");
  EXPECT_TRUE(workspace::find_active_member_id(db, descriptor, path("a.txt")).value());
  ASSERT_TRUE(set_member_note(db, descriptor, path("a.txt"), ""));
  EXPECT_EQ(note("a.txt"), std::nullopt);
  auto bad = set_member_note(db, descriptor, "/", "x");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), "Invalid file path");
  // The byte 0xff never occurs in valid UTF-8; such a path gets the same error as the bare root.
  EXPECT_EQ(set_member_note(db, descriptor, path("b\xff"), "x").error(), "Invalid file path");
}

TEST_F(NoteWriters, AutosaveWritesOnlyOverTheRevisionItLoaded) {
  // No note yet: its revision is that of the empty text, and saving registers the file.
  auto first = autosave_member_note(db, descriptor, path("a.txt"), "one", blake3_hex(""), false);
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(*first, (FileNoteAutosaveResult{NoteAutosaveStatus::Saved, blake3_hex("one"), {}}));
  EXPECT_TRUE(workspace::find_active_member_id(db, descriptor, path("a.txt")).value());

  struct Case {
    const char* name;
    std::string expected;
    bool force;
    bool saves;
  };
  // This is the right digest in the wrong case. It must conflict, because revisions are compared
  // as exact strings.
  std::string upper = blake3_hex("one");
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The rows share one note and run in this order. The first two conflict and leave "one"; the
  // forced row saves "one+", whose digest the last autosave below has to present.
  const std::vector<Case> cases{
      {"stale", blake3_hex(""), false, false},
      {"other case", upper, false, false},
      {"forced", "anything", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string before = note("a.txt").value_or("");
    auto saved = autosave_member_note(db, descriptor, path("a.txt"), before + "+", c.expected, c.force);
    ASSERT_TRUE(saved) << saved.error();
    if (c.saves) {
      EXPECT_EQ(*saved, (FileNoteAutosaveResult{NoteAutosaveStatus::Saved, blake3_hex(before + "+"), {}}));
      EXPECT_EQ(note("a.txt"), before + "+");
    } else {
      // A conflict leaves the saved revision empty and gives the current one in the last field, so
      // the caller learns what it would overwrite.
      EXPECT_EQ(*saved, (FileNoteAutosaveResult{NoteAutosaveStatus::Conflict, {}, blake3_hex(before)}));
      EXPECT_EQ(note("a.txt"), before);
    }
  }
  auto matched = autosave_member_note(db, descriptor, path("a.txt"), "two", blake3_hex("one+"), false);
  ASSERT_TRUE(matched) << matched.error();
  EXPECT_EQ(matched->status, NoteAutosaveStatus::Saved);
  EXPECT_EQ(note("a.txt"), "two");
}

}  // namespace
}  // namespace quorex::folder_store
