#include "commands/metadata_commands.h"

#include "platform/known_folders.h"
#include "platform/opener.h"
#include "services/metadata/sidecar_status.h"

namespace quorex::commands {

namespace {

Status open_notice(metadata::LegalNotice notice) {
  return metadata::open_legal_notice(notice, platform::resource_dir(), [](const std::filesystem::path& path) {
    return platform::open_path(path, std::nullopt);
  });
}

}  // namespace

Result<bool> ffmpeg_available_cmd() { return metadata::probe_ffmpeg_status(metadata::current_tool_search()).available; }

Result<metadata::MediaToolStatus> get_ffmpeg_status_cmd() {
  return metadata::probe_ffmpeg_status(metadata::current_tool_search());
}

Result<bool> exiftool_available_cmd() {
  return metadata::probe_exiftool_status(metadata::current_tool_search()).available;
}

Result<metadata::MediaToolStatus> get_exiftool_status_cmd() {
  return metadata::probe_exiftool_status(metadata::current_tool_search());
}

Status open_ffmpeg_legal_notices_cmd() { return open_notice(metadata::LegalNotice::Ffmpeg); }

Status open_exiftool_legal_notices_cmd() { return open_notice(metadata::LegalNotice::Exiftool); }

Result<metadata::DbPreviewInfo> sqlite_preview_list_tables_cmd(std::string path) {
  return metadata::sqlite_preview_list_tables(path);
}

Result<metadata::TableRowsPayload> sqlite_preview_query_table_cmd(std::string path, std::string table,
                                                                  std::int64_t limit, std::int64_t offset) {
  return metadata::sqlite_preview_query_table(path, table, limit, offset);
}

}  // namespace quorex::commands
