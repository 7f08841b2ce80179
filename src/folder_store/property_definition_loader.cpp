/*
 * Builds the list of property definitions from the stored rows and the global definitions, and
 * applies edits to a single property. An edit that carries a configuration is first checked
 * against that same list and only then committed as a structured mutation.
 */
#include "folder_store/property_definition_loader.h"

#include <map>
#include <optional>
#include <utility>

#include "folder_store/structured/catalog_readers.h"
#include "folder_store/structured/domain_commit.h"
#include "folder_store/structured/property_rows.h"
#include "folder_store/workspace_data/global_properties.h"
#include "formula/engine/definition_check.h"
#include "workspace/model/stored_forms.h"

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
  // Each definition's order is its place in the listing (by stored order, then id), so two rows
  // that a store holds at one order still get distinct ones, in the order a person sees them.
  auto place = [&](const structured::StructuredProperty& row) {
    // The index comes from the row's address, so callers must pass a reference to an element of
    // rows, not a copy.
    return static_cast<std::int64_t>(&row - rows->data());
  };
  // A global kind in use, with the place its row holds among the workspace's properties.
  std::map<PropertyType, std::int64_t> used_global_kinds;
  for (const structured::StructuredProperty& row : *rows) {
    // emplace keeps the first entry, so if two rows share a global kind, the earlier place wins.
    if (is_global_kind(row.property_kind)) used_global_kinds.emplace(row.property_kind, place(row));
  }
  std::vector<PropertyDef> defs;
  // Global definitions come first in the result, and only those whose kind has a row. With rows
  // Text, Tags, Rating the tags and rating definitions get places 1 and 2, followed by Text with
  // place 0, so the vector itself is not in sortOrder.
  for (PropertyDef& def : global_defs) {
    // A global definition's id is its slot word: "tags", "rating" or "calendar".
    std::optional<PropertyType> slot = property_type_from_name(def.id);
    if (!slot || !is_global_kind(*slot)) continue;
    auto used = used_global_kinds.find(*slot);
    if (used == used_global_kinds.end()) continue;
    def.sortOrder = workspace::capped_sort_order(used->second);
    defs.push_back(std::move(def));
  }
  for (const structured::StructuredProperty& row : *rows) {
    if (is_global_kind(row.property_kind)) continue;
    defs.push_back(QX_TRY(structured::decode_property_row(db, row)));
    defs.back().sortOrder = workspace::capped_sort_order(place(row));
  }
  return defs;
}

Result<std::vector<PropertyDef>> load_property_definitions(sqlite::Database& db) {
  return load_property_configs(db, workspace::builtin_global_property_defs({}));
}

Status update_property_definition(sqlite::Database& db, std::string_view property_id,
                                  std::optional<std::string> display_name, IconChange icon,
                                  std::optional<workspace::PropertyConfig> config) {
  // Only a new configuration needs the existing definitions. A change of name or icon skips this
  // block, so it is also open to Formula properties.
  if (config) {
    std::vector<PropertyDef> defs = QX_TRY(load_property_definitions(db));
    // Points into defs, which must therefore stay unchanged while found is in use.
    const PropertyDef* found = nullptr;
    for (const PropertyDef& def : defs) {
      if (def.id == property_id) found = &def;
      if (found != nullptr) break;
    }
    if (found == nullptr) return fail("Property was not found: " + std::string(property_id));
    if (found->type == PropertyType::Formula) return fail("Formula definitions require the atomic Formula update command");
    // Called for its refusal alone; the encoded result is dropped, and definition_json is encoded
    // separately below.
    QX_TRY_VOID(formula::validate_and_encode_formula_definition(defs, std::string(property_id), found->type,
                                                                config->formula));
  }
  Uuid id = QX_TRY(workspace::parse_property_id(property_id));
  structured::mutation::UpdateProperty update{
      .property_id = id,
      .display_name = std::move(display_name),
      .icon = std::move(icon),
      .definition_json = config ? workspace::encode_property_definition(*config) : std::nullopt};
  QX_TRY_VOID(structured::commit_structured_mutation(db, std::move(update)));
  return {};
}

std::string encode_property_config(const workspace::PropertyConfig& config) {
  return workspace::to_json_text(config);
}

}  // namespace quorex::folder_store
