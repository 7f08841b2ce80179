/*
 * Creates, updates, reorders and deletes properties and their options on the fixture's bundle,
 * then reads the tables back with SQL. Each test works on one connection, so a refused call can be
 * shown to have left the rows as they were. Property ids arrive as strings, either a UUID or a
 * slot word such as rating; the option writers tested here refuse the word tags.
 */
#include "folder_store/workspace_access/property_writers.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "folder_store/workspace_data/bundle_values.h"

namespace quorex::folder_store {
namespace {

using workspace::PropertyConfig;
using workspace::PropertyType;

class PropertyWriters : public testing::BundleValuesTest {
 protected:
  // (id, display order) of every bundle property, in display order.
  std::vector<std::tuple<std::string, std::int64_t>> order() {
    // The id breaks ties, so rows that shared a display order would still come back in a fixed
    // sequence.
    return db.query_rows<std::string, std::int64_t>(
                 "SELECT property_id, display_order FROM properties ORDER BY display_order, property_id")
        .value();
  }
  // The counter goes up by one for an accepted rename and stays for a refusal, which shows whether
  // a definition was written.
  std::int64_t definition_revision(const Uuid& id) {
    return std::get<0>(
        db.query_row<std::int64_t>("SELECT definition_revision FROM properties WHERE property_id = ?1", id.to_string())
            .value());
  }
};

// Gives a Status as text, so refusals are compared by message and an unexpected success shows up
// as "ok" in the failure output.
std::string error_of(const Status& status) { return status ? "ok" : status.error(); }

TEST_F(PropertyWriters, CreatedPropertiesGetCanonicalFreshIdsAndRelationsAFreshName) {
  auto made = create_property_body(db, std::nullopt, "size", "Size", PropertyType::Number, std::nullopt);
  ASSERT_TRUE(made) << made.error();
  EXPECT_TRUE(parse_uuid(made->id));
  // Parsing and printing give back the same string only if the id was canonical already.
  EXPECT_EQ(parse_uuid(made->id)->to_string(), made->id);

  // Only a label is passed for a relation. The writer makes up a UUID as its name, and that must
  // not be the property's own id.
  auto relation = create_relation_property_body(db, PropertyConfig{}, "Links");
  ASSERT_TRUE(relation) << relation.error();
  EXPECT_EQ(relation->type, PropertyType::Relation);
  EXPECT_TRUE(parse_uuid(relation->name));
  EXPECT_NE(relation->name, relation->id);

  const std::string chosen = "e5000000-0000-4000-8000-0000000000c1";
  // The counterpart keeps the id chosen by the caller; only its name is made fresh.
  auto side = create_relation_counterpart_body(db, chosen, "Back", PropertyConfig{});
  ASSERT_TRUE(side) << side.error();
  EXPECT_EQ(side->id, chosen);
  EXPECT_TRUE(parse_uuid(side->name));
  EXPECT_NE(side->name, chosen);
  EXPECT_EQ(order().size(), 3u);
}

TEST_F(PropertyWriters, AGlobalSlotIsEnabledOnce) {
  auto first = create_property_body(db, std::nullopt, "x", "X", PropertyType::Rating, std::nullopt);
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(first->id, "rating");
  // The second call asks for another name and label, yet it succeeds and answers with the slot
  // that is already enabled, without a second row.
  auto again = create_property_body(db, std::nullopt, "y", "Y", PropertyType::Rating, std::nullopt);
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(again->id, "rating");
  EXPECT_EQ(order().size(), 1u);
}

TEST_F(PropertyWriters, DeleteRenumbersAndReorderRefusalsChangeNothing) {
  Uuid a = property("a", PropertyType::Text);
  Uuid b = property("b", PropertyType::Text);
  Uuid c = property("c", PropertyType::Text);
  ASSERT_TRUE(delete_property_body(db, b.to_string()));
  // The orders close up after the deletion: a is at 0 and c at 1, with no hole where b was.
  const std::vector<std::tuple<std::string, std::int64_t>> kept{{a.to_string(), 0}, {c.to_string(), 1}};
  EXPECT_EQ(order(), kept);

  // Two ids are given for two properties, so the count is right and only the check for duplicates
  // can refuse the list.
  EXPECT_EQ(error_of(reorder_properties_body(db, {c.to_string(), c.to_string()})),
            "invalid profile store: property reorder contains duplicate IDs");
  EXPECT_EQ(error_of(reorder_properties_body(db, {c.to_string()})),
            "invalid profile store: property reorder must include every property exactly once");
  // rfind with position 0 matches at the start only, so the parser's own wording after the prefix
  // is left open.
  EXPECT_EQ(error_of(reorder_properties_body(db, {"nope", a.to_string()})).rfind("Invalid property ID nope: ", 0), 0u);
  EXPECT_EQ(order(), kept);

  // The slot words name the global properties here.
  enable(folder_store::structured::GlobalSlot::Rating);
  ASSERT_TRUE(reorder_properties_body(db, {"rating", c.to_string(), a.to_string()}));
  // The table holds the slot under a UUID, not under its word, so the word has to be translated
  // before the comparison.
  EXPECT_EQ(std::get<0>(order()[0]), folder_store::structured::global_slot_property_id(
                                         folder_store::structured::GlobalSlot::Rating)
                                         .to_string());
  // Deleting takes the slot word as well, and leaves c and a.
  ASSERT_TRUE(delete_property_body(db, "rating"));
  EXPECT_EQ(order().size(), 2u);
}

TEST_F(PropertyWriters, OptionIdsInAnyAcceptedFormAreStoredCanonical) {
  Uuid stage = property("stage", PropertyType::Select, std::nullopt, {"open"});
  const std::string canonical = "0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d";
  // Four spellings of the same UUID: upper case, without hyphens, in braces and as a URN.
  const std::vector<std::string> forms{"0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D", "0a1b2c3d4e5f4a6b8c7d9e0f1a2b3c4d",
                                       "{0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d}",
                                       "urn:uuid:0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d"};
  for (const std::string& form : forms) {
    SCOPED_TRACE(form);
    auto added = add_property_option_body(db, stage.to_string(), "done", std::nullopt, form, std::nullopt);
    ASSERT_TRUE(added) << added.error();
    EXPECT_EQ(added->id, canonical);
    // The option "open" holds position 0, so each added one gets 1.
    EXPECT_EQ(added->sortOrder, 1);
    // Deleting by the same spelling shows that lookups accept these forms too. The row has to go,
    // or the next form would meet an option with the same canonical id.
    ASSERT_TRUE(delete_property_option_body(db, form));
  }
  auto fresh = add_property_option_body(db, stage.to_string(), "later", std::nullopt, std::nullopt, "clock");
  ASSERT_TRUE(fresh) << fresh.error();
  EXPECT_EQ(parse_uuid(fresh->id)->to_string(), fresh->id);
  EXPECT_EQ(fresh->sortOrder, 1);
  EXPECT_EQ(fresh->icon, "clock");

  // An existing option id and an empty label are the store's refusals; nothing is added.
  EXPECT_FALSE(add_property_option_body(db, stage.to_string(), "again", std::nullopt, fresh->id, std::nullopt));
  EXPECT_FALSE(add_property_option_body(db, stage.to_string(), "", std::nullopt, std::nullopt, std::nullopt));
  // The two are "open" and "later"; "done" was deleted again after each form.
  EXPECT_EQ(option_ids(stage).size(), 2u);
}

TEST_F(PropertyWriters, TagsOptionsAreNotTheseWritersBusiness) {
  // With the slot enabled, the refusal cannot come from a missing property: the option writers
  // want a UUID here, and the word is none.
  enable(folder_store::structured::GlobalSlot::Tags);
  auto added = add_property_option_body(db, "tags", "work", std::nullopt, std::nullopt, std::nullopt);
  ASSERT_FALSE(added);
  EXPECT_EQ(added.error().rfind("Invalid property ID tags: ", 0), 0u);
  EXPECT_EQ(error_of(reorder_property_options_body(db, "tags", {})).rfind("Invalid property ID tags: ", 0), 0u);
}

TEST_F(PropertyWriters, OptionUpdateReplacesThePresentationAndReorderChecksMembership) {
  Uuid stage = property("stage", PropertyType::Select, std::nullopt, {"open", "done"});
  Uuid other = property("other", PropertyType::Select, std::nullopt, {"x"});
  std::vector<std::string> ids = option_ids(stage);
  ASSERT_TRUE(update_property_option_body(db, ids[0], "opened", std::nullopt, "star"));
  // Leaving out the icon clears "star" instead of keeping it, because an update replaces the whole
  // presentation.
  ASSERT_TRUE(update_property_option_body(db, ids[0], "opened", std::nullopt, std::nullopt));
  auto row = db.query_row<std::string, std::optional<std::string>>(
      "SELECT label, presentation_json FROM property_options WHERE option_id = ?1", ids[0]);
  ASSERT_TRUE(row);
  EXPECT_EQ(std::get<0>(*row), "opened");
  // An empty presentation is stored as NULL and not as an empty JSON object.
  EXPECT_EQ(std::get<1>(*row), std::nullopt);

  // This option exists, but under another property, so for stage it counts as not existing.
  EXPECT_EQ(error_of(reorder_property_options_body(db, stage.to_string(), {ids[1], option_ids(other)[0]})),
            "invalid profile store: property option does not exist");
  EXPECT_EQ(error_of(reorder_property_options_body(db, stage.to_string(), {ids[1], "bad"})).rfind(
                "Invalid option ID bad: ", 0),
            0u);
  // Both refused lists began with the valid ids[1]; the unchanged order shows that no part of them
  // was applied.
  EXPECT_EQ(option_ids(stage), ids);
  ASSERT_TRUE(reorder_property_options_body(db, stage.to_string(), {ids[1], ids[0]}));
  EXPECT_EQ(option_ids(stage), (std::vector<std::string>{ids[1], ids[0]}));
  ASSERT_TRUE(delete_property_option_body(db, ids[1]));
  // After the reorder ids[0] stood at 1; deleting the option before it moves it to 0.
  EXPECT_EQ(std::get<0>(db.query_row<std::int64_t>("SELECT display_order FROM property_options WHERE option_id = ?1",
                                                   ids[0])
                            .value()),
            0);
}

TEST_F(PropertyWriters, UpdateChecksConfigurationsButNotRenames) {
  PropertyConfig formula_config;
  formula_config.formula = formula::FormulaDefinition{};
  Uuid total = property("total", PropertyType::Formula);
  Uuid notes = property("notes", PropertyType::Text);
  const std::int64_t before = definition_revision(total);

  // The new label comes with a configuration, so the call is refused as a whole. The unchanged
  // revision below shows that the rename was not written on its own.
  EXPECT_EQ(error_of(update_property_body(db, store, total.to_string(), "Sum", std::nullopt, PropertyConfig{})),
            "Formula configuration updates must use update_formula_property_cmd");
  // The id is well formed but has no row, so it passes parsing and fails at the lookup.
  EXPECT_EQ(error_of(update_property_body(db, store, "e5000000-0000-4000-8000-00000000dead", std::nullopt,
                                          std::nullopt, PropertyConfig{})),
            "Property not found: e5000000-0000-4000-8000-00000000dead");
  EXPECT_EQ(definition_revision(total), before);

  // Without a configuration the formula rule does not apply, and the rename raises the revision by
  // exactly one.
  ASSERT_TRUE(update_property_body(db, store, total.to_string(), "Sum", std::nullopt, std::nullopt));
  EXPECT_EQ(definition_revision(total), before + 1);
  // The icon argument can be absent, as in the rename above, or hold an optional text. Here it
  // holds "pen" and then an empty optional, which clears the column to NULL.
  ASSERT_TRUE(update_property_body(db, store, notes.to_string(), std::nullopt, IconChange(std::optional<std::string>("pen")),
                                   std::nullopt));
  ASSERT_TRUE(update_property_body(db, store, notes.to_string(), std::nullopt, IconChange(std::optional<std::string>()),
                                   std::nullopt));
  auto row = db.query_row<std::string, std::optional<std::string>>(
      "SELECT display_name, icon FROM properties WHERE property_id = ?1", notes.to_string());
  ASSERT_TRUE(row);
  // An absent label leaves the display name alone; it does not clear it.
  EXPECT_EQ(std::get<0>(*row), "notes");
  EXPECT_EQ(std::get<1>(*row), std::nullopt);
}

}  // namespace
}  // namespace quorex::folder_store
