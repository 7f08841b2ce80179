// Every program the core starts on a file it was shown refuses a named pipe or a device before
// the program starts: each caller of the one runner, with a stub tool that would mark its start.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "services/archive/seven_zip_tool.h"
#include "services/media/ffmpeg_thumbnail.h"
#include "services/media/raw_proxy.h"
#include "services/metadata/exiftool_metadata.h"
#include "services/metadata/external_tool.h"
#include "services/metadata/ffprobe.h"
#include "support/temp_dir.h"
#include "support/tree_snapshot.h"

namespace quorex {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct Caller {
  const char* name;
  // Whether the call with `tool` on `input` answered a failure (or nothing) rather than output.
  std::function<bool(const fs::path& tool, const fs::path& input, const fs::path& dir)> refused;
};

TEST(ProgramsOnPaths, EveryCallerRefusesAPipeOrADeviceBeforeTheProgramStarts) {
  const Caller callers[] = {
      {"ffmpeg thumbnail",
       [](auto& tool, auto& input, auto& dir) {
         auto ran = media::run_ffmpeg_thumbnail(tool, input, dir / "out.jpg", 64, 80, 5s);
         return !ran && ran.error().starts_with("Not a regular file: ");
       }},
      {"ffmpeg thumbnails of several",
       [](auto& tool, auto& input, auto& dir) {
         const auto ran = media::run_ffmpeg_thumbnails(tool, {{input, dir / "out.jpg", 64, 80, 3}}, 5s);
         return !ran.run && ran.run.error().starts_with("Not a regular file: ");
       }},
      {"ffmpeg raw proxy",
       [](auto& tool, auto& input, auto& dir) {
         auto ran = media::run_ffmpeg_raw_proxy(tool, input, dir / "out.jpg", false);
         return !ran && ran.error().starts_with("Not a regular file: ");
       }},
      {"sidecar tool",
       [](auto& tool, auto& input, auto&) {
         auto ran = metadata::run_external_tool(tool, input, {input.string()}, 5s);
         return !ran && ran.error().kind == metadata::ToolRunError::Kind::Io;
       }},
      {"ffprobe",
       [](auto& tool, auto& input, auto&) {
         auto read = metadata::run_ffprobe(tool, input, 5s);
         return read.fields.empty() && !read.timed_out;
       }},
      {"exiftool metadata",
       [](auto& tool, auto& input, auto&) {
         auto read = metadata::make_exiftool_extractor(tool, 5s)->extract_with_timeout(input);
         return read && read->fields.empty() && !read->timed_out;
       }},
      {"exiftool raw preview",
       [](auto& tool, auto& input, auto& dir) {
         auto ran = media::extract_embedded_raw_preview(tool, input, dir / "out.jpg");
         return !ran && ran.error().starts_with("Not a regular file: ");
       }},
      {"exiftool raw orientation",
       [](auto& tool, auto& input, auto& dir) {
         testing::write_text(dir / "proxy.jpg", "p");
         auto ran = media::apply_raw_orientation(tool, input, dir / "proxy.jpg");
         return !ran && ran.error().starts_with("Not a regular file: ");
       }},
      {"7-Zip listing",
       [](auto& tool, auto& input, auto&) {
         auto listed = services::archive::list_with_seven_zip(tool, input, std::nullopt);
         return !listed && listed.error().starts_with("the archive is not a regular file: ");
       }},
      {"7-Zip extraction",
       [](auto& tool, auto& input, auto& dir) {
         auto ran = services::archive::extract_with_seven_zip(tool, input, dir / "out", "secret");
         return !ran && ran.error().starts_with("the archive is not a regular file: ");
       }},
  };
  for (const auto& caller : callers) {
    testing::TempDir dir;
    const auto marker = dir.path() / "started";
    const auto tool = dir.path() / "tool";
    testing::write_text(tool, "#!/bin/sh\ntouch '" + marker.string() + "'\n");
    fs::permissions(tool, fs::perms::owner_all);
    const auto pipe = dir.path() / "clip.mp4";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    for (const fs::path& input : {pipe, fs::path("/dev/zero")}) {
      EXPECT_TRUE(caller.refused(tool, input, dir.path())) << caller.name << " on " << input;
      EXPECT_FALSE(fs::exists(marker)) << caller.name << " on " << input;
    }
    EXPECT_TRUE(fs::is_fifo(pipe)) << caller.name;
  }
}

}  // namespace
}  // namespace quorex
