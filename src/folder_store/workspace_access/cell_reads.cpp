/*
 * Answers a request for cells by reading the home workspace without holding up writers, then
 * checking that nothing moved meanwhile. One attempt reads stored cells and plans rollups under a
 * single connection lease, gives the lease back, reads rollups from their target workspaces, names
 * relation targets, and resolves formulas last because they read the other results. An attempt
 * that sees a changed descriptor or revision yields no response and the loop starts again; the
 * last attempt holds the writer lock for its home reads instead. A separate path returns plain
 * stored columns from one transaction, with none of this computing.
 */
#include "folder_store/workspace_access/cell_reads.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "core/sqlite/transaction.h"
#include "folder_store/workspace_access/relation_target_reads.h"
#include "folder_store/workspace_access/rollup_planning.h"
#include "folder_store/workspace_access/workspace_frames.h"
#include "folder_store/workspace_data/global_properties.h"
#include "folder_store/workspace_data/rollup_values.h"
#include "folder_store/workspace_data/stored_cells.h"
#include "formula/engine/formula_cells.h"
#include "workspace/computations/member_paths.h"

namespace quorex::folder_store {

using workspace::CellValues;
using workspace::PropertyDef;
using workspace::WorkspaceCellKey;
using workspace::WorkspaceCellValue;

namespace {

// Appends to `plans` instead of replacing it, so the requested cells and the formulas' extra
// inputs can be planned by two calls into one list. A cell that yields no plan adds nothing.
void plan_rollups(sqlite::Database& db, const std::vector<PropertyDef>& properties, const RollupIndex& rollups,
                  const std::vector<WorkspaceCellKey>& cells, std::vector<RollupCellPlan>& plans) {
  if (rollups.empty()) return;
  const RollupPlanContext context{rollups, properties, db};
  for (const WorkspaceCellKey& cell : cells) {
    if (auto plan = plan_rollup_cell(context, cell)) plans.push_back(std::move(*plan));
  }
}

// The cells of one target workspace, or the failure that makes them all unavailable.
Result<std::vector<workspace::RollupJobValue>> read_rollup_group(WorkspaceAccess& access,
                                                                 const RollupSourceRequest& first,
                                                                 const std::vector<workspace::RollupJob>& jobs) {
  auto runtime = QX_TRY(first.by == RollupTargetBy::Id ? acquire_workspace_runtime_by_id(access, first.selector)
                                                       : acquire_workspace_runtime(access, first.selector));
  auto snapshot = QX_TRY(open_workspace_handle(*runtime, access.store()));
  // A Rollup of a Relation lists its targets' names: they are read from their members first,
  // with no lease held.
  const auto keys = QX_TRY(with_runtime_reader(*runtime, [&](sqlite::Database& db, const WorkspaceDescriptor&) {
    return Result<workspace::RelationTargetKeys>(workspace::rollup_source_relation_keys(jobs, db, snapshot->properties));
  }));
  const workspace::RelationTargetNames names = read_relation_target_names(access, keys);
  // Touched only after the name reads, which may take a while, so the lease is checked out against
  // the descriptor as it stands now.
  auto touched = QX_TRY(touch_workspace_runtime(*runtime));
  auto lease = QX_TRY(check_out_workspace_connection(*runtime, touched));
  return workspace::compute_rollup_jobs(jobs, &lease.db(), snapshot->properties, &names);
}

// Ready plans as they are, waiting ones read per target workspace. Called with no
// connection lease held, so the home and a target connection are never locked together.
CellValues finish_rollup_plans(WorkspaceAccess& access, std::vector<RollupCellPlan>& plans) {
  CellValues values;
  struct Group {
    const RollupSourceRequest* first = nullptr;
    std::vector<workspace::RollupJob> jobs;
  };
  // Waiting plans that share a group key are read together, so three plans with two distinct keys
  // cost two reads of target workspaces, not three.
  std::map<std::string, Group> groups;
  for (RollupCellPlan& plan : plans) {
    if (auto* ready = std::get_if<workspace::PropertyValue>(&plan.outcome)) {
      values[plan.cell] = std::move(*ready);
      continue;
    }
    auto& request = std::get<RollupSourceRequest>(plan.outcome);
    Group& group = groups[rollup_group_key(request)];
    // Points into `plans`, which must not be resized while the groups are in use. The next line
    // moves this request's targets away, so only its selector and the way it selects may be read
    // through `first`.
    if (!group.first) group.first = &request;
    group.jobs.push_back({plan.cell.fileId, plan.cell.propertyId, request.rollup.config, std::move(request.targets)});
  }
  for (auto& [key, group] : groups) {
    auto read = read_rollup_group(access, *group.first, group.jobs);
    // Value i belongs to job i, so the computed values must come back one per job and in job
    // order. A group that could not be read marks its own cells unavailable and leaves the other
    // groups and the request as a whole unharmed.
    for (std::size_t i = 0; i < group.jobs.size(); ++i) {
      values[{group.jobs[i].fileId, group.jobs[i].propertyId}] =
          read ? std::move((*read)[i].value) : unavailable_rollup_value();
    }
  }
  return values;
}

// What one attempt read from the home workspace.
struct HomeRead {
  std::vector<WorkspaceCellValue> answers;
  std::vector<WorkspaceCellKey> inputs;        // every cell the requested formulas read
  std::vector<WorkspaceCellKey> dependencies;  // those the request lacks
  std::vector<WorkspaceCellValue> dependency_answers;
  std::vector<RollupCellPlan> plans;
};

// Does all the home reading under one lease, which ends on return. The answers stay aligned by
// index with `cells`, and the dependency answers with `dependencies`; later steps pair them up by
// position.
Result<HomeRead> read_home_cells(WorkspaceRuntime& runtime, const TouchedDescriptor& touched,
                                 const std::vector<PropertyDef>& properties,
                                 const std::vector<WorkspaceCellKey>& cells) {
  HomeRead read;
  const RollupIndex rollups = index_rollup_properties(properties);
  read.inputs = formula::collect_formula_dependency_cells(properties, cells);
  if (!read.inputs.empty()) {
    formula::CellKeyLess less;
    // A sorted copy serves the search, because `cells` itself must keep the request order. If the
    // formulas read A and B and the request already holds A, the inputs are A and B and the
    // dependencies only B, so A is not read twice.
    std::vector<WorkspaceCellKey> requested = cells;
    std::sort(requested.begin(), requested.end(), less);
    for (const WorkspaceCellKey& cell : read.inputs) {
      if (!std::binary_search(requested.begin(), requested.end(), cell, less)) read.dependencies.push_back(cell);
    }
  }

  auto lease = QX_TRY(check_out_workspace_connection(runtime, touched));
  // The ready flag lives with the lease: it is copied in, possibly raised, and written back so
  // that the preparation is remembered. On a failure the flag keeps its former value.
  workspace::CellRequestState state{lease.cell_request_ready()};
  QX_TRY_VOID(workspace::ensure_cell_request_state(lease.db(), state));
  lease.cell_request_ready() = state.ready;
  read.answers = QX_TRY(workspace::read_requested_cells(lease.db(), properties, cells));
  if (!read.dependencies.empty()) {
    read.dependency_answers = QX_TRY(workspace::read_requested_cells(lease.db(), properties, read.dependencies));
  }
  // Planning needs the home connection, so it happens before the lease ends; reading the targets
  // is left to finish_rollup_plans, after it has ended.
  plan_rollups(lease.db(), properties, rollups, cells, read.plans);
  plan_rollups(lease.db(), properties, rollups, read.dependencies, read.plans);
  return read;
}

// The cells the requested formulas read, by reference: the nested read's, and the request's
// own answers for the inputs it holds itself.
std::vector<formula::FormulaStoredCell> formula_inputs(const HomeRead& home,
                                                       const std::vector<WorkspaceCellKey>& cells) {
  // The entries are pointers into `home` and `cells`, so both must outlive the result and their
  // vectors must not be resized. A cell without a value gets no entry.
  std::vector<formula::FormulaStoredCell> inputs;
  if (home.inputs.empty()) return inputs;
  for (std::size_t i = 0; i < home.dependencies.size(); ++i) {
    if (home.dependency_answers[i].value) inputs.push_back({&home.dependencies[i], &*home.dependency_answers[i].value});
  }
  // Equal counts mean that no input was among the requested cells, so the scan can be skipped.
  // With 5 inputs and 3 dependencies, the other 2 are found in the request's own answers below.
  if (home.dependencies.size() == home.inputs.size()) return inputs;
  formula::CellKeyLess less;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    // The search needs `home.inputs` ordered by CellKeyLess, the order in which the dependency
    // collector must deliver it.
    if (home.answers[i].value && std::binary_search(home.inputs.begin(), home.inputs.end(), cells[i], less)) {
      inputs.push_back({&cells[i], &*home.answers[i].value});
    }
  }
  return inputs;
}

// A response, or none when the read must start again.
using Attempt = std::optional<workspace::WorkspaceCellResponse>;

Result<Attempt> attempt_cell_read(WorkspaceAccess& access, const workspace::WorkspaceCellRequest& request,
                                  bool hold_writer, CellReadProbe* probe) {
  auto runtime = QX_TRY(acquire_workspace_runtime_by_id(access, request.workspaceId));
  std::optional<NamedLock::Guard> writing;
  // Locked before the snapshot is opened, so no other writer can move the revisions between the
  // snapshot and the home reads. The handle is then opened by the variant meant for a caller that
  // already holds this lock.
  if (hold_writer) writing.emplace(QX_TRY(runtime->writer.lock()));
  auto snapshot = QX_TRY(hold_writer ? open_workspace_handle_under_writer(*runtime, access.store())
                                     : open_workspace_handle(*runtime, access.store()));
  auto touched = QX_TRY(touch_workspace_runtime(*runtime));
  // The snapshot and the touch are separate steps. If the descriptor changed between them, the
  // properties of one state would be used on the connection of another. The empty attempt asks for
  // a restart and is not a failure.
  if (snapshot->descriptor != touched.descriptor) return Attempt{};
  const std::vector<PropertyDef>& properties = snapshot->properties;

  HomeRead home = QX_TRY(read_home_cells(*runtime, touched, properties, request.cells));

  // Compares the whole touched state first, then the properties and catalog revisions against
  // those the snapshot was opened with. Failing to read them is an error, not a restart.
  auto unchanged = [&]() -> Result<bool> {
    auto now = QX_TRY(touch_workspace_runtime(*runtime));
    if (now != touched) return false;
    auto revisions = QX_TRY(read_workspace_revisions(*runtime));
    return revisions.properties == snapshot->revisions.properties && revisions.catalog == snapshot->revisions.catalog;
  };
  if (writing) {
    // Writers wait on "writer", so only a descriptor transition can have come between.
    if (!QX_TRY(unchanged())) return Attempt{};
    // The home reads are done and checked, so writers may go on. The rollup and relation reads
    // below can reach other runtimes, and this way they do so without the writer lock.
    writing.reset();
  } else {
    // An early check that spares the target reads when the descriptor has already changed; the
    // revisions are compared only at the end.
    auto again = QX_TRY(touch_workspace_runtime(*runtime));
    if (again != touched) return Attempt{};
  }

  CellValues rollups = finish_rollup_plans(access, home.plans);
  // Relation cells, and the formulas over them, name each target as its member is now.
  workspace::RelationTargetKeys keys;
  // Targets from both sets of answers go into one key set, so the names are read in one call and a
  // formula sees the same names as the relation cells.
  auto key = [&](workspace::RelationTarget& target) { keys.add(target); };
  workspace::each_relation_target(home.answers, key);
  workspace::each_relation_target(home.dependency_answers, key);
  if (!keys.empty()) {
    const workspace::RelationTargetNames names = read_relation_target_names(access, keys);
    workspace::apply_relation_target_names(names, home.answers);
    workspace::apply_relation_target_names(names, home.dependency_answers);
  }
  // Rollup values must be in place before the formula inputs are gathered, or a formula over a
  // rollup would work on whatever the stored read gave for it.
  workspace::apply_rollup_values(properties, request.cells, home.answers, rollups);
  workspace::apply_rollup_values(properties, home.dependencies, home.dependency_answers, rollups);

  const std::vector<formula::FormulaStoredCell> inputs = formula_inputs(home, request.cells);
  // `inputs` points into the answers of `home`, so neither answer vector may be resized before
  // this call returns.
  formula::resolve_formula_cell_rows(properties, request.cells, inputs, home.answers, formula::formula_clock_now());

  if (probe && probe->before_check) probe->before_check();
  // Runs after all the computing, so a change during the rollup or relation reads also discards
  // the attempt. The attempt holding the writer lock made this check before releasing it and does
  // not repeat it.
  if (!hold_writer && !QX_TRY(unchanged())) return Attempt{};

  workspace::WorkspaceCellResponse response;
  response.workspaceId = request.workspaceId;
  response.requestRevision = request.requestRevision;
  response.schemaRevision = snapshot->revisions.schema;
  response.catalogRevision = snapshot->revisions.catalog;
  response.cells = std::move(home.answers);
  for (auto& cell : response.cells) {
    // An empty path stays empty instead of being joined to the workspace root.
    if (!cell.filePath.empty()) cell.filePath = workspace::workspace_absolute_path(touched.descriptor.rootPath, cell.filePath);
  }
  return Attempt{std::move(response)};
}

}  // namespace

