/*
 * Answers a list of cell keys inside one read transaction: the keys are first counted per member
 * and per property, the counts then choose how each stored cell is read, and each value is finally
 * joined with its member's path. Rollup and Formula cells receive placeholders here.
 * apply_rollup_values later overwrites the rollup ones by position, so it needs the same key list
 * in the same order as the answers. The temporary request table is set up apart from this, at most
 * once per connection state.
 */
#include "folder_store/workspace_data/requested_cells.h"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "core/sqlite/statement_cache.h"
#include "core/sqlite/transaction.h"
#include "folder_store/structured/catalog_readers.h"
#include "folder_store/structured/structured_error.h"
#include "folder_store/workspace_data/global_properties.h"
#include "folder_store/workspace_data/stored_cells.h"

namespace quorex::workspace {

namespace structured = folder_store::structured;

namespace {

// TEMP keeps the table private to its connection, and it goes when the connection closes. IF NOT
// EXISTS lets the statement run again on a connection that already has the table.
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

std::string path_failure(sqlite::Error error) {
  return structured::structured_error_text(folder_store::StructuredFolderError{
      folder_store::StructuredFolderError::Sqlite{"failed to list Structured Folder members", std::move(error)}});
}

// Folds a value that holds nothing into no value, so an answer has one form of emptiness whether
// the cell was never stored or was stored blank.
std::optional<PropertyValue> unless_empty(PropertyValue value) {
  if (is_empty(value)) return std::nullopt;
  return value;
}

// From this many cells of one property (or in all, for the members' paths) a request reads the
// whole table once rather than one indexed lookup per cell.
constexpr std::size_t kWholeColumnCells = 512;

}  // namespace

Status create_requested_cells_table(sqlite::Database& db) {
  auto done = db.execute(kCreateRequestTable);
  if (!done) return fail("Failed to initialize exact Workspace cell request state: " + done.error().message);
  return {};
}

Status ensure_cell_request_state(sqlite::Database& db, CellRequestState& state) {
  if (state.ready) return {};
  QX_TRY_VOID(create_requested_cells_table(db));
  state.ready = true;
  return {};
}

// The flag is the only content, which lets a reader tell a rollup that is still to be computed
// from one that came out empty.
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
  // Without a shared transaction each select could see a different state of the database, and
  // values might not match the paths beside them. SQLite does not nest BEGIN, so a transaction the
  // caller already holds is used as it is.
  std::optional<sqlite::Transaction> snapshot;
  if (!db.in_transaction()) {
    auto begun = sqlite::Transaction::begin(db);
    if (!begun) return fail("failed to read Workspace cells: " + begun.error().message);
    snapshot.emplace(std::move(*begun));
  }
  const auto rollups = ids_of_type(properties, PropertyType::Rollup);
  const auto formulas = ids_of_type(properties, PropertyType::Formula);
  // A local cell is stored under a property UUID, being neither a global slot nor a computed
  // value. This test must agree with the branches of the answer loop, which looks up the counts
  // for exactly these cells.
  auto is_local = [&](const WorkspaceCellKey& cell) {
    return !global_slot_of_property_id(cell.propertyId) && !rollups.contains(cell.propertyId) &&
           !formulas.contains(cell.propertyId);
  };
  // A member asked for several bundle cells reads all of its cells at once; a property asked
  // for many members reads its whole column at once.
  std::unordered_map<std::string_view, std::size_t> local_cells_of;
  // Both counts are keyed by views into the texts of `cells`, so the list must stay unchanged
  // during the call. Duplicates count too: one cell asked for twice gives its member a count of 2.
  std::unordered_map<std::string_view, std::size_t> members_of;
  for (const WorkspaceCellKey& cell : cells) {
    if (!is_local(cell)) continue;
    ++local_cells_of[cell.fileId];
    ++members_of[cell.propertyId];
  }
  // These hold what the wide reads returned, filled on first use, so the next cell of the same
  // member or property costs only map lookups.
  std::unordered_map<std::string_view, std::unordered_map<Uuid, PropertyValue>> member_cells;
  std::unordered_map<std::string_view, std::unordered_map<Uuid, PropertyValue>> property_cells;
  StoredCellReader stored(db);

