/*
 * Binds requests for file metadata, embedded covers, tool availability, legal notices and SQLite
 * previews. Metadata and cover commands answer through a callback, so their reply may come from
 * another thread after the binding has returned. The tool and notice requests are bound inline,
 * and the SQLite previews are blocking tasks.
 */
#include "commands/binding.h"
#include "commands/bindings.h"
#include "commands/reply_encoders.h"
#include "commands/metadata_commands.h"

namespace quorex::commands::bindings {

namespace {

// A task whose command answers through a callback, once, from whichever thread finishes its
// work; the command hands its file work to the blocking pool itself.
template <auto Fn, class... P>
void callback_cmd(shell::CommandRequest&& request) {
  // Arguments are parsed by with_parameters_on_io before the lambda runs, so Fn starts with typed
  // values.
  detail::with_parameters_on_io<P...>(std::move(request), [](const auto& request, auto run, auto values) {
    // Unpacks the tuple into separate arguments, so the order of P is the order of the command's
    // parameters.
    std::apply(
        [&](auto&&... v) {
          // The callback goes last, after the bound values: the cover command below is invoked
          // with four values and then the callback, five arguments in all. Request and run are
          // captured by copy because the callback can run after this lambda has ended.
          std::invoke(Fn, std::move(v)..., [request, run](auto result) {
            // The finishing thread need not be the one that started the work, so the call's trace
            // is entered again before answering.
            trace::Entered entered(*run);
            detail::answer(request->reply, std::move(result));
          });
        },
        std::move(values));
  });
}

}  // namespace

void get_file_metadata_cmd(shell::CommandRequest&& request) {
  // Expected size and modification time are both optional and of different signedness: a size is
  // unsigned, while a modified time may be negative.
  callback_cmd<commands::get_file_metadata_cmd, AppHandle, AbsolutePathArg<std::string, "path">,
               Arg<std::optional<std::uint64_t>, "expectedSize">, Arg<std::optional<std::int64_t>, "expectedModified">,
               Arg<std::optional<bool>, "traceMetrics">, State<metadata::MetadataServiceState, "state">>(
      std::move(request));
}

void get_embedded_audio_cover_cmd(shell::CommandRequest&& request) {
  callback_cmd<commands::get_embedded_audio_cover_cmd, AppHandle, AbsolutePathArg<std::string, "path">,
               Arg<std::optional<bool>, "traceMetrics">, State<metadata::MetadataServiceState, "state">>(
      std::move(request));
}

void get_metadata_lane_metrics_cmd(shell::CommandRequest&& request) {
  // Reads the same service state as the two callback commands above, but is answered inline
  // because it starts no file work through a callback.
  io_inline_cmd<commands::get_metadata_lane_metrics_cmd, State<metadata::MetadataServiceState, "state">>(
      std::move(request));
}

void clear_metadata_disk_cache_cmd(shell::CommandRequest&& request) {
  inline_cmd<commands::clear_metadata_disk_cache_cmd, AppHandle>(std::move(request));
}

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
  inline_cmd<encoded_reply<commands::get_exiftool_status_cmd, commands::encode_exiftool_status_reply>>(std::move(request));
}

void open_ffmpeg_legal_notices_cmd(shell::CommandRequest&& request) {
  inline_cmd<commands::open_ffmpeg_legal_notices_cmd>(std::move(request));
}

void open_exiftool_legal_notices_cmd(shell::CommandRequest&& request) {
  inline_cmd<commands::open_exiftool_legal_notices_cmd>(std::move(request));
}

void sqlite_preview_list_tables_cmd(shell::CommandRequest&& request) {
  blocking_cmd<"SQLite preview list tables task join error: ", commands::sqlite_preview_list_tables_cmd,
               AbsolutePathArg<std::string, "path">>(std::move(request));
}

void sqlite_preview_query_table_cmd(shell::CommandRequest&& request) {
  // Limit and offset are signed 64-bit values, so negative numbers pass the binding's types and
  // reach the command. The table name is plain text.
  blocking_cmd<"SQLite preview query table task join error: ", commands::sqlite_preview_query_table_cmd,
               AbsolutePathArg<std::string, "path">, Arg<std::string, "table">, Arg<std::int64_t, "limit">,
               Arg<std::int64_t, "offset">>(std::move(request));
}

}  // namespace quorex::commands::bindings
