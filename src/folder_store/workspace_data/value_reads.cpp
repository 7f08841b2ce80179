#include "folder_store/workspace_data/value_reads.h"

#include <algorithm>
#include <span>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "folder_store/property_definition_loader.h"
#include "folder_store/structured/catalog_readers.h"
#include "folder_store/structured/structured_error.h"
#include "folder_store/workspace_data/global_properties.h"
#include "folder_store/workspace_data/requested_cells.h"
#include "folder_store/workspace_data/stored_cells.h"
#include "folder_store/workspace_data/stored_values.h"
#include "json/write.h"
#include "workspace/computations/member_paths.h"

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

// The global slots' values of members visited in ascending id order: Rating and Calendar from
// one listing of both, walked beside the members; Tags from its own listing, on first use.
class GlobalSlotWalk {
 public:
  explicit GlobalSlotWalk(sqlite::Database& db) : db_(db) {}

  // Sets `value` to the member's value of the slot; `member` comes at or after every member
  // asked for before.
  Status fill(const Uuid& member, GlobalSlot slot, PropertyValue& value) {
    if (slot == GlobalSlot::Tags) {
      if (!tags_) tags_ = QX_TRY(load_global_slot_values(db_, slot));
      auto found = tags_->find(member);
      if (found != tags_->end()) value = std::move(found->second);
      return {};
    }
    if (!scalars_) {
      auto rows = structured::list_global_scalar_values(db_);
      if (!rows) return fail(structured::structured_error_text(rows.error()));
      scalars_ = std::move(*rows);
    }
    while (at_ < scalars_->size() && (*scalars_)[at_].member_id < member) ++at_;
    // The first row of a member and slot holds.
    for (std::size_t row = at_; row < scalars_->size() && (*scalars_)[row].member_id == member; ++row) {
      if ((*scalars_)[row].global_slot == slot) {
        apply_scalar_row((*scalars_)[row].value, value);
        break;
      }
    }
    return {};
  }

 private:
  sqlite::Database& db_;
  std::optional<std::unordered_map<Uuid, PropertyValue>> tags_;
  std::optional<std::vector<structured::StructuredGlobalScalar>> scalars_;
  std::size_t at_ = 0;
};

// Every relation row of the bundle, for a walk over all cells: each row's cell and target, the
// target decoded, and written as JSON, once for each distinct snapshot and target key.
class RelationTargets {
 public:
  struct Row {
    Uuid member;
    Uuid property;
    Uuid folder;
    Uuid target;
    std::uint32_t decoded;  // into targets()
  };
  struct Decoded {
    RelationTarget target;
    std::string json;
  };

  static Result<RelationTargets> load(sqlite::Database& db, const RelationTargetNames* names) {
    RelationTargets relations;
    relations.names_ = names;
    auto last = relations.seen_.end();
    auto listed = structured::each_structured_relation_keys(
        db, [&](const structured::StructuredRelationKeys& row) -> structured::StructuredResult<void> {
          relations.add(row, last);
          return {};
        });
    if (!listed) return fail(structured::structured_error_text(std::move(listed).error()));
    // As the cell listing orders them: by member and property, then in the order written.
    auto before = [](const Row& a, const Row& b) { return std::tie(a.member, a.property) < std::tie(b.member, b.property); };
    if (!std::is_sorted(relations.rows_.begin(), relations.rows_.end(), before)) {
      std::stable_sort(relations.rows_.begin(), relations.rows_.end(), before);
    }
    return relations;
  }

  const std::vector<Row>& rows() const { return rows_; }
  const std::vector<Decoded>& targets() const { return targets_; }

