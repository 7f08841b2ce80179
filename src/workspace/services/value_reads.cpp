/*
 * Answers property value reads in two ways: point lookups for one file or a set of requested
 * cells, and a sweep over every active member. Point lookups first turn a file path into a member
 * id, and a path without a member gives an empty answer instead of an error. The sweep lists each
 * local value table once, sorts the rows by cell and moves three cursors forward as the members go
 * by, so it needs no query per cell. It hands each member's values to a callback, which either
 * fills a map or writes JSON directly. The single-file reads and the sweep leave out empty values.
 */
#include "workspace/services/value_reads.h"

#include <algorithm>
#include <span>
#include <utility>

#include "folder_store/property_definition_loader.h"
#include "folder_store/structured/catalog_readers.h"
#include "folder_store/structured/structured_error.h"
#include "json/write.h"
#include "workspace/services/global_properties.h"
#include "workspace/services/member_paths.h"
#include "workspace/services/requested_cells.h"
#include "workspace/services/stored_cells.h"
#include "workspace/services/stored_values.h"

namespace quorex::workspace {

namespace structured = folder_store::structured;

namespace {

Result<Uuid> parse_member_id(std::string_view text) {
  auto id = parse_uuid(text);
  if (!id) return fail("Invalid member ID " + std::string(text) + ": " + id.error());
  return *id;
}

Result<Uuid> parse_local_property_id(std::string_view text) {
  auto id = parse_uuid(text);
  if (!id) return fail("Invalid property ID " + std::string(text) + ": " + id.error());
  return *id;
}

// Each global slot's rows, listed on first use and then shared by every cell of the call.
class GlobalSlotCache {
 public:
  explicit GlobalSlotCache(sqlite::Database& db) : db_(db) {}
  Result<PropertyValue> value_of(const Uuid& member, GlobalSlot slot) {
    auto& slot_values = values_[static_cast<std::size_t>(slot)];
    // A failed load returns from here with the entry still unset, so only a successful listing is
    // remembered, even one without rows.
    if (!slot_values) slot_values = QX_TRY(load_global_slot_values(db_, slot));
    auto found = slot_values->find(member);
    // The value is copied out, since the cached map stays in use for later lookups; a member
    // without a row reads as empty.
    return found == slot_values->end() ? PropertyValue{} : found->second;
  }

 private:
  sqlite::Database& db_;
  // Indexed by the slot's numeric value, so every GlobalSlot has to lie in 0 to 2; a further one
  // needs a larger array.
  std::optional<std::unordered_map<Uuid, PropertyValue>> values_[3];
};

// A value row's cell: its member and property.
std::pair<const Uuid&, const Uuid&> cell_key(const structured::StructuredLocalScalar& row) {
  // The pair refers into the row and copies no ids, so it must not outlive the row. Comparing two
  // pairs orders by member first and by property second.
  return {row.member_id, row.property_id};
}
std::pair<const Uuid&, const Uuid&> cell_key(const structured::StructuredLocalOption& row) {
  return {row.member_id, row.property_id};
}
std::pair<const Uuid&, const Uuid&> cell_key(const structured::StructuredRelation& row) {
  return {row.source_member_id, row.source_property_id};
}

// Orders rows by member and property, keeping each cell's rows in listing order.
template <class Row>
void sort_by_cell(std::vector<Row>& rows) {
  auto before = [](const Row& a, const Row& b) { return cell_key(a) < cell_key(b); };
  // The sort has to be stable: the scalar that counts is the first row of its cell, and relations
  // keep the order of their rows, so an unstable sort could change the value read.
  if (!std::is_sorted(rows.begin(), rows.end(), before)) std::stable_sort(rows.begin(), rows.end(), before);
}

// The rows of `member` from `at` on, which moves past them; rows of members before it are
// skipped.
template <class Row>
std::span<const Row> member_run(const std::vector<Row>& rows, std::size_t& at, const Uuid& member) {
  while (at < rows.size() && cell_key(rows[at]).first < member) ++at;
  // With rows of members A, A, C and `at` 0, asking for B skips both A rows, returns an empty run
  // and leaves `at` at 2, where C's row waits for the next call. Asking for A after that finds
  // nothing, as the cursor never goes back.
  std::size_t end = at;
  while (end < rows.size() && cell_key(rows[end]).first == member) ++end;
  // The span points into `rows`, so the vector must stay unchanged while the run is in use.
  std::span<const Row> run(rows.data() + at, end - at);
  at = end;
  return run;
}

// The rows of `property` within one member's run.
template <class Row>
std::span<const Row> cell_rows(std::span<const Row> run, const Uuid& property) {
  // Relies on the rows of one property standing side by side, as sort_by_cell leaves them. In a
  // run p1, p2, p2, p5 the property p2 gives first 1 and last 3, so two rows from index 1. For a
  // property that is not there both searches end at run.end(), and the result is an empty span.
  auto first = std::find_if(run.begin(), run.end(), [&](const Row& row) { return cell_key(row).second == property; });
  auto last = std::find_if(first, run.end(), [&](const Row& row) { return cell_key(row).second != property; });
  return run.subspan(static_cast<std::size_t>(first - run.begin()), static_cast<std::size_t>(last - first));
}

// Every local cell of the bundle from one listing of each value table, walked member by member
// in ascending id order, for reads of every cell.
class LocalCellWalk {
 public:
  static Result<LocalCellWalk> load(sqlite::Database& db) {
    LocalCellWalk walk;
    auto scalars = structured::list_local_scalar_values(db);
    if (!scalars) return fail(structured::structured_error_text(std::move(scalars).error()));
    auto options = structured::list_local_option_values(db);
    if (!options) return fail(structured::structured_error_text(std::move(options).error()));
    auto relations = structured::list_all_structured_relations(db);
    if (!relations) return fail(structured::structured_error_text(std::move(relations).error()));
    walk.scalars_ = std::move(*scalars);
    walk.options_ = std::move(*options);
    walk.relations_ = std::move(*relations);
    // The walk does not rely on the order of the listings: member_run needs ascending members, and
    // cell_rows needs each property's rows together.
    sort_by_cell(walk.scalars_);
    sort_by_cell(walk.options_);
    sort_by_cell(walk.relations_);
    return walk;
  }

