/*
 * Walks folder trees in two ways. The media walk follows links and therefore remembers the
 * canonical path of each folder it enters; the folder index skips links and needs no such memory.
 * Both read a folder completely into a vector and close it before descending. They differ on
 * failure: a folder that cannot be opened ends the media walk with an error, while the index
 * treats it as empty.
 */
#include "services/files/recursive_listing.h"

#include <optional>

#include "core/io_error.h"
#include "core/utf8.h"
#include "services/files/file_category.h"
#include "services/files/path_argument.h"

namespace quorex::files {

namespace {

using platform::Directory;
using platform::FileKind;
using platform::Follow;

struct MediaItem {
  std::string name;
  std::string path;
  FileFacts facts;
};

// A folder's media files and subfolders, read before descending so that the depth of the
// tree holds no descriptors open.
Result<std::vector<MediaItem>> read_media_items(const std::string& folder_path) {
  auto folder = Directory::open(folder_path);
  if (!folder) return fail("Failed to read directory: " + io_error_text(folder.error()));
  std::vector<MediaItem> items;
  while (true) {
    auto item = folder->next();
    // A failed read stops the loop just as the end of the folder does, and the items read so far
    // are kept.
    if (!item || !*item) break;
    std::string item_path = join_path(folder_path, (*item)->view());
    auto facts = build_file_entry_in(*folder, (*item)->name, item_path);
    if (!facts) continue;
    // Only items that the facts call files are judged by category; the others stay in for the
    // descent.
    if (facts->is_file && !is_media_category(classify_file_category((*item)->view()))) continue;
    items.push_back({std::string((*item)->view()), std::move(item_path), std::move(*facts)});
  }
  return items;
}

struct MediaWalk {
  std::vector<FileEntry> entries;
  std::unordered_set<std::string> visited;  // canonical paths of the folders walked

  Status walk(const std::string& folder_path) {
    if (auto canonical = platform::canonical_path(folder_path)) {
      // Recording the folder before reading it is what ends cycles: if /a/b/up links to /a, that
      // canonical path is already in the set when the link is reached.
      if (!visited.insert(std::move(*canonical)).second) return {};
    }
    auto items = QX_TRY(read_media_items(folder_path));
    for (auto& item : items) {
      if (item.facts.is_file) {
        entries.push_back(make_file_entry(item.name, std::move(item.path), std::move(item.facts)));
        continue;
      }
      auto canonical = platform::canonical_path(item.path);
      if (canonical && visited.contains(*canonical)) continue;
      QX_TRY_VOID(walk(item.path));
    }
    return {};
  }
};

struct Child {
  std::string name;
  std::optional<FileKind> kind;
};

// A folder's children with their own kinds; none when the folder cannot be read.
std::vector<Child> read_children(const std::string& folder_path) {
  std::vector<Child> children;
  auto folder = Directory::open(folder_path);
  if (!folder) return children;
  while (true) {
    auto item = folder->next();
    if (!item || !*item) break;
    auto kind = (*item)->kind;
    // Where the enumeration gives no kind, the item itself is asked without following it, so a
    // link is still seen as a link.
    if (!kind) {
      auto status = folder->status_of((*item)->name, Follow::no);
      if (!status) continue;
      kind = status->kind;
    }
    children.push_back({std::string((*item)->view()), kind});
  }
  return children;
}

// `stops` is a reference, so the set must outlive the walk. Its members must come from
// comparable_path, because each child is looked up in that form. The starting folder itself is
// neither compared nor listed.
struct FolderIndexWalk {
  const std::unordered_set<std::string>& stops;
  std::vector<DirectoryIndexEntry> entries;

  void walk(const std::string& folder_path) {
    for (auto& child : read_children(folder_path)) {
      std::string child_path = join_path(folder_path, child.name);
      if (!stops.empty() && stops.contains(comparable_path(child_path))) continue;
      if (child.kind != FileKind::directory) continue;
      // Only the answer gets the lossy text; the descent goes on with the original bytes, which
      // still name the folder on disk.
      entries.push_back({to_utf8_lossy(child_path), to_utf8_lossy(child.name)});
      walk(child_path);
    }
  }
};

}  // namespace

Result<std::vector<FileEntry>> read_directory_recursive(const std::string& path) {
  QX_TRY_VOID(check_absolute_path(path));
  auto status = platform::file_status(path, Follow::yes);
  if (!status) return fail("Directory does not exist");
  if (status->kind != FileKind::directory) return fail("Path is not a directory");
  MediaWalk walk;
  QX_TRY_VOID(walk.walk(path));
  return std::move(walk.entries);
}

Result<std::vector<DirectoryIndexEntry>> list_directories_recursive(const std::string& path,
                                                                    const std::vector<std::string>& stop_paths) {
  QX_TRY_VOID(check_absolute_path(path));
  auto status = platform::file_status(path, Follow::yes);
  if (!status || status->kind != FileKind::directory) return fail("Path is not a directory");
  std::unordered_set<std::string> stops;
  for (const auto& stop : stop_paths) stops.insert(comparable_path(stop));
  FolderIndexWalk walk{stops, {}};
  walk.walk(path);
  return std::move(walk.entries);
}

// Works on the text alone and resolves neither links nor "..". "\a//b/./c/" becomes "/a/b/c",
// while "./a" keeps its leading "." and so differs from "a".
std::string comparable_path(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  bool rooted = !path.empty() && (path.front() == '/' || path.front() == '\\');
  if (rooted) out += '/';
  bool first = true;
  std::size_t i = 0;
  while (i < path.size()) {
    std::size_t end = path.find_first_of("/\\", i);
    if (end == std::string_view::npos) end = path.size();
    std::string_view component = path.substr(i, end - i);
    i = end + 1;
    if (component.empty()) continue;
    bool skip = component == "." && (rooted || !first);
    first = false;
    if (skip) continue;
    // After the root, `out` already ends in a separator, and a second one would break the
    // comparison.
    if (!out.empty() && out.back() != '/') out += '/';
    out.append(component);
  }
  return out;
}

}  // namespace quorex::files
