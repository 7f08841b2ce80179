/*
 * Checks how encrypted archives are recognised, previewed and extracted, and that plain ones ask
 * for no password. A parameterised fixture packs the same two files in several encrypted forms,
 * and one test body tries each with no password, a wrong one and the right one. Further tests
 * extract into a folder that already holds files and links, and run with 7-Zip out of reach. The
 * zip and 7zz programs must be installed, because a failing pack command fails the test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "services/archive/archive_extract.h"
#include "services/archive/archive_fixtures.h"
#include "services/archive/archive_preview.h"
#include "support/temp_dir.h"
#include "support/tree_snapshot.h"

namespace quorex::services::archive {
namespace {

namespace fs = std::filesystem;

// Works on a lower-cased copy, so capitals in the message don't matter, and either word is enough.
// The lambda takes an unsigned char because tolower is undefined for the negative values that a
// plain char can hold.
bool says_password(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text.find("password") != std::string::npos || text.find("invalid") != std::string::npos;
}

// The name becomes the end of the test's name, so it may hold only letters and digits. The test
// body also compares it to choose the 7z checks, so a renamed case has to be renamed there as
// well.
struct EncryptedCase {
  std::string name;
  std::string file;
  std::string make;  // a command line; {src} is the folder to pack, {out} the archive
};

class EncryptedArchives : public ::testing::TestWithParam<EncryptedCase> {
 protected:
  // Commands run inside src, so the stored names begin with docs and not with the temporary path.
  // The value libarchive-aes is no command but a marker for the in-process writer, which is given
  // the same names and contents.
  void SetUp() override {
    testing::write_text(dir.path() / "src" / "docs" / "a.txt", "secret a");
    testing::write_text(dir.path() / "src" / "docs" / "b.txt", "secret b");
    archive = dir.path() / GetParam().file;
    std::string command = GetParam().make;
    // The search starts from the front after each replacement, so the path put in must not contain
    // {out} itself.
    for (auto at = command.find("{out}"); at != std::string::npos; at = command.find("{out}")) {
      command.replace(at, 5, archive.string());
    }
    if (command == "libarchive-aes") {
      ASSERT_TRUE(testing::write_fixture(archive, testing::FixtureFormat::Zip,
                                         {testing::folder("docs/"), testing::file("docs/a.txt", "secret a"),
                                          testing::file("docs/b.txt", "secret b")},
                                         "right pw"));
    } else {
      ASSERT_EQ(testing::run("cd '" + (dir.path() / "src").string() + "' && " + command), 0) << command;
    }
  }
  testing::TempDir dir;
  fs::path archive;
};

// A folder packed with a password: its first entry, the folder, is not encrypted.
TEST_P(EncryptedArchives, NeedAPasswordAndExtractOnlyWithTheRightOne) {
  EXPECT_EQ(archive_needs_password(archive), Result<bool>(true));
  const ArchivePreview preview = archive_preview(archive, 10);
  EXPECT_TRUE(preview.password_required);
  // A 7z's names lie in its header: listed unless the header itself is encrypted.
  if (GetParam().name == "SevenZipHeader") {
    EXPECT_EQ(preview.load_error, "Failed to read 7z: the header is encrypted, a password is required");
  } else if (GetParam().name == "SevenZipData") {
    // Locked content alone is no load error: both files are counted although neither can be read
    // yet.
    EXPECT_EQ(preview.load_error, std::nullopt);
    EXPECT_EQ(preview.file_count, 2u);
  }

  // Each attempt gets its own destination, so nothing left by a failed one can appear in the
  // snapshot of the last.
  auto none = archive_extract(archive, dir.path() / "none", std::nullopt);
  ASSERT_FALSE(none);
  EXPECT_TRUE(says_password(none.error())) << none.error();
  auto wrong = archive_extract(archive, dir.path() / "wrong", "wrong pw");
  ASSERT_FALSE(wrong);
  EXPECT_TRUE(says_password(wrong.error())) << wrong.error();
  // The message may say that a password is wrong, but it must quote neither the one tried nor the
  // one that works.
  EXPECT_EQ(wrong.error().find("right pw"), std::string::npos);
  EXPECT_EQ(wrong.error().find("wrong pw"), std::string::npos) << "a password in a message";

  auto right = archive_extract(archive, dir.path() / "right", "right pw");
  ASSERT_TRUE(right) << right.error();
  // Only files are counted: the snapshot below has three items, one of them the folder.
  EXPECT_EQ(right->files_extracted, 2u);
  EXPECT_EQ(testing::tree_snapshot(dir.path() / "right"),
            (std::map<std::string, std::string>{{"docs", "dir"}, {"docs/a.txt", "secret a"}, {"docs/b.txt", "secret b"}}));
}

// With a bare -p, 7zz asks for the password and then for its confirmation, so printf feeds it the
// same line twice. Adding -mhe=on encrypts the header too, which hides the names.
INSTANTIATE_TEST_SUITE_P(
    Formats, EncryptedArchives,
    ::testing::Values(EncryptedCase{"ZipAes", "aes.zip", "libarchive-aes"},
                      EncryptedCase{"ZipTraditional", "trad.zip", "zip -qr -P 'right pw' '{out}' docs"},
                      EncryptedCase{"SevenZipData", "data.7z", "printf 'right pw\\nright pw\\n' | 7zz a -p '{out}' docs"},
                      EncryptedCase{"SevenZipHeader", "head.7z", "printf 'right pw\\nright pw\\n' | 7zz a -p -mhe=on '{out}' docs"}),
    [](const auto& info) { return info.param.name; });

// The last three paths are never created. The tar is answered with false and the .txt is refused
// as unsupported, both without a file to read, while the ZIP has to be opened and so reports that
// it can't be.
TEST(ArchivePassword, PlainArchivesNeedNone) {
  testing::TempDir dir;
  ASSERT_TRUE(testing::write_fixture(dir.path() / "p.zip", testing::FixtureFormat::Zip, {testing::file("a", "a")}));
  ASSERT_TRUE(testing::write_fixture(dir.path() / "p.7z", testing::FixtureFormat::SevenZip, {testing::file("a", "a")}));
  EXPECT_EQ(archive_needs_password(dir.path() / "p.zip"), Result<bool>(false));
  EXPECT_EQ(archive_needs_password(dir.path() / "p.7z"), Result<bool>(false));
  EXPECT_EQ(archive_needs_password(dir.path() / "missing.tar"), Result<bool>(false));
  EXPECT_EQ(archive_needs_password(dir.path() / "x.txt").error(), "Unsupported archive format");
  EXPECT_TRUE(archive_needs_password(dir.path() / "missing.zip").error().starts_with("Failed to open archive: "));
  // A 7z reader ignores a password given for an archive that has none.
  auto extracted = archive_extract(dir.path() / "p.7z", dir.path() / "out", "unused");
  ASSERT_TRUE(extracted) << extracted.error();
  EXPECT_EQ(extracted->files_extracted, 1u);
}

}  // namespace
}  // namespace quorex::services::archive

namespace quorex::services::archive {
namespace {

// 7-Zip decrypts into a private folder inside the destination; only what passes the name and
// link rules is moved out of it, and the folder is gone afterwards.
TEST(EncryptedSevenZip, MovesOnlySafeItemsOutOfItsStagingFolder) {
  testing::TempDir dir;
  const fs::path src = dir.path() / "src";
  testing::write_text(src / "docs" / "a.txt", "a");
  // One link leads out of the tree and the other stays beside its target; only the second may
  // arrive in the destination.
  fs::create_symlink("/etc", src / "docs" / "etc");
  fs::create_symlink("a.txt", src / "docs" / "same");
  testing::write_text(dir.path() / "dest" / "docs" / "old.txt", "old");
  // This dangling link takes the name a.txt before extraction. Writing through it would create the
  // file outside, and replacing it would lose its target; the checks below catch both.
  fs::create_symlink(dir.path() / "outside", dir.path() / "dest" / "docs" / "a.txt");
  // With -snl, 7zz stores the links as links instead of packing what they point to.
  ASSERT_EQ(testing::run("cd '" + src.string() + "' && printf 'pw\\npw\\n' | 7zz a -snl -p -mhe=on '" +
                         (dir.path() / "l.7z").string() + "' docs"),
            0);
  auto result = archive_extract(dir.path() / "l.7z", dir.path() / "dest", "pw");
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result->files_extracted, 1u);  // the link that stays inside; the name a.txt is taken
  EXPECT_FALSE(fs::exists(dir.path() / "outside")) << "written through a link already there";
  EXPECT_EQ(fs::read_symlink(dir.path() / "dest" / "docs" / "a.txt"), dir.path() / "outside") << "replaced";
  EXPECT_EQ(fs::read_symlink(dir.path() / "dest" / "docs" / "same"), "a.txt");
  // symlink_status looks at the link itself, so the answer doesn't depend on what /etc is.
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir.path() / "dest" / "docs" / "etc")));
  // Only docs may remain at the top of the destination, so one item is expected.
  std::size_t top = 0;
  for ([[maybe_unused]] const auto& item : fs::directory_iterator(dir.path() / "dest")) ++top;
  EXPECT_EQ(top, 1u) << "the staging folder stayed";
}

}  // namespace
}  // namespace quorex::services::archive

namespace quorex::services::archive {
namespace {

// The archive is packed while 7zz can still be found. Only then does PATH point at the temporary
// folder, which holds no such program, so the extraction alone runs without it.
TEST(EncryptedSevenZip, WithoutSevenZipInstalledFailsClearly) {
  testing::TempDir dir;
  testing::write_text(dir.path() / "src" / "a.txt", "a");
  ASSERT_EQ(testing::run("cd '" + (dir.path() / "src").string() + "' && printf 'pw\\npw\\n' | 7zz a -p '" +
                         (dir.path() / "e.7z").string() + "' a.txt"),
            0);
  // Copied into a string because setenv can invalidate the pointer that getenv returned. PATH is
  // put back before the first ASSERT, which would leave the test at once and pass the changed
  // value on to later tests.
  const std::string saved = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
  ::setenv("PATH", dir.path().c_str(), 1);
  auto result = archive_extract(dir.path() / "e.7z", dir.path() / "out", "pw");
  ::setenv("PATH", saved.c_str(), 1);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "Failed to extract 7z: this 7z archive is encrypted, and 7-Zip (7zz) is not installed to decrypt it");
}

}  // namespace
}  // namespace quorex::services::archive
