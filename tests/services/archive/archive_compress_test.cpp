#include "services/archive/archive_compress.h"

#include <gtest/gtest.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "services/archive/archive_extract.h"
#include "services/archive/archive_fixtures.h"
#include "services/archive/archive_preview.h"
#include "support/temp_dir.h"
#include "support/tree_snapshot.h"

namespace quorex::services::archive {
namespace {

namespace fs = std::filesystem;
using Tree = std::map<std::string, std::string>;

std::vector<std::string> listed(const fs::path& archive) {
  std::vector<std::string> out;
  for (const auto& entry : archive_preview(archive, 1000).entries) out.push_back(entry.path);
  std::sort(out.begin(), out.end());
  return out;
}

class Compress : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::write_text(dir.path() / "photos" / "a.jpg", "jpeg a");
    testing::write_text(dir.path() / "photos" / "trips" / "b.jpg", "jpeg b");
    testing::write_text(dir.path() / "notes.txt", "notes");
  }
  std::vector<std::string> inputs() const {
    return {(dir.path() / "photos").string(), (dir.path() / "notes.txt").string(), (dir.path() / "missing").string()};
  }
  testing::TempDir dir;
};

TEST(CompressFormatText, IsReadInAnyCase) {
  EXPECT_EQ(parse_compress_format("ZIP"), CompressFormat::Zip);
  EXPECT_EQ(parse_compress_format("TGZ"), CompressFormat::TarGz);
  EXPECT_EQ(parse_compress_format("targz"), CompressFormat::TarGz);
  EXPECT_EQ(parse_compress_format("sevenz"), CompressFormat::SevenZip);
  EXPECT_EQ(parse_compress_format("tar"), std::nullopt);
  EXPECT_EQ(parse_compress_format("rar"), std::nullopt);
}

// Each format holds the inputs under their names, and the peer tools accept what we wrote.
TEST_F(Compress, EveryFormatPassesItsPeerToolsTest) {
  const std::vector<std::string> expected{"notes.txt", "photos/", "photos/a.jpg", "photos/trips/", "photos/trips/b.jpg"};
  struct Case {
    CompressFormat format;
    std::string name;
    std::string check;
  };
  for (const Case& c : {Case{CompressFormat::Zip, "out.zip", "unzip -tq"}, Case{CompressFormat::TarGz, "out.tar.gz", "tar -tzf"},
                        Case{CompressFormat::SevenZip, "out.7z", "7zz t"}}) {
    const fs::path out = dir.path() / c.name;
    auto made = archive_compress(inputs(), out, c.format, std::nullopt);
    ASSERT_TRUE(made) << made.error();
    EXPECT_EQ(*made, out.string());
    EXPECT_EQ(testing::run(c.check + " '" + out.string() + "'"), 0) << c.name;
    std::vector<std::string> names = listed(out);
    for (auto& name : names) {
      if (c.format != CompressFormat::Zip && !name.ends_with('/') && fs::is_directory(dir.path() / name)) name += '/';
    }
    EXPECT_EQ(names, expected) << c.name;
    auto back = archive_extract(out, dir.path() / ("back-" + c.name), std::nullopt);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(testing::tree_snapshot(dir.path() / ("back-" + c.name) / "photos"), testing::tree_snapshot(dir.path() / "photos"));
  }
  for (const auto& item : fs::directory_iterator(dir.path())) {
    EXPECT_FALSE(item.path().filename().string().starts_with(".")) << "temporary left: " << item.path();
  }
}

TEST_F(Compress, PasswordZipEncryptsFilesWithAes) {
  const fs::path out = dir.path() / "locked.zip";
  ASSERT_TRUE(archive_compress(inputs(), out, CompressFormat::Zip, "pw 1"));
  EXPECT_EQ(archive_needs_password(out), Result<bool>(true));
  EXPECT_NE(testing::run("unzip -tq -P nope '" + out.string() + "'"), 0);
  EXPECT_EQ(testing::run("7zz t -p'pw 1' '" + out.string() + "'"), 0);
  auto back = archive_extract(out, dir.path() / "back", "pw 1");
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(back->files_extracted, 3u);
}

TEST_F(Compress, RefusalsComeBeforeAnyFileIsMade) {
  EXPECT_EQ(archive_compress({}, dir.path() / "a.zip", CompressFormat::Zip, std::nullopt).error(), "No files to compress");
  EXPECT_EQ(archive_compress(inputs(), dir.path() / "a.tgz", CompressFormat::TarGz, "").error(),
            "TAR.GZ archives do not support passwords");
  EXPECT_EQ(archive_compress(inputs(), dir.path() / "a.7z", CompressFormat::SevenZip, "x").error(),
            "Password-protected 7z creation is not yet supported. Use ZIP for password protection.");
  EXPECT_FALSE(fs::exists(dir.path() / "a.zip"));
  EXPECT_FALSE(fs::exists(dir.path() / "a.tgz"));
  EXPECT_FALSE(fs::exists(dir.path() / "a.7z"));
}

TEST_F(Compress, FailedCompressKeepsTheOldArchiveAndLeavesNoPartialFile) {
  testing::write_text(dir.path() / "old.zip", "old archive");
  // libarchive refuses an empty password once the temporary file is open.
  auto failed = archive_compress(inputs(), dir.path() / "old.zip", CompressFormat::Zip, "", true);
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().starts_with("Failed to create archive: ")) << failed.error();
  std::ifstream in(dir.path() / "old.zip");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old archive");
  std::size_t items = 0;
  for ([[maybe_unused]] const auto& item : fs::directory_iterator(dir.path())) ++items;
  EXPECT_EQ(items, 3u);
}

