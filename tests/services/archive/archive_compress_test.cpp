/*
 * Packs small trees, links, pipes and files past 4 GiB as ZIP, TAR.GZ or 7z, then reads the
 * archives back through the extractor, the preview, libarchive and outside command-line tools.
 * Tests of the general rules share a fixture whose folder is filled anew for each test. Whole
 * folders are compared at once, as maps from relative name to what was found there. Failure tests
 * look at the output folder instead: an old target must be whole and no hidden staging name may
 * remain. The tests need unzip, tar and 7zz as shell commands.
 */
#include "services/archive/archive_compress.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>

#include "core/durable_file.h"
#include "core/staged_name.h"
#include "services/archive/archive_extract.h"
#include "services/archive/archive_fixtures.h"
#include "services/archive/archive_preview.h"
#include "services/archive/archive_walk.h"
#include "services/archive/libarchive_handle.h"
#include "services/filesystem/atomic_write.h"
#include "services/filesystem/external_image.h"
#include "platform/file_ops.h"
#include "support/file_size_limit.h"
#include "support/temp_dir.h"
#include "support/tree_snapshot.h"

namespace quorex::services::archive {
namespace {

namespace fs = std::filesystem;
using Tree = std::map<std::string, std::string>;

// Sorted, so that a comparison does not depend on the order in which a format or the folder walk
// put the entries. The limit of 1000 is far above what these tests pack.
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
  // The last path never exists. A missing input is passed over as long as another one can be
  // packed, so every test using this list checks that as well.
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
  // A name without a writer here gives nullopt, not a default format.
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
  // Each check command gets the quoted archive path appended, and exit status 0 means that the
  // tool accepts the archive.
  for (const Case& c : {Case{CompressFormat::Zip, "out.zip", "unzip -tq"}, Case{CompressFormat::TarGz, "out.tar.gz", "tar -tzf"},
                        Case{CompressFormat::SevenZip, "out.7z", "7zz t"}}) {
    const fs::path out = dir.path() / c.name;
    auto made = archive_compress(inputs(), out, c.format, std::nullopt);
    ASSERT_TRUE(made) << made.error();
    EXPECT_EQ(*made, out.string());
    EXPECT_EQ(testing::run(c.check + " '" + out.string() + "'"), 0) << c.name;
    std::vector<std::string> names = listed(out);
    for (auto& name : names) {
      // Only the ZIP listing is expected to mark folders with a slash. For the other formats the
      // slash is added by looking the name up in the source tree, so that one expected list serves
      // all three.
      if (c.format != CompressFormat::Zip && !name.ends_with('/') && fs::is_directory(dir.path() / name)) name += '/';
    }
    EXPECT_EQ(names, expected) << c.name;
    auto back = archive_extract(out, dir.path() / ("back-" + c.name), std::nullopt);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(testing::tree_snapshot(dir.path() / ("back-" + c.name) / "photos"), testing::tree_snapshot(dir.path() / "photos"));
  }
  // Staged output has a name starting with a dot, so after a finished compress no such name may
  // remain in the folder.
  for (const auto& item : fs::directory_iterator(dir.path())) {
    EXPECT_FALSE(item.path().filename().string().starts_with(".")) << "temporary left: " << item.path();
  }
}

TEST_F(Compress, PasswordZipEncryptsFilesWithAes) {
  const fs::path out = dir.path() / "locked.zip";
  ASSERT_TRUE(archive_compress(inputs(), out, CompressFormat::Zip, "pw 1"));
  EXPECT_EQ(archive_needs_password(out), Result<bool>(true));
  // A wrong password has to fail in unzip; otherwise the success of 7zz below would prove nothing
  // about the encryption.
  EXPECT_NE(testing::run("unzip -tq -P nope '" + out.string() + "'"), 0);
  EXPECT_EQ(testing::run("7zz t -p'pw 1' '" + out.string() + "'"), 0);
  auto back = archive_extract(out, dir.path() / "back", "pw 1");
  ASSERT_TRUE(back) << back.error();
  // The two pictures and the notes; folders are not counted as extracted files.
  EXPECT_EQ(back->files_extracted, 3u);
}

TEST_F(Compress, RefusalsComeBeforeAnyFileIsMade) {
  EXPECT_EQ(archive_compress({}, dir.path() / "a.zip", CompressFormat::Zip, std::nullopt).error(), "No files to compress");
  // An empty password still counts as a password here: the test is whether one was given, not
  // whether it has any characters.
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
  // Three items are photos, notes.txt and old.zip. A temporary file left behind, hidden or not,
  // would make it four.
  std::size_t items = 0;
  for ([[maybe_unused]] const auto& item : fs::directory_iterator(dir.path())) ++items;
  EXPECT_EQ(items, 3u);
}

// Each writer that stages its file, killed while it writes: nothing is left beside its target,
// and a target that is there is whole. Each stages unnamed (or under a locked hidden name).
TEST_F(Compress, AWriterKilledWhileItWritesLeavesNothingBesideItsTarget) {
  // 64 MiB of random bytes hardly compress, so each writer is busy long enough to be caught in the
  // middle. The fixed seed gives the same bytes on each run.
  const fs::path big = dir.path() / "big.bin";
  std::string bytes(64 << 20, '\0');
  std::mt19937 random(7);
  for (auto& c : bytes) c = static_cast<char>(random());
  testing::write_text(big, bytes);
  struct Writer {
    const char* name;
    const char* target;
    std::function<void(const fs::path& target)> write;
    std::size_t whole_size;  // 0: any size
  };
  // The two archive writers give 0 because the compressed size is not known beforehand. The others
  // copy the bytes unchanged, so a target that exists must have exactly their size.
  const std::vector<Writer> writers = {
      {"compress", "out.zip",
       [&](const fs::path& target) {
         (void)archive_compress({big.string()}, target, CompressFormat::Zip, std::nullopt, false);
       },
       0},
      {"7z compress", "out.7z",
       [&](const fs::path& target) {
         (void)archive_compress({big.string()}, target, CompressFormat::SevenZip, std::nullopt, false);
       },
       0},
      {"save", "saved.bin", [&](const fs::path& target) { (void)services::replace_file_contents(target.string(), bytes); },
       bytes.size()},
      {"state file", "state.json",
       [&](const fs::path& target) { (void)write_file_durably(target, bytes, staged_name("state.json", staged_kind::save)); },
       bytes.size()},
      {"copy", "copied.bin",
       [&](const fs::path& target) { (void)platform::copy_file(big, target, platform::Sync::yes); }, bytes.size()},
      {"image import", "imported.png",
       [&](const fs::path& target) {
         (void)services::save_external_image_bytes(target.parent_path(), "imported.png", bytes, "clipboard");
       },
       bytes.size()},
  };
  for (const auto& writer : writers) {
    const fs::path target = dir.path() / writer.target;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit, which runs no destructors and no test teardown; a normal
    // return would let it delete the temporary folder the parent still uses.
    if (child == 0) {
      writer.write(target);
      ::_exit(0);
    }
    // Killed once it writes: a descriptor of a file in the folder that is unnamed or hidden.
    const auto writing = [&] {
      // Linux shows each open descriptor as a link under /proc. The error code form is used
      // because the child may exit, and the folder vanish, while it is being read.
      std::error_code error;
      for (fs::directory_iterator it("/proc/" + std::to_string(child) + "/fd", error), end; !error && it != end;
           it.increment(error)) {
        // A descriptor can be closed between the listing and this read. The path is then empty and
        // matches neither test below.
        std::error_code ignored;
        const fs::path opened = fs::read_symlink(it->path(), ignored);
        if (opened.parent_path() == dir.path() && opened.filename().string().starts_with(".")) return true;
        // An unnamed file has no entry in the folder; its link reads as a path in that folder
        // ending in "(deleted)".
        if (opened.parent_path() == dir.path() && opened.string().ends_with("(deleted)")) return true;
      }
      return false;
    };
    // The wait ends when a staged file shows up or when the child has already finished. In the
    // second case the target is complete, and the checks below hold just the same.
    int status = 0;
    while (!writing() && ::waitpid(child, &status, WNOHANG) == 0) ::usleep(500);
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(dir.path())) {
      const std::string name = item.path().filename().string();
      if (name != writer.target) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"big.bin", "notes.txt", "photos"})) << writer.name;
    // The target may be absent, since the kill can come before the staged file gets its name. If
    // it is there it must be whole, never cut short.
    if (writer.whole_size != 0 && fs::exists(target)) EXPECT_EQ(fs::file_size(target), writer.whole_size) << writer.name;
    // Removed because the next writer has another target name and would see this one as a
    // leftover.
    fs::remove(target);
  }
}

