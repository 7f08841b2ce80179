#pragma once

// The cells a cell request asks for, read from one workspace connection: stored values, global
// slot values, and placeholders for the Rollup and Formula cells that are computed once the
// connection is released; then the computed rollups applied to the answer.

#include <map>
#include <vector>

#include "core/result.h"
#include "core/sqlite/database.h"
#include "formula/engine/formula_cells.h"
#include "workspace/model/property.h"
#include "workspace/model/requests.h"
#include "workspace/model/results.h"

namespace quorex::workspace {

// Computed values by (fileId, propertyId), both texts compared exactly.
using CellValues = formula::FormulaCellValues;

// Kept with a workspace connection: whether its request table exists. A new connection starts
// without it.
struct CellRequestState {
  bool ready = false;
};

// The connection's temporary request table. Failure: "Failed to initialize exact Workspace cell
// request state: <SQLite error>".
Status create_requested_cells_table(sqlite::Database& db);

// Creates the table the first time a request runs on the connection; a failure leaves the state
// unset, so the next request tries again.
Status ensure_cell_request_state(sqlite::Database& db, CellRequestState& state);

PropertyValue pending_rollup_value();
PropertyValue pending_formula_value();

// One answer per requested cell, in request order, duplicates included. `properties` is the
// workspace's property list; Rollup and Formula cells get their pending placeholders and read
// nothing. `filePath` is the member's relative path whatever its lifecycle, "" when no member
// has the id; an empty value is answered as none. The member rows are listed once per call and
// every cell is read in the same read transaction, unless the caller holds one. Failures: "Invalid member ID <id>:
// <reason>", "Invalid property ID <id>: <reason>", and the store's text of a failed read.
Result<std::vector<WorkspaceCellValue>> read_requested_cells(sqlite::Database& db,
                                                             const std::vector<PropertyDef>& properties,
                                                             const std::vector<WorkspaceCellKey>& cells);

// Each requested Rollup cell's answer takes its computed value, or the pending placeholder when
// none was computed; an empty value becomes none. Other answers are left as they are.
void apply_rollup_values(const std::vector<PropertyDef>& properties, const std::vector<WorkspaceCellKey>& cells,
                         std::vector<WorkspaceCellValue>& answers, const CellValues& computed);

}  // namespace quorex::workspace
