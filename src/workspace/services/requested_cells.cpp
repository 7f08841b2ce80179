/*
 * Answers a list of requested cells with their values and member paths, one answer per request in
 * the same order. Global slots and stored properties are read from the database, while rollups and
 * formulas receive a pending marker because they are not computed here. Rollup results can be
 * filled in afterwards by `apply_rollup_values`, which pairs answers with requests by index. The
 * temporary request table is set up separately and is not used by the read.
 */
#include "workspace/services/requested_cells.h"

#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "core/sqlite/transaction.h"
#include "folder_store/structured/catalog_readers.h"
#include "workspace/services/global_properties.h"
#include "workspace/services/stored_cells.h"

namespace quorex::workspace {

namespace structured = folder_store::structured;

namespace {

// A TEMP table belongs to one connection, so each connection needs its own; IF NOT EXISTS makes a
// repeated call harmless.
constexpr const char* kCreateRequestTable =
    "CREATE TEMP TABLE IF NOT EXISTS requested_workspace_cells (\n"
    "  ordinal INTEGER PRIMARY KEY,\n"
    "  file_id TEXT NOT NULL,\n"
    "  property_id TEXT NOT NULL\n"
    ");";

std::unordered_set<std::string> ids_of_type(const std::vector<PropertyDef>& properties, PropertyType type) {
  std::unordered_set<std::string> ids;
  for (const PropertyDef& def : properties) {
    if (def.type == type) ids.insert(def.id);
  }
  return ids;
}

// Lets an empty value travel as no value, so callers have one form of emptiness to test.
std::optional<PropertyValue> unless_empty(PropertyValue value) {
  if (is_empty(value)) return std::nullopt;
  return value;
}

}  // namespace

Status create_requested_cells_table(sqlite::Database& db) {
  auto done = db.execute(kCreateRequestTable);
  if (!done) return fail("Failed to initialize exact Workspace cell request state: " + done.error().message);
  return {};
}

// The flag is set only after the table exists, so a failed attempt is tried again on the next
// call. Keep one state per connection, as the table is visible to that connection alone.
Status ensure_cell_request_state(sqlite::Database& db, CellRequestState& state) {
  if (state.ready) return {};
  QX_TRY_VOID(create_requested_cells_table(db));
  state.ready = true;
  return {};
}

PropertyValue pending_rollup_value() {
  PropertyValue value;
  value.rollupPending = true;
  return value;
}

PropertyValue pending_formula_value() {
  PropertyValue value;
  value.formulaResult = formula::FormulaEvaluationResult{formula::evaluation::Pending{}};
  return value;
}

Result<std::vector<WorkspaceCellValue>> read_requested_cells(sqlite::Database& db,
                                                             const std::vector<PropertyDef>& properties,
                                                             const std::vector<WorkspaceCellKey>& cells) {
  // Paths and cells should come from the same state of the database. A transaction the caller
  // already holds is reused, since SQLite does not nest BEGIN; otherwise one is held until the
  // function returns.
  std::optional<sqlite::Transaction> snapshot;
  if (!db.in_transaction()) {
    auto begun = sqlite::Transaction::begin(db);
    if (!begun) return fail("failed to read Workspace cells: " + begun.error().message);
    snapshot.emplace(std::move(*begun));
  }
  auto members = structured::list_structured_folder_members(db);
  if (!members) return fail(structured::structured_error_text(std::move(members).error()));
  std::unordered_map<Uuid, std::string> paths;
  paths.reserve(members->size());
  for (auto& member : *members) paths.emplace(member.member_id, std::move(member.relative_path));

  const auto rollups = ids_of_type(properties, PropertyType::Rollup);
  const auto formulas = ids_of_type(properties, PropertyType::Formula);
  StoredCellReader stored(db);

  std::vector<WorkspaceCellValue> answers;
  answers.reserve(cells.size());
  for (const WorkspaceCellKey& cell : cells) {
    auto member_id = parse_uuid(cell.fileId);
    if (!member_id) return fail("Invalid member ID " + cell.fileId + ": " + member_id.error());
    PropertyValue value;
    // The order matters: global slot ids and computed types are settled first, and just the
    // remaining ids must parse as UUIDs. A slot with nothing stored leaves `value` at its default.
    if (auto slot = global_slot_of_property_id(cell.propertyId)) {
      if (auto found = QX_TRY(stored.read_slot(*member_id, *slot))) value = std::move(*found);
    } else if (rollups.contains(cell.propertyId)) {
      value = pending_rollup_value();
    } else if (formulas.contains(cell.propertyId)) {
      value = pending_formula_value();
    } else {
      auto property_id = parse_uuid(cell.propertyId);
      if (!property_id) return fail("Invalid property ID " + cell.propertyId + ": " + property_id.error());
      value = QX_TRY(stored.read(*member_id, *property_id));
    }
    auto path = paths.find(*member_id);
    // A member id missing from the catalog gets an empty path instead of failing the request.
    answers.push_back(WorkspaceCellValue{cell.fileId, path == paths.end() ? std::string() : path->second,
                                         cell.propertyId, unless_empty(std::move(value))});
  }
  return answers;
}

// Overwrites rollup answers in place and leaves other types alone. `answers` must have the order
// of `cells`, as `read_requested_cells` returns it; the loop stops at the shorter list. A rollup
// absent from `computed` is set to pending.
void apply_rollup_values(const std::vector<PropertyDef>& properties, const std::vector<WorkspaceCellKey>& cells,
                         std::vector<WorkspaceCellValue>& answers, const CellValues& computed) {
  const auto rollups = ids_of_type(properties, PropertyType::Rollup);
  if (rollups.empty()) return;
  for (std::size_t i = 0; i < cells.size() && i < answers.size(); ++i) {
    if (!rollups.contains(cells[i].propertyId)) continue;
    auto found = computed.find(cells[i]);
    answers[i].value = unless_empty(found == computed.end() ? pending_rollup_value() : found->second);
  }
}

}  // namespace quorex::workspace
