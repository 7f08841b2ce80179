#pragma once

// Sidecar tool status, the licence notices, the read-only SQLite preview and file metadata.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/result.h"
#include "commands/binding.h"
#include "services/metadata/media_tool_status.h"
#include "services/metadata/metadata_service.h"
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

// Answer through `done`, once; the waits for a lane permit or a shared extraction hold no
// thread.
void get_file_metadata_cmd(std::reference_wrapper<shell::App> app, std::string path,
                           std::optional<std::uint64_t> expected_size, std::optional<std::int64_t> expected_modified,
                           std::optional<bool> trace_metrics, std::shared_ptr<metadata::MetadataServiceState> state,
                           std::function<void(Result<JsonText>)> done);
// An object of string values, or null.
std::string metadata_fields_json(const std::optional<metadata::MetadataMap>& fields);
void get_embedded_audio_cover_cmd(std::reference_wrapper<shell::App> app, std::string path,
                                  std::optional<bool> trace_metrics,
                                  std::shared_ptr<metadata::MetadataServiceState> state,
                                  std::function<void(metadata::CoverReply)> done);

// The thirteen counters, read one by one.
Result<JsonText> get_metadata_lane_metrics_cmd(std::shared_ptr<metadata::MetadataServiceState> state);
std::string metadata_lane_metrics_json(const metadata::MetadataServiceCounters& counters);

// Empties the whole Artifact Cache, thumbnails too.
Status clear_metadata_disk_cache_cmd(std::reference_wrapper<shell::App> app);

}  // namespace quorex::commands
