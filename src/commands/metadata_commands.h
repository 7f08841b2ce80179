#pragma once

// Sidecar tool status, the licence notices and the read-only SQLite preview.

#include <cstdint>
#include <string>

#include "core/result.h"
#include "services/metadata/media_tool_status.h"
#include "services/metadata/sqlite_preview.h"

namespace quorex::commands {

// Each probes afresh, so a tool installed or removed while the program runs is seen.
Result<bool> ffmpeg_available_cmd();
Result<metadata::MediaToolStatus> get_ffmpeg_status_cmd();
Result<bool> exiftool_available_cmd();
Result<metadata::MediaToolStatus> get_exiftool_status_cmd();

Status open_ffmpeg_legal_notices_cmd();
Status open_exiftool_legal_notices_cmd();

Result<metadata::DbPreviewInfo> sqlite_preview_list_tables_cmd(std::string path);
Result<metadata::TableRowsPayload> sqlite_preview_query_table_cmd(std::string path, std::string table,
                                                                  std::int64_t limit, std::int64_t offset);

}  // namespace quorex::commands
