/*
 * Connects file reading, writing, conflict checking and directory creation requests to their
 * commands. Reads go through the blocking form, with a join failure text that names the kind of
 * read. Writes are split: some are bound inline, others as blocking tasks, and the binary ones
 * receive the whole request instead of named arguments.
 */
#include "commands/binding.h"
#include "commands/bindings.h"
#include "commands/file_content_commands.h"

namespace quorex::commands::bindings {

void read_text_file_cmd(shell::CommandRequest&& request) {
  blocking_cmd<"Read text file task join error: ", commands::read_text_file_cmd, AbsolutePathArg<std::string, "path">>(
      std::move(request));
}

void read_binary_file_cmd(shell::CommandRequest&& request) {
  blocking_cmd<"Read binary file task join error: ", commands::read_binary_file_cmd, AbsolutePathArg<std::string, "path">>(
      std::move(request));
}

void read_markdown_file_cmd(shell::CommandRequest&& request) {
  blocking_cmd<"Read markdown file task join error: ", commands::read_markdown_file_cmd, AbsolutePathArg<std::string, "path">>(
      std::move(request));
}

void read_text_thumbnail_prefix_cmd(shell::CommandRequest&& request) {
  // The thumbnail prefix reads are commands of their own beside the full reads, with separate
  // failure texts, so a failed preview can be told from a failed file read.
  blocking_cmd<"Text thumbnail read task join error: ", commands::read_text_thumbnail_prefix_cmd,
               AbsolutePathArg<std::string, "path">>(std::move(request));
}

void read_binary_thumbnail_prefix_cmd(shell::CommandRequest&& request) {
  blocking_cmd<"Binary thumbnail read task join error: ", commands::read_binary_thumbnail_prefix_cmd,
               AbsolutePathArg<std::string, "path">>(std::move(request));
}

void read_plugin_text_file_cmd(shell::CommandRequest&& request) {
  blocking_cmd<"Read plugin text file task join error: ", commands::read_plugin_text_file_cmd,
               AbsolutePathArg<std::string, "path">>(std::move(request));
}

void read_plugin_binary_file_cmd(shell::CommandRequest&& request) {
  blocking_cmd<"Read plugin binary file task join error: ", commands::read_plugin_binary_file_cmd,
               AbsolutePathArg<std::string, "path">>(std::move(request));
}

void write_text_file_cmd(shell::CommandRequest&& request) {
  inline_cmd<commands::write_text_file_cmd, AbsolutePathArg<std::string, "path">, Arg<std::string, "content">>(std::move(request));
}

void write_binary_file_cmd(shell::CommandRequest&& request) {
  // WholeRequest replaces the argument list here, so no argument is named in the binding and
  // picking the request apart is left to the command.
  inline_cmd<commands::write_binary_file_cmd, WholeRequest>(std::move(request));
}

void write_plugin_text_file_cmd(shell::CommandRequest&& request) {
  // Both expectedRevision and overwrite are optional, so the command has to handle their absence.
  // PluginRelayed has no request key, unlike the Arg entries before it.
  blocking_cmd<"Write plugin text file task join error: ", commands::write_plugin_text_file_cmd,
               AbsolutePathArg<std::string, "path">, Arg<std::string, "content">,
               Arg<std::optional<std::string>, "expectedRevision">, Arg<std::optional<bool>, "overwrite">,
               PluginRelayed>(std::move(request));
}

void write_plugin_binary_file_cmd(shell::CommandRequest&& request) {
  inline_cmd<commands::write_plugin_binary_file_cmd, WholeRequest>(std::move(request));
}

void autosave_markdown_file_cmd(shell::CommandRequest&& request) {
  // Here expectedRevision is a plain string, not an optional as in the plugin text write: an
  // autosave has to say which revision it started from. The force flag may still be absent.
  blocking_cmd<"Autosave markdown task join error: ", commands::autosave_markdown_file_cmd, AbsolutePathArg<std::string, "path">,
               Arg<std::string, "content">, Arg<std::string, "expectedRevision">, Arg<std::optional<bool>, "force">>(
      std::move(request));
}

void check_conflicts_cmd(shell::CommandRequest&& request) {
  // Sources and destination use the relative path form with AnsweredPerPath as the stated reason:
  // the outcome belongs to the single path, so a relative one is left to the command's answer.
  inline_cmd<commands::check_conflicts_cmd, RelativePathArg<std::vector<std::string>, "sources", RelativeBecause::AnsweredPerPath>,
             RelativePathArg<std::string, "destDir", RelativeBecause::AnsweredPerPath>>(
      std::move(request));
}

void create_directory_cmd(shell::CommandRequest&& request) {
  inline_cmd<commands::create_directory_cmd, AbsolutePathArg<std::string, "path">>(std::move(request));
}

}  // namespace quorex::commands::bindings
