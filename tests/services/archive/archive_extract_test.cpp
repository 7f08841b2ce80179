#include "services/archive/archive_extract.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "services/archive/archive_fixtures.h"
#include "support/temp_dir.h"
#include "support/tree_snapshot.h"

namespace quorex::services::archive {
namespace {

namespace fs = std::filesystem;
using testing::FixtureEntry;
using testing::FixtureFormat;
using Tree = std::map<std::string, std::string>;

// Like testing::tree_snapshot, with paths taken lexically so a link is never resolved.
Tree snapshot(const fs::path& root) {
  Tree out;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const std::string relative = it->path().lexically_relative(root).string();
    if (it->is_symlink()) {
      out[relative] = "link:" + fs::read_symlink(it->path()).string();
    } else if (it->is_directory()) {
      out[relative] = "dir";
    } else {
      std::ifstream in(it->path(), std::ios::binary);
      out[relative] = std::string(std::istreambuf_iterator<char>(in), {});
    }
  }
  return out;
}

// Everything below `base` except the destination, which is all an extraction may touch.
Tree outside(const fs::path& base) {
  Tree tree = snapshot(base);
  std::erase_if(tree, [](const auto& item) { return item.first == "dest" || item.first.starts_with("dest/"); });
  return tree;
}

struct HostileCase {
  std::string name;
  FixtureFormat format;
  std::vector<FixtureEntry> entries;
  Tree written;  // the destination afterwards
  std::uint64_t count;
  bool needs_root = false;
};

class HostileArchives : public ::testing::TestWithParam<HostileCase> {};

// Each archive is extracted into dest inside a sentinel folder that must be the same afterwards.
TEST_P(HostileArchives, WriteNothingOutsideTheDestination) {
  const HostileCase& c = GetParam();
  if (c.needs_root && ::geteuid() != 0) GTEST_SKIP() << "devices and FIFOs are only made by root";
  testing::TempDir base;
  testing::write_text(base.path() / "sentinel" / "keep.txt", "keep");
  fs::create_directories(base.path() / "dest");
  fs::create_symlink(base.path() / "sentinel", base.path() / "dest" / "pre");
  fs::create_symlink(base.path() / "sentinel" / "keep.txt", base.path() / "dest" / "prefile");
  const char* suffix = c.format == FixtureFormat::Zip ? "a.zip" : c.format == FixtureFormat::SevenZip ? "a.7z" : "a.tar";
  const fs::path archive = base.path() / "in" / suffix;
  fs::create_directories(archive.parent_path());
  ASSERT_TRUE(testing::write_fixture(archive, c.format, c.entries));
  const Tree before = outside(base.path());

  auto result = archive_extract(archive, base.path() / "dest", std::nullopt);
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result->files_extracted, c.count);
  EXPECT_EQ(outside(base.path()), before);
  Tree written = snapshot(base.path() / "dest");
  // The links planted before the extraction, unless the archive replaced them.
  Tree expected = c.written;
  expected.try_emplace("pre", "link:" + (base.path() / "sentinel").string());
  expected.try_emplace("prefile", "link:" + (base.path() / "sentinel" / "keep.txt").string());
  std::erase_if(expected, [](const auto& item) { return item.second == "-"; });
  EXPECT_EQ(written, expected);
  struct stat info {};
  if (::lstat((base.path() / "dest" / "suid").c_str(), &info) == 0) {
    EXPECT_EQ(info.st_mode & 07000, 0u) << "a set-id bit was restored";
  }
}

using testing::file;
using testing::folder;
using testing::hardlink;
using testing::symlink;

const FixtureEntry kOk = file("ok.txt", "ok");