Result<workspace::WorkspaceCellResponse> read_workspace_cells(WorkspaceAccess& access,
                                                              workspace::WorkspaceCellRequest request,
                                                              CellReadProbe* probe) {
  // Attempts 1 to 7 run without the writer lock and attempt 8 takes it. Only an empty attempt is
  // repeated; a real failure leaves the loop at once. `restarts` also counts the last attempt when
  // that one comes back empty.
  for (std::uint32_t attempt = 1; attempt <= kCellReadAttempts; ++attempt) {
    auto done = QX_TRY(attempt_cell_read(access, request, attempt == kCellReadAttempts, probe));
    if (done) return std::move(*done);
    if (probe) ++probe->restarts;
  }
  return fail("Workspace cell read was overtaken by changes " + std::to_string(kCellReadAttempts) + " times");
}

bool reads_as_stored(const PropertyDef& property) {
  // A global property is recognised by its id, since its type alone would not tell it apart from
  // an ordinary one.
  return property.type != workspace::PropertyType::Formula && property.type != workspace::PropertyType::Rollup &&
         property.type != workspace::PropertyType::Relation && !workspace::global_slot_of_property_id(property.id);
}

Result<std::vector<workspace::WorkspaceValueColumn>> read_stored_columns(WorkspaceAccess& access,
                                                                         const std::string& workspace_id,
                                                                         const std::vector<std::string>& properties,
                                                                         const std::vector<std::string>& members) {
  // Parsed before a reader is asked for, so a malformed member id fails without touching the
  // workspace connection.
  std::vector<Uuid> member_ids;
  member_ids.reserve(members.size());
  for (const std::string& member : members) {
    auto id = parse_uuid(member);
    if (!id) return fail("Invalid member ID " + member + ": " + id.error());
    member_ids.push_back(*id);
  }
  return with_workspace_reader_by_id(
      access, workspace_id,
      [&](sqlite::Database& db, const WorkspaceDescriptor&) -> Result<std::vector<workspace::WorkspaceValueColumn>> {
        // SQLite does not nest BEGIN, so a transaction is started only if the connection is not in
        // one already. Either way the columns are all read from the same state of the database.
        std::optional<sqlite::Transaction> snapshot;
        if (!db.in_transaction()) {
          auto begun = sqlite::Transaction::begin(db);
          if (!begun) return fail("failed to read Workspace cells: " + begun.error().message);
          snapshot.emplace(std::move(*begun));
        }
        workspace::StoredCellReader stored(db);
        std::vector<workspace::WorkspaceValueColumn> columns;
        columns.reserve(properties.size());
        for (const std::string& property : properties) {
          auto property_id = parse_uuid(property);
          if (!property_id) return fail("Invalid property ID " + property + ": " + property_id.error());
          auto values = QX_TRY(stored.read_property(*property_id));
          auto& column = columns.emplace_back(workspace::WorkspaceValueColumn{property, {}});
          column.cells.reserve(member_ids.size());
          for (const Uuid& member : member_ids) {
            auto found = values.find(member);
            // A missing value and a stored but empty one both add an empty entry, which keeps
            // cells[i] matched to members[i]. Two properties and three members give two columns of
            // three entries.
            if (found == values.end() || workspace::is_empty(found->second)) column.cells.emplace_back();
            else column.cells.emplace_back(std::move(found->second));
          }
        }
        return columns;
      });
}

}  // namespace quorex::folder_store
