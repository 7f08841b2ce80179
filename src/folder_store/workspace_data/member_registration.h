#pragma once

// Keeping a bundle's member rows in step with the disk: one path registered as a member, and
// the catalog reconcile over the entries directly inside the root.

#include <cstdint>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "core/sqlite/database.h"
#include "core/uuid.h"
#include "workspace/model/results.h"

namespace quorex::workspace {

struct CatalogEntry {
  std::filesystem::path path;  // absolute
  std::string name;            // native bytes
};

// The entries directly inside `start`, in name order; names beginning with "." are skipped only
// with `skip_dot_names`; a portable workspace's bundle directory is left out.
Result<std::vector<CatalogEntry>> scan_workspace_catalog_entries(const WorkspaceDescriptor& descriptor,
                                                                 const std::filesystem::path& start,
                                                                 bool skip_dot_names);

// Registers the path as a member, or refreshes its observed facts, in one commit. A file another
// program renamed or moved here keeps its member, found by identity, even before a reconcile
// followed it. A path whose workspace-relative form is not valid UTF-8 is refused: its lossy text
// could name another file.
Result<Uuid> ensure_workspace_member(sqlite::Database& db, const WorkspaceDescriptor& descriptor,
                                     const std::filesystem::path& path, std::string_view name);

struct WorkspaceCatalogReconcileResult {
  std::uint32_t active = 0;
  std::uint32_t indexed = 0;
  std::uint32_t missing = 0;
  std::uint32_t recovered = 0;
  friend bool operator==(const WorkspaceCatalogReconcileResult&, const WorkspaceCatalogReconcileResult&) = default;
};

// Registers every entry directly inside the root (a member that is back keeps its id) and
// marks missing each active member whose file is gone. A member whose file another program
// renamed or moved inside the workspace follows it, found by identity (counted "recovered").
// Entries whose names are not valid UTF-8 cannot be members and are passed over.
Result<WorkspaceCatalogReconcileResult> reconcile_workspace_catalog(sqlite::Database& db,
                                                                    const WorkspaceDescriptor& descriptor);

// Lends the connection to one batch of a reconcile's commits and takes it back after.
using CatalogConnection = std::function<Status(const std::function<Status(sqlite::Database&)>& batch)>;

// Commits per batch: a reconcile of many entries gives its connection back between batches, so
// the readers waiting for it are not held up for the whole run.
inline constexpr std::size_t kCatalogReconcileBatch = 256;

// The same reconcile in batches, each on the connection `connection` lends it.
Result<WorkspaceCatalogReconcileResult> reconcile_workspace_catalog(const CatalogConnection& connection,
                                                                    const WorkspaceDescriptor& descriptor);

}  // namespace quorex::workspace
