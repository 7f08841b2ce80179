#include "services/archive/archive_extract.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>

#include "services/archive/archive_fixtures.h"
#include "services/archive/confined_folder.h"
#include "services/archive/extraction_budget.h"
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
        // A tar name loses its leading roots and "." as tar unpacks it; any ".." skips it.
        HostileCase{"Absolute", FixtureFormat::Tar, {file("/abs", "x"), file("//./deep/f", "y"), kOk},
                    {{"abs", "x"}, {"deep", "dir"}, {"deep/f", "y"}, {"ok.txt", "ok"}}, 3},
        HostileCase{"InnerClimb", FixtureFormat::Tar, {file("a/../../x", "x")}, {}, 0},
        HostileCase{"BackslashClimb", FixtureFormat::Tar, {file("..\\evil", "x")}, {}, 0},
        HostileCase{"DotDotInATarName", FixtureFormat::Tar, {file("a/../b.txt", "b"), kOk}, {{"ok.txt", "ok"}}, 1},
        HostileCase{"DotDotThatStaysInside", FixtureFormat::Zip, {file("a/../b.txt", "b")}, {{"b.txt", "b"}}, 1},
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
        // A named destination is merged into without replacing anything: both names are taken.
        HostileCase{"LinkAlreadyInTheDestination", FixtureFormat::Tar,
                    {file("pre/keep.txt", "evil"), file("prefile", "new"), kOk}, {{"ok.txt", "ok"}}, 1},
        HostileCase{"LinkInsideThenLinkThroughTheDestinationsLink", FixtureFormat::Tar,
                    {symlink("via", "pre/keep.txt"), kOk}, {{"ok.txt", "ok"}}, 1},
        HostileCase{"HardLinkToALinkInside", FixtureFormat::Tar,
                    {folder("a/"), folder("a/b/"), folder("a/b/c/"), symlink("a/b/c/up", "../../.."),
                     hardlink("x", "a/b/c/up")},
                    {{"a", "dir"}, {"a/b", "dir"}, {"a/b/c", "dir"}, {"a/b/c/up", "link:../../.."}}, 1}),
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

// A second run into the same folder replaces nothing, so it writes no file.
TEST(ArchiveExtract, CountsFilesWrittenNotFilesAlreadyThere) {
  testing::TempDir dir;
  for (const char* name : {"a.7z", "a.zip", "a.tar"}) {
    const fs::path dest = dir.path() / (std::string("dest-") + name);
    testing::write_text(dest / "old1", "o");
    testing::write_text(dest / "old2", "o");
    const auto format = std::string(name) == "a.7z" ? FixtureFormat::SevenZip
                        : std::string(name) == "a.zip" ? FixtureFormat::Zip
                                                       : FixtureFormat::Tar;
    ASSERT_TRUE(testing::write_fixture(dir.path() / name, format, {folder("docs/"), file("docs/a", "a"), file("docs/b", "b")}));
    for (std::uint64_t expected : {2u, 0u}) {
      auto result = archive_extract(dir.path() / name, dest, std::nullopt);
      ASSERT_TRUE(result) << result.error();
      EXPECT_EQ(result->files_extracted, expected) << name;
    }
  }
}

