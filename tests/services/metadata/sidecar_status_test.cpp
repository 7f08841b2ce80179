/*
 * Finds the ffmpeg and ExifTool programs by running small shell scripts that pose as them. A test
 * places scripts in up to three folders (beside the program, development, search path), then
 * probes and compares the whole status: which copy won, what version it printed and whether it
 * counts as bundled. The folders are searched in that order and a copy that fails is passed over.
 * The remaining tests cover opening the licence notices and their presence in the resource folder.
 */
#include "services/metadata/sidecar_status.h"

#include <chrono>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/known_folders.h"
#include "support/temp_dir.h"

namespace quorex::metadata {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A fake tool that prints `output` (printf format) for its version argument and exits with
// `code`; each run appends a line to `runs.log` beside it.
fs::path write_tool(const fs::path& folder, const std::string& name, const std::string& output, int code = 0) {
  fs::create_directories(folder);
  const auto path = folder / name;
  // The output passes through two layers: "\\n" in a test reaches the script as \n, which the
  // shell's printf turns into a line feed. It sits inside single quotes as a format, so it must
  // not contain a quote or a stray percent sign. The run is logged before the argument is looked
  // at, so failing runs count too.
  std::ofstream(path) << "#!/bin/sh\necho \"$1\" >> '" << (folder / "runs.log").string() << "'\n"
                      << "case \"$1\" in -ver|-version) printf '" << output << "'; exit " << code
                      << ";; esac\nexit 9\n";
  fs::permissions(path, fs::perms::owner_all);
  return path;
}

// A folder without a log counts as zero runs, because the first read fails at once.
int runs_in(const fs::path& folder) {
  std::ifstream log(folder / "runs.log");
  int lines = 0;
  for (std::string line; std::getline(log, line);) ++lines;
  return lines;
}

class SidecarStatus : public ::testing::Test {
 protected:
  // Leaving out the program folder keeps that field unset. The other two folders are always named,
  // whether or not they exist.
  ToolSearch search(const std::string& path_folder, bool with_program_dir = true) const {
    ToolSearch s;
    if (with_program_dir) s.program_dir = folder("app");
    s.dev_dir = folder("binaries");
    s.search_path = folder(path_folder).string();
    return s;
  }
  fs::path folder(const std::string& name) const { return dir_.path() / name; }

 private:
  testing::TempDir dir_;
};

TEST_F(SidecarStatus, FfmpegStatusKeepsTheWholeVersionOutputAndTellsABundledCopy) {
  write_tool(folder("bin"), "ffmpeg", "ffmpeg version 6.1 on path\\n");
  const auto on_path = probe_ffmpeg_status(search("bin"));
  EXPECT_EQ(on_path, (MediaToolStatus{true, (folder("bin") / "ffmpeg").string(), "ffmpeg version 6.1 on path\n",
                                      false}));

  // The same search now finds the copy beside the program first, so the result changes from the
  // PATH copy to a bundled one.
  const auto sidecar = write_tool(folder("app"), "ffmpeg", "ffmpeg version 7.0\\nbuilt with gcc\\n");
  const auto bundled = probe_ffmpeg_status(search("bin"));
  EXPECT_EQ(bundled, (MediaToolStatus{true, sidecar.string(), "ffmpeg version 7.0\nbuilt with gcc\n", true}));
  EXPECT_EQ(*json::to_json(bundled), R"({"available":true,"path":")" + sidecar.string() +
                                         R"(","version":"ffmpeg version 7.0\nbuilt with gcc\n","bundled":true})");

  // None of the folders searched exists, and the answer is a default status, not an error.
  EXPECT_EQ(probe_ffmpeg_status(search("none", false)), MediaToolStatus{});
}

TEST_F(SidecarStatus, SidecarsBesideTheProgramComeBeforeTheDevelopmentFolder) {
  const auto dev = write_tool(folder("binaries"), "exiftool", "12.50\\n");
  write_tool(folder("bin"), "exiftool", "12.76\\n");
  // The development copy also counts as bundled and wins over the PATH. Its version is trimmed,
  // whereas ffmpeg's output keeps its line feeds.
  EXPECT_EQ(probe_exiftool_status(search("bin")), (MediaToolStatus{true, dev.string(), "12.50", true}));

  const auto beside = write_tool(folder("app"), "exiftool", "  12.70  \\n");
  EXPECT_EQ(probe_exiftool_status(search("bin")), (MediaToolStatus{true, beside.string(), "12.70", true}));
}

