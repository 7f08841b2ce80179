/*
 * Checks the summary that archive_preview gives of ZIP, tar and 7z archives: format label,
 * entries, counts, sizes and load error. The archives are built in temporary folders by
 * libarchive's writer, by archive_compress or by the zip and 7zz programs, so the readers meet the
 * output of several writers. The second argument of archive_preview limits the entries listed, not
 * the totals. Where a test changes PATH for the previews, it restores it before the shell is
 * needed again.
 */
#include "services/archive/archive_preview.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <filesystem>

#include "json/json.h"
#include "services/archive/archive_compress.h"
#include "services/archive/archive_fixtures.h"
#include "services/archive/archive_kind.h"
#include "support/temp_dir.h"
#include "support/tree_snapshot.h"

namespace quorex::services::archive {
namespace {

namespace fs = std::filesystem;
using testing::file;
using testing::FixtureFormat;
using testing::folder;

// Every file holds one byte, so the total size equals the count: numbered(4) gives f0 to f3 and 4
// bytes.
std::vector<testing::FixtureEntry> numbered(int count) {
  std::vector<testing::FixtureEntry> out;
  for (int i = 0; i < count; ++i) out.push_back(file("f" + std::to_string(i), "x"));
  return out;
}

TEST(ArchivePreview, CapIsWithinOneAndTenThousand) {
  // Without a request the cap is 500. A request is clamped: 0 rises to 1, 20000 falls to 10000,
  // and 7 stays.
  EXPECT_EQ(preview_cap(std::nullopt), 500u);
  EXPECT_EQ(preview_cap(0), 1u);
  EXPECT_EQ(preview_cap(20000), 10000u);
  EXPECT_EQ(preview_cap(7), 7u);
}

TEST(ArchivePreview, ListsUpToTheCapAndCountsTheRest) {
  testing::TempDir dir;
  for (auto format : {FixtureFormat::Zip, FixtureFormat::Tar, FixtureFormat::SevenZip}) {
    const fs::path path = dir.path() / (format == FixtureFormat::Zip ? "a.zip" : format == FixtureFormat::Tar ? "a.tar" : "a.7z");
    ASSERT_TRUE(testing::write_fixture(path, format, numbered(4)));
    // This is the boundary: four entries under a cap of four make a complete list, which must not
    // be marked as truncated. A cap of three leaves one entry out and must be.
    const ArchivePreview exact = archive_preview(path, 4);
    EXPECT_FALSE(exact.list_truncated);
    EXPECT_EQ(exact.entries.size(), 4u);
    const ArchivePreview cut = archive_preview(path, 3);
    // The error is dereferenced only when the check fails, and then there is one to show.
    EXPECT_EQ(cut.load_error, std::nullopt) << *cut.load_error;
    EXPECT_TRUE(cut.list_truncated);
    EXPECT_EQ(cut.entries.size(), 3u);
    EXPECT_EQ(cut.entry_count_total, 4u);
    EXPECT_EQ(cut.file_count, 4u);
    EXPECT_EQ(cut.total_uncompressed, 4u);
  }
}

// The program runs in the C locale unless GTK sets another (as under --serve): names beyond
// ASCII, written by this program or by 7-Zip, are still listed as they are.
TEST(ArchivePreview, ListsNamesBeyondAsciiInTheCLocale) {
  // Guards the premise of the test. Passing a null pointer only reads the locale; under a UTF-8
  // locale the names could come out right without proving anything.
  ASSERT_STREQ(::setlocale(LC_CTYPE, nullptr), "C");
  testing::TempDir dir;
  // The emoji lies beyond U+FFFF, so a 7z, which stores names in UTF-16, needs two units for it,
  // while the accented letter needs one. Both ways of storing a character are covered.
  testing::write_text(dir.path() / "docs" / "caf\u00e9 \U0001F600.txt", "x");
  const std::string name = "docs/caf\u00e9 \U0001F600.txt";
  for (const auto& [format, archive] : {std::pair{CompressFormat::Zip, "ours.zip"},
                                        std::pair{CompressFormat::TarGz, "ours.tar.gz"},
                                        std::pair{CompressFormat::SevenZip, "ours.7z"}}) {
    ASSERT_TRUE(archive_compress({(dir.path() / "docs").string()}, dir.path() / archive, format, std::nullopt));
  }
  ASSERT_EQ(testing::run("cd '" + dir.path().string() + "' && 7zz a -bd theirs.7z docs"), 0);
  for (const char* archive : {"ours.zip", "ours.tar.gz", "ours.7z", "theirs.7z"}) {
    const ArchivePreview preview = archive_preview(dir.path() / archive, 10);
    EXPECT_EQ(preview.load_error, std::nullopt) << archive;
    std::vector<std::string> names;
    for (const auto& entry : preview.entries) names.push_back(entry.path);
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end())
        << archive << ": " << ::testing::PrintToString(names);
  }
}

TEST(ArchivePreview, SummarisesEachKind) {
  testing::TempDir dir;
  // A thousand equal bytes shrink well, so a compressed total below 1000 can be expected from ZIP
  // and 7z. The upper-case extensions below check that the format is found whatever the case of
  // the name.
  const std::vector<testing::FixtureEntry> docs{folder("docs/"), file("docs/a.txt", std::string(1000, 'a'))};
  ASSERT_TRUE(testing::write_fixture(dir.path() / "REPORT.ZIP", FixtureFormat::Zip, docs));
  ASSERT_TRUE(testing::write_fixture(dir.path() / "logs.TGZ", FixtureFormat::TarGz, docs));
  ASSERT_TRUE(testing::write_fixture(dir.path() / "s.7z", FixtureFormat::SevenZip, docs));
  // A ZIP without entries: 4 signature bytes and 18 zero bytes make the archiveSize of 22 expected
  // below. The lengths are passed explicitly, because zero bytes would end a C string.
  testing::write_text(dir.path() / "empty.zip", std::string("PK\x05\x06", 4) + std::string(18, '\0'));
  testing::write_text(dir.path() / "data.gz", "x");

  const ArchivePreview zip = archive_preview(dir.path() / "REPORT.ZIP", 500);
  EXPECT_EQ(zip.format, "ZIP");
  EXPECT_EQ(zip.dir_count, 1u);
  EXPECT_EQ(zip.file_count, 1u);
  EXPECT_EQ(zip.total_uncompressed, 1000u);
  ASSERT_TRUE(zip.total_compressed);
  EXPECT_GT(*zip.total_compressed, 0u);
  EXPECT_LT(*zip.total_compressed, 1000u);
  EXPECT_EQ(json::to_json(zip.entries).value(),
            R"([{"path":"docs/","isDir":true,"size":0},{"path":"docs/a.txt","isDir":false,"size":1000}])");

  const ArchivePreview tgz = archive_preview(dir.path() / "logs.TGZ", 500);
  EXPECT_EQ(tgz.format, "Tar.gz");
  // The gzip layer packs the tar stream as a whole, so there are no compressed sizes per entry to
  // add up, and the field stays unset instead of reading 0.
  EXPECT_EQ(tgz.total_compressed, std::nullopt);
  EXPECT_EQ(tgz.file_count, 1u);

  const ArchivePreview seven = archive_preview(dir.path() / "s.7z", 500);
  EXPECT_EQ(seven.format, "7-Zip");
  EXPECT_EQ(seven.load_error, std::nullopt);
  EXPECT_EQ(seven.dir_count, 1u);
  ASSERT_TRUE(seven.total_compressed);
  EXPECT_LT(*seven.total_compressed, 1000u);

  // Comparing the whole text fixes the key names and their order, and shows that a missing error
  // is written as null, not left out.
  EXPECT_EQ(json::to_json(archive_preview(dir.path() / "empty.zip", 500)).value(),
            R"({"format":"ZIP","archiveSize":22,"totalUncompressed":0,"totalCompressed":0,"fileCount":0,"dirCount":0,)"
            R"("entryCountTotal":0,"listTruncated":false,"passwordRequired":false,"entries":[],"loadError":null})");
  // A lone .gz is not taken for an archive, although .tgz is.
  const ArchivePreview unknown = archive_preview(dir.path() / "data.gz", 500);
  EXPECT_EQ(unknown.format, "-");
  EXPECT_EQ(unknown.load_error, "Unsupported archive format");
}

// Stored sizes and deletion markers come from the archive's own header: no 7-Zip program is
// asked, whichever writer made the archive and however its header is stored.
TEST(ArchivePreview, SevenZipSummariesComeFromTheHeaderAndSkipDeletionMarkers) {
  testing::TempDir dir;
  const fs::path src = dir.path() / "src";
  // A 7z keeps no data stream for an empty file, just as for a folder. The empty file checks that
  // the reader still tells them apart and counts two files and one folder.
  const std::vector<testing::FixtureEntry> docs{folder("docs/"), file("docs/a.txt", std::string(1000, 'a')),
                                                file("docs/empty.txt", "")};
  ASSERT_TRUE(testing::write_fixture(dir.path() / "libarchive.7z", FixtureFormat::SevenZip, docs));
  fs::create_directories(src / "docs");
  testing::write_text(src / "docs/a.txt", std::string(1000, 'a'));
  testing::write_text(src / "docs/empty.txt", "");
  ASSERT_TRUE(archive_compress({(src / "docs").string()}, dir.path() / "ours.7z", CompressFormat::SevenZip,
                               std::nullopt));
  // Without 7zz, the two archives made in-process are still checked; the test is marked as skipped
  // only after that.
  const bool have_7zz = testing::run("command -v 7zz") == 0;
  if (have_7zz) {
    const std::string in_src = "cd '" + src.string() + "' && 7zz ";
    ASSERT_EQ(testing::run(in_src + "a -bd ../packed.7z docs"), 0);
    // With -mhc=off the header is stored unpacked, while the next command chooses LZMA as the
    // method for the content, so the reader meets different layouts of the same tree.
    ASSERT_EQ(testing::run(in_src + "a -bd -mhc=off ../plain-header.7z docs"), 0);
    ASSERT_EQ(testing::run(in_src + "a -bd -m0=lzma -mx=9 ../lzma.7z docs"), 0);
  }

  // The value is copied because setenv can invalidate the pointer. PATH then names a folder that
  // is never created, so a lookup of 7zz by name would fail during the previews.
  const char* old_path = std::getenv("PATH");
  const std::string saved = old_path != nullptr ? old_path : "";
  ::setenv("PATH", (dir.path() / "no-programs").c_str(), 1);
  std::vector<std::string> names{"libarchive.7z", "ours.7z"};
  if (have_7zz) names.insert(names.end(), {"packed.7z", "plain-header.7z", "lzma.7z"});
  for (const auto& name : names) {
    SCOPED_TRACE(name);
    const ArchivePreview preview = archive_preview(dir.path() / name, 500);
    EXPECT_EQ(preview.load_error, std::nullopt);
    EXPECT_EQ(preview.dir_count, 1u);
    EXPECT_EQ(preview.file_count, 2u);
    EXPECT_EQ(preview.entry_count_total, 3u);
    EXPECT_EQ(preview.total_uncompressed, 1000u);
    ASSERT_TRUE(preview.total_compressed);
    EXPECT_GT(*preview.total_compressed, 0u);
    EXPECT_LT(*preview.total_compressed, 1000u);
    std::vector<std::string> listed;
    for (const auto& entry : preview.entries) {
      listed.push_back(entry.path + (entry.is_dir ? " dir" : " " + std::to_string(entry.size)));
    }
    // Writers may store the entries in different orders; sorting lets one expected list serve for
    // all. A space sorts before a slash and before letters, so the folder comes first with either
    // spelling of its name.
    std::sort(listed.begin(), listed.end());
    // Names as stored: libarchive's writer ends a folder's name with "/".
    const std::string docs = name == "libarchive.7z" ? "docs/ dir" : "docs dir";
    EXPECT_EQ(listed, (std::vector<std::string>{docs, "docs/a.txt 1000", "docs/empty.txt 0"}));
  }
  ::setenv("PATH", saved.c_str(), 1);
  if (!have_7zz) GTEST_SKIP() << "7zz makes the archive with deletion markers";

  // An update archive: new.txt added, top.txt and the folder gone with its file marked deleted.
  fs::create_directories(src / "gone");
  testing::write_text(src / "gone/g.txt", "gone");
  testing::write_text(src / "top.txt", "top");
  // The base archive holds the full tree. The changes made on disk after this are what the update
  // archive records.
  ASSERT_EQ(testing::run("cd '" + src.string() + "' && 7zz a -bd ../base.7z ."), 0);
  fs::remove_all(src / "gone");
  fs::remove(src / "top.txt");
  testing::write_text(src / "new.txt", "new!");
  // Here -u- leaves base.7z as it is and the second switch writes update.7z. In it, q3 stores a
  // deletion marker for each item gone from the disk, and z0 leaves out the unchanged ones.
  ASSERT_EQ(testing::run("cd '" + src.string() + "' && 7zz u -bd ../base.7z -u- '-up0q3x2z0!../update.7z' ."), 0);
  ::setenv("PATH", (dir.path() / "no-programs").c_str(), 1);
  const ArchivePreview update = archive_preview(dir.path() / "update.7z", 500);
  ::setenv("PATH", saved.c_str(), 1);
  EXPECT_EQ(update.load_error, std::nullopt);
  // The markers for top.txt, gone and gone/g.txt must appear neither in the list nor in the
  // counts. That leaves new.txt, whose content "new!" gives the 4 bytes.
  EXPECT_EQ(json::to_json(update.entries).value(), R"([{"path":"new.txt","isDir":false,"size":4}])");
  EXPECT_EQ(update.file_count, 1u);
  EXPECT_EQ(update.dir_count, 0u);
  EXPECT_EQ(update.entry_count_total, 1u);
  EXPECT_EQ(update.total_uncompressed, 4u);
  EXPECT_GT(update.total_compressed.value_or(0), 0u);
}

TEST(ArchivePreview, EncryptedZipEndsItsListingAtTheFirstEncryptedEntry) {
  testing::TempDir dir;
  ASSERT_TRUE(testing::write_fixture(dir.path() / "e.zip", FixtureFormat::Zip, {file("a", "a")}, "pw"));
  const ArchivePreview preview = archive_preview(dir.path() / "e.zip", 500);
  EXPECT_TRUE(preview.password_required);
  EXPECT_EQ(preview.load_error, "Failed to read ZIP entry 0: Password required for this entry");
  // The entry that stops the listing is not counted, and the compressed total is withheld rather
  // than given as a partial sum.
  EXPECT_EQ(preview.file_count, 0u);
  EXPECT_EQ(preview.total_compressed, std::nullopt);
}

TEST(ArchivePreview, DamagedArchivesReportWhy) {
  testing::TempDir dir;
  testing::write_text(dir.path() / "bad.zip", "not a zip at all, not at all");
  testing::write_text(dir.path() / "bad.7z", "not a 7z");
  // Only the fixed start of each message is compared; the reason that follows it may change
  // freely.
  EXPECT_TRUE(archive_preview(dir.path() / "bad.zip", 5).load_error->starts_with("Failed to read ZIP archive: "));
  EXPECT_TRUE(archive_preview(dir.path() / "bad.7z", 5).load_error->starts_with("Failed to read 7z: "));
}

// Info-ZIP's zip on Linux stores UTF-8 names without the UTF-8 flag; others are code page 437.
TEST(ArchivePreview, ZipNamesAreUtf8WhenValidElseCodePage437) {
  testing::TempDir dir;
  testing::write_text(dir.path() / "src" / "caf\xc3\xa9.txt", "x");
  ASSERT_EQ(testing::run("cd '" + (dir.path() / "src").string() + "' && zip -q '" + (dir.path() / "u.zip").string() +
                         "' 'caf\xc3\xa9.txt'"),
            0);
  // at() throws if the listing is empty, so the test fails there instead of reading past the end.
  EXPECT_EQ(archive_preview(dir.path() / "u.zip", 5).entries.at(0).path, "caf\xc3\xa9.txt");
  // The byte 0x82 can't stand alone in UTF-8, so the name is read as code page 437, where it is é,
  // and comes back as the UTF-8 bytes C3 A9.
  EXPECT_EQ(decode_zip_name("caf\x82", false), "caf\xc3\xa9");
}

}  // namespace
}  // namespace quorex::services::archive