// The hidden names a killed compress left (this one's, and the earlier mkstemp ones) go at the
// next compress there; a name a live writer holds stays.
TEST_F(Compress, TheNextCompressThereRemovesStaleHiddenOutputs) {
  const std::vector<std::string> stale = {staged_name("out.zip", staged_kind::compress), ".out.zip.quorex-Ab12Cd"};
  // Made by a second call with the same arguments, which has to give a name different from the
  // stale one; only the lock taken below tells the two kinds apart.
  const std::string held = staged_name("out.zip", staged_kind::compress);
  // Near misses that must survive: another archive's name, a suffix of seven characters where
  // mkstemp makes six, and a name without the leading dot.
  const std::vector<std::string> kept = {".other.zip.quorex-Ab12Cd", ".out.zip.quorex-toolong", "out.zip.quorex-Ab12Cd"};
  for (const auto& name : stale) testing::write_text(dir.path() / name, "partial");
  for (const auto& name : kept) testing::write_text(dir.path() / name, "not ours");
  testing::write_text(dir.path() / held, "live");
  const int held_fd = ::open((dir.path() / held).c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held_fd, 0);
  // A flock belongs to the open file, not to the process, so the compress below finds the name
  // locked although it runs in the same process and opens the file itself.
  ASSERT_EQ(::flock(held_fd, LOCK_EX), 0);

  ASSERT_TRUE(archive_compress(inputs(), dir.path() / "out.zip", CompressFormat::Zip, std::nullopt, false));
  for (const auto& name : stale) EXPECT_FALSE(fs::exists(dir.path() / name)) << name;
  for (const auto& name : kept) EXPECT_TRUE(fs::exists(dir.path() / name)) << name;
  EXPECT_TRUE(fs::exists(dir.path() / held));
  ::close(held_fd);
}

