#include "folder_store/property_definition_loader.h"

#include <optional>
#include <set>
#include <utility>

#include "folder_store/structured/catalog_readers.h"
#include "folder_store/structured/property_rows.h"
#include "workspace/services/builtin_global_properties.h"

namespace quorex::folder_store {

using workspace::PropertyDef;

namespace {

bool is_global_kind(PropertyType kind) {
  return kind == PropertyType::Tags || kind == PropertyType::Rating || kind == PropertyType::Calendar;
}

}  // namespace

Result<std::vector<PropertyDef>> load_property_configs(sqlite::Database& db, std::vector<PropertyDef> global_defs) {
  auto rows = structured::list_structured_properties(db);
  if (!rows) return fail(structured::structured_error_text(std::move(rows).error()));
  std::set<PropertyType> used_global_kinds;
  for (const structured::StructuredProperty& row : *rows) {
    if (is_global_kind(row.property_kind)) used_global_kinds.insert(row.property_kind);
  }
  std::vector<PropertyDef> defs;
  for (PropertyDef& def : global_defs) {
    // A global definition's id is its slot word: "tags", "rating" or "calendar".
    std::optional<PropertyType> slot = property_type_from_name(def.id);
    if (slot && is_global_kind(*slot) && used_global_kinds.contains(*slot)) defs.push_back(std::move(def));
  }
  for (const structured::StructuredProperty& row : *rows) {
    if (is_global_kind(row.property_kind)) continue;
    defs.push_back(QX_TRY(structured::decode_property_row(db, row)));
  }
  return defs;
}

Result<std::vector<PropertyDef>> load_property_definitions(sqlite::Database& db) {
  return load_property_configs(db, workspace::builtin_global_property_defs({}));
}

}  // namespace quorex::folder_store
