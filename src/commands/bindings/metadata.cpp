#include "commands/binding.h"
#include "commands/bindings.h"
#include "commands/metadata_commands.h"

namespace quorex::commands::bindings {

void ffmpeg_available_cmd(shell::CommandRequest&& request) {
  inline_cmd<commands::ffmpeg_available_cmd>(std::move(request));
}

void get_ffmpeg_status_cmd(shell::CommandRequest&& request) {
  inline_cmd<commands::get_ffmpeg_status_cmd>(std::move(request));
}

void exiftool_available_cmd(shell::CommandRequest&& request) {
  inline_cmd<commands::exiftool_available_cmd>(std::move(request));
}

void get_exiftool_status_cmd(shell::CommandRequest&& request) {
  inline_cmd<commands::get_exiftool_status_cmd>(std::move(request));
}

void open_ffmpeg_legal_notices_cmd(shell::CommandRequest&& request) {
  inline_cmd<commands::open_ffmpeg_legal_notices_cmd>(std::move(request));
}

void open_exiftool_legal_notices_cmd(shell::CommandRequest&& request) {
  inline_cmd<commands::open_exiftool_legal_notices_cmd>(std::move(request));
}

void sqlite_preview_list_tables_cmd(shell::CommandRequest&& request) {
  blocking_cmd<"SQLite preview list tables task join error: ", commands::sqlite_preview_list_tables_cmd,
               PathArg<std::string, "path">>(std::move(request));
}

void sqlite_preview_query_table_cmd(shell::CommandRequest&& request) {
  blocking_cmd<"SQLite preview query table task join error: ", commands::sqlite_preview_query_table_cmd,
               PathArg<std::string, "path">, Arg<std::string, "table">, Arg<std::int64_t, "limit">,
               Arg<std::int64_t, "offset">>(std::move(request));
}

}  // namespace quorex::commands::bindings
