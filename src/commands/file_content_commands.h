#pragma once

// Reading and writing file contents: whole text and bytes, revision-checked writes and the
// markdown autosave, thumbnail prefixes, and the small file commands of the explorer.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "commands/binding.h"
#include "core/result.h"
#include "shell/request.h"

namespace quorex::commands {

Result<std::string> read_text_file_cmd(std::string path);
Result<RawBytes> read_binary_file_cmd(std::string path);
// {"content":…,"revision":…}; the two differ only in who calls them.
Result<JsonText> read_markdown_file_cmd(std::string path);
Result<JsonText> read_plugin_text_file_cmd(std::string path);
// The 64 characters of the revision, then the file's bytes.
Result<RawBytes> read_plugin_binary_file_cmd(std::string path);
Result<std::string> read_text_thumbnail_prefix_cmd(std::string path);
Result<RawBytes> read_binary_thumbnail_prefix_cmd(std::string path);

// A call relayed for a community plug-in names the place its guard resolved and checked: a link
// there is not written through.
Result<JsonText> write_plugin_text_file_cmd(std::string path, std::string content,
                                            std::optional<std::string> expected_revision,
                                            std::optional<bool> overwrite, bool relayed = false);
Result<JsonText> autosave_markdown_file_cmd(std::string path, std::string content, std::string expected_revision,
                                            std::optional<bool> force);

// Raw body with `X-Quorex-Path`; the second also reads the expected revision and overwrite.
Status write_binary_file_cmd(std::reference_wrapper<const shell::CommandRequest> request);
Result<JsonText> write_plugin_binary_file_cmd(std::reference_wrapper<const shell::CommandRequest> request);

Status write_text_file_cmd(std::string path, std::string content);
Result<std::vector<std::string>> check_conflicts_cmd(std::vector<std::string> sources, std::string dest_dir);
Status create_directory_cmd(std::string path);

}  // namespace quorex::commands
