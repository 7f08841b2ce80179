/*
 * Checks how the metadata tools are found, using shell scripts in a temporary folder in place of
 * exiftool, ffmpeg and ffprobe. The tests lay out scripts in a program folder and in search path
 * folders, build a ToolSearch over them, and compare what the finders pick. Later tests pass the
 * same kind of search through the metadata service state and check both its contents and when the
 * tools are first started. The scripts need /bin/sh and the search path is joined with colons, so
 * a POSIX system is assumed.
 */
#include "services/metadata/tool_discovery.h"

#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "services/metadata/metadata_service.h"
#include "support/temp_dir.h"

namespace quorex::metadata {
namespace {

namespace fs = std::filesystem;

// A fake tool: a shell script that prints `version` for its version argument and exits with
// `code`.
fs::path write_tool(const fs::path& folder, const std::string& name, const std::string& version, int code = 0,
                    bool executable = true) {
  fs::create_directories(folder);
  const auto path = folder / name;
  // The temporary stream closes at the end of this statement, so the script is complete before it
  // can be run. Any first argument other than -ver or -version exits with 9, so a query with the
  // wrong argument fails too. The version text stands in single quotes and must not contain one.
  std::ofstream(path) << "#!/bin/sh\n"
                      << "case \"$1\" in -ver|-version) printf '%s\\n' '" << version << "'; exit " << code
                      << ";; esac\nexit 9\n";
  fs::permissions(path, executable ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write);
  return path;
}

class ToolDiscovery : public ::testing::Test {
 protected:
  // Folders are joined in the order given, which is their order of precedence. They need not
  // exist.
  ToolSearch search(std::initializer_list<fs::path> path_folders, bool with_program_dir = true) {
    ToolSearch s;
    if (with_program_dir) s.program_dir = program_dir();
    for (const auto& folder : path_folders) {
      if (!s.search_path.empty()) s.search_path += ":";
      s.search_path += folder.string();
    }
    return s;
  }
  fs::path program_dir() const { return dir_.path() / "app"; }
  fs::path folder(const std::string& name) const { return dir_.path() / name; }

