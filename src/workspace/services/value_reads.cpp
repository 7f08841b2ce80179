#include "workspace/services/value_reads.h"

#include <utility>

#include "folder_store/property_definition_loader.h"
#include "folder_store/structured/catalog_readers.h"
#include "folder_store/structured/structured_error.h"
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

  Result<PropertyValue> value_of(const Uuid& member, const Uuid& property) {
    auto found = cells_.find({member, property});
    if (found == cells_.end()) return PropertyValue{};
    const Cell& cell = found->second;
    return stored_cell_value(cell.scalar, cell.option_ids, cell.relations, snapshots_);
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
  RelationSnapshotReader snapshots_;
};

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

Result<std::unordered_map<std::string, PropertyValueMap>> read_all_property_values(
    sqlite::Database& db, const WorkspaceDescriptor& descriptor) {
  std::vector<PropertyDef> properties = QX_TRY(folder_store::load_property_definitions(db));
  auto members = structured::list_active_member_paths(db);
  if (!members) return fail(structured::structured_error_text(std::move(members).error()));
  LocalCellTable table = QX_TRY(LocalCellTable::load(db));
  GlobalSlotCache slots(db);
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
  const std::filesystem::path root = workspace_root(descriptor);
  std::unordered_map<std::string, PropertyValueMap> values;
  for (const auto& member : *members) {
    PropertyValueMap member_values;
    for (const Column& column : columns) {
      PropertyValue value;
      if (column.slot) {
        value = QX_TRY(slots.value_of(member.member_id, *column.slot));
      } else if (column.def->type == PropertyType::Rollup) {
        value = pending_rollup_value();
      } else if (column.def->type == PropertyType::Formula) {
        value = pending_formula_value();
      } else {
        if (!column.local) return fail(column.local.error());
        value = QX_TRY(table.value_of(member.member_id, *column.local));
      }
      if (!is_empty(value)) member_values.emplace(column.def->id, std::move(value));
    }
    if (!member_values.empty()) values.emplace((root / member.relative_path).native(), std::move(member_values));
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
