// Creating properties in a bundle and reading them back as workspace definitions.

#include "folder_store/structured/property_creation.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "folder_store/property_definition_loader.h"
#include "folder_store/structured/domain_fixture.h"
#include "folder_store/structured/property_rows.h"
#include "folder_store/workspace_data/global_properties.h"
#include "formula/engine/workspace_support.h"

namespace quorex::folder_store::structured {
namespace {

using testing::DomainCommit;
using testing::kO1;
using testing::kO2;
using testing::kP1;
using testing::kP2;
using workspace::OptionColor;
using workspace::OptionThemeColor;
using workspace::PropertyConfig;
using workspace::PropertyDef;
using workspace::PropertyOption;
using Theme = workspace::option_color::Theme;

using OptionRow = std::tuple<std::string, std::optional<std::string>, std::int64_t>;

// Reads the table directly, so a test sees what was stored and not only what the creation
// returned. An empty presentation stands for NULL.
std::vector<OptionRow> stored_options(sqlite::Database& db, const Uuid& property) {
  return db
      .query_rows<std::string, std::optional<std::string>, std::int64_t>(
          "SELECT label, presentation_json, display_order FROM property_options WHERE property_id = ?1"
          " ORDER BY display_order",
          property.to_string())
      .value();
}

// An empty result means that the column is NULL, which the tests expect for a property with no
// settings besides its options.
std::optional<std::string> stored_definition(sqlite::Database& db, const Uuid& property) {
  return std::get<0>(db.query_row<std::optional<std::string>>(
                           "SELECT definition_json FROM properties WHERE property_id = ?1", property.to_string())
                         .value());
}

// Turns a result into one string to compare. A success becomes "accepted", so a call that should
// have been refused fails with a readable difference.
template <class T>
std::string refusal(const Result<T>& result) {
  return result ? "accepted" : result.error();
}

class PropertyCreation : public DomainCommit {
 protected:
  // The display name is made from the name, "P p" by default, so it differs from the name in every
  // property created here.
  Result<PropertyDef> create(const Uuid& property, PropertyType kind, std::optional<PropertyConfig> config = {},
                             std::string name = "p") {
    return create_property(db, property.to_string(), name, "P " + name, kind, std::move(config));
  }
};

TEST_F(PropertyCreation, StatusWithoutOptionsGetsTheDefaultOptionsAndGivenOptionsStayAsGiven) {
  // No configuration is passed at all, so the three options found below come from the creation
  // itself.
  auto status = create(kP1, PropertyType::Status);
  ASSERT_TRUE(status) << status.error();
  EXPECT_EQ(stored_options(db, kP1),
            (std::vector<OptionRow>{{"Not Started", R"({"color":{"kind":"theme","token":"gray"}})", 0},
                                    {"In Progress", R"({"color":{"kind":"theme","token":"yellow"}})", 1},
                                    {"Done", R"({"color":{"kind":"theme","token":"green"}})", 2}}));
  // The options live in rows of their own, so they alone don't give the property a definition.
  EXPECT_EQ(stored_definition(db, kP1), std::nullopt);
  ASSERT_TRUE(status->config);
  ASSERT_EQ(status->config->options.size(), 3u);
  EXPECT_EQ(status->config->options[1].value, "In Progress");
  EXPECT_EQ(status->config->options[1].color, OptionColor(Theme{OptionThemeColor::Yellow}));
  EXPECT_EQ(status->config->options[2].sortOrder, 2);
  // The ids of default options are generated, so the test can ask only that they parse as UUIDs.
  EXPECT_TRUE(parse_uuid(status->config->options[0].id));

  // Given options are stored in list order, whatever their sort orders say; one with neither
  // colour nor icon has no presentation.
  PropertyConfig given;
  // The sort orders 7 and 3 would put "Now" first. Stored as 0 and 1 in list order, they leave
  // "Later" in front.
  given.options = {PropertyOption{kO2.to_string(), "Later", std::nullopt, std::string("clock"), 7},
                   PropertyOption{kO1.to_string(), "Now", std::nullopt, std::nullopt, 3}};
  auto custom = create(kP2, PropertyType::Status, given, "q");
  ASSERT_TRUE(custom) << custom.error();
  EXPECT_EQ(stored_options(db, kP2), (std::vector<OptionRow>{{"Later", R"({"icon":"clock"})", 0}, {"Now", std::nullopt, 1}}));
  EXPECT_EQ(custom->config->options[0].id, kO2.to_string());
  EXPECT_EQ(custom->config->options[0].icon, "clock");
  // Given as 3 and returned as 1: the definition handed back carries the stored order and not the
  // caller's.
  EXPECT_EQ(custom->config->options[1].sortOrder, 1);
}

TEST_F(PropertyCreation, FormulaRefusedByTheEngineCheckWritesNothing) {
  using formula::testing::definition;
  // Has to exist before the formula that refers to it, and before the snapshot, so that the
  // refused attempts are measured against a bundle that already holds it.
  ASSERT_TRUE(create(kP2, PropertyType::Number, std::nullopt, "n"));
  const std::string before = testing::bundle_contents(db);
  const std::string doubled_text = "prop(\"" + kP2.to_string() + "\") * 2";

  // Lets the declared output type be chosen apart from the text, so that the same formula can be
  // declared rightly or wrongly.
  auto with_formula = [](std::string_view text, formula::FormulaValueType output) {
    PropertyConfig config;
    config.formula = definition(text, std::move(output));
    return config;
  };
  struct Case {
    const char* name;
    std::optional<PropertyConfig> config;
    std::string message;
  };
  // A missing configuration and one without a formula end in the same message. The third formula
  // is sound in itself, but multiplying a number by 2 gives a number while text is declared.
  const std::vector<Case> cases = {
      {"no configuration", std::nullopt, "Formula configuration is required"},
      {"configuration without formula", PropertyConfig{}, "Formula configuration is required"},
      {"stale output type", with_formula(doubled_text, formula::testing::text_type()),
       "Formula output type is stale or invalid: declared text, inferred number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases use the same id as the accepted formula below, which could not be created if one
    // of them had left a row behind.
    EXPECT_EQ(refusal(create(kP1, PropertyType::Formula, c.config, "f")), c.message);
    EXPECT_EQ(testing::bundle_contents(db), before);
  }

  // The loaded number property is what the check infers from: the sound formula is stored.
  auto doubled = create(kP1, PropertyType::Formula, with_formula(doubled_text, formula::testing::number_type()), "f");
  ASSERT_TRUE(doubled) << doubled.error();
  ASSERT_TRUE(doubled->config && doubled->config->formula);
  EXPECT_EQ(doubled->config->formula->source, doubled_text);
  // Unlike a plain property, a formula has a definition, and the empty option list leaves no key
  // in it.
  EXPECT_EQ(stored_definition(db, kP1)->find("\"options\""), std::string::npos);
}

TEST_F(PropertyCreation, GlobalKindsEnableTheirSlotOnce) {
  // The id and names passed in are not used for a global kind: the result is called "tags" and
  // "Tags", not "P p".
  auto first = create(kP1, PropertyType::Tags);
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(first->id, "tags");
  EXPECT_EQ(first->displayName, "Tags");
  EXPECT_EQ(testing::stored_commit_revision(db), 1);

  // Asks under another id and gets the same definition back. The commit revision stays at 1, so
  // enabling a slot that is already enabled writes nothing.
  auto again = create(kP2, PropertyType::Tags);
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(*again, *first);
  EXPECT_EQ(testing::stored_commit_revision(db), 1);

  auto rating = create(kP2, PropertyType::Rating);
  ASSERT_TRUE(rating) << rating.error();
  EXPECT_EQ(rating->id, "rating");
  // In the table each global property has a UUID as its id and shows its kind in property_kind,
  // while the returned definitions use "tags" and "rating" as ids. Two rows for three requests
  // confirm that the repeated one added none.
  auto rows = db.query_rows<std::string, std::string>("SELECT property_id, property_kind FROM properties ORDER BY 1");
  EXPECT_EQ(rows.value(), (std::vector<std::tuple<std::string, std::string>>{
                              {"71756f72-6578-4a01-8a01-000000000001", "tags"},
                              {"71756f72-6578-4a01-8a01-000000000002", "rating"}}));
}

TEST_F(PropertyCreation, MalformedIdsAreRefusedBeforeAnythingIsWritten) {
  const std::string before = testing::bundle_contents(db);
  // Only the beginning is compared, because the rest of the message comes from the UUID parser.
  EXPECT_EQ(refusal(create_property(db, "not-a-uuid", "p", "P", PropertyType::Text, std::nullopt))
                .rfind("Invalid property ID not-a-uuid: ", 0),
            0u);
  PropertyConfig bad_option;
  // Here the property id is good and only the option's id is malformed, so the options have to be
  // checked before the property row is written.
  bad_option.options = {PropertyOption{"x1", "One", std::nullopt, std::nullopt, 0}};
  EXPECT_EQ(refusal(create(kP1, PropertyType::Select, bad_option)).rfind("Invalid option ID x1: ", 0), 0u);
  EXPECT_EQ(testing::bundle_contents(db), before);
}

// An id in upper case is stored in its canonical form; the created property is still found.
TEST_F(PropertyCreation, CreatedPropertyIsFoundWhenItsIdIsGivenInUpperCase) {
  // SQLite compares text byte by byte by default, so looking the new row up by the spelling given
  // here could miss it. The lookup has to use the canonical form.
  auto created = create_property(db, "ABCDEF00-0000-4000-8000-0000000000AB", "p", "P", PropertyType::Text,
                                 std::nullopt);
  ASSERT_TRUE(created) << created.error();
  EXPECT_EQ(created->id, "abcdef00-0000-4000-8000-0000000000ab");
}

TEST_F(PropertyCreation, DefinitionJsonHoldsOnlyTheSettingsBesidesOptions) {
  ASSERT_TRUE(create(kP1, PropertyType::Text));
  EXPECT_EQ(stored_definition(db, kP1), std::nullopt);

  PropertyConfig relation;
  relation.targetWorkspaceId = "ws-1";
  relation.relationDirection = workspace::RelationDirection::TwoWay;
  // A relation has no use for options. This one is given to show that the JSON leaves options out
  // for other kinds as well.
  relation.options = {PropertyOption{kO1.to_string(), "stray", std::nullopt, std::nullopt, 0}};
  auto created = create(kP2, PropertyType::Relation, relation, "r");
  ASSERT_TRUE(created) << created.error();
  // Only the two settings that were given appear; unset ones are left out and not written as null.
  EXPECT_EQ(stored_definition(db, kP2), R"({"targetWorkspaceId":"ws-1","relationDirection":"two-way"})");
  EXPECT_EQ(created->config->targetWorkspaceId, "ws-1");
}

TEST_F(DomainCommit, StoredRowsDecodeWithTheirOptionsAndUnreadablePresentationsGiveNone) {
  // The options are given twice with different content, once inside the JSON and once as rows, so
  // that the decoded result shows which source wins.
  must_commit(mutation::CreateProperty{kP1, "s", "S", PropertyType::Select,
                                       R"({"options":[{"id":"x","value":"from json","sortOrder":0}],"displayAs":"chip"})",
                                       std::string("list"),
                                       {StructuredNewOption{kO1, "kept", R"({"color":{"kind":"theme","token":"pink"}})"},
                                        StructuredNewOption{kO2, "plain", R"({"color":"pink","icon":"x"})"}}});
  must_commit(mutation::CreateProperty{kP2, "t", "T", PropertyType::Text, R"({"displayAs":5})", std::nullopt, {}});
  must_commit(mutation::EnableGlobalPropertySlot{GlobalSlot::Calendar});
  // Does two things: it puts this property last in the list, and it exceeds the largest 32-bit
  // value, 2147483647.
  testing::exec_sql(db, "UPDATE properties SET display_order = 3000000000 WHERE property_id = '" + kP1.to_string() + "'");

  auto rows = testing::listed(list_structured_properties(db));
  ASSERT_EQ(rows.size(), 3u);
  const StructuredProperty& select = rows.back();
  auto decoded = decode_property_row(db, select);
  ASSERT_TRUE(decoded) << decoded.error();
  // 3000000000 is clamped to the largest 32-bit value instead of wrapping round to a negative
  // number.
  EXPECT_EQ(decoded->sortOrder, 2147483647);
  EXPECT_EQ(decoded->icon, "list");
  ASSERT_TRUE(decoded->config);
  EXPECT_EQ(decoded->config->displayAs, "chip");
  // Two options and no "from json": the rows replace those in the JSON, while displayAs is still
  // taken from it.
  ASSERT_EQ(decoded->config->options.size(), 2u);
  EXPECT_EQ(decoded->config->options[0],
            (PropertyOption{kO1.to_string(), "kept", OptionColor(Theme{OptionThemeColor::Pink}), std::nullopt, 0}));
  // The colour is plain text where an object is expected, so the whole presentation is dropped,
  // the well-formed icon included. The option itself stays.
  EXPECT_EQ(decoded->config->options[1], (PropertyOption{kO2.to_string(), "plain", std::nullopt, std::nullopt, 1}));

  // A definition is treated more strictly than an option's presentation: a number for displayAs
  // makes the whole row fail.
  EXPECT_EQ(refusal(decode_property_row(db, rows[0])).rfind("Failed to decode config for property " + kP2.to_string() + ": ", 0), 0u);
  // One undecodable property fails the load of the entire list; it isn't skipped.
  EXPECT_EQ(refusal(load_property_definitions(db)).rfind("Failed to decode config for property ", 0), 0u);
}

TEST_F(DomainCommit, LoaderListsTheUsedGlobalPropertiesFirstThenTheBundlesOwn) {
  // The bundle's own properties and the global slots are created in turn, with Calendar before
  // Tags, so the expected list can't come from creation order alone.
  must_commit(mutation::CreateProperty{kP1, "a", "A", PropertyType::Text, std::nullopt, std::nullopt, {}});
  must_commit(mutation::EnableGlobalPropertySlot{GlobalSlot::Calendar});
  must_commit(mutation::CreateProperty{kP2, "b", "B", PropertyType::Number, std::nullopt, std::nullopt, {}});
  must_commit(mutation::EnableGlobalPropertySlot{GlobalSlot::Tags});

  auto defs = load_property_definitions(db);
  ASSERT_TRUE(defs) << defs.error();
  std::vector<std::string> ids;
  for (const PropertyDef& def : *defs) ids.push_back(def.id);
  // Tags stands before calendar although it was enabled later, so global properties follow a fixed
  // order. The bundle's own come after them in the order they were created.
  EXPECT_EQ(ids, (std::vector<std::string>{"tags", "calendar", kP1.to_string(), kP2.to_string()}));
  // A global property gets an empty configuration, while an own property stored without one has
  // none. Callers have to handle both forms.
  EXPECT_EQ(defs->front().config, PropertyConfig{});
  EXPECT_EQ((*defs)[2].config, std::nullopt);

  PropertyOption tag{"40000000-0000-4000-8000-000000000001", "red", std::nullopt, std::nullopt, 0};
  // Here the caller supplies the global definitions, and the tag option in them must still be
  // there after the stored configurations are loaded.
  auto with_tags = load_property_configs(db, workspace::builtin_global_property_defs({tag}));
  ASSERT_TRUE(with_tags) << with_tags.error();
  EXPECT_EQ(with_tags->front().config->options, std::vector<PropertyOption>{tag});
}

}  // namespace
}  // namespace quorex::folder_store::structured