 private:
  testing::TempDir dir_;
};

TEST_F(ToolDiscovery, SearchPathTakesTheFirstExecutableFileAndSkipsRelativeEntries) {
  write_tool(folder("a"), "exiftool", "1", 0, /*executable=*/false);
  fs::create_directories(folder("b") / "exiftool");  // a folder of that name
  const auto expected = write_tool(folder("c"), "exiftool", "2");
  write_tool(folder("d"), "exiftool", "3");
  // Empty and relative entries, a file without execute permission and a directory named exiftool
  // all come before the folder "c", so they must be passed over. "d" also holds a usable tool but
  // comes too late.
  const std::string path_value = ":relative:" + folder("a").string() + "::" + folder("b").string() + ":" +
                                 folder("c").string() + ":" + folder("d").string();
  EXPECT_EQ(find_on_search_path(path_value, "exiftool"), expected);
  EXPECT_EQ(find_on_search_path("", "exiftool"), std::nullopt);

  // The current folder is never searched, whatever PATH says.
  const auto old_cwd = fs::current_path();
  // This folder does hold a runnable exiftool, so a lookup that took "." or an empty entry as the
  // current folder would find it.
  fs::current_path(folder("d"));
  EXPECT_EQ(find_on_search_path(".:relative:", "exiftool"), std::nullopt);
  // The current folder belongs to the whole process, so it is put back for the tests that follow.
  fs::current_path(old_cwd);
}

TEST_F(ToolDiscovery, ExifToolBesideTheProgramComesFirstInSidecarNameOrder) {
  const auto names = sidecar_names("exiftool");
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names.back(), "exiftool");
  write_tool(folder("bin"), "exiftool", "12.76");
  write_tool(program_dir(), "exiftool", "12.70");
  const auto targeted = write_tool(program_dir(), names.front(), "12.70");
  // All three candidates work, and the one on the search path reports the highest version, 12.76.
  // The first sidecar name still wins: place decides, not version.
  EXPECT_EQ(find_exiftool(search({folder("bin")})), targeted);
}

TEST_F(ToolDiscovery, ASidecarThatFailsItsVersionQueryGivesWayToTheSearchPath) {
  write_tool(program_dir(), sidecar_names("exiftool").front(), "x", 1);
  // Both sidecar names now exist and exit with an error, so falling back to the search path means
  // that both were rejected.
  const auto bare = write_tool(program_dir(), "exiftool", "x", 2);
  const auto on_path = write_tool(folder("bin"), "exiftool", "12.76");
  EXPECT_EQ(find_exiftool(search({folder("bin")})), on_path);

  // Only the first tool on the search path is tried.
  write_tool(folder("first"), "exiftool", "broken", 1);
  EXPECT_EQ(find_exiftool(search({folder("first"), folder("bin")})), std::nullopt);
  // With an empty search path only the two failing sidecars are left, so there is no result.
  // Without a program folder the search path still works by itself.
  EXPECT_EQ(find_exiftool(search({})), std::nullopt);
  EXPECT_EQ(find_exiftool(search({folder("bin")}, /*with_program_dir=*/false)), on_path);
  (void)bare;
}

TEST_F(ToolDiscovery, FfprobeStatusTellsWhereItCameFrom) {
  // The second line of this output must not reach the reported version.
  write_tool(folder("bin"), "ffprobe", "ffprobe version 6.1 Copyright\nbuilt with gcc");
  const auto beside_ffmpeg = write_tool(folder("ffmpeg"), "ffprobe", "ffprobe version 7.0");

  auto from_path = probe_ffprobe_status(search({folder("bin")}), std::nullopt);
  EXPECT_EQ(from_path,
            (MediaToolStatus{true, (folder("bin") / "ffprobe").string(), "ffprobe version 6.1 Copyright", false}));

  // No ffmpeg file exists at this path. Its folder alone leads to the ffprobe beside it, which is
  // preferred to the one on the search path.
  auto from_ffmpeg = probe_ffprobe_status(search({folder("bin")}), folder("ffmpeg") / "ffmpeg");
  EXPECT_EQ(from_ffmpeg.path, beside_ffmpeg.string());
  EXPECT_FALSE(from_ffmpeg.bundled);

  // A sidecar beats both other places and is the only source reported as bundled. The spaces
  // around its version are trimmed.
  const auto sidecar = write_tool(program_dir(), "ffprobe", "  ffprobe version 7.1  ");
  auto bundled = probe_ffprobe_status(search({folder("bin")}), folder("ffmpeg") / "ffmpeg");
  EXPECT_EQ(bundled, (MediaToolStatus{true, sidecar.string(), "ffprobe version 7.1", true}));

  EXPECT_EQ(probe_ffprobe_status(search({folder("none")}, false), std::nullopt), MediaToolStatus{});
  EXPECT_EQ(*json::to_json(MediaToolStatus{}), R"({"available":false,"path":null,"version":null,"bundled":false})");
}

TEST_F(ToolDiscovery, MetadataServiceStateHoldsWhatWasFound) {
  const auto ffmpeg = write_tool(folder("bin"), "ffmpeg", "ffmpeg version 6.1");
  const auto ffprobe = write_tool(folder("bin"), "ffprobe", "ffprobe version 6.1");
  // The failing exiftool leaves its own slot empty without affecting the other two tools.
  write_tool(folder("bin"), "exiftool", "12.76", 1);

  auto state = new_metadata_service_state(discover_metadata_tools(search({folder("bin")})));
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(state->tools().ffmpeg, ffmpeg);
  EXPECT_EQ(state->tools().ffprobe.path, ffprobe.string());
  EXPECT_EQ(state->tools().ffprobe.version, "ffprobe version 6.1");
  EXPECT_EQ(state->tools().exiftool, std::nullopt);
}

TEST_F(ToolDiscovery, AStateMadeFromASearchStartsNoToolUntilAskedThenFindsThemOnce) {
  // The fake ffmpeg notes each start in a file.
  fs::create_directories(folder("bin"));
  const auto starts = folder("starts");
  // Appends one line per start, whatever the arguments, so the number of lines is the number of
  // launches.
  std::ofstream(folder("bin") / "ffmpeg") << "#!/bin/sh\necho start >> '" << starts.string()
                                          << "'\necho 'ffmpeg version 6.1'\n";
  fs::permissions(folder("bin") / "ffmpeg", fs::perms::owner_all);

  auto state = new_metadata_service_state_for(search({folder("bin")}));
  // The log does not exist yet, which shows that making the state ran nothing.
  EXPECT_FALSE(fs::exists(starts));

  std::vector<std::thread> askers;
  // Four threads ask at about the same time. They all get the path, and the single log line
  // counted below shows that they shared one discovery.
  for (int i = 0; i < 4; ++i) askers.emplace_back([&] { EXPECT_EQ(state->tools().ffmpeg, folder("bin") / "ffmpeg"); });
  for (auto& asker : askers) asker.join();
  std::ifstream log(starts);
  int count = 0;
  for (std::string line; std::getline(log, line);) ++count;
  EXPECT_EQ(count, 1);
  EXPECT_NO_THROW((void)state->extractors());
}

}  // namespace
}  // namespace quorex::metadata