 private:
  // A snapshot text decoded for one target key; no index when it did not read.
  struct Seen {
    Uuid folder;
    Uuid target;
    std::optional<std::uint32_t> decoded;
  };
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
  };
  using SeenTexts = std::unordered_map<std::string, std::vector<Seen>, TextHash, std::equal_to<>>;

  // `last` is the snapshot of the row before, tried first: rows naming one target mostly follow
  // each other.
  void add(const structured::StructuredRelationKeys& row, SeenTexts::iterator& last) {
    if (last == seen_.end() || last->first != row.display_snapshot_json) {
      last = seen_.find(row.display_snapshot_json);
      if (last == seen_.end()) last = seen_.emplace(std::string(row.display_snapshot_json), std::vector<Seen>()).first;
    }
    std::vector<Seen>& keys = last->second;
    auto same = std::find_if(keys.begin(), keys.end(), [&](const Seen& seen) {
      return seen.folder == row.target_folder_id && seen.target == row.target_member_id;
    });
    if (same == keys.end()) same = keys.insert(keys.end(), Seen{row.target_folder_id, row.target_member_id, decode(row)});
    // A row whose snapshot does not read holds nothing, as a single cell read leaves it out.
    if (!same->decoded) return;
    rows_.push_back(
        {row.source_member_id, row.source_property_id, row.target_folder_id, row.target_member_id, *same->decoded});
  }

  std::optional<std::uint32_t> decode(const structured::StructuredRelationKeys& row) {
    structured::StructuredRelation relation;
    relation.target_folder_id = row.target_folder_id;
    relation.target_member_id = row.target_member_id;
    relation.display_snapshot_json = std::string(row.display_snapshot_json);
    auto target = parse_relation_display_snapshot(relation);
    if (!target) return std::nullopt;
    if (names_) names_->apply(*target);
    json::Writer writer;
    write_json(writer, *target);
    targets_.push_back({std::move(*target), std::move(writer).take()});
    return static_cast<std::uint32_t>(targets_.size() - 1);
  }

  std::vector<Row> rows_;
  std::vector<Decoded> targets_;
  SeenTexts seen_;
  const RelationTargetNames* names_ = nullptr;
};

// A value row's cell: its member and property.
std::pair<const Uuid&, const Uuid&> cell_key(const structured::StructuredLocalScalar& row) {
  return {row.member_id, row.property_id};
}
std::pair<const Uuid&, const Uuid&> cell_key(const structured::StructuredLocalOption& row) {
  return {row.member_id, row.property_id};
}
std::pair<const Uuid&, const Uuid&> cell_key(const RelationTargets::Row& row) { return {row.member, row.property}; }

// Orders rows by member and property, keeping each cell's rows in listing order.
template <class Row>
void sort_by_cell(std::vector<Row>& rows) {
  auto before = [](const Row& a, const Row& b) { return cell_key(a) < cell_key(b); };
  if (!std::is_sorted(rows.begin(), rows.end(), before)) std::stable_sort(rows.begin(), rows.end(), before);
}

// The rows of `member` from `at` on, which moves past them; rows of members before it are
// skipped.
template <class Row>
std::span<const Row> member_run(const std::vector<Row>& rows, std::size_t& at, const Uuid& member) {
  while (at < rows.size() && cell_key(rows[at]).first < member) ++at;
  std::size_t end = at;
  while (end < rows.size() && cell_key(rows[end]).first == member) ++end;
  std::span<const Row> run(rows.data() + at, end - at);
  at = end;
  return run;
}

// The rows of `property` within one member's run.
template <class Row>
std::span<const Row> cell_rows(std::span<const Row> run, const Uuid& property) {
  auto first = std::find_if(run.begin(), run.end(), [&](const Row& row) { return cell_key(row).second == property; });
  auto last = std::find_if(first, run.end(), [&](const Row& row) { return cell_key(row).second != property; });
  return run.subspan(static_cast<std::size_t>(first - run.begin()), static_cast<std::size_t>(last - first));
}

// One cell as the walk over all cells finds it: its value without relations, and its relation
// rows, whose targets the walk holds.
struct WalkedCell {
  PropertyValue value;
  std::span<const RelationTargets::Row> relations;
};

// Every local cell of the bundle from one listing of each value table, walked member by member
// in ascending id order, for reads of every cell.
class LocalCellWalk {
 public:
  static Result<LocalCellWalk> load(sqlite::Database& db, const RelationTargetNames* names) {
    LocalCellWalk walk;
    auto scalars = structured::list_local_scalar_values(db);
    if (!scalars) return fail(structured::structured_error_text(std::move(scalars).error()));
    auto options = structured::list_local_option_values(db);
    if (!options) return fail(structured::structured_error_text(std::move(options).error()));
    walk.scalars_ = std::move(*scalars);
    walk.options_ = std::move(*options);
    walk.relations_ = QX_TRY(RelationTargets::load(db, names));
    sort_by_cell(walk.scalars_);
    sort_by_cell(walk.options_);
    return walk;
  }

  // Moves to `member`, which comes after every member visited before.
  void visit(const Uuid& member) {
    scalar_run_ = member_run(scalars_, scalar_at_, member);
    option_run_ = member_run(options_, option_at_, member);
    relation_run_ = member_run(relations_.rows(), relation_at_, member);
  }

  // Whether the visited member holds any local row; most members of a big bundle hold none.
  bool visited_holds_rows() const { return !scalar_run_.empty() || !option_run_.empty() || !relation_run_.empty(); }