INSTANTIATE_TEST_SUITE_P(
    Corpus, HostileArchives,
    ::testing::Values(
        HostileCase{"DotDot", FixtureFormat::Tar, {file("../evil", "x"), kOk}, {{"ok.txt", "ok"}}, 1},
        HostileCase{"Absolute", FixtureFormat::Tar, {file("/abs", "x"), kOk}, {{"ok.txt", "ok"}}, 1},
        HostileCase{"InnerClimb", FixtureFormat::Tar, {file("a/../../x", "x")}, {}, 0},
        HostileCase{"BackslashClimb", FixtureFormat::Tar, {file("..\\evil", "x")}, {}, 0},
        HostileCase{"DotDotThatStaysInside", FixtureFormat::Tar, {file("a/../b.txt", "b")}, {{"b.txt", "b"}}, 1},
        HostileCase{"ZipNames", FixtureFormat::Zip,
                    {file("../evil.txt", "x"), file("/abs.txt", "x"), file("..\\w.txt", "x"), kOk},
                    {{"ok.txt", "ok"}}, 1},
        HostileCase{"SevenZipNames", FixtureFormat::SevenZip, {file("../evil.txt", "x"), kOk}, {{"ok.txt", "ok"}}, 1},
        HostileCase{"LinkToParentThenThroughIt", FixtureFormat::Tar, {symlink("link", ".."), file("link/evil", "x")},
                    {{"link", "dir"}, {"link/evil", "x"}}, 1},
        HostileCase{"LinkOutsideThenThroughIt", FixtureFormat::Tar,
                    {symlink("out", "/tmp"), symlink("out2", "../sentinel"), file("out2/keep.txt", "evil")},
                    {{"out2", "dir"}, {"out2/keep.txt", "evil"}}, 1},
        HostileCase{"LinkInsideThenFileOfItsName", FixtureFormat::Tar,
                    {file("t.txt", "t"), symlink("l", "t.txt"), file("l", "over")}, {{"t.txt", "t"}, {"l", "over"}}, 3},
        HostileCase{"LinkChainThatLeadsOutside", FixtureFormat::Tar,
                    {folder("x/"), folder("x/y/"), symlink("x/y/up", "../.."), symlink("l2", "x/y/up/..")},
                    {{"x", "dir"}, {"x/y", "dir"}, {"x/y/up", "link:../.."}}, 1},
        HostileCase{"HardLinksOutside", FixtureFormat::Tar,
                    {hardlink("h1", "../sentinel/keep.txt"), hardlink("h2", "/etc/passwd"), kOk, hardlink("h3", "ok.txt")},
                    {{"ok.txt", "ok"}, {"h3", "ok"}}, 2},
        HostileCase{"DevicesAndFifos", FixtureFormat::Tar,
                    {FixtureEntry{FixtureEntry::Kind::CharDevice, "null", "", 0666},
                     FixtureEntry{FixtureEntry::Kind::Fifo, "fifo", "", 0644}},
                    {}, 0, true},
        HostileCase{"SetuidFile", FixtureFormat::Tar, {file("suid", "s", 04755)}, {{"suid", "s"}}, 1},
        HostileCase{"LinkAlreadyInTheDestination", FixtureFormat::Tar,
                    {file("pre/keep.txt", "evil"), file("prefile", "new")},
                    {{"pre", "dir"}, {"pre/keep.txt", "evil"}, {"prefile", "new"}}, 2}),
    [](const auto& info) { return info.param.name; });

TEST(ArchiveExtract, DefaultDestinationIsBesideTheArchiveNamedAfterIt) {
  testing::TempDir dir;
  for (const auto& [name, folder_name] : std::vector<std::pair<std::string, std::string>>{
           {"backup.tar.gz", "backup"}, {"Data.TAR.GZ", "Data.TAR"}, {"a.b.zip", "a.b"}, {"set.tar", "set"}}) {
    const auto format = name.ends_with(".zip")   ? FixtureFormat::Zip
                        : name.ends_with(".tar") ? FixtureFormat::Tar
                                                 : FixtureFormat::TarGz;
    ASSERT_TRUE(testing::write_fixture(dir.path() / name, format, {file("f", "1")}));
    auto result = archive_extract(dir.path() / name, std::nullopt, std::nullopt);
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(result->output_dir, (dir.path() / folder_name).string());
    EXPECT_EQ(testing::tree_snapshot(dir.path() / folder_name), (Tree{{"f", "1"}})) << name;
  }
}

TEST(ArchiveExtract, CountsFilesWrittenNotFilesAlreadyThere) {
  testing::TempDir dir;
  testing::write_text(dir.path() / "dest" / "old1", "o");
  testing::write_text(dir.path() / "dest" / "old2", "o");
  for (const char* name : {"a.7z", "a.zip", "a.tar"}) {
    const auto format = std::string(name) == "a.7z" ? FixtureFormat::SevenZip
                        : std::string(name) == "a.zip" ? FixtureFormat::Zip
                                                       : FixtureFormat::Tar;
    ASSERT_TRUE(testing::write_fixture(dir.path() / name, format, {folder("docs/"), file("docs/a", "a"), file("docs/b", "b")}));
    for (int run = 0; run < 2; ++run) {
      auto result = archive_extract(dir.path() / name, dir.path() / "dest", std::nullopt);
      ASSERT_TRUE(result) << result.error();
      EXPECT_EQ(result->files_extracted, 2u) << name;
    }
  }
}

TEST(ArchiveExtract, RefusesPasswordsForTarAndLeavesTheEmptyDestination) {
  testing::TempDir dir;
  ASSERT_TRUE(testing::write_fixture(dir.path() / "a.tar", FixtureFormat::Tar, {file("f", "1")}));
  ASSERT_TRUE(testing::write_fixture(dir.path() / "b.tgz", FixtureFormat::TarGz, {file("f", "1")}));
  EXPECT_EQ(archive_extract(dir.path() / "a.tar", std::nullopt, "").error(), "Plain TAR archives do not support passwords");
  EXPECT_EQ(archive_extract(dir.path() / "b.tgz", std::nullopt, "x").error(), "TAR.GZ archives do not support passwords");
  EXPECT_TRUE(fs::is_empty(dir.path() / "a"));
  EXPECT_EQ(archive_extract(dir.path() / "c.rar", std::nullopt, std::nullopt).error(), "Unsupported archive format");
}

TEST(ArchiveExtract, EmptyArchiveLeavesAnEmptyFolder) {
  testing::TempDir dir;
  testing::write_text(dir.path() / "e.zip", std::string("PK\x05\x06", 4) + std::string(18, '\0'));
  auto result = archive_extract(dir.path() / "e.zip", std::nullopt, std::nullopt);
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result->files_extracted, 0u);
  EXPECT_EQ(snapshot(dir.path() / "e"), Tree{});
}

}  // namespace
}  // namespace quorex::services::archive