// Links are stored as links (a link is one item), so nothing they lead to is packed.
TEST_F(Compress, LinksAreStoredAsLinks) {
  // From photos/trips this link leads back to photos, so a walk that followed it would go round in
  // a circle.
  fs::create_directory_symlink("..", dir.path() / "photos" / "trips" / "up");
  fs::create_symlink("a.jpg", dir.path() / "photos" / "same.jpg");
  fs::create_symlink("gone", dir.path() / "photos" / "broken");
  fs::create_symlink("../notes.txt", dir.path() / "photos" / "outside.txt");
  // The pipe is missing from the expected list: it is neither a file, a folder nor a link. Opening
  // it to read would block, as nothing ever writes to it.
  ASSERT_EQ(::mkfifo((dir.path() / "photos" / "pipe").c_str(), 0644), 0);
  const fs::path out = dir.path() / "photos" / "self.zip";  // inside the folder being packed
  ASSERT_TRUE(archive_compress({(dir.path() / "photos").string()}, out, CompressFormat::Zip, std::nullopt));
  // The archive lies in the folder it packs, yet self.zip is not among its own entries. The link
  // to the parent folder is listed without a slash, as a link and not as a folder.
  const std::vector<std::string> expected{"photos/",         "photos/a.jpg",       "photos/broken",
                                          "photos/outside.txt", "photos/same.jpg",  "photos/trips/",
                                          "photos/trips/b.jpg", "photos/trips/up"};
  EXPECT_EQ(listed(out), expected);
  // Packing again, told to overwrite, skips the archive it replaces.
  ASSERT_TRUE(archive_compress({(dir.path() / "photos").string()}, out, CompressFormat::Zip, std::nullopt, true));
  EXPECT_EQ(listed(out), expected);
  // One link is packed alone in each format. Its target ../notes.txt lies outside the extraction
  // folder, so a correct archive restores nothing, while a followed link would leave a file with
  // the notes in it.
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
  // The 7z writer reports failures under its own prefix; the other two share one.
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
    // Five entries are the two folders, the two pictures and the notes, so the old text was really
    // replaced by an archive.
    EXPECT_EQ(listed(out).size(), 5u) << name;
  }
  for (const auto& item : fs::directory_iterator(dir.path())) {
    EXPECT_FALSE(item.path().filename().string().starts_with(".")) << "temporary left: " << item.path();
  }
}

