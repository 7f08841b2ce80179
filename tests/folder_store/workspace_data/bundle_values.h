#pragma once

// Properties, stored cells and relations written into the fixture's bundle by its domain
// commits, and the workspace's property list as the loader reads it back.

#include <optional>
#include <string>
#include <vector>

#include "folder_store/property_definition_loader.h"
#include "folder_store/workspace_data/global_properties.h"
#include "folder_store/workspace_data/workspace_fixture.h"
#include "workspace/model/stored_forms.h"

namespace quorex::testing {

class BundleValuesTest : public WorkspaceTest {
 protected:
  using StructuredScalarValue = folder_store::structured::StructuredScalarValue;

  Uuid property(const std::string& name, workspace::PropertyType type,
                const std::optional<workspace::PropertyConfig>& config = std::nullopt,
                const std::vector<std::string>& options = {}) {
    namespace m = folder_store::structured::mutation;
    Uuid id = Uuid::random_v4();
    m::CreateProperty create{.property_id = id, .name = name, .display_name = name, .kind = type};
    if (config) create.definition_json = workspace::encode_property_definition(*config);
    for (const std::string& label : options) create.options.push_back({Uuid::random_v4(), label, std::nullopt});
    commit(std::move(create));
    return id;
  }

  // The option ids of a property in display order.
  std::vector<std::string> option_ids(const Uuid& property_id) {
    std::vector<std::string> ids;
    auto rows = folder_store::structured::list_property_options(db, property_id);
    EXPECT_TRUE(rows);
    if (rows) {
      for (const auto& row : *rows) ids.push_back(row.option_id.to_string());
    }
    return ids;
  }

  void enable(folder_store::structured::GlobalSlot slot) {
    commit(folder_store::structured::mutation::EnableGlobalPropertySlot{slot});
  }

  void set(const Uuid& member_id, const Uuid& property_id, std::optional<StructuredScalarValue> value,
           const std::vector<std::string>& options = {}) {
    folder_store::structured::mutation::SetCell cell{
        .member_id = member_id, .property_id = property_id, .value = std::move(value)};
    for (const std::string& option : options) cell.option_ids.push_back(parse_uuid(option).value());
    commit(std::move(cell));
  }

  void set_slot(const Uuid& member_id, folder_store::structured::GlobalSlot slot, StructuredScalarValue value) {
    commit(folder_store::structured::mutation::SetGlobalScalar{
        .member_id = member_id, .slot = slot, .value = std::move(value)});
  }

  // A target in this workspace, as a relation snapshot names it.
  workspace::RelationTarget target(const Uuid& member_id, const std::string& relative) {
    return workspace::RelationTarget{content.native(),
                                     folder_id().to_string(),
                                     member_id.to_string(),
                                     (content / relative).native(),
                                     relative.substr(relative.rfind('/') + 1),
                                     false};
  }

  void relate(const Uuid& member_id, const Uuid& property_id, const std::vector<workspace::RelationTarget>& targets) {
    folder_store::structured::mutation::SetRelations set{.member_id = member_id, .property_id = property_id};
    for (const auto& t : targets) {
      set.links.push_back({parse_uuid(*t.targetWorkspaceId).value(), parse_uuid(t.fileId).value(),
                           workspace::serialize_relation_target(t)});
    }
    commit(std::move(set));
  }

  std::vector<workspace::PropertyDef> properties() {
    auto globals = workspace::build_global_tag_options(store);
    EXPECT_TRUE(globals) << globals.error();
    auto defs = folder_store::load_property_configs(db, globals.value_or(std::vector<workspace::PropertyDef>{}));
    EXPECT_TRUE(defs) << defs.error();
    return defs.value_or(std::vector<workspace::PropertyDef>{});
  }

  Uuid folder_id() {
    auto row = db.query_row<std::string>("SELECT folder_id FROM workspace_state");
    EXPECT_TRUE(row);
    return row ? parse_uuid(std::get<0>(*row)).value() : Uuid{};
  }
};

}  // namespace quorex::testing
