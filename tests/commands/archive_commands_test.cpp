/*
 * Runs the archive, disk image and application removal commands through a test application on
 * files in temporary folders, and compares the replies as text. A table covers single calls that
 * share one folder layout, with a placeholder for the folder replaced in both the request and the
 * expected answer. Separate tests follow sequences in which one call affects the next:
 * overwriting, cancelling, registering a cache and moving files to the trash. The expected disk
 * image answers are those of a platform other than macOS.
 */
#include "commands/archive_commands.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "artifact_cache/artifact_cache.h"
#include "services/archive/archive_fixtures.h"
#include "services/folder_scan/folder_scan.h"
#include "support/home_env.h"
#include "support/temp_dir.h"
#include "support/test_app.h"
#include "support/tree_snapshot.h"

namespace quorex::commands {
namespace {

namespace fs = std::filesystem;
using testing::shown;
using testing::TestApp;

// Replaces the five characters of the placeholder until none is left, so "{dir}/a {dir}/b" with /t
// becomes "/t/a /t/b". The search restarts at the front each time, so a folder path that itself
// held the placeholder would never finish. The path goes into JSON unescaped and must not contain
// quotes or backslashes.
std::string filled(std::string text, const fs::path& dir) {
  for (auto at = text.find("{dir}"); at != std::string::npos; at = text.find("{dir}")) text.replace(at, 5, dir.string());
  return text;
}

// expected is either the whole reply or "entries:N", which checks only how many entries a listing
// has.
struct ChannelCase {
  std::string name;
  std::string body;
  std::string expected;
};

class ArchiveChannel : public ::testing::TestWithParam<ChannelCase> {};

// "{dir}" holds the folder "docs" and the ZIP "six.zip" of six files.
TEST_P(ArchiveChannel, Answers) {
  // The folder is built anew for each case, so an archive written by one case cannot change the
  // answer of another.
  testing::TempDir dir;
  fs::create_directories(dir.path() / "docs");
  std::vector<testing::FixtureEntry> six;
  for (int i = 0; i < 6; ++i) six.push_back(testing::file("f" + std::to_string(i), "x"));
  ASSERT_TRUE(testing::write_fixture(dir.path() / "six.zip", testing::FixtureFormat::Zip, six));
  TestApp app;
  std::string answer = shown(app.call_json(GetParam().name, filled(GetParam().body, dir.path())));
  if (GetParam().expected.starts_with("entries:")) {
    std::size_t count = 0;
    // Counts entries by their "isDir" key, which spares the table the remaining details of a
    // listing. Searching on from at + 1 keeps a match from being found twice.
    for (auto at = answer.find("\"isDir\""); at != std::string::npos; at = answer.find("\"isDir\"", at + 1)) ++count;
    EXPECT_EQ("entries:" + std::to_string(count), GetParam().expected) << answer;
  } else {
    EXPECT_EQ(answer, filled(GetParam().expected, dir.path()));
  }
}

// A maxEntries of 0 still lists one entry, and null lists all six. The format is matched without
// regard to case: "ZIP" gets as far as the check for an empty list, and "TAR.GZ" writes an
// archive. a.txt does not exist, yet it is refused for its format, so the name is judged before
// the file is opened. Without destPath, six.zip is extracted into a folder "six" beside it. The
// index in the test name is needed because several cases share a command and gtest requires unique
// names.
INSTANTIATE_TEST_SUITE_P(
    Commands, ArchiveChannel,
    ::testing::Values(
        ChannelCase{"get_archive_preview_cmd", R"({"archivePath":"{dir}/docs"})", "error: Not a file or file not found"},
        ChannelCase{"get_archive_preview_cmd", R"({"archivePath":"{dir}/none.zip"})", "error: Not a file or file not found"},
        ChannelCase{"get_archive_preview_cmd", R"({"archivePath":"{dir}/six.zip","maxEntries":0})", "entries:1"},
        ChannelCase{"get_archive_preview_cmd", R"({"archivePath":"{dir}/six.zip","maxEntries":null})", "entries:6"},
        ChannelCase{"get_archive_preview_cmd", R"({"archivePath":"{dir}/six.zip","maxEntries":-1})",
                    "error: invalid args `maxEntries` for command `get_archive_preview_cmd`: invalid value: integer "
                    "`-1`, expected u32"},
        ChannelCase{"archive_needs_password_cmd", R"({"archivePath":"{dir}/six.zip"})", "false"},
        ChannelCase{"archive_needs_password_cmd", R"({"archivePath":"{dir}/a.txt"})", "error: Unsupported archive format"},
        ChannelCase{"compress_cmd", R"({"paths":["{dir}/docs"],"outputPath":"{dir}/o.rar","format":"rar"})",
                    "error: Unsupported format: rar"},
        ChannelCase{"compress_cmd", R"({"paths":[],"outputPath":"{dir}/o.zip","format":"ZIP"})",
                    "error: No files to compress"},
        ChannelCase{"compress_cmd", R"({"paths":["{dir}/docs"],"outputPath":"{dir}/o.tgz","format":"TAR.GZ","password":5})",
                    "error: invalid args `password` for command `compress_cmd`: invalid type: integer `5`, expected a "
                    "string"},
        ChannelCase{"compress_cmd", R"({"paths":["{dir}/docs"],"outputPath":"{dir}/o.tar.gz","format":"TAR.GZ"})",
                    R"("{dir}/o.tar.gz")"},
        ChannelCase{"extract_archive_cmd", R"({"archivePath":"{dir}/six.zip","destPath":null,"password":null})",
                    R"({"output_dir":"{dir}/six","files_extracted":6})"},
        ChannelCase{"mount_dmg_cmd", R"({"dmgPath":"/no/such.dmg"})", "error: DMG handling is only supported on macOS"},
        ChannelCase{"unmount_dmg_cmd", R"({})",
                    "error: invalid args `mountPoint` for command `unmount_dmg_cmd`: command unmount_dmg_cmd missing "
                    "required key mountPoint"},
        ChannelCase{"get_dmg_app_info_cmd", R"({"dmgPath":"{dir}/six.zip"})",
                    "error: DMG handling is only supported on macOS"},
        ChannelCase{"install_dmg_app_cmd", R"({"dmgPath":"/x"})", "error: DMG handling is only supported on macOS"},
        ChannelCase{"get_macos_app_metadata_cmd", R"({})",
                    "error: invalid args `appPath` for command `get_macos_app_metadata_cmd`: command "
                    "get_macos_app_metadata_cmd missing required key appPath"},
        ChannelCase{"get_macos_app_related_files_cmd", R"({"appPath":"/A.app"})", "error: Not supported on this platform"}),
    [](const auto& info) { return info.param.name + "_" + std::to_string(info.index); });

TEST(ArchiveCommands, CompressRefusesAnExistingOutputUnlessToldToOverwrite) {
  testing::TempDir dir;
  testing::write_text(dir.path() / "docs" / "a.txt", "a");
  // The content is not a real archive. Only the presence of the file matters, and the text shows
  // later whether it was replaced.
  testing::write_text(dir.path() / "docs.zip", "old archive");
  TestApp app;
  // The closing brace is left off so that each call can add its own ending, with or without the
  // overwrite key.
  const std::string body = filled(R"({"paths":["{dir}/docs"],"outputPath":"{dir}/docs.zip","format":"zip")", dir.path());
  EXPECT_EQ(shown(app.call_json("compress_cmd", body + "}")),
            filled("error: Failed to create archive: {dir}/docs.zip already exists", dir.path()));
  // An explicit false must act like the missing key above.
  EXPECT_EQ(shown(app.call_json("compress_cmd", body + R"(,"overwrite":false})")),
            filled("error: Failed to create archive: {dir}/docs.zip already exists", dir.path()));
  // Both refusals must leave the old bytes alone, so the check for an existing file has to come
  // before anything is written.
  EXPECT_EQ(testing::tree_snapshot(dir.path()).at("docs.zip"), "old archive");
  EXPECT_EQ(shown(app.call_json("compress_cmd", body + R"(,"overwrite":true})")), filled(R"("{dir}/docs.zip")", dir.path()));
  EXPECT_NE(testing::tree_snapshot(dir.path()).at("docs.zip"), "old archive");
}

// The scan id joins the folder-scan registry, so cancel_folder_scan_cmd stops the extraction.
TEST(ArchiveCommands, ExtractionIsCancelledThroughItsScanIdAndLeavesNothing) {
  testing::TempDir dir;
  ASSERT_TRUE(testing::write_fixture(dir.path() / "six.zip", testing::FixtureFormat::Zip, {testing::file("f", "x")}));
  TestApp app;
  auto held = folder_scan::register_folder_scan("extract-1");  // as a running extraction would hold it
  ASSERT_TRUE(held);
  // The cancel reaches the registration made above, and the extraction that follows under the same
  // id finds itself already cancelled.
  EXPECT_EQ(shown(app.call_json("cancel_folder_scan_cmd", R"({"scanId":"extract-1"})")), "null");
  EXPECT_EQ(shown(app.call_json("extract_archive_cmd",
                                filled(R"({"archivePath":"{dir}/six.zip","destPath":null,"password":null,"scanId":"extract-1"})",
                                       dir.path()))),
            "error: Extraction cancelled");
  // The one remaining entry is six.zip, so the cancelled run left neither an output folder nor a
  // partial file.
  EXPECT_EQ(testing::tree_snapshot(dir.path()).size(), 1u);
  // The same archive extracts under a new id, so the cancellation belongs to the id and not to the
  // file.
  EXPECT_EQ(shown(app.call_json("extract_archive_cmd",
                                filled(R"({"archivePath":"{dir}/six.zip","destPath":null,"password":null,"scanId":"extract-2"})",
                                       dir.path()))),
            filled(R"({"output_dir":"{dir}/six","files_extracted":1})", dir.path()));
}

TEST(DmgThumbnail, AsksForTheArtifactCacheBeforeRefusing) {
  testing::TempDir dir;
  TestApp app;
  const std::string body = R"({"dmgPath":"/x.dmg","size":128})";
  // The same request is sent twice, and only the registered cache differs. The change of message
  // shows that the cache is looked up before the platform is checked.
  EXPECT_EQ(shown(app.call_json("get_dmg_thumbnail_cmd", body)), "error: Artifact Cache is not active");
  ASSERT_TRUE(app.app().manage(std::make_shared<artifact_cache::ArtifactCache>(dir.path())));
  EXPECT_EQ(shown(app.call_json("get_dmg_thumbnail_cmd", body)), "error: DMG thumbnails are only supported on macOS");
}

TEST(UninstallMacosApp, TrashesExistingPathsInOrderAndStopsAtTheFirstFailure) {
  testing::HomeEnv env;
  testing::TempDir dir;
  testing::write_text(dir.path() / "A.app" / "Contents" / "x", "x");
  testing::write_text(dir.path() / "prefs.plist", "p");
  TestApp app;
  // An empty list is a success with nothing to do.
  EXPECT_EQ(shown(app.call_json("uninstall_macos_app_cmd", R"({"paths":[]})")), "null");
  // A path that does not exist is skipped without an error, and the one after it is still moved.
  EXPECT_EQ(shown(app.call_json("uninstall_macos_app_cmd",
                                filled(R"({"paths":["{dir}/missing","{dir}/A.app"]})", dir.path()))),
            "null");
  EXPECT_FALSE(fs::exists(dir.path() / "A.app"));
  // The application is moved, not deleted: it lands in the "files" folder of the home trash.
  EXPECT_TRUE(fs::exists(env.data() / "Trash" / "files" / "A.app"));

  // A home trash that cannot be made fails the first path; the second stays.
  testing::write_text(dir.path() / "B.app", "b");
  // The earlier call created this folder, so it has to go before a plain file can take its name.
  fs::remove_all(env.data() / "Trash");
  testing::write_text(env.data() / "Trash", "not a folder");
  const std::string answer = shown(app.call_json(
      "uninstall_macos_app_cmd", filled(R"({"paths":["{dir}/B.app","{dir}/prefs.plist"]})", dir.path())));
  // Only the start is compared, since the cause that follows the path is not fixed here.
  EXPECT_TRUE(answer.starts_with(filled("error: Failed to delete {dir}/B.app: ", dir.path()))) << answer;
  EXPECT_TRUE(fs::exists(dir.path() / "B.app"));
  // prefs.plist could not have been trashed either, so its survival alone does not prove the early
  // stop. The reply naming B.app shows which path was reported.
  EXPECT_TRUE(fs::exists(dir.path() / "prefs.plist"));
}

}  // namespace
}  // namespace quorex::commands
