/*
 * Gathers a workspace's search lists over one connection, and checks a rollup's settings against
 * the schemas of the two workspaces involved. The catalog runs four listings in one reader frame,
 * each turning a store error into failure text. The rollup check goes from local tests to costly
 * ones: type, configuration, the workspace's own schema, then a snapshot of the target workspace,
 * opened only for a source other than "name".
 */
#include "folder_store/workspace_access/search_readers.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "folder_store/structured/structured_error.h"
#include "folder_store/workspace_access/rollup_planning.h"

namespace quorex::folder_store {

using workspace::PropertyDef;
using workspace::PropertyType;

namespace {

// Takes the result by value so that either the rows or the error can be moved out of it.
template <class T>
Result<T> listed(structured::StructuredResult<T> rows) {
  if (!rows) return fail(structured::structured_error_text(std::move(rows).error()));
  return std::move(*rows);
}

}  // namespace

Result<WorkspaceSearchCatalog> list_workspace_search_catalog(sqlite::Database& db) {
  WorkspaceSearchCatalog catalog;
  catalog.members = QX_TRY(listed(structured::list_structured_folder_members(db)));
  catalog.tag_assignments = QX_TRY(listed(structured::list_global_tag_assignments(db)));
  catalog.global_scalars = QX_TRY(listed(structured::list_global_scalar_values(db)));
  catalog.properties = QX_TRY(listed(structured::list_structured_properties(db)));
  return catalog;
}

Result<WorkspaceSearchCatalog> read_workspace_search_catalog(WorkspaceAccess& access, std::string_view path) {
  return with_workspace_reader(access, path, [](sqlite::Database& db, const WorkspaceDescriptor&) {
    return list_workspace_search_catalog(db);
  });
}

Status check_rollup_configuration(WorkspaceAccess& access, std::string_view path, PropertyType type,
                                  const std::optional<workspace::PropertyConfig>& config) {
  if (type != PropertyType::Rollup) return {};
  if (!config) return fail("Rollup configuration is required");
  if (!config->rollupRelationPropertyId) return fail("Rollup requires a source Relation property");
  const std::vector<PropertyDef> definitions = QX_TRY(read_workspace_schema(access, path));
  auto relation = std::find_if(definitions.begin(), definitions.end(), [&](const PropertyDef& def) {
    return def.id == *config->rollupRelationPropertyId;
  });
  if (relation == definitions.end()) return fail("Rollup source Relation property was not found");
  if (relation->type != PropertyType::Relation) return fail("Rollup source must be a Relation property");
  // An absent source id counts as "name", so a rollup that sets only its relation passes without
  // the target being opened.
  const std::string source = config->rollupSourcePropertyId.value_or("name");
  if (source == "name") return {};
  if (!relation->config) return fail("Rollup source Relation has no target Workspace");

  // A Result needs some state before the branches run; both branches that reach the test below
  // overwrite this failure.
  Result<std::shared_ptr<WorkspaceRuntime>> target = fail(std::string());
  // The id wins when both an id and a path are set. With neither, the configuration is accepted.
  if (relation->config->targetWorkspaceId) {
    target = acquire_workspace_runtime_by_id(access, *relation->config->targetWorkspaceId);
  } else if (relation->config->targetCollection) {
    target = acquire_workspace_runtime(access, *relation->config->targetCollection);
  } else {
    return {};
  }
  if (!target) return {};
  // A target that was acquired but whose snapshot fails to open does fail the check, unlike one
  // that could not be acquired.
  auto snapshot = QX_TRY(open_workspace_handle(**target, access.store()));
  if (is_derived_source_property(snapshot->properties, source)) return fail("Rollup chains are not supported");
  return {};
}

}  // namespace quorex::folder_store
