#include "folder_store/workspace_data/file_notes.h"

#include <gtest/gtest.h>

#include <fstream>

#include "core/blake3_hash.h"
#include "folder_store/structured/member_notes.h"
#include "folder_store/workspace_data/workspace_fixture.h"

namespace quorex::workspace {
namespace {

namespace fs = std::filesystem;

class FileNotes : public testing::WorkspaceTest {
 protected:
  void SetUp() override {
    WorkspaceTest::SetUp();
    fs::create_directories(bundle_root / "notes");
  }
  void note(const std::string& key, const std::string& text) { std::ofstream(file_note_path(bundle_root, key)) << text; }
  std::string read(const fs::path& file) {
    auto got = read_file_note(db, descriptor, file);
    if (!got) return "error: " + got.error();
    return got->value_or("none");
  }
};

TEST_F(FileNotes, TheMemberKeyWinsOverTheNameKey) {
  const Uuid report = member("docs/report.pdf");
  const Uuid bare = member("photo.jpg");
  note(report.to_string(), "by member");
  note("report.pdf", "by name");
  note("photo.jpg", "photo by name");
  note("loose.txt", "outside by name");
  ASSERT_TRUE(folder_store::structured::write_member_note(db, bundle_root, bare, std::nullopt, 1));

  struct Case {
    fs::path file;
    std::string expected;
  };
  const Case cases[] = {
      {content / "docs" / "report.pdf", "by member"},
      {content / "photo.jpg", "photo by name"},
      {content / "other" / "report.pdf", "by name"},
      {env.root() / "elsewhere" / "loose.txt", "outside by name"},
      {content / "nothing.txt", "none"},
      {content / "..", "none"},
  };
  for (const Case& c : cases) EXPECT_EQ(read(c.file), c.expected) << c.file;
  EXPECT_EQ(file_note_path(bundle_root, "k"), bundle_root / "notes" / "k.md");
}

TEST_F(FileNotes, UnreadableNotesFailAndBlankOnesHaveNoContent) {
  const Uuid id = member("a.txt");
  note(id.to_string(), "caf\xE9!");
  EXPECT_EQ(read(content / "a.txt"), "error: Failed to read file note: invalid utf-8 sequence of 1 bytes from index 3");
  fs::create_directory(bundle_root / "notes" / "dir.txt.md");
  EXPECT_TRUE(read(content / "dir.txt").starts_with("error: Failed to read file note: ")) << read(content / "dir.txt");

  const std::string blank = " \n\t\r\n";
  struct Case {
    std::optional<std::string> note;
    std::string json;
  };
  const Case cases[] = {
      {std::nullopt, R"({"content":null,"revision":")" + blake3_hex("") + "\"}"},
      {blank, R"({"content":null,"revision":")" + blake3_hex(blank) + "\"}"},
      {std::string("# Hi\r\n"), R"({"content":"# Hi\r\n","revision":")" + blake3_hex("# Hi\r\n") + "\"}"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(file_note_read_result_json(file_note_read_result(c.note)), c.json);
  }
}

TEST_F(FileNotes, TheNotesListingKeepsMarkdownKeysInByteOrder) {
  for (const char* name : {"B.md", "a.md", "a.MD", ".md", "x.txt"}) std::ofstream(bundle_root / "notes" / name) << "n";
  fs::create_directory(bundle_root / "notes" / "folder.md");
  auto keys = list_notes_directory(descriptor);
  ASSERT_TRUE(keys) << keys.error();
  EXPECT_EQ(*keys, (std::vector<std::string>{"B", "a", "folder"}));

  fs::remove_all(bundle_root / "notes");
  EXPECT_EQ(list_notes_directory(descriptor).value(), std::vector<std::string>{});
}

}  // namespace
}  // namespace quorex::workspace
