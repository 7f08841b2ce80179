/*
 * Changes one formula property's name, icon and configuration in a single transaction, together
 * with the other configurations in the validated closure. The new values are compared with the
 * loaded definitions before anything is written, and the outcome tells whether configurations
 * changed and which kind of change it was. The wrapper runs this on the writer's connection and
 * passes that kind on to the writer frame.
 */
#include "folder_store/workspace_access/formula_property_update.h"

#include <utility>

#include "core/sqlite/transaction.h"
#include "folder_store/property_definition_loader.h"
#include "folder_store/workspace_access/workspace_frames.h"
#include "folder_store/workspace_data/global_properties.h"
#include "formula/engine/update_closure.h"

namespace quorex::folder_store {

using workspace::PropertyDef;

namespace {

std::string with_cause(std::string_view context, const sqlite::Error& error) {
  return std::string(context) + ": " + error.message;
}

}  // namespace

Result<FormulaSchemaUpdateOutcome> update_formula_property_schema_body(sqlite::Database& db, const FolderStore& store,
                                                                       const FormulaPropertyUpdate& update) {
  // Immediate takes SQLite's write lock at the start, so no other connection can alter the
  // definitions between their validation and the updates.
  auto transaction = sqlite::Transaction::begin(db, sqlite::TransactionBehavior::Immediate);
  if (!transaction) return fail(with_cause("Failed to begin Formula schema update", transaction.error()));
  std::vector<PropertyDef> globals = QX_TRY(workspace::build_global_tag_options(store));
  std::vector<PropertyDef> stored = QX_TRY(load_property_configs(db, std::move(globals)));
  const PropertyDef* edited = nullptr;
  for (const PropertyDef& def : stored) {
    // Points into `stored`, which must therefore stay unmodified until the name and icon have been
    // compared.
    if (def.id == update.property_id) edited = &def;
    if (edited != nullptr) break;
  }
  if (edited == nullptr) return fail("Formula property was not found: " + update.property_id);

  formula::FormulaConfigMap closure =
      QX_TRY(formula::validate_formula_update_closure(stored, update.property_id, update.formula_configs));
  FormulaSchemaUpdateOutcome outcome;
  outcome.semantic_changed = !formula::formula_closure_unchanged(stored, closure);
  // An absent name or icon means it is kept. One equal to the current value is still written below
  // but does not count as a change; if nothing differs, the outcome keeps its default kind.
  const bool renamed = update.display_name && *update.display_name != edited->displayName;
  const bool reiconed = update.icon && *update.icon != edited->icon;
  if (renamed || reiconed || outcome.semantic_changed) outcome.kind = WorkspaceChangeKind::Properties;

  if (update.display_name) {
    auto done = db.run("UPDATE properties SET display_name = ?1 WHERE property_id = ?2", *update.display_name,
                       update.property_id);
    if (!done) return fail(with_cause("Failed to update Formula display name", done.error()));
  }
  if (update.icon) {
    auto done = db.run("UPDATE properties SET icon = ?1 WHERE property_id = ?2", *update.icon, update.property_id);
    if (!done) return fail(with_cause("Failed to update Formula icon", done.error()));
  }
  for (const auto& [id, config] : closure) {
    const std::string json = encode_property_config(config);
    auto changed = db.run("UPDATE properties SET definition_json = ?1 WHERE property_id = ?2", json, id);
    if (!changed) return fail(with_cause("Failed to update Formula config", changed.error()));
    // A count of zero means the id has no row, and the update is abandoned before the commit, not
    // applied in part.
    if (*changed != 1) return fail("Formula property was not found: " + id);
  }
  auto committed = transaction->commit();
  if (!committed) return fail(with_cause("Failed to commit Formula schema update", committed.error()));
  return outcome;
}

Result<bool> update_formula_property_schema(WorkspaceAccess& access, std::string_view path, const FolderStore& store,
                                            const FormulaPropertyUpdate& update) {
  return with_workspace_writer_choosing_kind(
      access, path, WorkspaceChangeKind::Properties,
      [&](sqlite::Database& db, const WorkspaceDescriptor&, WorkspaceChangeKind& kind) -> Result<bool> {
        auto outcome = QX_TRY(update_formula_property_schema_body(db, store, update));
        // The kind and the returned flag can differ: renaming alone sets the kind to Properties
        // yet returns false, because no configuration changed.
        kind = outcome.kind;
        return outcome.semantic_changed;
      });
}

}  // namespace quorex::folder_store
