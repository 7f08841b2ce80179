/*
 * Turns a property request into a single domain mutation, then reloads the definitions and picks
 * the result out of them. Kinds that own a global slot leave create_property at its first line and
 * go through enable_global_property. For other kinds the configuration and the ids are checked and
 * converted first, so bad input fails before anything is committed.
 */
#include "folder_store/structured/property_creation.h"

#include <utility>
#include <vector>

#include <fmt/format.h>

#include "folder_store/property_definition_loader.h"
#include "folder_store/structured/domain_commit.h"
#include "formula/engine/update_closure.h"
#include "workspace/computations/default_status_options.h"
#include "workspace/model/stored_forms.h"

namespace quorex::folder_store::structured {

using workspace::PropertyConfig;
using workspace::PropertyDef;

namespace {

// An empty result marks a kind that is created as an ordinary property with the caller's id.
std::optional<GlobalSlot> global_slot_of(PropertyType kind) {
  switch (kind) {
    case PropertyType::Tags:
      return GlobalSlot::Tags;
    case PropertyType::Rating:
      return GlobalSlot::Rating;
    case PropertyType::Calendar:
      return GlobalSlot::Calendar;
    default:
      return std::nullopt;
  }
}

const PropertyDef* first_of_kind(const std::vector<PropertyDef>& defs, PropertyType kind) {
  for (const PropertyDef& def : defs) {
    if (def.type == kind) return &def;
  }
  return nullptr;
}

// Looks for the kind before committing, because the EnableGlobalPropertySlot handler rejects a
// slot whose kind already has a row. A repeated call therefore returns the existing definition
// without a commit.
Result<PropertyDef> enable_global_property(sqlite::Database& db, GlobalSlot slot, PropertyType kind) {
  std::vector<PropertyDef> defs = QX_TRY(load_property_definitions(db));
  if (const PropertyDef* active = first_of_kind(defs, kind)) return *active;
  QX_TRY_VOID(commit_structured_mutation(db, mutation::EnableGlobalPropertySlot{slot}));
  defs = QX_TRY(load_property_definitions(db));
  if (const PropertyDef* enabled = first_of_kind(defs, kind)) return *enabled;
  return fail(fmt::format("Enabled {} property was not found", global_slot_display_name(slot)));
}

}  // namespace

Result<PropertyDef> create_property(sqlite::Database& db, const std::string& property_id, const std::string& name,
                                    const std::string& display_name, PropertyType kind,
                                    std::optional<PropertyConfig> config) {
  // Must come first: the CreateProperty handler refuses these kinds.
  if (auto slot = global_slot_of(kind)) return enable_global_property(db, *slot, kind);

  std::vector<PropertyDef> defs = QX_TRY(load_property_definitions(db));
  // Has to run before the next line, which moves the contents out of config.
  QX_TRY_VOID(formula::check_new_formula_config(defs, kind, config));
  PropertyConfig settings = config ? std::move(*config) : PropertyConfig{};
  if (kind == PropertyType::Status && settings.options.empty()) settings.options = workspace::default_status_options();

  auto id = parse_uuid(property_id);
  if (!id) return fail(fmt::format("Invalid property ID {}: {}", property_id, id.error()));
  // The vector order matters, since the handler stores each option's index as its display order.
  std::vector<StructuredNewOption> options;
  for (const workspace::PropertyOption& option : settings.options) {
    auto option_id = parse_uuid(option.id);
    if (!option_id) return fail(fmt::format("Invalid option ID {}: {}", option.id, option_id.error()));
    options.push_back(StructuredNewOption{*option_id, option.value, workspace::encode_option_presentation(option.color, option.icon)});
  }

  QX_TRY_VOID(commit_structured_mutation(
      db, mutation::CreateProperty{*id, name, display_name, kind, workspace::encode_property_definition(settings), std::nullopt,
                                   std::move(options)}));
  defs = QX_TRY(load_property_definitions(db));
  // The stored id is the canonical lower-case text, whatever form the caller gave.
  const std::string stored_id = id->to_string();
  for (PropertyDef& def : defs) {
    if (def.id == stored_id) return std::move(def);
  }
  // Reached only after the commit succeeded, so this error does not mean that nothing was written.
  return fail("Created property was not found: " + property_id);
}

}  // namespace quorex::folder_store::structured