  // Each member's path, looked up once.
  auto path_statement = sqlite::prepare_cached(db, "SELECT relative_path FROM members WHERE member_id = ?1");
  if (!path_statement) return fail(path_failure(std::move(path_statement).error()));
  std::unordered_map<Uuid, std::string> paths;
  // Many cells take every member's path in one pass rather than one lookup each.
  if (cells.size() >= kWholeColumnCells) {
    auto every = sqlite::prepare_cached(db, "SELECT member_id, relative_path FROM members");
    if (!every) return fail(path_failure(std::move(every).error()));
    sqlite::Statement& statement = **every;
    // A cached statement may still stand on a row from its last use, so it is reset before the
    // first step.
    if (auto reset = statement.reset(); !reset) return fail(path_failure(std::move(reset).error()));
    while (true) {
      auto more = statement.step();
      if (!more) return fail(path_failure(std::move(more).error()));
      if (!*more) break;
      auto row = statement.read_row<std::string, std::string>();
      if (!row) return fail(path_failure(std::move(row).error()));
      // A row whose id does not parse is skipped instead of failing the request; the keys must
      // parse as well, so none could ask for it.
      if (auto id = parse_uuid(std::get<0>(*row))) paths.emplace(*id, std::move(std::get<1>(*row)));
    }
  }
  // Asks the database only for a member the map lacks, and remembers an empty path for an id
  // without a row so that it is not asked again. The returned pointer survives later insertions,
  // because unordered_map does not move its elements when it rehashes.
  auto path_of = [&](const Uuid& member) -> Result<const std::string*> {
    auto found = paths.find(member);
    if (found != paths.end()) return &found->second;
    sqlite::Statement& statement = **path_statement;
    auto read = statement.reset()
                    .and_then([&] { return statement.bind_all(member.to_string()); })
                    .and_then([&] { return statement.step(); });
    if (!read) return fail(path_failure(std::move(read).error()));
    std::string path;
    if (*read) {
      auto row = statement.read_row<std::string>();
      if (!row) return fail(path_failure(std::move(row).error()));
      path = std::move(std::get<0>(*row));
    }
    return &paths.emplace(member, std::move(path)).first->second;
  };

  std::vector<WorkspaceCellValue> answers;
  answers.reserve(cells.size());
  for (const WorkspaceCellKey& cell : cells) {
    // The member id is checked for placeholders too. One bad id fails the whole request and drops
    // the answers gathered so far.
    auto member_id = parse_uuid(cell.fileId);
    if (!member_id) return fail("Invalid member ID " + cell.fileId + ": " + member_id.error());
    PropertyValue value;
    if (auto slot = global_slot_of_property_id(cell.propertyId)) {
      if (auto found = QX_TRY(stored.read_slot(*member_id, *slot))) value = std::move(*found);
    } else if (rollups.contains(cell.propertyId)) {
      value = pending_rollup_value();
    } else if (formulas.contains(cell.propertyId)) {
      value = pending_formula_value();
    } else {
      auto property_id = parse_uuid(cell.propertyId);
      if (!property_id) return fail("Invalid property ID " + cell.propertyId + ": " + property_id.error());
      // The column read takes precedence over the member read. One property asked for 600 members
      // reads its column once, three local properties of one member read that member once, and a
      // lone cell takes the single read.
      if (members_of[cell.propertyId] >= kWholeColumnCells) {
        auto column = property_cells.find(cell.propertyId);
        if (column == property_cells.end()) {
          column = property_cells.emplace(cell.propertyId, QX_TRY(stored.read_property(*property_id))).first;
        }
        auto found = column->second.find(*member_id);
        // A cell missing from the map has no rows, so it is built from nothing, just as the single
        // read would build it. A found value is copied, not moved, because a duplicate key may ask
        // for it again.
        value = found != column->second.end() ? found->second : QX_TRY(stored_cell_value(std::nullopt, {}, {}));
      } else if (local_cells_of[cell.fileId] > 1) {
        auto loaded = member_cells.find(cell.fileId);
        if (loaded == member_cells.end()) {
          loaded = member_cells.emplace(cell.fileId, QX_TRY(stored.read_member(*member_id))).first;
        }
        auto found = loaded->second.find(*property_id);
        value = found != loaded->second.end() ? found->second : QX_TRY(stored_cell_value(std::nullopt, {}, {}));
      } else {
        value = QX_TRY(stored.read(*member_id, *property_id));
      }
    }
    const std::string* path = QX_TRY(path_of(*member_id));
    answers.push_back(WorkspaceCellValue{cell.fileId, *path, cell.propertyId, unless_empty(std::move(value))});
  }
  return answers;
}

void apply_rollup_values(const std::vector<PropertyDef>& properties, const std::vector<WorkspaceCellKey>& cells,
                         std::vector<WorkspaceCellValue>& answers, const CellValues& computed) {
  const auto rollups = ids_of_type(properties, PropertyType::Rollup);
  if (rollups.empty()) return;
  // Keys and answers are paired by index, not by id, and the loop ends with the shorter list.
  for (std::size_t i = 0; i < cells.size() && i < answers.size(); ++i) {
    if (!rollups.contains(cells[i].propertyId)) continue;
    auto found = computed.find(cells[i]);
    answers[i].value = unless_empty(found == computed.end() ? pending_rollup_value() : found->second);
  }
}

}  // namespace quorex::workspace
