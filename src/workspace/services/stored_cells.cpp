/*
 * Builds one member's value of one property from two lookups, the cell first and its relation rows
 * second, and turns a failure of either into an error text.
 */
#include "workspace/services/stored_cells.h"

#include "folder_store/structured/catalog_readers.h"
#include "workspace/services/stored_values.h"

namespace quorex::workspace {

namespace structured = folder_store::structured;

Result<PropertyValue> StoredCellReader::read(const Uuid& member_id, const Uuid& property_id) {
  auto cell = structured::read_structured_cell(db_, member_id, property_id);
  if (!cell) return fail(structured::structured_error_text(std::move(cell).error()));
  auto relations = structured::list_structured_relations(db_, member_id, property_id);
  if (!relations) return fail(structured::structured_error_text(std::move(relations).error()));
  // Relations are appended afterwards one by one, so a row that does not parse costs only itself.
  PropertyValue value = QX_TRY(build_property_value(cell->scalar, cell->option_ids, {}));
  for (const auto& row : *relations) {
    if (auto target = parse_relation_display_snapshot(row)) value.relations.push_back(std::move(*target));
  }
  return value;
}

}  // namespace quorex::workspace
