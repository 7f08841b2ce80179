#pragma once

// File notes: Markdown files in the bundle's notes folder, under the member key (the member id)
// or, failing that, the name key (the file's own name).

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "core/sqlite/database.h"
#include "workspace/model/results.h"

namespace quorex::workspace {

// What the autosaving note editor loads: the note's content revision and its text, the text
// left out when it is missing or blank.
struct FileNoteReadResult {
  std::optional<std::string> content;
  std::string revision;
  friend bool operator==(const FileNoteReadResult&, const FileNoteReadResult&) = default;
};

// <bundle>/notes/<key>.md; touches no file.
std::filesystem::path file_note_path(const std::filesystem::path& bundle_root, std::string_view key);

// None when the file's metadata cannot be read; "Failed to read file note: <error>" when it
// exists but is no readable UTF-8 text.
Result<std::optional<std::string>> read_note_file(const std::filesystem::path& path);

// The note of `file_path`: under its member's key first, else under its name.
Result<std::optional<std::string>> read_file_note(sqlite::Database& db, const WorkspaceDescriptor& descriptor,
                                                  const std::filesystem::path& file_path);

// The keys of every "<key>.md" in the notes folder, in byte order, each once; none without it.
Result<std::vector<std::string>> list_notes_directory(const WorkspaceDescriptor& descriptor);

FileNoteReadResult file_note_read_result(const std::optional<std::string>& note);

// {"content":<text or null>,"revision":<text>}
std::string file_note_read_result_json(const FileNoteReadResult& result);

}  // namespace quorex::workspace
