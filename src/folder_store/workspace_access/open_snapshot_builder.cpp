/*
 * Assembles one snapshot from three sources: the folder store, the workspace's database connection
 * and the descriptor. The root folder is checked before anything is loaded, and each later step
 * returns its error at once, so a caller gets a complete snapshot or none. The given revisions are
 * copied in unchanged, not read here, so the caller must supply ones that match the database state
 * being read.
 */
#include "folder_store/workspace_access/open_snapshot_builder.h"

#include <sys/stat.h>

#include "folder_store/property_definition_loader.h"
#include "folder_store/workspace_data/file_notes.h"
#include "folder_store/workspace_data/global_properties.h"
#include "folder_store/workspace_data/member_files.h"
#include "folder_store/workspace_data/workspace_schema.h"

namespace quorex::folder_store {

Result<workspace::WorkspaceOpenSnapshot> build_open_snapshot(const FolderStore& store,
                                                             const workspace::WorkspaceDescriptor& descriptor,
                                                             const workspace::WorkspaceRevisions& revisions,
                                                             sqlite::Database& db) {
  struct stat info {};
  // lstat does not follow links, so a root that is a symbolic link to a directory fails the
  // S_ISDIR test, just as a missing root fails the call.
  if (::lstat(descriptor.rootPath.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    return fail("Workspace root is unavailable: " + descriptor.rootPath);
  }
  workspace::WorkspaceOpenSnapshot snapshot;
  snapshot.version = 1;
  snapshot.schema = QX_TRY(workspace::load_workspace_schema(store, descriptor.rootPath));
  auto global_defs = QX_TRY(workspace::build_global_tag_options(store));
  snapshot.properties = QX_TRY(load_property_configs(db, std::move(global_defs)));
  snapshot.files = QX_TRY(workspace::list_workspace_files(db, descriptor));
  snapshot.notedFileIds = QX_TRY(workspace::list_notes_directory(descriptor));
  snapshot.descriptor = descriptor;
  snapshot.storageMode = descriptor.storageMode;
  snapshot.revisions = revisions;
  return snapshot;
}

}  // namespace quorex::folder_store
