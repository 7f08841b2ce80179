#pragma once

// The update of a formula property together with every dependent formula its retype forces:
// the submitted plan is checked against the stored properties, then every configuration, the
// display name and the icon are written in one transaction, or nothing is.

#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"
#include "core/sqlite/database.h"
#include "folder_store/folder_store.h"
#include "folder_store/property_definition_loader.h"
#include "folder_store/workspace_access/workspace_runtime.h"
#include "formula/engine/collection_steps.h"

namespace quorex::folder_store {

struct FormulaPropertyUpdate {
  std::string property_id;
  formula::FormulaConfigMap formula_configs;  // property id to its planned configuration
  std::optional<std::string> display_name;    // none keeps it
  IconChange icon;                            // none keeps it; a change to none clears it
};

struct FormulaSchemaUpdateOutcome {
  bool semantic_changed = false;
  // Properties when the name, the icon or a formula's meaning changes; else Snapshot.
  WorkspaceChangeKind kind = WorkspaceChangeKind::Snapshot;
};

// On the connection, inside BEGIN IMMEDIATE: another process writing the bundle then makes
// the transaction wait at its start instead of failing with BUSY at its first write.
Result<FormulaSchemaUpdateOutcome> update_formula_property_schema_body(sqlite::Database& db, const FolderStore& store,
                                                                       const FormulaPropertyUpdate& update);

// The body under the workspace's writer lock, recording the change kind it picked. Answers
// whether any formula's meaning changed.
Result<bool> update_formula_property_schema(WorkspaceAccess& access, std::string_view path, const FolderStore& store,
                                            const FormulaPropertyUpdate& update);

}  // namespace quorex::folder_store
