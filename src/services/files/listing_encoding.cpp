#include "services/files/listing_encoding.h"

#include <cstddef>
#include <string>

namespace quorex::files {

namespace {

bool is_usual_path(std::string_view folder, const FileEntry& entry) {
  const std::string_view path = entry.path;
  const bool rooted = folder == "/";
  const std::size_t prefix = rooted ? 1 : folder.size() + 1;
  return path.size() == prefix + entry.name.size() && path.starts_with(folder) && path[prefix - 1] == '/' &&
         path.substr(prefix) == entry.name;
}

unsigned flags_of(const FileEntry& e) {
  return (e.is_file ? kColumnIsFile : 0) | (e.is_dir ? kColumnIsDir : 0) | (e.is_workspace ? kColumnIsWorkspace : 0) |
         (e.is_child_workspace ? kColumnIsChildWorkspace : 0) | (e.is_symlink ? kColumnIsSymlink : 0) |
         (e.symlink_broken ? kColumnSymlinkBroken : 0) | (e.online_only ? kColumnOnlineOnly : 0);
}

template <class Get>
void write_times(json::Writer& w, const std::vector<FileEntry>& entries, Get get) {
  w.begin_array();
  for (const auto& e : entries) {
    const auto& value = get(e);
    if (value) {
      w.integer(*value);
    } else {
      w.null();
    }
  }
  w.end_array();
}

}  // namespace

bool accepts_listing_columns(std::optional<std::string_view> accept) {
  if (!accept) return false;
  std::string_view rest = *accept;
  while (!rest.empty()) {
    const std::size_t comma = rest.find(',');
    std::string_view item = rest.substr(0, comma);
    item = item.substr(0, item.find(';'));
    while (!item.empty() && (item.front() == ' ' || item.front() == '\t')) item.remove_prefix(1);
    while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) item.remove_suffix(1);
    if (item == kListingColumnsMediaType) return true;
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return false;
}

Status write_listing_columns(json::Writer& w, std::string_view folder, const std::vector<FileEntry>& entries) {
  std::size_t name_bytes = 0;
  for (const auto& e : entries) name_bytes += e.name.size() + 1;
  w.reserve(name_bytes + entries.size() * 40 + 128);
  w.begin_object();
  w.key("count");
  w.integer(entries.size());
  w.key("names");
  std::string names;
  names.reserve(name_bytes);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i > 0) names += '/';
    names += entries[i].name;
  }
  w.string(names);
  w.key("flags");
  w.begin_array();
  for (const auto& e : entries) w.integer(flags_of(e));
  w.end_array();
  w.key("size");
  w.begin_array();
  for (const auto& e : entries) w.integer(e.size);
  w.end_array();
  w.key("created");
  write_times(w, entries, [](const FileEntry& e) -> const auto& { return e.created; });
  w.key("modified");
  write_times(w, entries, [](const FileEntry& e) -> const auto& { return e.modified; });
  // The rare fields, as [index, value] pairs.
  w.key("paths");
  w.begin_array();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (is_usual_path(folder, entries[i])) continue;
    w.begin_array();
    w.integer(i);
    w.string(entries[i].path);
    w.end_array();
  }
  w.end_array();
  w.key("symlinkTargets");
  w.begin_array();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (!entries[i].symlink_target) continue;
    w.begin_array();
    w.integer(i);
    w.string(*entries[i].symlink_target);
    w.end_array();
  }
  w.end_array();
  w.key("exif");
  w.begin_array();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (!entries[i].exif_data) continue;
    w.begin_array();
    w.integer(i);
    QX_TRY_VOID(json::write_with(w, *entries[i].exif_data));
    w.end_array();
  }
  w.end_array();
  w.end_object();
  return {};
}

}  // namespace quorex::files
