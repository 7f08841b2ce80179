#include "workspace/services/value_reads.h"

#include <unordered_set>
#include <utility>

#include "folder_store/property_definition_loader.h"
#include "folder_store/structured/catalog_readers.h"
#include "folder_store/structured/structured_error.h"
#include "workspace/services/global_properties.h"
#include "workspace/services/member_paths.h"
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

// A local cell as the readers answer it: a relation row whose snapshot does not read is left out.
Result<PropertyValue> read_local_cell(sqlite::Database& db, const Uuid& member, const Uuid& property) {
  auto cell = structured::read_structured_cell(db, member, property);
  if (!cell) return fail(structured::structured_error_text(std::move(cell).error()));
  auto relations = structured::list_structured_relations(db, member, property);
  if (!relations) return fail(structured::structured_error_text(std::move(relations).error()));
  PropertyValue value = QX_TRY(build_property_value(cell->scalar, cell->option_ids, {}));
  for (const auto& row : *relations) {
    if (auto target = parse_relation_display_snapshot(row)) value.relations.push_back(std::move(*target));
  }
  return value;
}

std::optional<PropertyValue> unless_empty(PropertyValue value) {
  if (is_empty(value)) return std::nullopt;
  return value;
}

PropertyValue pending_rollup() {
  PropertyValue value;
  value.rollupPending = true;
  return value;
}

PropertyValue pending_formula() {
  PropertyValue value;
  value.formulaResult = formula::FormulaEvaluationResult(formula::evaluation::Pending{});
  return value;
}

// Each global slot's rows, listed on first use and then shared by every cell of the call.
class GlobalSlotCache {
 public:
  explicit GlobalSlotCache(sqlite::Database& db) : db_(db) {}
  Result<PropertyValue> value_of(const Uuid& member, GlobalSlot slot) {
    auto& slot_values = values_[static_cast<std::size_t>(slot)];
    if (!slot_values) slot_values = QX_TRY(load_global_slot_values(db_, slot));
    auto found = slot_values->find(member);
    return found == slot_values->end() ? PropertyValue{} : found->second;
  }

 private:
  sqlite::Database& db_;
  std::optional<std::unordered_map<Uuid, PropertyValue>> values_[3];
};

// Every local cell of the bundle from one listing of each value table, for reads of every cell.
class LocalCellTable {
 public:
  static Result<LocalCellTable> load(sqlite::Database& db) {
    LocalCellTable table;
    auto scalars = structured::list_local_scalar_values(db);
    if (!scalars) return fail(structured::structured_error_text(std::move(scalars).error()));
    auto options = structured::list_local_option_values(db);
    if (!options) return fail(structured::structured_error_text(std::move(options).error()));
    auto relations = structured::list_all_structured_relations(db);
    if (!relations) return fail(structured::structured_error_text(std::move(relations).error()));
    for (auto& row : *scalars) {
      // The first row of a cell holds, as a single cell read finds it.
      Cell& cell = table.cells_[{row.member_id, row.property_id}];
      if (!cell.scalar) cell.scalar = std::move(row.value);
    }
    for (const auto& row : *options) table.cells_[{row.member_id, row.property_id}].option_ids.push_back(row.option_id);
    for (auto& row : *relations) {
      table.cells_[{row.source_member_id, row.source_property_id}].relations.push_back(std::move(row));
    }
    return table;
  }

  Result<PropertyValue> value_of(const Uuid& member, const Uuid& property) const {
    auto found = cells_.find({member, property});
    if (found == cells_.end()) return PropertyValue{};
    const Cell& cell = found->second;
    PropertyValue value = QX_TRY(build_property_value(cell.scalar, cell.option_ids, {}));
    for (const auto& row : cell.relations) {
      if (auto target = parse_relation_display_snapshot(row)) value.relations.push_back(std::move(*target));
    }
    return value;
  }

 private:
  struct Key {
    Uuid member;
    Uuid property;
    friend bool operator==(const Key&, const Key&) = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& key) const noexcept {
      return std::hash<Uuid>{}(key.member) * 31 + std::hash<Uuid>{}(key.property);
    }
  };
  struct Cell {
    std::optional<structured::StructuredScalarRow> scalar;
    std::vector<Uuid> option_ids;
    std::vector<structured::StructuredRelation> relations;
  };
  std::unordered_map<Key, Cell, KeyHash> cells_;
};

