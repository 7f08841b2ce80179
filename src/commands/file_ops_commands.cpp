/*
 * Copies, links, moves, deletes, flattens and renames items through the file services, then keeps
 * the application's records in step with the disk. Copies and links change no recorded path and go
 * straight through. For moves and renames the order is disk first, then the Folder Store registry
 * for folders, then the open workspaces, and last a refresh of their runtimes. A step that fails
 * after the disk has changed is reported as an error, so an error does not by itself mean that
 * nothing moved.
 */
#include "commands/file_ops_commands.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "core/io_error.h"
#include "core/unicode.h"
#include "folder_store/workspace_access/workspace_transitions.h"
#include "workspace/services/workspace_moves.h"
#include "platform/file_ops.h"
#include "services/file_ops/path_text.h"
#include "services/file_ops/registry_updates.h"
#include "services/file_ops/transfer.h"

namespace quorex::commands {

namespace fs = std::filesystem;
namespace ops = services::file_ops;

namespace {

bool is_dir(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Relocates the registry after a folder moved; files are never registered folders.
Status relocate_if_folder(const folder_store::FolderStore& store, const std::string& old_path,
                          const std::string& new_path) {
  // Asked of the new path because the item has already left the old one. `stat` follows links, so
  // a link to a folder passes as a folder.
  if (!is_dir(new_path)) return {};
  return ops::update_folder_store_paths(store, old_path, new_path);
}

Status refresh_workspaces(const folder_store::FolderStore& store) {
  auto access = QX_TRY(folder_store::require_workspace_access(store));
  return folder_store::refresh_workspace_runtimes(*access);
}

}  // namespace

Result<FileOperations> copy_files_cmd(std::vector<std::string> sources, std::string dest_dir,
                                      std::string conflict_resolution) {
  return ops::copy_files(sources, dest_dir, ops::parse_conflict_resolution(conflict_resolution));
}

Result<FileOperations> symlink_files_cmd(std::vector<std::string> sources, std::string dest_dir,
                                         std::string conflict_resolution) {
  return ops::symlink_files(sources, dest_dir, ops::parse_conflict_resolution(conflict_resolution));
}

Result<FileOperations> move_files_cmd(FolderStoreHandle store, std::vector<std::string> sources,
                                      std::string dest_dir, std::string conflict_resolution) {
  const auto resolution = ops::parse_conflict_resolution(conflict_resolution);
  auto access = QX_TRY(folder_store::require_workspace_access(*store));
  auto after_move = [&](ops::FileOperation& row, const std::optional<std::string>& canonical_source) {
    if (!row.success || row.error || !canonical_source) return;
    // The item has already moved here, so a registry failure cannot stop it. The row is marked
    // failed instead, which also keeps it out of the workspace changes collected below.
    if (auto told = relocate_if_folder(*store, *canonical_source, row.destination); !told) {
      row.success = false;
      row.error = "Moved on disk, but failed to update Workspace registry: " + told.error();
    }
  };
  // The members' relocation is journalled before the first rename, so a kill between the two loses none.
  std::vector<workspace::PathChange> planned;
  // Plans where each source would land: "/a/b/" into "/d" gives "/d/b". Trailing slashes go first
  // because the `filename()` of a path ending in one is empty, which would plan "/d/" itself. The
  // size test keeps "/" from shrinking to nothing.
  for (const std::string& source : sources) {
    std::string_view name = source;
    while (name.size() > 1 && name.ends_with('/')) name.remove_suffix(1);
    planned.push_back({source, (fs::path(dest_dir) / fs::path(name).filename()).native()});
  }
  auto journal = QX_TRY(workspace::journal_workspace_moves(*access, planned));
  FileOperations rows = QX_TRY(ops::move_files(sources, dest_dir, resolution, after_move));
  // Leaves after the renames but before the workspaces are told, and gives the journal up rather
  // than finishing it.
  if (workspace::workspace_move_stopped()) {
    journal.abandon();
    return fail("Workspace move stopped after its renames");
  }
  std::vector<workspace::PathChange> changes;
  // The rows, not the plan, tell which items really moved and where they landed.
  for (const ops::FileOperation& row : rows) {
    if (row.success && !row.error) changes.push_back({row.source, row.destination});
  }
  QX_TRY_VOID(workspace::apply_path_changes_to_workspaces(*access, changes));
  // Finished only once the workspaces have taken the changes; closing it earlier would lose the
  // record of moves they had not yet heard of.
  QX_TRY_VOID(journal.finish());
  QX_TRY_VOID(folder_store::refresh_workspace_runtimes(*access));
  return rows;
}

Status delete_file_cmd(FolderStoreHandle store, std::string path) {
  QX_TRY_VOID(ops::delete_file(*store, path));
  return refresh_workspaces(*store);
}

Status delete_files_cmd(FolderStoreHandle store, std::vector<std::string> paths) {
  // The items that went are in the trash even when others failed: the workspaces hear of them.
  Status trashed = ops::delete_files(*store, paths);
  // Runs whether or not the deletion succeeded. When both fail, the deletion's error is the one
  // answered.
  Status refreshed = refresh_workspaces(*store);
  return trashed ? refreshed : trashed;
}

Result<std::vector<ops::FlattenMove>> flatten_directory_cmd(std::reference_wrapper<shell::App> app, std::string path) {
  std::shared_ptr<folder_store::FolderStore> store = app.get().state<folder_store::FolderStore>();
  auto report = [&](const std::vector<ops::MovedPath>& moves) -> Status {
    if (!store || moves.empty()) return {};
    std::optional<std::string> registry_failure;
    // A failure does not end the loop, since the remaining folders have moved too and need their
    // registry paths updated. The first error is kept and answered afterwards, before the
    // workspace step.
    for (const ops::MovedPath& move : moves) {
      auto told = relocate_if_folder(*store, move.old_path, move.new_path);
      if (!told && !registry_failure) registry_failure = told.error();
    }
    if (registry_failure) return fail("Moved on disk, but failed to update Workspace registry: " + *registry_failure);
    auto access = folder_store::require_workspace_access(*store);
    if (!access) return {};  // nothing is open before workspace access is ready
    std::vector<workspace::PathChange> changes;
    for (const ops::MovedPath& move : moves) changes.push_back({move.old_path, move.new_path});
    QX_TRY_VOID(workspace::apply_path_changes_to_workspaces(**access, changes));
    return folder_store::refresh_workspace_runtimes(**access);
  };
  return ops::flatten_directory(path, report);
}

Result<std::string> rename_path_with_registry(const folder_store::FolderStore& store, const std::string& path,
                                              const std::string& new_name, bool relayed) {
  // A name with either kind of slash could lead out of the parent folder, so it is refused, as is
  // one made of blanks.
  if (trim_unicode_space(new_name).empty() || new_name.find_first_of("/\\") != std::string::npos) {
    return fail("Invalid name");
  }
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return fail("Path does not exist");
  fs::path source(path);
  // The `parent_path()` of "/a/b/" is "/a/b", not "/a", so trailing slashes have to go before the
  // parent is taken.
  while (source.native().size() > 1 && source.native().ends_with("/")) {
    source = source.native().substr(0, source.native().size() - 1);
  }
  fs::path parent = source.parent_path();
  // Refuses the root, which has no relative part, and a bare "notes.txt", whose parent is empty.
  if (!source.has_relative_path() || parent.empty()) return fail("Path has no parent directory");
  fs::path target = parent / new_name;
  // A relayed call names the entry in the folder its guard holds open (the rename works from that
  // descriptor); the registry and the answer get the folder's own path.
  fs::path shown_target = target;
  if (relayed) {
    char real[PATH_MAX];
    if (::realpath(parent.c_str(), real) == nullptr) return fail("Path has no parent directory");
    shown_target = fs::path(real) / new_name;
  }
  struct stat existing {};
  // Gives the usual clash its answer early. An item that appears after this test is caught by the
  // `EEXIST` branch of the rename itself.
  if (::stat(target.c_str(), &existing) == 0) return fail("A file or folder with that name already exists");
  // Has to come before the rename, while the source can still be resolved; the registry needs this
  // text as the old path.
  auto canonical = ops::item_canonical_text(source);
  if (!canonical) return fail("Failed to resolve path before rename: " + io_error_text(errno));
  const bool folder = S_ISDIR(info.st_mode);
  if (auto renamed = platform::rename_no_replace(source, target); !renamed) {
    if (renamed.error() == EEXIST) return fail("A file or folder with that name already exists");
    return fail("Failed to rename: " + io_error_text(renamed.error()));
  }
  if (folder) {
    // When the registry refuses, the reverse rename tries to put the old name back so that disk
    // and registry agree. Its own result is dropped, and the answer stays the registry's error.
    if (auto told = ops::update_folder_store_paths(store, *canonical, shown_target.native()); !told) {
      (void)platform::rename_no_replace(target, source);
      return fail("Failed to update Workspace registry after rename: " + told.error());
    }
  }
  return ops::path_text(shown_target);
}

Result<std::string> rename_path_cmd(FolderStoreHandle store, std::string path, std::string new_name, bool relayed) {
  // Resolved before the rename, after which the old entry is gone. If that fails, the path is used
  // as given.
  const std::string old_path = relayed ? ops::item_canonical_text(path).value_or(path) : path;
  std::string renamed = QX_TRY(rename_path_with_registry(*store, path, new_name, relayed));
  auto access = QX_TRY(folder_store::require_workspace_access(*store));
  QX_TRY_VOID(workspace::apply_path_change_to_workspaces(*access, old_path, renamed));
  access = QX_TRY(folder_store::require_workspace_access(*store));
  QX_TRY_VOID(folder_store::refresh_workspace_runtimes(*access));
  return renamed;
}

}  // namespace quorex::commands