// Links are stored as links (a link is one item), so nothing they lead to is packed.
TEST_F(Compress, LinksAreStoredAsLinks) {
  fs::create_directory_symlink("..", dir.path() / "photos" / "trips" / "up");
  fs::create_symlink("a.jpg", dir.path() / "photos" / "same.jpg");
  fs::create_symlink("gone", dir.path() / "photos" / "broken");
  fs::create_symlink("../notes.txt", dir.path() / "photos" / "outside.txt");
  ASSERT_EQ(::mkfifo((dir.path() / "photos" / "pipe").c_str(), 0644), 0);
  const fs::path out = dir.path() / "photos" / "self.zip";  // inside the folder being packed
  ASSERT_TRUE(archive_compress({(dir.path() / "photos").string()}, out, CompressFormat::Zip, std::nullopt));
  const std::vector<std::string> expected{"photos/",         "photos/a.jpg",       "photos/broken",
                                          "photos/outside.txt", "photos/same.jpg",  "photos/trips/",
                                          "photos/trips/b.jpg", "photos/trips/up"};
  EXPECT_EQ(listed(out), expected);
  // Packing again, told to overwrite, skips the archive it replaces.
  ASSERT_TRUE(archive_compress({(dir.path() / "photos").string()}, out, CompressFormat::Zip, std::nullopt, true));
  EXPECT_EQ(listed(out), expected);
  for (const auto& [format, name] : {std::pair{CompressFormat::Zip, "l.zip"}, std::pair{CompressFormat::TarGz, "l.tar.gz"},
                                     std::pair{CompressFormat::SevenZip, "l.7z"}}) {
    ASSERT_TRUE(archive_compress({(dir.path() / "photos" / "outside.txt").string()}, dir.path() / name, format,
                                 std::nullopt));
    auto back = archive_extract(dir.path() / name, dir.path() / ("back-" + std::string(name)), std::nullopt);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(back->files_extracted, 0u) << name << ": a link leading outside is not restored";
    EXPECT_TRUE(fs::is_empty(dir.path() / ("back-" + std::string(name)))) << name << ": its target was packed";
  }
}

TEST_F(Compress, RefusesAnExistingOutputUnlessToldToOverwrite) {
  for (const auto& [format, name, prefix] :
       {std::tuple{CompressFormat::Zip, "old.zip", "Failed to create archive: "},
        std::tuple{CompressFormat::TarGz, "old.tar.gz", "Failed to create archive: "},
        std::tuple{CompressFormat::SevenZip, "old.7z", "Failed to create 7z archive: "}}) {
    const fs::path out = dir.path() / name;
    testing::write_text(out, "old archive");
    auto refused = archive_compress(inputs(), out, format, std::nullopt);
    ASSERT_FALSE(refused) << name;
    EXPECT_EQ(refused.error(), prefix + out.string() + " already exists");
    EXPECT_EQ(testing::tree_snapshot(dir.path()).at(name), "old archive");
    ASSERT_TRUE(archive_compress(inputs(), out, format, std::nullopt, true)) << name;
    EXPECT_EQ(listed(out).size(), 5u) << name;
  }
  for (const auto& item : fs::directory_iterator(dir.path())) {
    EXPECT_FALSE(item.path().filename().string().starts_with(".")) << "temporary left: " << item.path();
  }
}

TEST_F(Compress, NoExistingInputStillWritesAnEmptyArchive) {
  const fs::path out = dir.path() / "empty.tar.gz";
  ASSERT_TRUE(archive_compress({(dir.path() / "nope").string()}, out, CompressFormat::TarGz, std::nullopt));
  EXPECT_EQ(testing::run("tar -tzf '" + out.string() + "'"), 0);
  EXPECT_TRUE(listed(out).empty());
}

// ZIP64: a file past 4 GiB, whose size no 32-bit field holds (sparse, so it costs little disk),
// is stored whole. Just past the limit: each byte more is only more time packing zeros.
TEST(CompressLarge, ZipOfAFileOverFourGibSucceeds) {
  testing::TempDir dir;
  struct statvfs fsinfo {};
  if (::statvfs(dir.path().c_str(), &fsinfo) != 0 || fsinfo.f_bavail * fsinfo.f_frsize < (std::uint64_t{1} << 30)) {
    GTEST_SKIP() << "needs 1 GiB free";
  }
  const std::uint64_t size = (std::uint64_t{4} << 30) + (std::uint64_t{1} << 20);
  const fs::path big = dir.path() / "big.bin";
  { std::ofstream(big) << ""; }
  fs::resize_file(big, size);
  const fs::path out = dir.path() / "big.zip";
  auto made = archive_compress({big.string()}, out, CompressFormat::Zip, std::nullopt);
  ASSERT_TRUE(made) << made.error();
  const ArchivePreview preview = archive_preview(out, 5);
  EXPECT_EQ(preview.load_error, std::nullopt);
  EXPECT_EQ(preview.total_uncompressed, size);
  EXPECT_EQ(testing::run("unzip -tq '" + out.string() + "'"), 0);
}

}  // namespace
}  // namespace quorex::services::archive
