#include "services/file_ops/registry_updates.h"

#include <chrono>

#include "folder_store/folder_registry.h"
#include "folder_store/folder_relocation.h"
#include "platform/trash.h"
#include "services/file_ops/transfer.h"

namespace quorex::services::file_ops {

namespace fs = std::filesystem;

namespace {

// `path` is `ancestor` or lies below it, compared component by component.
bool at_or_under(const fs::path& path, const fs::path& ancestor) {
  auto p = path.begin();
  for (const auto& part : ancestor) {
    if (part.empty()) continue;  // a trailing "/" of the ancestor, which names no component of `path`
    if (p == path.end() || *p != part) return false;
    ++p;
  }
  return true;
}

}  // namespace

std::uint64_t now_unix_ms() {
  auto since = std::chrono::system_clock::now().time_since_epoch();
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
  return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

std::vector<std::string> trash_target_paths(const std::vector<std::string>& paths) {
  std::vector<std::string> out;
  out.reserve(paths.size());
  for (const std::string& path : paths) out.push_back(item_canonical_text(path).value_or(path));
  return out;
}

Result<std::size_t> forget_deleted_paths(const folder_store::FolderStore& store,
                                         const std::vector<std::string>& deleted) {
  if (deleted.empty()) return 0;
  auto roots = folder_store::list_structured_folder_roots(store);
  if (!roots) return fail(roots.error().message());
  std::size_t forgotten = 0;
  // A root whose bundle is damaged is forgotten as well: only its binding's Folder ID is needed.
  for (const auto& root : *roots) {
    if (!root.folder_id) continue;
    for (const std::string& path : deleted) {
      if (!at_or_under(root.root_path, path)) continue;
      if (folder_store::forget_workspace(store, *root.folder_id, now_unix_ms())) ++forgotten;
      break;
    }
  }
  return forgotten;
}

Status update_folder_store_paths(const folder_store::FolderStore& store, std::string_view old_path,
                                 std::string_view new_path) {
  auto relocated = folder_store::relocate_folder_paths(store, old_path, new_path, now_unix_ms());
  if (!relocated) return fail(relocated.error().message());
  return {};
}

Status delete_file(const folder_store::FolderStore& store, const std::string& path) {
  std::vector<std::string> deleted = trash_target_paths({path});
  if (auto trashed = platform::move_to_trash(path); !trashed) return fail("Failed to move to trash: " + trashed.error());
  QX_TRY(forget_deleted_paths(store, deleted));
  return {};
}

Status delete_files(const folder_store::FolderStore& store, const std::vector<std::string>& paths) {
  std::vector<std::string> targets = trash_target_paths(paths);
  std::vector<fs::path> items(paths.begin(), paths.end());
  // One item that cannot go stops none of the others, and those that went are forgotten.
  std::vector<Status> done = platform::move_all_to_trash(items);
  std::vector<std::string> deleted;
  std::string failures;
  for (std::size_t i = 0; i < done.size(); ++i) {
    if (done[i]) {
      deleted.push_back(std::move(targets[i]));
    } else {
      failures += (failures.empty() ? "" : "; ") + done[i].error();
    }
  }
  QX_TRY(forget_deleted_paths(store, deleted));
  if (!failures.empty()) return fail("Failed to move multiple items to trash: " + failures);
  return {};
}

}  // namespace quorex::services::file_ops
