/*
 * Finds, reads and lists the Markdown notes of a bundle and turns a note into what the editor
 * loads. A lookup first maps the file's path to a member through the database and tries the note
 * filed under that member's id, then falls back to the file's name. A missing note is an empty
 * optional throughout, while a note that exists but cannot be read is an error.
 */
#include "folder_store/workspace_data/file_notes.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "core/blake3_hash.h"
#include "core/file_bytes.h"
#include "core/io_error.h"
#include "core/owned_dir.h"
#include "core/unicode.h"
#include "core/utf8.h"
#include "folder_store/structured/catalog_readers.h"
#include "json/writer.h"
#include "workspace/computations/member_paths.h"

namespace quorex::workspace {

namespace fs = std::filesystem;
namespace structured = folder_store::structured;

fs::path file_note_path(const fs::path& bundle_root, std::string_view key) {
  // The extension is appended, not substituted: key "report.pdf" gives "report.pdf.md".
  return bundle_root / "notes" / (std::string(key) + ".md");
}

Result<std::optional<std::string>> read_note_file(const fs::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::optional<std::string>();
  auto bytes = read_file_bytes(path);
  if (!bytes) return fail("Failed to read file note: " + io_error_text(bytes.error()));
  if (auto invalid = first_utf8_error(*bytes)) return fail("Failed to read file note: " + invalid->describe());
  return std::optional<std::string>(std::move(*bytes));
}

Result<std::optional<std::string>> read_file_note(sqlite::Database& db, const WorkspaceDescriptor& descriptor,
                                                  const fs::path& file_path) {
  auto relative = workspace_relative_bytes(workspace_root(descriptor), file_path);
  // A path with no relative form or with invalid UTF-8 skips the member lookup and goes straight
  // to the name.
  if (relative && is_valid_utf8(*relative)) {
    auto member = structured::read_member_by_path(db, *relative);
    if (!member) return fail(structured::structured_error_text(member.error()));
    if (*member) {
      auto note = QX_TRY(read_note_file(file_note_path(bundle_root(descriptor), (*member)->member_id.to_string())));
      // An empty note file still counts as a note here and stops the fallback; only a missing one
      // lets the name be tried.
      if (note) return note;
    }
  }
  std::string name = file_path.filename().native();
  // A path ending in a slash has an empty filename, and neither that nor a dot entry can name a
  // note.
  if (name.empty() || name == "." || name == ".." || !is_valid_utf8(name)) return std::optional<std::string>();
  return read_note_file(file_note_path(bundle_root(descriptor), name));
}

Result<std::vector<std::string>> list_notes_directory(const WorkspaceDescriptor& descriptor) {
  const fs::path folder = bundle_root(descriptor) / "notes";
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return std::vector<std::string>();
  OwnedDir dir(::opendir(folder.c_str()));
  if (!dir) return fail("Failed to read notes directory: " + io_error_text(errno));
  std::vector<std::string> keys;
  while (dirent* entry = ::readdir(dir.get())) {
    std::string name = to_utf8_lossy(entry->d_name);
    // The length check leaves out a file called just ".md", whose key would be empty.
    if (name.size() > 3 && name.ends_with(".md")) keys.push_back(name.substr(0, name.size() - 3));
  }
  std::stable_sort(keys.begin(), keys.end());
  // Lossy decoding can turn two different file names into the same key. `unique` drops only
  // neighbours, so it relies on the sort before it.
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  return keys;
}

FileNoteReadResult file_note_read_result(const std::optional<std::string>& note) {
  const std::string text = note.value_or(std::string());
  // The revision covers the untrimmed text, so a note of spaces has no content but still a
  // revision of its own. A missing note hashes like an empty one.
  FileNoteReadResult result{std::nullopt, blake3_hex(text)};
  if (!trim_unicode_space(text).empty()) result.content = text;
  return result;
}

std::string file_note_read_result_json(const FileNoteReadResult& result) {
  json::Writer w;
  w.begin_object();
  w.key("content");
  if (result.content) {
    w.string(*result.content);
  } else {
    w.null();
  }
  w.key("revision");
  w.string(result.revision);
  w.end_object();
  return std::move(w).take();
}

}  // namespace quorex::workspace