// The 7z writer streams each input from where it lies: each one is at the archive's top level
// under its name, a missing parent folder of the output is made, and nothing is staged in
// the temporary folder, whether the archive is written or not.
TEST_F(Compress, SevenZipHoldsEachInputAtItsTopAndStagesNothing) {
  testing::TempDir temporary;
  const char* old_tmpdir = std::getenv("TMPDIR");
  // Copied at once, because the setenv below may invalidate the pointer that getenv returned.
  const std::string saved = old_tmpdir != nullptr ? old_tmpdir : "";
  ::setenv("TMPDIR", temporary.path().c_str(), 1);
  const fs::path out = dir.path() / "made" / "for you" / "bundle.7z";
  const auto made = archive_compress(inputs(), out, CompressFormat::SevenZip, std::nullopt);
  // Here notes.txt stands where a parent folder is needed. It is a regular file, so the folder
  // cannot be made and the failure path is taken.
  const auto blocked =
      archive_compress(inputs(), dir.path() / "notes.txt" / "bundle.7z", CompressFormat::SevenZip, std::nullopt);
  // TMPDIR is put back before the first ASSERT, since a failing ASSERT returns from the test and
  // would leave the changed variable to the tests after it.
  if (old_tmpdir != nullptr) {
    ::setenv("TMPDIR", saved.c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
  ASSERT_TRUE(made) << made.error();
  EXPECT_EQ(*made, out.string());
  EXPECT_EQ(listed(out), (std::vector<std::string>{"notes.txt", "photos", "photos/a.jpg", "photos/trips",
                                                   "photos/trips/b.jpg"}));
  ASSERT_FALSE(blocked);
  EXPECT_TRUE(blocked.error().starts_with("Failed to create 7z archive: ")) << blocked.error();
  EXPECT_TRUE(fs::is_empty(temporary.path()));
}

// A pipe, a device or a vanished path stores nothing: the compress fails and makes no archive.
TEST_F(Compress, NothingReadableFailsAndMakesNoArchive) {
  ASSERT_EQ(::mkfifo((dir.path() / "pipe").c_str(), 0600), 0);
  // Each kind is tried alone and then all together. Reading /dev/zero would never end and reading
  // the pipe would block, so both must be recognised by their type without being read.
  const std::vector<std::vector<std::string>> nothing{
      {(dir.path() / "nope").string()}, {(dir.path() / "pipe").string()}, {"/dev/zero"},
      {(dir.path() / "pipe").string(), "/dev/zero", (dir.path() / "nope").string()}};
  for (const auto format : {CompressFormat::Zip, CompressFormat::TarGz, CompressFormat::SevenZip}) {
    for (const auto& inputs : nothing) {
      const fs::path out = dir.path() / "empty.archive";
      auto made = archive_compress(inputs, out, format, std::nullopt);
      ASSERT_FALSE(made) << inputs.front();
      EXPECT_EQ(made.error(), kNothingToCompress);
      EXPECT_FALSE(fs::exists(out)) << inputs.front();
    }
  }
  // The input itself must not have been replaced or removed by the attempts.
  EXPECT_TRUE(fs::is_fifo(dir.path() / "pipe"));
}

// What a reader sees of an entry: its kind and permissions, its time to 100 ns, a link's
// target or a file's bytes.
struct Seen {
  mode_t mode = 0;
  std::int64_t seconds = 0;
  // Whole 100 ns steps, the unit in which 7z stores times. Finer digits are cut on both sides:
  // 123456789 ns becomes 1234567.
  long hundreds_of_ns = 0;
  std::string content;
  bool operator==(const Seen&) const = default;
};

// Lets a failed comparison print the mode in octal and only the size of the content, which may be
// long or binary. The stream is set back to decimal for the numbers after the mode.
std::ostream& operator<<(std::ostream& out, const Seen& seen) {
  return out << std::oct << seen.mode << std::dec << " " << seen.seconds << "." << seen.hundreds_of_ns << " "
             << seen.content.size() << " bytes";
}

// The keys start with the root's own name, as in "tree/sub", to match the names in an archive of
// that folder. The root itself gets no entry, as the iterator yields only what is below it.
std::map<std::string, Seen> seen_on_disk(const fs::path& root) {
  std::map<std::string, Seen> out;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    struct stat info {};
    // lstat describes a link itself, where stat would describe its target and fail on a broken
    // one.
    EXPECT_EQ(::lstat(it->path().c_str(), &info), 0);
    Seen seen{info.st_mode, info.st_mtim.tv_sec, info.st_mtim.tv_nsec / 100, ""};
    if (S_ISLNK(info.st_mode)) {
      seen.content = fs::read_symlink(it->path()).string();
      seen.seconds = seen.hundreds_of_ns = 0;  // a link's own time is not restored
    } else if (S_ISREG(info.st_mode)) {
      std::ifstream in(it->path(), std::ios::binary);
      seen.content.assign(std::istreambuf_iterator<char>(in), {});
    }
    out[it->path().lexically_relative(root.parent_path()).string()] = seen;
  }
  return out;
}

// The entries as libarchive's reader gives them, which is also how our extractor reads them.
std::map<std::string, Seen> seen_by_libarchive(const fs::path& archive) {
  std::map<std::string, Seen> out;
  // Names come back as UTF-8 only in a UTF-8 locale, as our extractor reads them.
  const Utf8NamesOnThisThread utf8_names;
  struct archive* reader = archive_read_new();
  archive_read_support_format_all(reader);
  archive_read_support_filter_all(reader);
  EXPECT_EQ(archive_read_open_filename(reader, archive.c_str(), 1 << 16), ARCHIVE_OK) << archive_error_string(reader);
  archive_entry* entry = nullptr;
  // The loop stops at the end and at any warning or error alike. A damaged archive thus gives
  // fewer entries, which the caller's comparison shows.
  while (archive_read_next_header(reader, &entry) == ARCHIVE_OK) {
    Seen seen{archive_entry_mode(entry), archive_entry_mtime(entry), archive_entry_mtime_nsec(entry) / 100, ""};
    if (archive_entry_filetype(entry) == AE_IFLNK) {
      seen.content = archive_entry_symlink(entry);
      // The time is cleared as in the reading from disk, so that links compare by mode and target
      // alone.
      seen.seconds = seen.hundreds_of_ns = 0;
    } else {
      char buffer[1 << 16];
      for (la_ssize_t n; (n = archive_read_data(reader, buffer, sizeof buffer)) > 0;) seen.content.append(buffer, n);
    }
    std::string name = archive_entry_pathname(entry);
    // A folder's trailing slash is dropped, because the names taken from disk have none.
    if (name.ends_with('/')) name.pop_back();
    out[name] = seen;
  }
  archive_read_free(reader);
  return out;
}

// The same seed gives the same bytes. Whole words of 8 bytes are filled, so for a size such as
// 8400953, which is 1 more than a multiple of 8, the last byte stays zero.
std::string random_bytes(std::size_t size, unsigned seed) {
  std::mt19937_64 random(seed);
  std::string out(size, '\0');
  for (std::size_t i = 0; i + 8 <= size; i += 8) {
    const std::uint64_t value = random();
    std::memcpy(out.data() + i, &value, 8);
  }
  return out;
}

// Sets access and modification time alike, and on a link changes the link itself. As a void helper
// it may use ASSERT, but a failure here ends only the helper, not the calling test.
void set_mtime(const fs::path& path, std::int64_t seconds, long nanoseconds) {
  const struct timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

std::vector<std::string> temporaries_in(const fs::path& folder) {
  std::vector<std::string> out;
  for (const auto& item : fs::directory_iterator(folder)) {
    if (item.path().filename().string().starts_with(".")) out.push_back(item.path().filename().string());
  }
  return out;
}

// Names (non-ASCII too, one beyond 16 bits), permissions, link targets and times to 100 ns come
// back the same through libarchive (our extractor's reader) and through 7-Zip.
TEST(SevenZip, RoundTripKeepsNamesModesLinksAndTimes) {
  testing::TempDir dir;
  const fs::path tree = dir.path() / "tree";
  testing::write_text(tree / "sub" / "deeper" / "a.txt", "hello a");
  testing::write_text(tree / "empty.txt", "");
  testing::write_text(tree / "caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x8E\x89.txt", "utf-8 name");
  testing::write_text(tree / "secret.txt", "secret");
  fs::create_directories(tree / "empty folder");
  fs::create_symlink("sub/deeper/a.txt", tree / "link");
  // Modes that differ from the usual defaults, so that a reader which ignored the stored
  // permissions would be noticed.
  ASSERT_EQ(::chmod((tree / "secret.txt").c_str(), 0600), 0);
  ASSERT_EQ(::chmod((tree / "sub").c_str(), 0700), 0);
  long nanoseconds = 123456789;
  // Times are set once all names exist, since adding an entry to a folder changes that folder's
  // time. The empty name stands for the tree folder itself.
  for (const char* name : {"sub/deeper/a.txt", "empty.txt", "secret.txt", "empty folder", "sub/deeper", "sub", ""}) {
    // Each path gets its own time. The first has 789 added to the seconds and 123456789 ns; the
    // next has 864197536 ns and so 536 added to the seconds.
    set_mtime(tree / name, 1'600'000'000 + nanoseconds % 1000, nanoseconds);
    nanoseconds = (nanoseconds * 7 + 13) % 1'000'000'000;
  }
  const std::map<std::string, Seen> expected = seen_on_disk(tree);

  const fs::path out = dir.path() / "tree.7z";
  auto made = archive_compress({tree.string()}, out, CompressFormat::SevenZip, std::nullopt);
  ASSERT_TRUE(made) << made.error();
  EXPECT_EQ(testing::run("7zz t '" + out.string() + "'"), 0);
  std::map<std::string, Seen> read = seen_by_libarchive(out);
  // The archive has an entry for the packed folder itself, which the map read from disk leaves
  // out.
  read.erase("tree");
  EXPECT_EQ(read, expected);

  ASSERT_EQ(testing::run("7zz x -bd -y -o'" + (dir.path() / "by-7zz").string() + "' '" + out.string() + "'"), 0);
  EXPECT_EQ(seen_on_disk(dir.path() / "by-7zz" / "tree"), expected);

  auto back = archive_extract(out, dir.path() / "by-us", std::nullopt);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(testing::tree_snapshot(dir.path() / "by-us" / "tree"), testing::tree_snapshot(tree));
  // The extractor must restore the 0600 of this file exactly, with nothing for group or others.
  EXPECT_EQ(fs::status(dir.path() / "by-us" / "tree" / "secret.txt").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

// More than two dictionaries' worth of mixed data is compressed in several blocks, which both
// readers take as one stream.
TEST(SevenZip, DataOverSeveralBlocksComesBackByteIdentical) {
  testing::TempDir dir;
  const fs::path tree = dir.path() / "big";
  std::string text;
  while (text.size() < (std::size_t{5} << 20)) text += "line " + std::to_string(text.size() % 977) + " of some text\n";
  testing::write_text(tree / "1-random.bin", random_bytes(std::size_t{8} << 20 | 12345, 1));
  testing::write_text(tree / "2-text.txt", text);
  testing::write_text(tree / "3-small.txt", "small");
  testing::write_text(tree / "4-random.bin", random_bytes(std::size_t{4} << 20, 2));
  const fs::path out = dir.path() / "big.7z";
  auto made = archive_compress({tree.string()}, out, CompressFormat::SevenZip, std::nullopt);
  ASSERT_TRUE(made) << made.error();
  // The random files take 12 MiB and 12345 bytes and cannot shrink, which leaves less than 1 MiB
  // below the limit for 5 MiB of text.
  EXPECT_LT(fs::file_size(out), (std::size_t{13} << 20));  // the text compressed
  EXPECT_EQ(testing::run("7zz t '" + out.string() + "'"), 0);
  ASSERT_EQ(testing::run("7zz x -bd -y -o'" + (dir.path() / "by-7zz").string() + "' '" + out.string() + "'"), 0);
  const auto expected = testing::tree_snapshot(tree);
  // Compared inside EXPECT_TRUE because EXPECT_EQ would print megabytes of binary content on a
  // failure.
  EXPECT_TRUE(testing::tree_snapshot(dir.path() / "by-7zz" / "big") == expected);
  auto back = archive_extract(out, dir.path() / "by-us", std::nullopt);
  ASSERT_TRUE(back) << back.error();
  EXPECT_TRUE(testing::tree_snapshot(dir.path() / "by-us" / "big") == expected);
}

// Folders and empty files alone make an archive with no data at all; so does nothing.
TEST(SevenZip, OnlyEmptyEntriesOrNoneMakeAValidArchive) {
  testing::TempDir dir;
  testing::write_text(dir.path() / "only" / "empty.txt", "");
  fs::create_directories(dir.path() / "only" / "empty folder" / "inner");
  using Names = std::vector<std::string>;
  // In the order of the map's keys: a space sorts before a dot, so the empty folder comes before
  // empty.txt.
  const Names only{"only", "only/empty folder", "only/empty folder/inner", "only/empty.txt"};
  for (const auto& [input, expected] : {std::pair{std::string("only"), only}}) {
    const fs::path out = dir.path() / (input + ".7z");
    auto made = archive_compress({(dir.path() / input).string()}, out, CompressFormat::SevenZip, std::nullopt);
    ASSERT_TRUE(made) << made.error();
    EXPECT_EQ(testing::run("7zz t '" + out.string() + "'"), 0) << input;
    std::vector<std::string> names;
    for (const auto& [name, seen] : seen_by_libarchive(out)) names.push_back(name);
    EXPECT_EQ(names, expected) << input;
    const fs::path by_7zz = dir.path() / ("by-7zz-" + input);
    ASSERT_EQ(testing::run("7zz x -bd -y -o'" + by_7zz.string() + "' '" + out.string() + "'"), 0) << input;
    const fs::path by_us = dir.path() / ("by-us-" + input);
    auto back = archive_extract(out, by_us, std::nullopt);
    ASSERT_TRUE(back) << back.error();
    if (input == "only") {
      EXPECT_EQ(testing::tree_snapshot(by_7zz / "only"), testing::tree_snapshot(dir.path() / "only"));
      EXPECT_EQ(testing::tree_snapshot(by_us / "only"), testing::tree_snapshot(dir.path() / "only"));
    }
  }
}

// A failure while packing keeps the archive being replaced and leaves no temporary file.
TEST(SevenZip, FailureMidwayLeavesTheOldArchiveAndNoTemporary) {
  struct Case {
    std::string what;
    std::string error_has;
  };
  for (const Case& c : {Case{"unreadable file", "Permission denied"},
                        Case{"name not UTF-8", "in/x\xEF\xBF\xBD.txt has a name that is not valid UTF-8"},
                        Case{"disk full", "File too large"}}) {
    if (c.what == "unreadable file" && ::geteuid() == 0) continue;  // root reads anything
    testing::TempDir dir;
    testing::write_text(dir.path() / "in" / "a.txt", "first");
    // 12 MiB of random data cannot be packed into the 1 MiB that the "disk full" case allows, so
    // the write fails midway.
    testing::write_text(dir.path() / "in" / "b.bin", random_bytes(std::size_t{12} << 20, 3));
    if (c.what == "unreadable file") {
      testing::write_text(dir.path() / "in" / "c.txt", "locked");
      ASSERT_EQ(::chmod((dir.path() / "in" / "c.txt").c_str(), 0), 0);
    }
    if (c.what == "name not UTF-8") testing::write_text(dir.path() / "in" / "x\xFF.txt", "bad name");
    const fs::path out = dir.path() / "old.7z";
    testing::write_text(out, "old archive");
    // Starts as a failure only because the result has to outlive the block below, in which the
    // real value is assigned.
    Result<std::string> made = fail(std::string());
    {
      // The limit lives only inside this block and only in the case that needs it, so the checks
      // and the next case's files are written without it.
      std::optional<testing::FileSizeLimit> limit;
      if (c.what == "disk full") limit.emplace(1 << 20);
      made = archive_compress({(dir.path() / "in").string()}, out, CompressFormat::SevenZip, std::nullopt, true);
    }
    ASSERT_FALSE(made) << c.what;
    EXPECT_TRUE(made.error().starts_with("Failed to create 7z archive: ")) << made.error();
    EXPECT_NE(made.error().find(c.error_has), std::string::npos) << made.error();
    EXPECT_EQ(testing::tree_snapshot(dir.path()).at("old.7z"), "old archive") << c.what;
    // The old archive alone is not enough: a staged file left beside it would take up space
    // unseen.
    EXPECT_EQ(temporaries_in(dir.path()), std::vector<std::string>{}) << c.what;
  }
}

// A file past 4 GiB, whose size no 32-bit field holds (sparse, so it costs little disk). Just
// past the limit: each byte more is only more time packing zeros.
class CompressLarge : public ::testing::Test {
 protected:
  void SetUp() override {
    struct statvfs fsinfo {};
    // Counts the blocks open to ordinary users. A skip in SetUp also skips the test body, and a
    // failed query is treated like too little space.
    if (::statvfs(dir.path().c_str(), &fsinfo) != 0 || fsinfo.f_bavail * fsinfo.f_frsize < (std::uint64_t{1} << 30)) {
      GTEST_SKIP() << "needs 1 GiB free";
    }
    { std::ofstream(big) << ""; }
    // Growing the file writes no data; the added range is a hole that reads as zeros.
    fs::resize_file(big, size);
  }

  testing::TempDir dir;
  // 4296015872 bytes, 1 MiB past 2^32. A size cut to 32 bits would come out as just 1 MiB, which
  // the totals in the tests would show.
  const std::uint64_t size = (std::uint64_t{4} << 30) + (std::uint64_t{1} << 20);
  // Has to be declared after dir, since members are initialised in order and this path is built
  // from the folder's.
  const fs::path big = dir.path() / "big.bin";
};

// ZIP64: the file is stored whole.
TEST_F(CompressLarge, ZipOfAFileOverFourGibSucceeds) {
  const fs::path out = dir.path() / "big.zip";
  auto made = archive_compress({big.string()}, out, CompressFormat::Zip, std::nullopt);
  ASSERT_TRUE(made) << made.error();
  const ArchivePreview preview = archive_preview(out, 5);
  // The total is only meaningful if the listing was read to its end without an error.
  EXPECT_EQ(preview.load_error, std::nullopt);
  EXPECT_EQ(preview.total_uncompressed, size);
  EXPECT_EQ(testing::run("unzip -tq '" + out.string() + "'"), 0);
}

// A 7z stream past 4 GiB: its sizes are 64-bit numbers, and its data spans hundreds of blocks.
TEST_F(CompressLarge, SevenZipOfAFileOverFourGibSucceeds) {
  testing::write_text(dir.path() / "after.txt", "after the big one");
  const fs::path out = dir.path() / "big.7z";
  auto made = archive_compress({big.string(), (dir.path() / "after.txt").string()}, out, CompressFormat::SevenZip,
                               std::nullopt);
  ASSERT_TRUE(made) << made.error();
  const ArchivePreview preview = archive_preview(out, 5);
  EXPECT_EQ(preview.load_error, std::nullopt);
  // 17 is the length of the text in after.txt, so the sum shows that both files were counted, the
  // large one at its full size.
  EXPECT_EQ(preview.total_uncompressed, size + 17);
  EXPECT_EQ(testing::run("7zz t '" + out.string() + "'"), 0);
}

}  // namespace
}  // namespace quorex::services::archive
