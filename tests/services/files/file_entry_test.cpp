/*
 * Builds files, folders, links and a pipe in a temporary folder, asks for the entry of one path,
 * and compares the result with expected JSON or single fields. golden_json is the bridge for the
 * whole-text checks: it looks a path up, blanks the one time a test cannot set, and serializes the
 * rest. Modified times are set after an item exists, because creating it or filling it would
 * overwrite them. The FileEntryJson tests skip the disk and serialize structs filled in by hand,
 * which lets them reach values a real file would hardly have.
 */
#include "services/files/file_entry.h"

#include <sys/stat.h>

#include <filesystem>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "services/file_ops/flatten.h"
#include "services/files/directory_listing.h"
#include "services/files/file_tree.h"

namespace quorex::files {
namespace {

namespace fs = std::filesystem;
using testing::set_modified;
using testing::write_text;

// The entry's JSON with `created` blanked: birth times cannot be set, and some file
// systems keep none.
std::string golden_json(const std::string& path) {
  // A failed lookup comes back as text instead of stopping the test, so the caller's EXPECT_EQ
  // prints the error next to the JSON it wanted.
  auto entry = get_path_entry(path);
  if (!entry) return "error: " + entry.error();
  if (entry->created) {
    // The bound is in milliseconds and falls in September 2020. A birth time reported in seconds,
    // about 1,700,000,000, would be far below it and fail.
    EXPECT_GT(*entry->created, 1'600'000'000'000) << path;
  }
  // Reset only after the check above. From here the key prints as null whether or not the file
  // system keeps birth times.
  entry->created.reset();
  return *json::to_json(*entry);
}

// A folder's size depends on the file system, so the expected number is measured instead of
// written down. lstat does not follow a link, so the size is that of the named item itself.
std::uint64_t own_size(const fs::path& path) {
  struct stat st;
  ::lstat(path.c_str(), &st);
  return static_cast<std::uint64_t>(st.st_size);
}

class FileEntryTest : public ::testing::Test {
 protected:
  // The name must be relative: joining an absolute path with `/` would drop the temporary folder
  // and return the absolute path alone.
  std::string at(const std::string& name) const { return (dir_.path() / name).string(); }
  testing::TempDir dir_;
};

TEST_F(FileEntryTest, FileFolderAndLinksWriteEveryKeyInOrder) {
  write_text(at("notes.txt"), "hello");
  // 123,987,654 ns is 123 ms and a remainder. The expected 1700000000123 shows that the remainder
  // is cut off, not rounded up to 124.
  set_modified(at("notes.txt"), 1'700'000'000, 123'987'654);
  fs::create_directory(at("photos"));
  set_modified(at("photos"), 1'600'000'000);
  fs::create_directory_symlink(at("photos"), at("photos-link"));
  // This changes the link and leaves the folder at 1,600,000,000. The two differ so that the
  // expected JSON shows which one was read.
  set_modified(at("photos-link"), 1'500'000'000);
  // The stored text "gone.txt" is 8 bytes long, and that length is the link's own size, hence
  // "size":8 below.
  fs::create_symlink("gone.txt", at("dangling"));
  // 5,000,000 ns is 5 ms, which gives the final 5 in 1400000000005.
  set_modified(at("dangling"), 1'400'000'000, 5'000'000);
  // Canonical form also resolves links above the temporary folder, so the expected target holds
  // where that folder is itself reached through a link.
  auto photos = fs::canonical(at("photos")).string();

  // In the format text `{{` and `}}` stand for one brace and `{}` takes an argument. Comparing the
  // whole string pins the key order and shows that absent values are written as null, not left
  // out.
  EXPECT_EQ(golden_json(at("notes.txt")),
            fmt::format(R"({{"name":"notes.txt","path":"{}","is_file":true,"is_dir":false,"is_workspace":false,)"
                        R"("is_child_workspace":false,"is_symlink":false,"symlink_target":null,"symlink_broken":false,)"
                        R"("online_only":false,"size":5,"created":null,"modified":1700000000123,"exif_data":null}})",
                        at("notes.txt")));
  EXPECT_EQ(golden_json(at("photos")),
            fmt::format(R"({{"name":"photos","path":"{}","is_file":false,"is_dir":true,"is_workspace":false,)"
                        R"("is_child_workspace":false,"is_symlink":false,"symlink_target":null,"symlink_broken":false,)"
                        R"("online_only":false,"size":{},"created":null,"modified":1600000000000,"exif_data":null}})",
                        at("photos"), own_size(at("photos"))));
  // A link to a folder is a folder with the target's size and times and its canonical path.
  EXPECT_EQ(golden_json(at("photos-link")),
            fmt::format(R"({{"name":"photos-link","path":"{}","is_file":false,"is_dir":true,"is_workspace":false,)"
                        R"("is_child_workspace":false,"is_symlink":true,"symlink_target":"{}","symlink_broken":false,)"
                        R"("online_only":false,"size":{},"created":null,"modified":1600000000000,"exif_data":null}})",
                        at("photos-link"), photos, own_size(at("photos"))));
  // A bundle folder is written as a file.
  fs::create_directory(at("Tool.APP"));
  set_modified(at("Tool.APP"), 1'600'000'001);
  EXPECT_EQ(golden_json(at("Tool.APP")),
            fmt::format(R"({{"name":"Tool.APP","path":"{}","is_file":true,"is_dir":false,"is_workspace":false,)"
                        R"("is_child_workspace":false,"is_symlink":false,"symlink_target":null,"symlink_broken":false,)"
                        R"("online_only":false,"size":{},"created":null,"modified":1600000001000,"exif_data":null}})",
                        at("Tool.APP"), own_size(at("Tool.APP"))));
  // A broken link is a file with the link's own size and times and its stored text.
  EXPECT_EQ(golden_json(at("dangling")),
            fmt::format(R"({{"name":"dangling","path":"{}","is_file":true,"is_dir":false,"is_workspace":false,)"
                        R"("is_child_workspace":false,"is_symlink":true,"symlink_target":"gone.txt",)"
                        R"("symlink_broken":true,"online_only":false,"size":8,"created":null,)"
                        R"("modified":1400000000005,"exif_data":null}})",
                        at("dangling")));
}

TEST_F(FileEntryTest, BundleFoldersAreFilesButADotFolderIsNot) {
  // The last dot decides, whatever the letter case. ".app" has nothing before its dot and so no
  // extension, "Tool.app.d" ends in "d", and "a.." has an empty extension. "..app" does count as a
  // bundle, because a "." stands before ".app".
  for (const char* name : {"Tool.APP", "Driver.kext", "x.Framework", "Pane.prefPane", ".app", "Tool.app.d", "a..",
                           "..app"}) {
    fs::create_directory(at(name));
  }
  struct Case {
    const char* name;
    bool is_dir;
  } cases[] = {{"Tool.APP", false}, {"Driver.kext", false}, {"x.Framework", false}, {"Pane.prefPane", false},
               {".app", true},      {"Tool.app.d", true},   {"a..", true},          {"..app", false}};
  for (const auto& c : cases) {
    auto entry = get_path_entry(at(c.name));
    ASSERT_TRUE(entry) << entry.error();
    EXPECT_EQ(entry->is_dir, c.is_dir) << c.name;
    EXPECT_EQ(entry->is_file, !c.is_dir) << c.name;
  }
  // A link to a bundle folder is a file too.
  fs::create_directory_symlink(at("Tool.APP"), at("Linked.app"));
  EXPECT_FALSE(get_path_entry(at("Linked.app"))->is_dir);
}

// A pipe, a device or a socket, named or linked to, is neither a file nor a folder, in the entry
// of one path and in a listing's rows alike.
TEST_F(FileEntryTest, APipeOrADeviceIsNeitherAFileNorAFolder) {
  // Opening a pipe for reading normally waits for a writer, so a lookup that opened it would hang
  // here. The entry has to come from the file's status alone.
  ASSERT_EQ(::mkfifo(at("pipe").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", at("zero"));
  fs::create_symlink(at("pipe"), at("to-pipe"));
  // The one ordinary file is the control: without it, an is_file that was false for everything
  // would pass.
  write_text(dir_.path() / "plain.txt", "p");
  struct Case {
    const char* name;
    bool is_file;
  } cases[] = {{"pipe", false}, {"zero", false}, {"to-pipe", false}, {"plain.txt", true}};
  for (const auto& c : cases) {
    auto entry = get_path_entry(at(c.name));
    ASSERT_TRUE(entry) << entry.error();
    EXPECT_EQ(entry->is_file, c.is_file) << c.name;
    EXPECT_FALSE(entry->is_dir) << c.name;
  }
  auto device = get_path_entry("/dev/zero");
  ASSERT_TRUE(device) << device.error();
  EXPECT_FALSE(device->is_file);
  auto rows = list_directory_entries(dir_.path().string());
  ASSERT_TRUE(rows) << rows.error();
  for (const auto& row : *rows) EXPECT_EQ(row.is_file, row.name == "plain.txt") << row.name;
}

TEST_F(FileEntryTest, TimesBeforeNineteenSeventyAreNull) {
  write_text(at("old.txt"), "");
  // One day before the epoch, so the time is negative and must come back as no value.
  set_modified(at("old.txt"), -86'400);
  EXPECT_EQ(get_path_entry(at("old.txt"))->modified, std::nullopt);
  // Second zero still counts as a time. 999,999,999 ns gives 999 ms, again cut off and not rounded
  // to 1000.
  set_modified(at("old.txt"), 0, 999'999'999);
  EXPECT_EQ(get_path_entry(at("old.txt"))->modified, 999);
}

TEST_F(FileEntryTest, PathEntryNamesAndRefusals) {
  fs::create_directory(at("Users"));
  // The name is taken without the trailing slash, while the path is handed back exactly as it was
  // given. A final "/." is dropped from the name in the same way.
  auto trailing = get_path_entry(at("Users") + "/");
  ASSERT_TRUE(trailing) << trailing.error();
  EXPECT_EQ(trailing->name, "Users");
  EXPECT_EQ(trailing->path, at("Users") + "/");
  EXPECT_EQ(get_path_entry(at("Users") + "/.")->name, "Users");

  // The NUL case gives its length, 5, because a string built from the bare literal would end at
  // the NUL. The path would then be just the existing folder, and the lookup would succeed.
  struct Case {
    std::string path;
    std::string error;
  } cases[] = {
      {"/", "Path has no file name"},
      {at("Users") + "/..", "Path has no file name"},
      {at("missing"), "No such file or directory (os error 2)"},
      {"relative/Users", "Path is not absolute: relative/Users"},
      {at("Users") + std::string("\0/etc", 5), "Path contains a NUL byte"},
  };
  for (const auto& c : cases) {
    auto entry = get_path_entry(c.path);
    ASSERT_FALSE(entry) << c.path;
    EXPECT_EQ(entry.error(), c.error) << c.path;
  }
}

TEST_F(FileEntryTest, LinkInfoOfLinksAndOfEverythingElse) {
  write_text(at("file"), "x");
  fs::create_directory(at("dir"));
  fs::create_directory_symlink(at("dir"), at("dir-link"));
  fs::create_symlink(at("nowhere"), at("dangling"));
  auto target = fs::canonical(at("dir")).string();

  auto link = read_symlink_info(at("dir-link"));
  // A live link reports its target in canonical form; a broken one has nothing to resolve and
  // reports the text stored in it.
  EXPECT_EQ(*json::to_json(link), R"({"is_symlink":true,"symlink_target":")" + target + R"(","symlink_broken":false})");
  auto broken = read_symlink_info(at("dangling"));
  EXPECT_EQ(*json::to_json(broken),
            R"({"is_symlink":true,"symlink_target":")" + at("nowhere") + R"(","symlink_broken":true})");
  // read_symlink_info has no error result, so a missing or empty path gives the same answer as a
  // plain file. A caller cannot use it to test for existence.
  for (const std::string& path : {at("file"), at("dir"), at("missing"), std::string()}) {
    EXPECT_EQ(*json::to_json(read_symlink_info(path)),
              R"({"is_symlink":false,"symlink_target":null,"symlink_broken":false})")
        << path;
  }
}

TEST(FileEntryJson, EveryKeyInOrderWithNullsNegativeTimesAndMetadataForms) {
  FileEntry entry;
  // The name holds a real tab. In the raw strings below, `\t` is a backslash and a letter, which
  // is the JSON escape the writer must produce.
  entry.name = "a\tb";
  entry.path = "/x/a\tb";
  entry.is_file = true;
  // The largest 64-bit value. Written by way of a double it would come out rounded, as
  // 18446744073709551616.
  entry.size = 18446744073709551615ull;
  // The writer passes negative times through; turning times before 1970 into null happens earlier,
  // when an entry is read from disk.
  entry.modified = -1500;
  const std::string plain =
      R"({"name":"a\tb","path":"/x/a\tb","is_file":true,"is_dir":false,"is_workspace":false,)"
      R"("is_child_workspace":false,"is_symlink":false,"symlink_target":null,"symlink_broken":false,)"
      R"("online_only":false,"size":18446744073709551615,"created":null,"modified":-1500,"exif_data":null})";
  EXPECT_EQ(*file_entry_to_json(entry), plain);
  EXPECT_EQ(*json::to_json(std::vector<FileEntry>{entry}), "[" + plain + "]") << "lists embed the same form";
  // An optional that holds an empty map is written as {}, which readers can tell from the null of
  // an absent one.
  entry.exif_data.emplace();
  EXPECT_NE(file_entry_to_json(entry)->find(R"("exif_data":{})"), std::string::npos);
  entry.exif_data = std::map<std::string, std::string>{{"Make", "Canon"}};
  EXPECT_NE(file_entry_to_json(entry)->find(R"("exif_data":{"Make":"Canon"})"), std::string::npos);
  EXPECT_EQ(*json::to_json(std::vector<FileEntry>{}), "[]");
}

TEST(FileEntryJson, ReadFailuresMovesAndLinkInfo) {
  // Taking the text consumes the writer, so each value gets a new one. The serializer is a
  // parameter because the structs share no common function name.
  auto written = [](const auto& value, auto serialize) {
    json::Writer w;
    serialize(w, value);
    return std::move(w).take();
  };
  EXPECT_EQ(written(DirectoryReadFailure{"io-error", "broken", std::nullopt}, serialize_directory_read_failure),
            R"({"code":"io-error","message":"broken","path":null})");
  EXPECT_EQ(written(DirectoryReadFailure{"permission-denied", "no", "/p"}, serialize_directory_read_failure),
            R"({"code":"permission-denied","message":"no","path":"/p"})");
  EXPECT_EQ(written(services::file_ops::FlattenMove{"/a/b/c", "/a/c", false, true}, services::file_ops::serialize_moved_path),
            R"({"from":"/a/b/c","to":"/a/c","is_file":false,"is_dir":true})");
  EXPECT_EQ(written(PathLinkInfo{true, "gone", true}, serialize_symlink_info),
            R"({"is_symlink":true,"symlink_target":"gone","symlink_broken":true})");
  // A default PathLinkInfo is the same answer that read_symlink_info gives for a path that is not
  // a link.
  EXPECT_EQ(written(PathLinkInfo{}, serialize_symlink_info),
            R"({"is_symlink":false,"symlink_target":null,"symlink_broken":false})");
}

}  // namespace
}  // namespace quorex::files
