#pragma once

// One member's stored value of one property, as the cell readers decode it.

#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "core/result.h"
#include "core/sqlite/database.h"
#include "core/uuid.h"
#include "folder_store/structured/catalog_readers.h"
#include "folder_store/structured/domain_types.h"
#include "folder_store/workspace_data/stored_values.h"
#include "workspace/model/property.h"

namespace quorex::workspace {

// Reads cells on one connection for the length of one call; each kind of read prepares its
// statement once and each cell is one indexed lookup, so a request of many cells costs what its
// cells cost, not what the bundle holds. A failed read gives the store's text.
class StoredCellReader {
 public:
  explicit StoredCellReader(sqlite::Database& db) : db_(db) {}

  // A bundle property's cell: the scalar row, the option ids in text order and the relation
  // rows in stored order; a relation row whose snapshot does not read is left out. The property
  // need not exist: an unknown id reads as the empty value.
  Result<PropertyValue> read(const Uuid& member_id, const Uuid& property_id);

  // Every bundle property cell of one member that has rows, as `read` answers each; with
  // three statements for the member instead of three for each of its cells.
  Result<std::unordered_map<Uuid, PropertyValue>> read_member(const Uuid& member_id);

  // Every member's cell of one bundle property that has rows, by member, as `read` answers each;
  // three statements for the property instead of three for each of its cells.
  Result<std::unordered_map<Uuid, PropertyValue>> read_property(const Uuid& property_id);

  // A global slot's value (Tags: the tag ids in text order), or none without a row: the
  // member's slot read of the global properties, on this reader's connection.
  Result<std::optional<PropertyValue>> read_slot(const Uuid& member_id, folder_store::structured::GlobalSlot slot);

 private:
  sqlite::Database& db_;
  sqlite::Statement scalar_;
  sqlite::Statement options_;
  sqlite::Statement relations_;
  sqlite::Statement member_scalars_;
  sqlite::Statement member_options_;
  sqlite::Statement member_relations_;
  sqlite::Statement property_scalars_;
  sqlite::Statement property_options_;
  sqlite::Statement property_relations_;
};

// A cell's value from its stored rows, as `StoredCellReader::read` answers it; for readers that
// list a whole value table at once.
Result<PropertyValue> stored_cell_value(const std::optional<folder_store::structured::StructuredScalarRow>& scalar,
                                        const std::vector<Uuid>& option_ids,
                                        const std::vector<folder_store::structured::StructuredRelation>& relations);

}  // namespace quorex::workspace