TEST(ArchiveExtract, RefusesPasswordsForTarAndLeavesNoDestination) {
  testing::TempDir dir;
  ASSERT_TRUE(testing::write_fixture(dir.path() / "a.tar", FixtureFormat::Tar, {file("f", "1")}));
  ASSERT_TRUE(testing::write_fixture(dir.path() / "b.tgz", FixtureFormat::TarGz, {file("f", "1")}));
  EXPECT_EQ(archive_extract(dir.path() / "a.tar", std::nullopt, "").error(), "Plain TAR archives do not support passwords");
  EXPECT_EQ(archive_extract(dir.path() / "b.tgz", std::nullopt, "x").error(), "TAR.GZ archives do not support passwords");
  EXPECT_FALSE(fs::exists(dir.path() / "a"));
  EXPECT_FALSE(fs::exists(dir.path() / "b"));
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

// Runs a Python script (zipfile, tarfile) in `dir`.
void python(const fs::path& dir, const std::string& script) {
  testing::write_text(dir / "make.py", script);
  ASSERT_EQ(testing::run("cd '" + dir.string() + "' && python3 make.py"), 0) << script;
  fs::remove(dir / "make.py");
}

// The names in `dir`, hidden ones included: a staging folder left behind shows here.
std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& item : fs::directory_iterator(dir)) out.push_back(item.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

TEST(ArchiveExtract, BesideAFolderOfTheSameNameTakesTheNextFreeNameAndMergesOnlyWhenNamed) {
  testing::TempDir dir;
  python(dir.path(), R"(
import tarfile, zipfile, io
with zipfile.ZipFile('photos.zip', 'w') as z:
    z.writestr('a.txt', 'a from the archive')
    z.writestr('b/c.txt', 'c')
with tarfile.open('photos.tar', 'w') as t:
    for name, data in [('a.txt', b'a from the archive'), ('b/c.txt', b'c')]:
        info = tarfile.TarInfo(name)
        info.size = len(data)
        t.addfile(info, io.BytesIO(data))
)");
  const Tree mine{{"a.txt", "edited a"}, {"mine.txt", "mine"}};
  const Tree fresh{{"a.txt", "a from the archive"}, {"b", "dir"}, {"b/c.txt", "c"}};
  for (const char* archive : {"photos.zip", "photos.tar"}) {
    fs::remove_all(dir.path() / "photos");
    fs::remove_all(dir.path() / "photos (2)");
    fs::remove_all(dir.path() / "photos (3)");
    testing::write_text(dir.path() / "photos" / "a.txt", "edited a");
    testing::write_text(dir.path() / "photos" / "mine.txt", "mine");
    for (const char* expected : {"photos (2)", "photos (3)"}) {
      auto result = archive_extract(dir.path() / archive, std::nullopt, std::nullopt);
      ASSERT_TRUE(result) << result.error();
      EXPECT_EQ(result->output_dir, (dir.path() / expected).string()) << archive;
      EXPECT_EQ(result->files_extracted, 2u);
      EXPECT_EQ(snapshot(dir.path() / expected), fresh) << archive;
      EXPECT_EQ(snapshot(dir.path() / "photos"), mine) << archive << ": the existing folder was changed";
    }
    // Named by the caller, the folder is merged into, and nothing in it is replaced.
    auto merged = archive_extract(dir.path() / archive, dir.path() / "photos", std::nullopt);
    ASSERT_TRUE(merged) << merged.error();
    EXPECT_EQ(merged->output_dir, (dir.path() / "photos").string());
    EXPECT_EQ(merged->files_extracted, 1u);
    EXPECT_EQ(snapshot(dir.path() / "photos"), (Tree{{"a.txt", "edited a"}, {"b", "dir"}, {"b/c.txt", "c"}, {"mine.txt", "mine"}}));
  }
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"photos", "photos (2)", "photos (3)", "photos.tar", "photos.zip"}));
}

// A hard link to an allowed link would be a second link elsewhere, where its "../../.." leads out.
TEST(ArchiveExtract, HardLinkToALinkIsNotWritten) {
  testing::TempDir dir;
  testing::write_text(dir.path() / "secret.txt", "secret");
  python(dir.path(), R"(
import tarfile
with tarfile.open('h.tar', 'w') as t:
    def add(name, kind, link=''):
        info = tarfile.TarInfo(name)
        info.type = kind
        info.linkname = link
        if kind == tarfile.DIRTYPE:
            info.mode = 0o755
        t.addfile(info)
    for name in ['a', 'a/b', 'a/b/c']:
        add(name, tarfile.DIRTYPE)
    add('a/b/c/up', tarfile.SYMTYPE, '../../..')
    add('x', tarfile.LNKTYPE, 'a/b/c/up')
    add('d/y', tarfile.LNKTYPE, 'a/b/c/up')
)");
  auto result = archive_extract(dir.path() / "h.tar", std::nullopt, std::nullopt);
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result->files_extracted, 1u);
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir.path() / "h" / "x")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir.path() / "h" / "d" / "y")));
  EXPECT_EQ(fs::read_symlink(dir.path() / "h" / "a" / "b" / "c" / "up"), "../../..");
}

// A zero-filled bomb: 200 MiB from a few hundred KiB. Refused before anything is written when
// the sizes are declared, and stopped by what is written when they lie.
TEST(ArchiveExtract, BombIsRefusedAndLeavesNothing) {
  testing::TempDir dir;
  python(dir.path(), R"(
import tarfile, zipfile
MIB = 1 << 20
with zipfile.ZipFile('bomb.zip', 'w', zipfile.ZIP_DEFLATED) as z:
    with z.open('zeros.bin', 'w') as f:
        for _ in range(200):
            f.write(bytes(MIB))
data = bytearray(open('bomb.zip', 'rb').read())
# The same bomb, its sizes said to be 1000 bytes in the local and the central header.
local = data.find(b'PK')
central = data.find(b'PK')
data[local + 22:local + 26] = (1000).to_bytes(4, 'little')
data[central + 24:central + 28] = (1000).to_bytes(4, 'little')
open('lying.zip', 'wb').write(data)
class Zeros:
    def __init__(self, size): self.left = size
    def read(self, n=-1):
        n = self.left if n < 0 else min(n, self.left)
        self.left -= n
        return bytes(n)
with tarfile.open('bomb.tar.gz', 'w:gz') as t:
    info = tarfile.TarInfo('zeros.bin')
    info.size = 200 * MIB
    t.addfile(info, Zeros(info.size))
)");
  ASSERT_LT(fs::file_size(dir.path() / "bomb.zip"), std::uintmax_t{1} << 20);
  for (const char* archive : {"bomb.zip", "bomb.tar.gz"}) {
    auto result = archive_extract(dir.path() / archive, std::nullopt, std::nullopt);
    ASSERT_FALSE(result) << archive;
    EXPECT_TRUE(result.error().starts_with("Refused to extract: the contents would take more than 100.0 MiB, over 200 "
                                           "times the archive's own size of "))
        << result.error();
    EXPECT_TRUE(result.error().ends_with("it looks like a decompression bomb")) << result.error();
  }
  auto lying = archive_extract(dir.path() / "lying.zip", std::nullopt, std::nullopt);
  ASSERT_FALSE(lying) << "a 200 MiB entry declared as 1000 bytes";
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"bomb.tar.gz", "bomb.zip", "lying.zip"}));
}