  // The visited member's cell of a local property.
  WalkedCell cell_of(const Uuid& property) const {
    WalkedCell cell{{}, cell_rows(relation_run_, property)};
    auto scalar = cell_rows(scalar_run_, property);
    // The first row of a cell holds, as a single cell read finds it.
    if (!scalar.empty()) apply_scalar_row(scalar.front().value, cell.value);
    for (const auto& row : cell_rows(option_run_, property)) cell.value.selectedOptions.push_back(row.option_id.to_string());
    return cell;
  }

  // About the bytes a JSON text of every cell takes, the keys of each cell counted as `key` bytes.
  std::size_t written_size_estimate(std::size_t key) const {
    std::size_t bytes = (scalars_.size() + options_.size() + relations_.rows().size()) * (key + 24);
    for (const auto& row : scalars_) bytes += row.value.text_value ? row.value.text_value->size() : 0;
    for (const auto& row : relations_.rows()) bytes += relations_.targets()[row.decoded].json.size();
    return bytes;
  }

  const RelationTarget& target(const RelationTargets::Row& row) const { return relations_.targets()[row.decoded].target; }
  std::string_view target_json(const RelationTargets::Row& row) const {
    return relations_.targets()[row.decoded].json;
  }

 private:
  std::vector<structured::StructuredLocalScalar> scalars_;
  std::vector<structured::StructuredLocalOption> options_;
  RelationTargets relations_;
  std::size_t scalar_at_ = 0, option_at_ = 0, relation_at_ = 0;
  std::span<const structured::StructuredLocalScalar> scalar_run_;
  std::span<const structured::StructuredLocalOption> option_run_;
  std::span<const RelationTargets::Row> relation_run_;
};

// One member's cells: each definition id holding a value, in definition order.
using MemberValues = std::vector<std::pair<const std::string*, WalkedCell>>;

// Calls `visit(full path, values, walk)` for every active member holding a value, in member id
// order; Rollup and Formula cells hold their pending placeholders. First `expect(members, bytes)`
// hears how many active members there are and about how long a JSON text of them all is.
template <class Expect, class Visit>
Status visit_all_property_values(sqlite::Database& db, const WorkspaceDescriptor& descriptor,
                                 const RelationTargetNames* names, Expect&& expect, Visit&& visit) {
  std::vector<PropertyDef> properties = QX_TRY(folder_store::load_property_definitions(db));
  auto members = structured::list_active_member_paths(db);
  if (!members) return fail(structured::structured_error_text(std::move(members).error()));
  LocalCellWalk cells = QX_TRY(LocalCellWalk::load(db, names));
  GlobalSlotWalk slots(db);
  // What each definition reads, decided once for every member.
  struct Column {
    const PropertyDef* def;
    std::optional<GlobalSlot> slot;
    Result<Uuid> local;  // its failure is reported at the first member that reads it
  };
  std::vector<Column> columns;
  columns.reserve(properties.size());
  for (const PropertyDef& def : properties) {
    Column column{&def, global_slot_of_property_id(def.id), Uuid{}};
    if (!column.slot && def.type != PropertyType::Rollup && def.type != PropertyType::Formula) {
      column.local = parse_local_property_id(def.id);
    }
    columns.push_back(std::move(column));
  }
  // Joined as fs::path's "/" joins them: a stored path is never empty and never absolute.
  std::string path = workspace_root(descriptor).native();
  if (!path.empty() && path.back() != '/') path += '/';
  const std::size_t root_size = path.size();
  std::size_t expected = cells.written_size_estimate(40);
  for (const auto& member : *members) expected += root_size + member.relative_path.size() + 8;
  expect(members->size(), expected);
  MemberValues member_values;
  for (const auto& member : *members) {
    cells.visit(member.member_id);
    member_values.clear();
    const bool holds_local_rows = cells.visited_holds_rows();
    for (const Column& column : columns) {
      const bool local = !column.slot && column.def->type != PropertyType::Rollup &&
                         column.def->type != PropertyType::Formula;
      if (local && column.local && !holds_local_rows) continue;
      WalkedCell cell;
      if (column.slot) {
        QX_TRY_VOID(slots.fill(member.member_id, *column.slot, cell.value));
      } else if (column.def->type == PropertyType::Rollup) {
        cell.value = pending_rollup_value();
      } else if (column.def->type == PropertyType::Formula) {
        cell.value = pending_formula_value();
      } else {
        if (!column.local) return fail(column.local.error());
        cell = cells.cell_of(*column.local);
      }
      if (!is_empty(cell.value) || !cell.relations.empty()) member_values.emplace_back(&column.def->id, std::move(cell));
    }
    if (member_values.empty()) continue;
    path.resize(root_size);
    path += member.relative_path;
    QX_TRY_VOID(visit(path, member_values, cells));
  }
  return {};
}

}  // namespace

