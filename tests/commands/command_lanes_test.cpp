/*
 * Pins which of two lanes a command name is sorted into, using a table of names, and when a path
 * counts as a big folder, using temporary directories filled with empty files.
 */
#include "commands/command_lanes.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/temp_dir.h"

namespace quorex::commands {
namespace {

TEST(CommandLanes, BulkWorkIsToldApartFromWhatAPersonWaitsFor) {
  struct Case {
    const char* name;
    shell::Lane lane;
  };
  // read_directory is Person while read_directory_recursive_cmd is Bulk, so matching on a shared
  // prefix would misplace one of them. The empty name has to land in Person too.
  const Case cases[] = {
      {"get_image_thumbnail_cmd", shell::Lane::Bulk},     {"get_folder_thumbnail_cmd", shell::Lane::Bulk},
      {"read_directory_recursive_cmd", shell::Lane::Bulk}, {"search_files_cmd", shell::Lane::Bulk},
      {"get_archive_preview_cmd", shell::Lane::Bulk},      {"read_directory", shell::Lane::Person},
      {"get_path_entry_cmd", shell::Lane::Person},         {"rename_path_cmd", shell::Lane::Person},
      {"search_cancel_cmd", shell::Lane::Person},          {"set_file_property_value_cmd", shell::Lane::Person},
      {"get_git_info_cmd", shell::Lane::Bulk},             {"get_audio_playback_proxy_cmd", shell::Lane::Bulk},
      {"get_video_thumbnail_cmd", shell::Lane::Bulk},      {"get_or_create_raw_proxy_cmd", shell::Lane::Bulk},
      {"", shell::Lane::Person},
  };
  for (const auto& c : cases) EXPECT_EQ(lane_of_command(c.name), c.lane) << c.name;
}

TEST(CommandLanes, AFolderOfThousandsOfEntriesIsBigAndAShownFolderIsNot) {
  testing::TempDir small;
  testing::TempDir big;
  for (int i = 0; i < 10; ++i) std::ofstream(small.path() / ("note-" + std::to_string(i) + ".md"));
  // Only 10 and 6000 entries are pinned; the limit between them may move without failing this
  // test.
  for (int i = 0; i < 6000; ++i) std::ofstream(big.path() / ("IMG_2024_holiday_" + std::to_string(i) + ".jpg"));
  EXPECT_FALSE(is_big_folder(small.path().string()));
  EXPECT_TRUE(is_big_folder(big.path().string()));
  // A regular file and a path that does not exist both answer false instead of failing.
  EXPECT_FALSE(is_big_folder((small.path() / "note-1.md").string()));
  EXPECT_FALSE(is_big_folder((small.path() / "missing").string()));
}

}  // namespace
}  // namespace quorex::commands