// The stored-cell reader; `table`, when given, answers the local cells in place of one read each.
Result<std::vector<WorkspaceCellValue>> read_cells(sqlite::Database& db, const std::vector<PropertyDef>& properties,
                                                   const std::vector<WorkspaceCellKey>& cells,
                                                   const LocalCellTable* table) {
  auto members = structured::list_structured_folder_members(db);
  if (!members) return fail(structured::structured_error_text(std::move(members).error()));
  std::unordered_map<Uuid, std::string> paths;
  paths.reserve(members->size());
  for (auto& member : *members) paths.emplace(member.member_id, std::move(member.relative_path));
  std::unordered_set<std::string_view> rollups;
  std::unordered_set<std::string_view> formulas;
  for (const PropertyDef& def : properties) {
    if (def.type == PropertyType::Rollup) rollups.insert(def.id);
    if (def.type == PropertyType::Formula) formulas.insert(def.id);
  }
  GlobalSlotCache slots(db);
  std::vector<WorkspaceCellValue> answers;
  answers.reserve(cells.size());
  for (const WorkspaceCellKey& key : cells) {
    Uuid member = QX_TRY(parse_member_id(key.fileId));
    PropertyValue value;
    if (auto slot = global_slot_of_property_id(key.propertyId)) {
      value = QX_TRY(slots.value_of(member, *slot));
    } else if (rollups.contains(key.propertyId)) {
      value = pending_rollup();
    } else if (formulas.contains(key.propertyId)) {
      value = pending_formula();
    } else {
      Uuid property = QX_TRY(parse_local_property_id(key.propertyId));
      value = table ? QX_TRY(table->value_of(member, property)) : QX_TRY(read_local_cell(db, member, property));
    }
    auto path = paths.find(member);
    answers.push_back(WorkspaceCellValue{key.fileId, path == paths.end() ? std::string() : path->second,
                                         key.propertyId, unless_empty(std::move(value))});
  }
  return answers;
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

Result<std::optional<PropertyValue>> read_file_property_value(sqlite::Database& db,
                                                              const WorkspaceDescriptor& descriptor,
                                                              std::string_view file_path,
                                                              std::string_view property_id) {
  auto member_text = QX_TRY(find_active_member_id(db, descriptor, file_path));
  if (!member_text) return std::optional<PropertyValue>();
  Uuid member = QX_TRY(parse_member_id(*member_text));
  if (auto slot = global_slot_of_property_id(property_id)) {
    auto value = QX_TRY(load_global_scalar_values(db, member, *slot));
    if (!value) return std::optional<PropertyValue>();
    return unless_empty(std::move(*value));
  }
  Uuid property = QX_TRY(parse_local_property_id(property_id));
  return unless_empty(QX_TRY(read_local_cell(db, member, property)));
}

Result<PropertyValueMap> read_all_file_property_values(sqlite::Database& db, const WorkspaceDescriptor& descriptor,
                                                       std::string_view file_path) {
  auto member_text = QX_TRY(find_active_member_id(db, descriptor, file_path));
  if (!member_text) return PropertyValueMap{};
  Uuid member = QX_TRY(parse_member_id(*member_text));
  std::vector<PropertyDef> properties = QX_TRY(folder_store::load_property_definitions(db));
  PropertyValueMap values;
  for (const PropertyDef& def : properties) {
    PropertyValue value;
    if (auto slot = global_slot_of_property_id(def.id)) {
      if (auto stored = QX_TRY(load_global_scalar_values(db, member, *slot))) value = std::move(*stored);
    } else {
      Uuid property = QX_TRY(parse_local_property_id(def.id));
      value = QX_TRY(read_local_cell(db, member, property));
    }
    if (!is_empty(value)) values.emplace(def.id, std::move(value));
  }
  return values;
}

Result<std::vector<WorkspaceCellValue>> read_stored_cell_values(sqlite::Database& db,
                                                                const std::vector<PropertyDef>& properties,
                                                                const std::vector<WorkspaceCellKey>& cells) {
  return read_cells(db, properties, cells, nullptr);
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
  return read_stored_cell_values(db, properties, keys);
}

Result<std::unordered_map<std::string, PropertyValueMap>> read_all_property_values(
    sqlite::Database& db, const WorkspaceDescriptor& descriptor) {
  std::vector<PropertyDef> properties = QX_TRY(folder_store::load_property_definitions(db));
  auto members = structured::list_structured_folder_members(db);
  if (!members) return fail(structured::structured_error_text(std::move(members).error()));
  std::unordered_map<std::string, std::string> full_paths;
  std::vector<WorkspaceCellKey> keys;
  keys.reserve(members->size() * properties.size());
  for (const auto& member : *members) {
    if (member.lifecycle != structured::MemberLifecycle::Active) continue;
    std::string id = member.member_id.to_string();
    for (const PropertyDef& def : properties) keys.push_back(WorkspaceCellKey{id, def.id});
    full_paths.emplace(std::move(id), (workspace_root(descriptor) / member.relative_path).native());
  }
  LocalCellTable table = QX_TRY(LocalCellTable::load(db));
  std::vector<WorkspaceCellValue> answers = QX_TRY(read_cells(db, properties, keys, &table));
  std::unordered_map<std::string, PropertyValueMap> values;
  for (WorkspaceCellValue& answer : answers) {
    if (!answer.value) continue;
    auto path = full_paths.find(answer.fileId);
    if (path == full_paths.end()) continue;
    values[path->second].emplace(std::move(answer.propertyId), std::move(*answer.value));
  }
  return values;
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

}  // namespace quorex::workspace
