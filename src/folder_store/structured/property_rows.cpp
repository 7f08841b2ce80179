/*
 * Builds a workspace definition from a listed property row by joining its separately stored
 * options with its decoded JSON configuration.
 */
#include "folder_store/structured/property_rows.h"

#include <utility>
#include <vector>

#include "folder_store/workspace_data/stored_values.h"
#include "workspace/model/stored_forms.h"

namespace quorex::folder_store::structured {

Result<workspace::PropertyDef> decode_property_row(sqlite::Database& db, const StructuredProperty& row) {
  std::string id = row.property_id.to_string();
  auto listed = list_property_options(db, row.property_id);
  // The option reader fails with a StructuredFolderError, while this function returns the general
  // error, so the failure is passed on as its text.
  if (!listed) return fail(structured_error_text(std::move(listed).error()));
  std::vector<workspace::PropertyOption> options;
  options.reserve(listed->size());
  for (const StructuredPropertyOption& option : *listed) options.push_back(workspace::option_row_to_property_option(option));
  auto config = QX_TRY(workspace::decode_property_config(id, row.definition_json, std::move(options)));
  // The id may be moved only now, because decoding the configuration above still reads it. The row
  // is const, so its fields are copied.
  return workspace::PropertyDef{std::move(id),
                                row.name,
                                row.display_name,
                                row.property_kind,
                                std::move(config),
                                row.icon,
                                workspace::capped_sort_order(row.display_order)};
}

}  // namespace quorex::folder_store::structured
