#pragma once

// The optimistic cell read: stored values, rollups and formulas read through the workspace's
// shared connection, then checked against the runtime's revisions and read again when a
// change came between.

#include <cstdint>
#include <functional>
#include <vector>

#include "core/result.h"
#include "folder_store/workspace_access/workspace_runtime.h"
#include "folder_store/workspace_data/requested_cells.h"
#include "workspace/model/requests.h"
#include "workspace/model/results.h"

namespace quorex::folder_store {

// Attempts of one read; the last one holds "writer" while it reads the home workspace, so no
// writer can overtake it.
inline constexpr std::uint32_t kCellReadAttempts = 8;

// Watches one read: the restarts it made, and a step that runs after each attempt's home
// reads and before its check.
struct CellReadProbe {
  std::function<void()> before_check;
  std::uint32_t restarts = 0;
};

// One answer per requested cell, in request order, all from one unchanged catalog. Failures:
// the runtime's and the store's texts; "Workspace cell read was overtaken by changes 8 times"
// when the descriptor changed even under "writer".
Result<workspace::WorkspaceCellResponse> read_workspace_cells(WorkspaceAccess& access,
                                                              workspace::WorkspaceCellRequest request,
                                                              CellReadProbe* probe = nullptr);

// Whether a property's cells are read as stored, with nothing computed or named on reading:
// not a formula, rollup, relation or built-in global property.
bool reads_as_stored(const workspace::PropertyDef& property);

// Each stored property's cells of `members`, one column per property in the order asked, each
// in the members' order (none for a member with no value), read in one transaction of the
// workspace's connection. Every property must read as stored.
Result<std::vector<workspace::WorkspaceValueColumn>> read_stored_columns(WorkspaceAccess& access,
                                                                         const std::string& workspace_id,
                                                                         const std::vector<std::string>& properties,
                                                                         const std::vector<std::string>& members);

}  // namespace quorex::folder_store
