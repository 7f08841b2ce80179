#include "commands/command_lanes.h"

#include <algorithm>
#include <array>

#include "platform/file_status.h"

namespace quorex::commands {

namespace {

constexpr auto kBulkCommands = [] {
  std::array<std::string_view, 18> names{
      "decode_dds_cmd",
      "get_app_icon_cmd",
      "get_archive_preview_cmd",
      "get_dmg_thumbnail_cmd",
      "get_audio_playback_proxy_cmd",
      "get_folder_thumbnail_cmd",
      "get_git_info_cmd",
      "get_image_thumbnail_cmd",
      "get_or_create_raw_proxy_cmd",
      "get_repo_languages_cmd",
      "get_steam_game_preview_cmd",
      "get_video_thumbnail_cmd",
      "list_directories_recursive_cmd",
      "read_binary_thumbnail_prefix_cmd",
      "read_directory_recursive_cmd",
      "read_text_thumbnail_prefix_cmd",
      "save_pdf_thumbnail_cmd",
      "search_files_cmd",
  };
  std::sort(names.begin(), names.end());
  return names;
}();

}  // namespace

shell::Lane lane_of_command(std::string_view name) {
  return std::binary_search(kBulkCommands.begin(), kBulkCommands.end(), name) ? shell::Lane::Bulk
                                                                              : shell::Lane::Person;
}

bool is_big_folder(const std::string& path) {
  auto status = platform::file_status(path, platform::Follow::yes);
  return status && status->kind == platform::FileKind::directory && status->size >= kBigFolderBytes;
}

}  // namespace quorex::commands
