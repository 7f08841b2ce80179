#pragma once

// One member's stored value of one bundle property, as the cell readers decode it.

#include "core/result.h"
#include "core/sqlite/database.h"
#include "core/uuid.h"
#include "workspace/model/property.h"

namespace quorex::workspace {

// Reads cells on one connection for the length of one call. The scalar row, the option ids in
// text order and the relation rows in stored order make one value; a relation row whose
// snapshot does not read is left out. The property need not exist: an unknown id reads as the
// empty value. A failed read gives the store's text.
class StoredCellReader {
 public:
  explicit StoredCellReader(sqlite::Database& db) : db_(db) {}
  Result<PropertyValue> read(const Uuid& member_id, const Uuid& property_id);

 private:
  sqlite::Database& db_;
};

}  // namespace quorex::workspace