TEST(ExtractionBudget, BoundsBytesByRatioAndFreeSpaceAndEntriesByFreeInodes) {
  const std::uint64_t mib = 1 << 20;
  ExtractionBudget roomy(10 * mib, 100000 * mib, 1000);
  EXPECT_TRUE(roomy.check_declared(2000 * mib - 1000 * kEntryCharge, 1000));
  EXPECT_TRUE(roomy.check_declared(2000 * mib, 1).error().find("over 200 times the archive's own size of 10.0 MiB") !=
              std::string::npos);
  EXPECT_TRUE(roomy.check_declared(0, 1001).error().starts_with("Not enough free space to extract: the archive holds "
                                                               "more items than the 1000"));
  // Below the floor the ratio does not apply.
  EXPECT_TRUE(ExtractionBudget(1000, 100000 * mib, std::nullopt).check_declared(kExpansionFloor - kEntryCharge, 1));
  ExtractionBudget tight(10 * mib, 50 * mib, std::nullopt);
  EXPECT_TRUE(tight.admit(49 * mib));
  EXPECT_TRUE(tight.write(49 * mib));
  const auto over = tight.write(mib);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error(), "Not enough free space to extract: the contents would take more than the 50.0 MiB free");
}

TEST(ArchiveExtract, CancelledLeavesNothing) {
  testing::TempDir dir;
  python(dir.path(), R"(
import zipfile
with zipfile.ZipFile('c.zip', 'w') as z:
    z.writestr('a.txt', 'a')
)");
  testing::write_text(dir.path() / "into" / "old.txt", "old");
  std::atomic_bool cancelled = true;
  for (const std::optional<fs::path>& dest : {std::optional<fs::path>(), std::optional<fs::path>(dir.path() / "into")}) {
    auto result = archive_extract(dir.path() / "c.zip", dest, std::nullopt, {.cancelled = &cancelled});
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "Extraction cancelled");
  }
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"c.zip", "into"}));
  EXPECT_EQ(names_in(dir.path() / "into"), std::vector<std::string>{"old.txt"});
}

// The private folder is journalled, so a crash part-way leaves nothing once the next start has run.
TEST(ExtractionJournal, ACrashLeavesARecordThatTheNextStartSettles) {
  testing::TempDir dir;
  const fs::path parent = dir.path() / "parent";
  const fs::path journal = dir.path() / "journal";
  fs::create_directories(parent);
  {
    auto staging = make_extraction_staging(parent, "out", journal);
    ASSERT_TRUE(staging) << staging.error();
    testing::write_text(staging->path() / "half.bin", "x");
    ASSERT_EQ(names_in(journal).size(), 1u);
    fs::copy_file(journal / names_in(journal)[0], journal / "crash.extract");
    staging->release();  // the folder and its record stay, as a crash leaves them
  }
  ASSERT_EQ(names_in(parent).size(), 1u);
  testing::write_text(dir.path() / "keep" / "k", "k");
  testing::write_text(journal / "other.extract", (dir.path() / "keep").string());  // not a folder of ours
  EXPECT_EQ(recover_extractions(journal), std::vector<std::string>{});
  EXPECT_EQ(names_in(parent), std::vector<std::string>{});
  EXPECT_EQ(names_in(journal), std::vector<std::string>{});
  EXPECT_TRUE(fs::exists(dir.path() / "keep" / "k"));

  ASSERT_TRUE(testing::write_fixture(parent / "a.zip", FixtureFormat::Zip, {file("f", "1")}));
  std::atomic_bool cancelled = false;
  for (bool cancel : {false, true}) {
    cancelled = cancel;
    auto result = archive_extract(parent / "a.zip", std::nullopt, std::nullopt, {&cancelled, journal});
    EXPECT_EQ(result.has_value(), !cancel);
    EXPECT_EQ(names_in(journal), std::vector<std::string>{}) << "a settled extraction keeps its record";
  }
  EXPECT_EQ(names_in(parent), (std::vector<std::string>{"a", "a.zip"}));
}

}  // namespace
}  // namespace quorex::services::archive
