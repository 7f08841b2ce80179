#pragma once

// One listed file or folder, the file-system facts it is built from, and the link
// information of a path.

#include <concepts>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"
#include "json/json.h"
#include "platform/file_status.h"

namespace quorex::files {

struct FileEntry {
  std::string name;
  std::string path;
  // The path's bytes percent-encoded, given only when `path` is not them (not UTF-8).
  std::optional<std::string> path_encoded;
  bool is_file = false;
  bool is_dir = false;
  bool is_workspace = false;
  bool is_child_workspace = false;
  bool is_symlink = false;
  std::optional<std::string> symlink_target;
  bool symlink_broken = false;
  bool online_only = false;
  std::uint64_t size = 0;
  std::optional<std::int64_t> created;
  std::optional<std::int64_t> modified;
  std::optional<std::map<std::string, std::string>> exif_data;
};

template <std::same_as<FileEntry> T>
auto json_description(json::Tag<T>) {
  return json::record<T>(
      "FileEntry", json::required("name", &T::name), json::required("path", &T::path),
      json::optional("path_encoded", &T::path_encoded), json::required("is_file", &T::is_file), json::required("is_dir", &T::is_dir),
      json::required("is_workspace", &T::is_workspace), json::required("is_child_workspace", &T::is_child_workspace),
      json::required("is_symlink", &T::is_symlink), json::optional("symlink_target", &T::symlink_target),
      json::required("symlink_broken", &T::symlink_broken), json::required("online_only", &T::online_only),
      json::required("size", &T::size), json::optional("created", &T::created),
      json::optional("modified", &T::modified), json::optional("exif_data", &T::exif_data));
}

struct PathLinkInfo {
  bool is_symlink = false;
  std::optional<std::string> symlink_target;
  bool symlink_broken = false;
};

template <std::same_as<PathLinkInfo> T>
auto json_description(json::Tag<T>) {
  return json::record<T>("PathLinkInfo", json::required("is_symlink", &T::is_symlink),
                         json::optional("symlink_target", &T::symlink_target),
                         json::required("symlink_broken", &T::symlink_broken));
}

// The channel form of the two records: every key in table order, a value that is absent as
// null. Each serializer appends one value to `w`.
void serialize_file_entry(json::Writer& w, const FileEntry& entry);
void serialize_symlink_info(json::Writer& w, const PathLinkInfo& info);
// The reply of `get_path_entry_cmd`.
Result<std::string> file_entry_to_json(const FileEntry& entry);

// What the file system says of one path; the name, path and workspace flags come from the
// caller.
struct FileFacts {
  bool is_file = false;
  bool is_dir = false;
  bool is_symlink = false;
  std::optional<std::string> symlink_target;
  bool symlink_broken = false;
  bool online_only = false;
  std::uint64_t size = 0;
  std::optional<std::int64_t> created;
  std::optional<std::int64_t> modified;
};

// The facts of `path`, or the system's error text.
Result<FileFacts> build_file_entry(const std::string& path);
// The same for the item `name` of an open folder whose entries are `path`'s children;
// `path` is the item's full path.
Result<FileFacts> build_file_entry_in(const platform::Directory& folder, const char* name, const std::string& path);

// Never fails: anything unreadable is not a link.
PathLinkInfo read_symlink_info(const std::string& path);

// The entry of one path: `path` as given, `name` its last normal component.
Result<FileEntry> get_path_entry(const std::string& path);

// An entry from its facts; `name` and `path` are kept as text, with U+FFFD for bytes that
// are not UTF-8, and then the path's bytes in `path_encoded`.
FileEntry make_file_entry(std::string_view name, std::string path, FileFacts facts);

// Milliseconds since 1970 (seconds × 1000 plus whole milliseconds of the rest); none
// before 1970.
std::optional<std::int64_t> unix_ms(const std::optional<platform::FileTime>& time);

// The text after the last "." of the final component; none for ".name" and "..".
std::string_view path_extension(std::string_view path);

// The extension lower-cased; empty when there is none or it is not valid text.
std::string lower_case_extension(std::string_view path);

// A folder with one of the application-bundle extensions is shown as a file.
bool has_bundle_extension(std::string_view path);

// `folder` joined with `name` by one separator.
std::string join_path(std::string_view folder, std::string_view name);

// The current time in milliseconds since 1970, or the clock's failure.
Result<std::uint64_t> now_unix_ms();

}  // namespace quorex::files

template <>
struct quorex::json::Write<quorex::files::FileEntry> {
  static Status write(Writer& w, const quorex::files::FileEntry& entry) {
    quorex::files::serialize_file_entry(w, entry);
    return {};
  }
};

template <>
struct quorex::json::Write<quorex::files::PathLinkInfo> {
  static Status write(Writer& w, const quorex::files::PathLinkInfo& info) {
    quorex::files::serialize_symlink_info(w, info);
    return {};
  }
};
