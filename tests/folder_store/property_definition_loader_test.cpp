// Loading a bundle's property definitions with the built-in ones first, and updating one.

#include "folder_store/property_definition_loader.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "folder_store/workspace_data/workspace_fixture.h"

namespace quorex::folder_store {
namespace {

namespace structured = folder_store::structured;
using workspace::PropertyConfig;
using workspace::PropertyDef;

// The ids differ in their last digit and ascend in this order, which matters where equal display
// orders are settled by id.
const Uuid kNotes = parse_uuid("a1000000-0000-4000-8000-000000000001").value();
const Uuid kScore = parse_uuid("a1000000-0000-4000-8000-000000000002").value();
const Uuid kTotal = parse_uuid("a1000000-0000-4000-8000-000000000003").value();

// Adds shorthand for committing a property and for reading it back two ways: through the loader,
// as callers see it, and straight from the properties table, as it is stored.
class PropertyDefinitions : public testing::WorkspaceTest {
 protected:
  // Each call is its own commit, so the order of calls in a test is the order in which the bundle
  // gains its properties.
  void create(const Uuid& id, const std::string& name, PropertyType kind) {
    commit(structured::mutation::CreateProperty{id, name, name, kind, std::nullopt, std::nullopt, {}});
  }
  std::vector<std::string> loaded_ids() {
    // A failed load is recorded and then read as an empty list, so the caller's comparison still
    // runs and fails too.
    auto defs = load_property_definitions(db);
    EXPECT_TRUE(defs) << defs.error();
    std::vector<std::string> ids;
    for (const PropertyDef& def : defs.value_or(std::vector<PropertyDef>{})) ids.push_back(def.id);
    return ids;
  }
  using Row = std::tuple<std::string, std::optional<std::string>, std::optional<std::string>>;
  // Optional columns keep NULL apart from empty text. The row must exist, since the result is
  // unwrapped without a check.
  Row stored(const Uuid& id) {
    return db.query_row<std::string, std::optional<std::string>, std::optional<std::string>>(
                 "SELECT display_name, icon, definition_json FROM properties WHERE property_id = ?1",
                 id.to_string())
        .value();
  }
};

TEST_F(PropertyDefinitions, OnlyTheEnabledBuiltInsLoadAndTheyComeBeforeTheBundlesOwn) {
  create(kNotes, "notes", PropertyType::Text);
  commit(structured::mutation::EnableGlobalPropertySlot{structured::GlobalSlot::Rating});
  create(kScore, "score", PropertyType::Number);
  // Rating was enabled after notes but is listed first, under its short id and not its row's UUID.
  // Tags is absent because its slot was never enabled.
  EXPECT_EQ(loaded_ids(), (std::vector<std::string>{"rating", kNotes.to_string(), kScore.to_string()}));
}

TEST_F(PropertyDefinitions, BuiltInsKeepThePlaceTheirRowHoldsAmongTheBundlesOwn) {
  create(kNotes, "notes", PropertyType::Text);
  commit(structured::mutation::EnableGlobalPropertySlot{structured::GlobalSlot::Rating});
  create(kScore, "score", PropertyType::Number);
  commit(structured::mutation::EnableGlobalPropertySlot{structured::GlobalSlot::Tags});
  auto defs = load_property_definitions(db);
  ASSERT_TRUE(defs) << defs.error();
  std::map<std::string, std::int32_t> order;
  // List position and sortOrder are separate: built-ins lead the list, while sortOrder keeps the
  // place of the stored row.
  for (const PropertyDef& def : *defs) order[def.id] = def.sortOrder;
  auto stored_order = [&](const Uuid& id) {
    return std::get<0>(
        db.query_row<std::int64_t>("SELECT display_order FROM properties WHERE property_id = ?1", id.to_string()).value());
  };
  // Pairs the id that the loader reports with the id of the row behind it. They differ for
  // built-ins, whose rows are stored under a UUID derived from the slot.
  const std::pair<std::string, Uuid> cases[] = {
      {"rating", structured::global_slot_property_id(structured::GlobalSlot::Rating)},
      {"tags", structured::global_slot_property_id(structured::GlobalSlot::Tags)},
      {kNotes.to_string(), kNotes},
      {kScore.to_string(), kScore},
  };
  std::set<std::int32_t> distinct;
  for (const auto& [id, row] : cases) {
    EXPECT_EQ(order.at(id), stored_order(row)) << id;
    distinct.insert(order.at(id));
  }
  // Guards the comparison above, which would also hold if all four orders were the same number.
  EXPECT_EQ(distinct.size(), std::size(cases));
}

TEST_F(PropertyDefinitions, StoredOrdersThatRepeatOrSkipReadAsDistinctPlacesInTheirOrder) {
  create(kNotes, "notes", PropertyType::Text);
  commit(structured::mutation::EnableGlobalPropertySlot{structured::GlobalSlot::Rating});
  create(kScore, "score", PropertyType::Number);
  create(kTotal, "total", PropertyType::Number);
  const std::string rating = structured::global_slot_property_id(structured::GlobalSlot::Rating).to_string();
  // notes 0, Rating and score both 1 (score's id sorts first), total 7.
  for (const auto& [id, stored] : std::vector<std::pair<std::string, int>>{
           {kNotes.to_string(), 0}, {rating, 1}, {kScore.to_string(), 1}, {kTotal.to_string(), 7}}) {
    // Written directly to the table to get a repeated and a skipped order, 0, 1, 1, 7, which must
    // load as the places 0, 1, 2, 3.
    ASSERT_TRUE(db.run("UPDATE properties SET display_order = ?2 WHERE property_id = ?1", id, stored));
  }
  auto defs = load_property_definitions(db);
  ASSERT_TRUE(defs) << defs.error();
  std::map<std::string, std::int32_t> order;
  for (const PropertyDef& def : *defs) order[def.id] = def.sortOrder;
  // The tie at 1 is settled by comparing the stored UUIDs as text, not the short id "rating". If
  // score sorts first it takes place 1 and Rating 2, otherwise the reverse; total moves from 7 to
  // 3 either way.
  const bool score_first = kScore.to_string() < rating;
  EXPECT_EQ(order, (std::map<std::string, std::int32_t>{{kNotes.to_string(), 0},
                                                        {"rating", score_first ? 2 : 1},
                                                        {kScore.to_string(), score_first ? 1 : 2},
                                                        {kTotal.to_string(), 3}}));
}

TEST_F(PropertyDefinitions, UpdatesChangeNameIconAndConfigurationInOneCommit) {
  create(kScore, "score", PropertyType::Number);
  PropertyConfig config;
  config.displayAs = "bar";
  ASSERT_TRUE(update_property_definition(db, kScore.to_string(), "Points", std::optional<std::string>("star"), config));
  EXPECT_EQ(stored(kScore), Row("Points", "star", R"({"displayAs":"bar"})"));

  // A missing name and configuration leave the stored ones alone, but an explicitly empty icon
  // string option clears the icon. That is why it is spelled out here, where a plain {} would mean
  // no change.
  ASSERT_TRUE(update_property_definition(db, kScore.to_string(), std::nullopt, std::optional<std::string>(), {}));
  EXPECT_EQ(stored(kScore), Row("Points", std::nullopt, R"({"displayAs":"bar"})"));

  commit(structured::mutation::EnableGlobalPropertySlot{structured::GlobalSlot::Rating});
  // The caller uses the short id, and the update must land on the slot's UUID row, which the next
  // check reads.
  ASSERT_TRUE(update_property_definition(db, "rating", "Stars", {}, {}));
  EXPECT_EQ(std::get<0>(stored(structured::global_slot_property_id(structured::GlobalSlot::Rating))), "Stars");
}

TEST_F(PropertyDefinitions, RefusedUpdatesLeaveTheBundleAsItWas) {
  create(kTotal, "total", PropertyType::Formula);
  const std::string unknown = "b2000000-0000-4000-8000-00000000000f";
  struct Case {
    std::string id;
    std::optional<std::string> name;
    std::optional<PropertyConfig> config;
    std::string message;
  };
  // An empty PropertyConfig still counts as a configuration change, so the formula is refused even
  // though no field is set. "Rating" fails because built-in ids are case-sensitive and it is not a
  // UUID either.
  const Case cases[] = {
      {kTotal.to_string(), std::nullopt, PropertyConfig{}, "Formula definitions require the atomic Formula update command"},
      {unknown, "X", PropertyConfig{}, "Property was not found: " + unknown},
      {"Rating", "X", std::nullopt, "Invalid property ID Rating: "},
  };
  for (const Case& c : cases) {
    auto done = update_property_definition(db, c.id, c.name, {}, c.config);
    ASSERT_FALSE(done) << c.id;
    // Compares the start only, because the invalid id message goes on with further detail after
    // the colon.
    EXPECT_TRUE(done.error().starts_with(c.message)) << done.error();
  }
  // A name or icon alone is not looked up here: a formula takes it, an unknown id fails in the commit.
  EXPECT_TRUE(update_property_definition(db, kTotal.to_string(), "Sum", {}, {}));
  EXPECT_FALSE(update_property_definition(db, unknown, "Sum", {}, {}));
  // The accepted rename is the one change that stuck: the icon and definition are still NULL, as
  // they were at creation.
  EXPECT_EQ(stored(kTotal), Row("Sum", std::nullopt, std::nullopt));
}

TEST(PropertyConfigText, KeepsOptionsAndLeavesAbsentFieldsOut) {
  PropertyConfig config;
  // The two unset fields vanish from the JSON, while sortOrder is written even at 0, because zero
  // is a value and not an absence.
  config.options.push_back({"o1", "Red", std::nullopt, std::nullopt, 0});
  config.rollupCalculation = "sum";
  EXPECT_EQ(encode_property_config(config),
            R"({"options":[{"id":"o1","value":"Red","sortOrder":0}],"rollupCalculation":"sum"})");
}

}  // namespace
}  // namespace quorex::folder_store
