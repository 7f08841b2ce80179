#pragma once

// Read-only looks at a workspace for features outside the workspace commands: the file
// search's member lists with their global values, and the check of a rollup's source before
// a property command stores it.

#include <optional>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "core/sqlite/database.h"
#include "folder_store/structured/catalog_readers.h"
#include "folder_store/workspace_access.h"
#include "workspace/model/property.h"

namespace quorex::folder_store {

// Each list in the store's order.
struct WorkspaceSearchCatalog {
  std::vector<structured::StructuredMember> members;
  std::vector<structured::GlobalTagAssignment> tag_assignments;
  std::vector<structured::StructuredGlobalScalar> global_scalars;
  std::vector<structured::StructuredProperty> properties;
};

// The body: the listings on the connection, the first failure as the store's text.
Result<WorkspaceSearchCatalog> list_workspace_search_catalog(sqlite::Database& db);

Result<WorkspaceSearchCatalog> read_workspace_search_catalog(WorkspaceAccess& access, std::string_view path);

// Accepts every kind but rollup. A rollup needs a configuration naming a Relation property of
// the workspace; a source other than "name" must not be a rollup or formula of the relation's
// target workspace. A target that cannot be reached is accepted: the rollup then reads as
// unavailable.
Status check_rollup_configuration(WorkspaceAccess& access, std::string_view path, workspace::PropertyType type,
                                  const std::optional<workspace::PropertyConfig>& config);

}  // namespace quorex::folder_store