// The first copy prints something but exits with 1, so the search moves on. The second prints only
// blanks: it is still available, with no version.
TEST_F(SidecarStatus, ExiftoolStatusFallsBackToThePathAndNullsAnEmptyVersion) {
  write_tool(folder("app"), "exiftool", "broken\\n", 1);
  const auto on_path = write_tool(folder("bin"), "exiftool", "  \\n");
  EXPECT_EQ(probe_exiftool_status(search("bin")), (MediaToolStatus{true, on_path.string(), std::nullopt, false}));
  EXPECT_EQ(probe_exiftool_status(search("none", false)), MediaToolStatus{});
}

TEST_F(SidecarStatus, StatusProbesAfreshSoARemovedToolIsSeen) {
  const auto tool = write_tool(folder("bin"), "ffmpeg", "v\\n");
  EXPECT_TRUE(probe_ffmpeg_status(search("bin", false)).available);
  // The number of runs one probe needs is left open; the second probe must simply cost as many
  // again, which a remembered answer would not.
  const int first = runs_in(folder("bin"));
  EXPECT_GT(first, 0);
  EXPECT_TRUE(probe_ffmpeg_status(search("bin", false)).available);
  EXPECT_EQ(runs_in(folder("bin")), 2 * first);
  fs::remove(tool);
  EXPECT_FALSE(probe_ffmpeg_status(search("bin", false)).available);
}

TEST_F(SidecarStatus, AHungVersionQueryEndsAtItsLimitWithTheProgramsItStarted) {
  fs::create_directories(folder("bin"));
  const auto tool = folder("bin") / "ffmpeg";
  // The shell waits on a child that also holds the output pipe: only killing the whole group
  // ends the run.
  std::ofstream(tool) << "#!/bin/sh\nsleep 30\n";
  fs::permissions(tool, fs::perms::owner_all);
  auto s = search("bin", false);
  // A limit of 200 ms against a sleep of 30 s: the 5 s bound below leaves room for a slow machine,
  // yet fails if the probe waits for the sleeping child.
  s.version_limit = 200ms;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(probe_ffmpeg_status(s), MediaToolStatus{});
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

TEST_F(SidecarStatus, VersionOutputThatIsNotUtf8IsReplaced) {
  // The shell's printf turns octal 377 into the byte FF, which never occurs in UTF-8; the result
  // holds the replacement character U+FFFD in its place.
  write_tool(folder("bin"), "ffmpeg", "ffmpeg \\377 build\\n");
  EXPECT_EQ(probe_ffmpeg_status(search("bin", false)).version, "ffmpeg \xEF\xBF\xBD build\n");
}

TEST(LegalNotice, OpensTheNoticeInTheResourceFolderOrSaysWhyNot) {
  std::vector<fs::path> opened;
  // Records the paths in place of opening them, so the test starts no viewer.
  auto opener = [&](const fs::path& path) -> Status {
    opened.push_back(path);
    return {};
  };
  EXPECT_TRUE(open_legal_notice(LegalNotice::Ffmpeg, fs::path("/opt/q"), opener));
  EXPECT_TRUE(open_legal_notice(LegalNotice::Exiftool, fs::path("/opt/q"), opener));
  EXPECT_EQ(opened, (std::vector<fs::path>{"/opt/q/licenses/ffmpeg-LGPL.txt", "/opt/q/licenses/exiftool-Artistic.txt"}));

  // Without a resource folder there is no path to open, so the call fails before it reaches the
  // opener.
  auto unresolved = open_legal_notice(LegalNotice::Exiftool, std::nullopt, opener);
  ASSERT_FALSE(unresolved);
  EXPECT_TRUE(unresolved.error().starts_with("Failed to resolve ExifTool legal notice: ")) << unresolved.error();

  auto refused = open_legal_notice(LegalNotice::Ffmpeg, fs::path("/opt/q"),
                                   [](const fs::path&) -> Status { return fail("no handler"); });
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Failed to open FFmpeg legal notice: no handler");
  // Still the two notices from the start: the unresolved call added none, and the refused one had
  // an opener of its own.
  EXPECT_EQ(opened.size(), 2u);
}

TEST(LegalNotice, TheNoticesShipBesideTheProgram) {
  const auto resources = platform::resource_dir();
  ASSERT_TRUE(resources);
  for (const char* name : {"ffmpeg-LGPL.txt", "exiftool-Artistic.txt"}) {
    // The size rules out an empty or cut-off notice. A missing one makes file_size throw, which
    // also fails the test.
    EXPECT_GT(fs::file_size(*resources / "licenses" / name), 1000u) << name;
  }
}

}  // namespace
}  // namespace quorex::metadata