  // Moves to `member`, which comes after every member visited before.
  void visit(const Uuid& member) {
    // Each cursor also passes the rows of members that are never visited. A member visited twice
    // or out of order would get empty runs, and its values would read as empty without an error.
    scalar_run_ = member_run(scalars_, scalar_at_, member);
    option_run_ = member_run(options_, option_at_, member);
    relation_run_ = member_run(relations_, relation_at_, member);
  }

  // The visited member's value of a local property.
  Result<PropertyValue> value_of(const Uuid& property) {
    auto scalar = cell_rows(scalar_run_, property);
    auto options = cell_rows(option_run_, property);
    auto relations = cell_rows(relation_run_, property);
    if (scalar.empty() && options.empty() && relations.empty()) return PropertyValue{};
    // The buffer is shared by all cells to reuse its memory; without the clear, the options of the
    // cell before would join this one.
    option_ids_.clear();
    for (const auto& row : options) option_ids_.push_back(row.option_id);
    // The first row of a cell holds, as a single cell read finds it.
    return stored_cell_value(scalar.empty() ? nullptr : &scalar.front().value, option_ids_, relations, snapshots_);
  }

 private:
  std::vector<structured::StructuredLocalScalar> scalars_;
  std::vector<structured::StructuredLocalOption> options_;
  std::vector<structured::StructuredRelation> relations_;
  std::size_t scalar_at_ = 0, option_at_ = 0, relation_at_ = 0;
  // The runs of the member visited last. They point into the three vectors above, which therefore
  // must not change once the walk has begun.
  std::span<const structured::StructuredLocalScalar> scalar_run_;
  std::span<const structured::StructuredLocalOption> option_run_;
  std::span<const structured::StructuredRelation> relation_run_;
  std::vector<Uuid> option_ids_;
  RelationSnapshotReader snapshots_;
};

// One member's values: each definition id holding one, in definition order.
using MemberValues = std::vector<std::pair<const std::string*, PropertyValue>>;

// Calls `visit(full path, values)` for every active member holding a value, in member id order;
// Rollup and Formula cells hold their pending placeholders.
template <class Visit>
Status visit_all_property_values(sqlite::Database& db, const WorkspaceDescriptor& descriptor, Visit&& visit) {
  std::vector<PropertyDef> properties = QX_TRY(folder_store::load_property_definitions(db));
  // The loop below passes these members to the walk in the order listed, so the listing has to be
  // ascending by id.
  auto members = structured::list_active_member_paths(db);
  if (!members) return fail(structured::structured_error_text(std::move(members).error()));
  LocalCellWalk cells = QX_TRY(LocalCellWalk::load(db));
  GlobalSlotCache slots(db);
  // What each definition reads, decided once for every member.
  struct Column {
    // Points into `properties`, as do the id pointers in MemberValues, so that vector must stay as
    // it is until the sweep ends.
    const PropertyDef* def;
    std::optional<GlobalSlot> slot;
    Result<Uuid> local;  // its failure is reported at the first member that reads it
  };
  std::vector<Column> columns;
  columns.reserve(properties.size());
  for (const PropertyDef& def : properties) {
    Column column{&def, global_slot_of_property_id(def.id), Uuid{}};
    // Only ids that will be looked up as local cells are parsed; a global, Rollup or Formula id
    // need not be a UUID. For those, `local` keeps the blank id, which is never read.
    if (!column.slot && def.type != PropertyType::Rollup && def.type != PropertyType::Formula) {
      column.local = parse_local_property_id(def.id);
    }
    columns.push_back(std::move(column));
  }
  // Joined as fs::path's "/" joins them: a stored path is never empty and never absolute.
  std::string path = workspace_root(descriptor).native();
  // A root "/w" becomes "/w/", while "/" stays as it is and gets no second separator.
  if (!path.empty() && path.back() != '/') path += '/';
  const std::size_t root_size = path.size();
  MemberValues member_values;
  for (const auto& member : *members) {
    cells.visit(member.member_id);
    member_values.clear();
    for (const Column& column : columns) {
      PropertyValue value;
      // The slot is tested before the type, so a definition with a global slot is read from the
      // slot whatever type it states.
      if (column.slot) {
        value = QX_TRY(slots.value_of(member.member_id, *column.slot));
      } else if (column.def->type == PropertyType::Rollup) {
        value = pending_rollup_value();
      } else if (column.def->type == PropertyType::Formula) {
        value = pending_formula_value();
      } else {
        // Failing here and not while the columns are built means that a bad property id does no
        // harm in a workspace without active members.
        if (!column.local) return fail(column.local.error());
        value = QX_TRY(cells.value_of(*column.local));
      }
      if (!is_empty(value)) member_values.emplace_back(&column.def->id, std::move(value));
    }
    if (member_values.empty()) continue;
    // Cuts the path back to the root prefix, so the previous member's part is gone before this one
    // is appended: "/w/a.md" shrinks to "/w/" and grows to "/w/b.md".
    path.resize(root_size);
    path += member.relative_path;
    // Path and values are buffers reused for the next member. The callback may move the values
    // out, but it must copy any id or path it wants to keep.
    QX_TRY_VOID(visit(path, member_values));
  }
  return {};
}

}  // namespace

Result<std::optional<std::string>> find_active_member_id(sqlite::Database& db, const WorkspaceDescriptor& descriptor,
                                                         std::string_view file_path) {
  auto relative = workspace_relative_path(workspace_root(descriptor), std::filesystem::path(file_path));
  // A path with no relative form and a path that matches no member give the same empty answer;
  // only a failed lookup is an error.
  if (!relative) return std::optional<std::string>();
  auto member = structured::read_member_by_path(db, *relative);
  if (!member) return fail(structured::structured_error_text(std::move(member).error()));
  if (!*member) return std::optional<std::string>();
  return std::optional<std::string>((*member)->member_id.to_string());
}

Result<PropertyType> find_property_type(sqlite::Database& db, std::string_view property_id) {
  // A global slot has its type without any definition, so this answer costs no load.
  if (auto slot = global_slot_of_property_id(property_id)) return structured::global_slot_property_type(*slot);
  return find_property_type(QX_TRY(folder_store::load_property_definitions(db)), property_id);
}

Result<PropertyType> find_property_type(const std::vector<PropertyDef>& properties, std::string_view property_id) {
  // Tested before the list, so a global property is found even when `properties` does not hold it.
  if (auto slot = global_slot_of_property_id(property_id)) return structured::global_slot_property_type(*slot);
  for (const PropertyDef& def : properties) {
    if (def.id == property_id) return def.type;
  }
  return fail("Property was not found: " + std::string(property_id));
}

namespace {

std::optional<PropertyValue> unless_empty(PropertyValue value) {
  if (is_empty(value)) return std::nullopt;
  return value;
}

}  // namespace

Result<std::optional<PropertyValue>> read_file_property_value(sqlite::Database& db,
                                                              const WorkspaceDescriptor& descriptor,
                                                              std::string_view file_path,
                                                              std::string_view property_id) {
  auto member_text = QX_TRY(find_active_member_id(db, descriptor, file_path));
  if (!member_text) return std::optional<PropertyValue>();
  Uuid member = QX_TRY(parse_member_id(*member_text));
  StoredCellReader cells(db);
  if (auto slot = global_slot_of_property_id(property_id)) {
    auto value = QX_TRY(cells.read_slot(member, *slot));
    if (!value) return std::optional<PropertyValue>();
    return unless_empty(std::move(*value));
  }
  Uuid property = QX_TRY(parse_local_property_id(property_id));
  // A well-formed id that no property has reads as the empty value and so ends as nullopt; only a
  // malformed id is an error.
  return unless_empty(QX_TRY(cells.read(member, property)));
}

Result<PropertyValueMap> read_all_file_property_values(sqlite::Database& db, const WorkspaceDescriptor& descriptor,
                                                       std::string_view file_path) {
  auto member_text = QX_TRY(find_active_member_id(db, descriptor, file_path));
  if (!member_text) return PropertyValueMap{};
  Uuid member = QX_TRY(parse_member_id(*member_text));
  std::vector<PropertyDef> properties = QX_TRY(folder_store::load_property_definitions(db));
  StoredCellReader cells(db);
  PropertyValueMap values;
  for (const PropertyDef& def : properties) {
    PropertyValue value;
    if (auto slot = global_slot_of_property_id(def.id)) {
      if (auto stored = QX_TRY(cells.read_slot(member, *slot))) value = std::move(*stored);
    } else {
      // One definition whose id does not parse fails the whole read, and the values gathered so
      // far are dropped.
      Uuid property = QX_TRY(parse_local_property_id(def.id));
      value = QX_TRY(cells.read(member, property));
    }
    if (!is_empty(value)) values.emplace(def.id, std::move(value));
  }
  return values;
}

Result<std::vector<WorkspaceCellValue>> read_property_values_batch(sqlite::Database& db,
                                                                   const WorkspaceDescriptor& descriptor,
                                                                   const std::vector<std::string>& file_paths,
                                                                   const std::vector<std::string>& property_ids) {
  std::vector<PropertyDef> properties = QX_TRY(folder_store::load_property_definitions(db));
  std::vector<WorkspaceCellKey> keys;
  // An upper bound, as paths without a member add no keys. Three paths and two properties reserve
  // 6; with one path unknown, 4 are used.
  keys.reserve(file_paths.size() * property_ids.size());
  for (const std::string& path : file_paths) {
    auto member = QX_TRY(find_active_member_id(db, descriptor, path));
    if (!member) continue;
    for (const std::string& property : property_ids) keys.push_back(WorkspaceCellKey{*member, property});
  }
  return read_requested_cells(db, properties, keys);
}

Result<std::unordered_map<std::string, PropertyValueMap>> read_all_property_values(
    sqlite::Database& db, const WorkspaceDescriptor& descriptor) {
  std::unordered_map<std::string, PropertyValueMap> values;
  QX_TRY_VOID(visit_all_property_values(db, descriptor, [&](std::string path, MemberValues& cells) -> Status {
    PropertyValueMap map;
    // The id is copied because the definitions it points into end with the sweep; the value can be
    // moved because the sweep clears its list before the next member.
    for (auto& [id, value] : cells) map.emplace(*id, std::move(value));
    values.emplace(std::move(path), std::move(map));
    return {};
  }));
  return values;
}

Result<std::string> write_all_property_values(sqlite::Database& db, const WorkspaceDescriptor& descriptor) {
  // Members are written as the sweep reaches them, so the values of all members are never held at
  // once. On a failure the unfinished text goes away with the writer.
  json::Writer writer;
  writer.begin_object();
  auto write_member = [&](const std::string& path, const MemberValues& cells) -> Status {
    writer.key(path);
    writer.begin_object();
    for (const auto& [id, value] : cells) QX_TRY_VOID(json::write_field(writer, *id, value));
    writer.end_object();
    return {};
  };
  QX_TRY_VOID(visit_all_property_values(db, descriptor, write_member));
  writer.end_object();
  return std::move(writer).take();
}

Result<std::vector<RelationTarget>> list_cell_relation_targets(sqlite::Database& db, std::string_view member_id,
                                                               std::string_view relation_property_id) {
  Uuid member = QX_TRY(parse_member_id(member_id));
  auto property = parse_uuid(relation_property_id);
  if (!property) {
    return fail("Invalid Relation property ID " + std::string(relation_property_id) + ": " + property.error());
  }
  auto rows = structured::list_structured_relations(db, member, *property);
  if (!rows) return fail(structured::structured_error_text(std::move(rows).error()));
  std::vector<RelationTarget> targets;
  targets.reserve(rows->size());
  // Stricter than StoredCellReader::read: a snapshot that does not parse fails the call here,
  // where that method leaves the row out.
  for (const auto& row : *rows) targets.push_back(QX_TRY(parse_relation_display_snapshot(row)));
  return targets;
}

}  // namespace quorex::workspace