Result<std::optional<std::string>> find_active_member_id(sqlite::Database& db, const WorkspaceDescriptor& descriptor,
                                                         std::string_view file_path) {
  auto relative = workspace_relative_path(workspace_root(descriptor), std::filesystem::path(file_path));
  if (!relative) return std::optional<std::string>();
  auto member = structured::read_member_by_path(db, *relative);
  if (!member) return fail(structured::structured_error_text(std::move(member).error()));
  if (!*member) return std::optional<std::string>();
  return std::optional<std::string>((*member)->member_id.to_string());
}

Result<PropertyType> find_property_type(sqlite::Database& db, std::string_view property_id) {
  if (auto slot = global_slot_of_property_id(property_id)) return structured::global_slot_property_type(*slot);
  return find_property_type(QX_TRY(folder_store::load_property_definitions(db)), property_id);
}

Result<PropertyType> find_property_type(const std::vector<PropertyDef>& properties, std::string_view property_id) {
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
  keys.reserve(file_paths.size() * property_ids.size());
  for (const std::string& path : file_paths) {
    auto member = QX_TRY(find_active_member_id(db, descriptor, path));
    if (!member) continue;
    for (const std::string& property : property_ids) keys.push_back(WorkspaceCellKey{*member, property});
  }
  return read_requested_cells(db, properties, keys);
}

Result<std::vector<FilePropertyValues>> read_all_property_values(sqlite::Database& db,
                                                                 const WorkspaceDescriptor& descriptor,
                                                                 const RelationTargetNames* names) {
  std::vector<FilePropertyValues> files;
  auto collect = [&](const std::string& path, MemberValues& cells, const LocalCellWalk& walk) -> Status {
    FilePropertyValues& file = files.emplace_back();
    file.path = path;
    file.values.reserve(cells.size());
    for (auto& [id, cell] : cells) {
      for (const auto& row : cell.relations) cell.value.relations.push_back(walk.target(row));
      file.values.emplace_back(*id, std::move(cell.value));
    }
    return {};
  };
  auto expect = [&](std::size_t members, std::size_t) { files.reserve(members); };
  QX_TRY_VOID(visit_all_property_values(db, descriptor, names, expect, collect));
  return files;
}

Result<std::string> write_all_property_values(sqlite::Database& db, const WorkspaceDescriptor& descriptor,
                                              const RelationTargetNames* names) {
  json::Writer writer;
  writer.begin_object();
  std::vector<std::string_view> relations;
  auto write_member = [&](const std::string& path, const MemberValues& cells, const LocalCellWalk& walk) -> Status {
    writer.key(path);
    writer.begin_object();
    for (const auto& [id, cell] : cells) {
      relations.clear();
      for (const auto& row : cell.relations) relations.push_back(walk.target_json(row));
      writer.key(*id);
      write_json(writer, cell.value, relations);
    }
    writer.end_object();
    return {};
  };
  auto expect = [&](std::size_t, std::size_t bytes) { writer.reserve(bytes); };
  QX_TRY_VOID(visit_all_property_values(db, descriptor, names, expect, write_member));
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
  for (const auto& row : *rows) targets.push_back(QX_TRY(parse_relation_display_snapshot(row)));
  return targets;
}

Result<RelationTargetKeys> list_relation_target_keys(sqlite::Database& db) {
  auto statement = db.prepare("SELECT DISTINCT target_folder_id, target_member_id FROM relations");
  if (!statement) return fail("Failed to list relation targets: " + statement.error().message);
  RelationTargetKeys keys;
  while (true) {
    auto row = statement->step();
    if (!row) return fail("Failed to list relation targets: " + row.error().message);
    if (!*row) break;
    auto columns = statement->read_row<std::string, std::string>();
    if (!columns) return fail("Failed to list relation targets: " + columns.error().message);
    // As a decoded target names them: lower-case UUID text.
    auto folder = parse_uuid(std::get<0>(*columns));
    auto member = parse_uuid(std::get<1>(*columns));
    if (folder && member) keys.add(folder->to_string(), member->to_string());
  }
  return keys;
}

}  // namespace quorex::workspace
