/*
 * Reads the paths of the profile's active Structured Folders and turns them into a hash set of
 * normalized keys. The rows of query_structured_folder_paths fit build_structured_root_index as
 * they are; a path looked up in the set must go through structured_root_key first.
 */
#include "folder_store/structured_root_index.h"

#include <algorithm>

#include "core/sqlite/statement_cache.h"

namespace quorex::folder_store {

std::string structured_root_key(std::string_view path) {
  std::string key(path);
  // Runs before the trailing cut so that a closing backslash is cut too: "C:\" becomes "C:/" and
  // then "C:".
  std::replace(key.begin(), key.end(), '\\', '/');
  // A one-byte text is one character; a longer single character cannot end in "/".
  if (key.size() != 1) {
    while (!key.empty() && key.back() == '/') key.pop_back();
  }
  return key;
}

ProfileResult<std::vector<std::string>> query_structured_folder_paths(sqlite::Database& profile) {
  auto statement = QX_TRY(with_context(
      sqlite::prepare_cached(profile,
                             "SELECT l.normalized_path FROM folder_locations l"
                             " JOIN folders f ON f.folder_id = l.folder_id"
                             " JOIN folder_bindings b ON b.folder_id = f.folder_id"
                             " WHERE l.location_state = 'current' AND f.lifecycle = 'active'"
                             " AND b.authority_kind IN ('structured-local', 'structured-portable')"
                             " ORDER BY l.normalized_path"),
      "failed to prepare Structured Folder path listing"));
  std::vector<std::string> paths;
  while (QX_TRY(with_context(statement->step(), "failed to list Structured Folder paths"))) {
    paths.push_back(QX_TRY(with_context(statement->read_text(0), "failed to decode Structured Folder paths")));
  }
  return paths;
}

StructuredRootIndex build_structured_root_index(const std::vector<std::string>& paths) {
  StructuredRootIndex index;
  // Paths that differ only in separators or trailing slashes share one key, so the index can hold
  // fewer entries than the list.
  for (const std::string& path : paths) index.insert(structured_root_key(path));
  return index;
}

}  // namespace quorex::folder_store
