/*
 * Lists a workspace's files in two ways: from the catalog, narrowed to one folder, and from disk,
 * joined with the catalog's ids. The disk listing walks the root, matches each entry to an active
 * member by its full path text, and sorts last. The two reader functions obtain a database and
 * descriptor for a workspace path and pass them to the matching listing.
 */
#include "workspace/services/file_listings.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string>
#include <unordered_map>

#include "core/io_error.h"
#include "core/owned_dir.h"
#include "core/unicode.h"
#include "core/utf8.h"
#include "core/uuid.h"
#include "folder_store/structured/catalog_readers.h"
#include "folder_store/workspace_access/workspace_frames.h"
#include "folder_store/workspace_data/member_files.h"
#include "workspace/computations/member_paths.h"

namespace quorex::workspace {

namespace fs = std::filesystem;
namespace structured = folder_store::structured;

Result<std::vector<WorkspaceFile>> list_workspace_files_in_dir(sqlite::Database& db,
                                                               const WorkspaceDescriptor& descriptor,
                                                               const fs::path& folder) {
  // Normalizing works on the text alone: links are not resolved and the folder need not exist.
  // With root `/ws`, a folder given as `/ws/../x` becomes `/x` and is refused.
  const fs::path root = workspace_root(descriptor).lexically_normal();
  const fs::path given = folder.lexically_normal();
  auto r = root.begin();
  auto g = given.begin();
  for (; r != root.end(); ++r, ++g) {
    if (r->empty()) continue;
    if (g == given.end() || *r != *g) return fail("Directory is not inside the Workspace Folder root");
  }
  for (; g != given.end(); ++g) {
    if (*g == "..") return fail("Directory is not inside the Workspace Folder root");
  }
  // The whole listing is fetched and filtered below, so the cost follows the size of the
  // workspace, not of the folder.
  auto files = QX_TRY(list_workspace_files(db, descriptor));
  std::vector<WorkspaceFile> kept;
  for (auto& file : files) {
    if (is_direct_child(given.native(), fs::path(file.path))) kept.push_back(std::move(file));
  }
  return kept;
}

Result<std::vector<FileBrief>> list_workspace_files_brief(sqlite::Database& db, const WorkspaceDescriptor& descriptor) {
  const fs::path& root = workspace_root(descriptor);
  struct stat info {};
  // `stat` follows links, so a root that is a link to a directory is accepted. Testing before
  // `opendir` gives a missing root and a root that is a plain file their own messages.
  if (::stat(root.c_str(), &info) != 0) return fail("Workspace directory does not exist");
  if (!S_ISDIR(info.st_mode)) return fail("Path is not a directory");

  OwnedDir dir(::opendir(root.c_str()));
  if (!dir) return fail("Failed to read directory " + to_utf8_lossy(root.native()) + ": " + io_error_text(errno));
  struct Entry {
    fs::path path;
    std::string name;
    bool is_dir;
  };
  std::vector<Entry> entries;
  const bool bundle_inside = bundle_inside_root(descriptor);
  while (dirent* entry = ::readdir(dir.get())) {
    std::string raw = entry->d_name;
    if (raw.starts_with('.')) continue;  // dot names, the bundle folder of a portable workspace among them
    fs::path path = root / raw;
    // Catches a bundle folder inside the root whose name has no leading dot, which the test above
    // lets through.
    if (bundle_inside && same_location(path.native(), bundle_root(descriptor).native())) continue;
    struct stat own {};
    // `lstat` looks at the entry itself, so a link whose target is gone still counts as present
    // and is listed.
    if (::lstat(path.c_str(), &own) != 0) {
      if (errno == ENOENT) continue;  // removed since it was listed
      return fail("Failed to stat " + to_utf8_lossy(path.native()) + ": " + io_error_text(errno));
    }
    bool is_dir = S_ISDIR(own.st_mode);
    if (S_ISLNK(own.st_mode)) {
      struct stat target {};
      // A link to a directory is reported as a directory. When the target can't be reached, `stat`
      // fails and the link is listed as a file.
      is_dir = ::stat(path.c_str(), &target) == 0 && S_ISDIR(target.st_mode);
    }
    entries.push_back(Entry{std::move(path), to_utf8_lossy(raw), is_dir});
  }

  auto members = structured::list_structured_folder_members(db);
  if (!members) return fail(structured::structured_error_text(members.error()));
  std::unordered_map<std::string, std::string> ids;
  for (const auto& member : *members) {
    if (member.lifecycle == structured::MemberLifecycle::Active) {
      // `emplace` keeps the first id if two active members give the same path text.
      ids.emplace(member_path_text(root, member.relative_path), member.member_id.to_string());
    }
  }

  std::vector<FileBrief> briefs;
  std::vector<std::string> keys;
  for (const Entry& entry : entries) {
    std::string path = to_utf8_lossy(entry.path.native());
    auto found = ids.find(path);
    // An entry without an active member gets a random id on each call, so that id does not
    // identify the file from one listing to the next.
    std::string id = found != ids.end() ? found->second : Uuid::random_v4().to_string();
    briefs.push_back(FileBrief{std::move(id), std::move(path), entry.name, entry.is_dir});
  }
  std::vector<std::size_t> order(briefs.size());
  // Sorting indices lets each name be lower-cased once instead of at each comparison.
  for (std::size_t i = 0; i < order.size(); ++i) {
    order[i] = i;
    keys.push_back(to_lower_full(briefs[i].filename));
  }
  // `A.txt` and `a.txt` have equal keys, and the stable sort leaves them in the order `readdir`
  // gave them, which depends on the file system.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
  std::vector<FileBrief> sorted;
  // Each index occurs once in `order`, so no brief is moved from twice.
  for (std::size_t i : order) sorted.push_back(std::move(briefs[i]));
  return sorted;
}

Result<std::vector<FileBrief>> workspace_files_brief_reader(folder_store::WorkspaceAccess& access,
                                                            std::string_view path) {
  return folder_store::with_workspace_reader(access, path,
                                             [&](sqlite::Database& db, const WorkspaceDescriptor& descriptor) {
                                               return list_workspace_files_brief(db, descriptor);
                                             });
}

Result<std::vector<WorkspaceFile>> workspace_files_for_dir_reader(folder_store::WorkspaceAccess& access,
                                                                  std::string_view path, std::string_view dir_path) {
  return folder_store::with_workspace_reader(access, path,
                                             [&](sqlite::Database& db, const WorkspaceDescriptor& descriptor) {
                                               // `dir_path` is not joined to the root: with root
                                               // `/ws`, a relative `docs` is refused because its
                                               // first component is not `/`.
                                               return list_workspace_files_in_dir(db, descriptor, fs::path(dir_path));
                                             });
}

}  // namespace quorex::workspace
