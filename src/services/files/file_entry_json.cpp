// The channel form of a listed entry and of a path's link information, written key by key.

#include "services/files/file_entry.h"

namespace quorex::files {

namespace {

// Writes the key in both cases, so a reader finds it with null where the text is absent. A field
// that is to be left out altogether, as `path_encoded` is, cannot go through this helper.
void optional_text(json::Writer& w, std::string_view key, const std::optional<std::string>& text) {
  w.key(key);
  if (text) {
    w.string(*text);
  } else {
    w.null();
  }
}

void optional_time(json::Writer& w, std::string_view key, const std::optional<std::int64_t>& time) {
  w.key(key);
  if (time) {
    w.integer(*time);
  } else {
    w.null();
  }
}

void flag(json::Writer& w, std::string_view key, bool value) {
  w.key(key);
  w.boolean(value);
}

}  // namespace

// The order of the keys is fixed here by hand and matches json_description in the header, so a new
// field has to be added in both places.
void serialize_file_entry(json::Writer& w, const FileEntry& e) {
  w.begin_object();
  w.key("name");
  w.string(e.name);
  w.key("path");
  w.string(e.path);
  // Only where it differs from the text: a large listing keeps its size.
  if (e.path_encoded) {
    w.key("path_encoded");
    w.string(*e.path_encoded);
  }
  flag(w, "is_file", e.is_file);
  flag(w, "is_dir", e.is_dir);
  flag(w, "is_workspace", e.is_workspace);
  flag(w, "is_child_workspace", e.is_child_workspace);
  flag(w, "is_symlink", e.is_symlink);
  optional_text(w, "symlink_target", e.symlink_target);
  flag(w, "symlink_broken", e.symlink_broken);
  flag(w, "online_only", e.online_only);
  w.key("size");
  w.integer(e.size);
  optional_time(w, "created", e.created);
  optional_time(w, "modified", e.modified);
  // An empty table is written as {} and an absent one as null, so the two stay distinct.
  w.key("exif_data");
  if (e.exif_data) {
    w.begin_object();
    for (const auto& [name, value] : *e.exif_data) {
      w.key(name);
      w.string(value);
    }
    w.end_object();
  } else {
    w.null();
  }
  w.end_object();
}

// A path that is no link gives is_symlink false, symlink_target null and symlink_broken false.
void serialize_symlink_info(json::Writer& w, const PathLinkInfo& info) {
  w.begin_object();
  flag(w, "is_symlink", info.is_symlink);
  optional_text(w, "symlink_target", info.symlink_target);
  flag(w, "symlink_broken", info.symlink_broken);
  w.end_object();
}

Result<std::string> file_entry_to_json(const FileEntry& entry) {
  json::Writer w;
  serialize_file_entry(w, entry);
  // Taking the text empties the writer, hence the move.
  return std::move(w).take();
}

}  // namespace quorex::files
