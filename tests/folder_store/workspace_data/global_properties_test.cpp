/*
 * Pins down how the three built-in slots, tags, rating and calendar, behave across two databases.
 * Tag definitions live in the profile store (store), while a member's slot values and the capsules
 * that copy tag labels live in the folder database (db). A test usually adds tags to the store,
 * writes a value through write_global_slot_value, which takes both databases, then reads it back
 * from db alone. Refusal tests first store a good value and read it again afterwards, so that a
 * partial write would show.
 */
#include "folder_store/workspace_data/global_properties.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>
#include <tuple>

#include "folder_store/profile_database.h"
#include "folder_store/workspace_data/property_values.h"
#include "folder_store/workspace_data/workspace_fixture.h"
#include "workspace/model/stored_forms.h"

namespace quorex::workspace {
namespace {

using folder_store::GlobalTagRecord;
using testing::shown;
using testing::value_of;
using folder_store::GlobalTagUpsert;

const std::string kTagsUuid = "71756f72-6578-4a01-8a01-000000000001";

class GlobalProperties : public testing::WorkspaceTest {
 protected:
  // Draws a random id on each call, so the upsert adds a tag rather than changing one. A failure
  // is recorded without ending the test, and the nil id returned then keeps later lines from
  // reading an absent record.
  Uuid add_tag(const std::string& label, std::optional<std::string> color = std::nullopt) {
    auto stored = folder_store::upsert_global_tag(
        store, GlobalTagUpsert{Uuid::random_v4(), label, std::nullopt, std::move(color), 1, Uuid::random_v4()}, 10);
    EXPECT_TRUE(stored) << stored.error().message();
    return stored ? stored->tag_id : Uuid{};
  }
  std::vector<GlobalTagRecord> tags(bool include_retired) {
    return folder_store::list_global_tags(store, include_retired).value();
  }
  static PropertyValue number(double n) {
    PropertyValue value;
    value.valueNumber = n;
    return value;
  }
  // Keeps the order and the repeats of the ids it is given. The tag list test needs both, to show
  // that the write itself sorts and removes duplicates.
  static PropertyValue tag_list(std::initializer_list<Uuid> ids) {
    PropertyValue value;
    for (const Uuid& id : ids) value.selectedOptions.push_back(id.to_string());
    return value;
  }
  // The load has two layers: an error, or success with or without a value. An error fails the test
  // here and then reads as no value, so a nullopt in a test that passes means that nothing is
  // stored.
  std::optional<PropertyValue> read(const Uuid& m, GlobalSlot slot) {
    auto value = load_global_scalar_values(db, m, slot);
    EXPECT_TRUE(value) << value.error();
    return value.value_or(std::nullopt);
  }
  // With clear set, the stored value is removed whatever value holds. Without it, an empty
  // PropertyValue has the same effect.
  Status write(const Uuid& m, GlobalSlot slot, const PropertyValue& value, bool clear = false) {
    return write_global_slot_value(store, db, m, slot, value, clear);
  }
};

TEST(GlobalPropertyIds, SlotWordsAreExactAndEverythingElseMustBeAUuid) {
  struct Case {
    const char* text;
    const char* expected;  // canonical id, or the message
  };
  // The slot words are matched case by case, so "Tags" is refused although "tags" is known. UUIDs
  // are read more loosely: capitals, braces and missing hyphens are accepted, and the result is
  // printed in lower case with hyphens.
  const Case cases[] = {
      {"tags", "71756f72-6578-4a01-8a01-000000000001"},
      {"rating", "71756f72-6578-4a01-8a01-000000000002"},
      {"calendar", "71756f72-6578-4a01-8a01-000000000003"},
      {"{A0000000-0000-4000-8000-00000000000B}", "a0000000-0000-4000-8000-00000000000b"},
      {"a00000000000400080000000000000bb", "a0000000-0000-4000-8000-0000000000bb"},
      {"Tags", "Invalid property ID Tags: "},
      {"", "Invalid property ID : "},
  };
  for (const Case& c : cases) {
    auto parsed = parse_property_id(c.text);
    std::string got = parsed ? parsed->to_string() : parsed.error();
    // Compares a prefix because the refusals go on after the colon with the UUID parser's own
    // detail. For a good id the expected text is already the full 36 characters.
    EXPECT_TRUE(got.starts_with(c.expected)) << c.text << " gave " << got;
  }
}

TEST_F(GlobalProperties, BuiltInDefinitionsCarryTheProfileTagsAsOptions) {
  auto empty = build_global_tag_options(store);
  ASSERT_TRUE(empty) << empty.error();
  // With no tags in the profile, the tags definition still carries an empty config, while rating
  // and calendar have no config key.
  EXPECT_EQ(to_json_text((*empty)[0]), R"({"id":"tags","name":"tags","displayName":"Tags","type":"tags","config":{},"sortOrder":0})");
  EXPECT_EQ(to_json_text((*empty)[1]), R"({"id":"rating","name":"rating","displayName":"Rating","type":"rating","sortOrder":1})");
  EXPECT_EQ(to_json_text((*empty)[2]),
            R"({"id":"calendar","name":"calendar","displayName":"Calendar","type":"calendar","sortOrder":2})");

  // Added before "a" on purpose: the options must come out by label, not in the order of creation.
  // Its colour is JSON of a kind that is not recognised, which must cost the option its colour and
  // not the option itself.
  Uuid b = add_tag("b", std::string(R"({"kind":"neon"})"));
  Uuid a = add_tag("a", default_global_tag_color_json());
  Uuid retired = add_tag("c");
  ASSERT_TRUE(folder_store::retire_global_tag(store, retired, 20));
  auto defs = build_global_tag_options(store);
  ASSERT_TRUE(defs) << defs.error();
  // Two options from three tags: the retired "c" is left out, and the sort orders 0 and 1 run
  // without a gap.
  ASSERT_EQ((*defs)[0].config->options.size(), 2u);
  EXPECT_EQ((*defs)[0].config->options[0],
            (PropertyOption{a.to_string(), "a", OptionColor(option_color::Theme{OptionThemeColor::Gray}), {}, 0}));
  EXPECT_EQ((*defs)[0].config->options[1], (PropertyOption{b.to_string(), "b", std::nullopt, {}, 1}));
}

TEST_F(GlobalProperties, LabelsResolveIgnoringAsciiCaseOnly) {
  Uuid work = add_tag("work");
  Uuid wurk = add_tag("W\xC3\x96RK");  // WÖRK
  Uuid old = add_tag("old");
  ASSERT_TRUE(folder_store::retire_global_tag(store, old, 20));
  EXPECT_EQ(resolve_global_tag_by_label(store, "Work"), work);
  EXPECT_EQ(resolve_global_tag_by_label(store, "WORK"), work);
  // Three near misses that must each create a tag. The lower-case ö differs from Ö in its bytes
  // and only ASCII letters are folded, the trailing space is not trimmed, and a retired label is
  // not brought back.
  for (const char* fresh : {"W\xC3\xB6rk", "work ", "old"}) {
    auto id = resolve_global_tag_by_label(store, fresh);
    ASSERT_TRUE(id) << id.error();
    EXPECT_NE(*id, work);
    EXPECT_NE(*id, wurk);
    EXPECT_NE(*id, old);
  }
  auto profile = folder_store::read_profile_state(store).value();
  for (const GlobalTagRecord& tag : tags(false)) {
    // Skips the two tags made by add_tag, which have no colour and a random origin. What remains
    // was created by resolving a label, and must carry the default colour and this profile's id.
    if (tag.tag_id == work || tag.tag_id == wurk) continue;
    EXPECT_EQ(tag.color_json, default_global_tag_color_json()) << tag.label;
    EXPECT_EQ(tag.definition_revision, 1u);
    EXPECT_EQ(tag.origin_profile_id, profile.profile_id);
    EXPECT_EQ(tag.icon, std::nullopt);
  }
  // The two active tags from add_tag plus the three fresh ones make 5; the retired "old" is not
  // listed.
  EXPECT_EQ(tags(false).size(), 5u);
}

TEST_F(GlobalProperties, ConcurrentResolutionsOfOneNewLabelCreateOneTag) {
  // Sized before the threads start, so each thread writes its own element and the vector never
  // reallocates. The failing start value makes an element that was not filled fail the check
  // below.
  std::vector<Result<Uuid>> results(8, fail("not run"));
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < results.size(); ++i) {
    // The index is captured by value because the loop changes it while threads run. Odd threads
    // ask for "Urgent" and even ones for "urgent", so the race also crosses the case folding.
    threads.emplace_back([&, i] { results[i] = resolve_global_tag_by_label(store, i % 2 ? "Urgent" : "urgent"); });
  }
  for (auto& thread : threads) thread.join();
  for (const auto& result : results) {
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(*result, *results[0]);
  }
  // Retired tags are included in the count, so a duplicate that was created and then retired would
  // be noticed too.
  EXPECT_EQ(tags(true).size(), 1u);
}

TEST_F(GlobalProperties, RatingNumbersKeepTheirKindAndReadBack) {
  Uuid m = member("a.txt");
  struct Case {
    double number;
    const char* kind;
    double read_back;
  };
  // Whole numbers are kept as integers if they fit, and 2^63 counts as fitting although the
  // largest int64 is 2^63 - 1. That maximum becomes 2^63 again when turned into a double, so
  // nothing is lost on reading. 2^64 is too far out and stays real.
  const Case cases[] = {{4.0, "integer", 4.0},
                        {4.5, "real", 4.5},
                        {-0.0, "integer", 0.0},
                        {9223372036854775808.0, "integer", 9223372036854775807.0},
                        {-9223372036854775808.0, "integer", -9223372036854775808.0},
                        {1.8446744073709552e19, "real", 1.8446744073709552e19}};
  for (const Case& c : cases) {
    ASSERT_TRUE(write(m, GlobalSlot::Rating, number(c.number))) << c.number;
    // The query names no member, which works because one member is rated here and each write
    // replaces the row before it.
    auto [kind] = db.query_row<std::string>("SELECT value_kind FROM member_scalar_values WHERE global_slot = 'rating'")
                      .value();
    EXPECT_EQ(kind, c.kind) << c.number;
    EXPECT_EQ(read(m, GlobalSlot::Rating), number(c.read_back)) << c.number;
  }
}

TEST_F(GlobalProperties, ScalarRefusalsWriteNothing) {
  Uuid m = member("a.txt");
  // Gives the refused calendar write something to damage: the value 5 must still be there after
  // the loop.
  ASSERT_TRUE(write(m, GlobalSlot::Calendar, value_of(R"({"valueDate":5})")));
  struct Case {
    GlobalSlot slot;
    PropertyValue value;
    const char* message;
  };
  const Case cases[] = {
      {GlobalSlot::Rating, number(std::nan("")), "scalar number must be finite"},
      {GlobalSlot::Rating, number(std::numeric_limits<double>::infinity()), "scalar number must be finite"},
      {GlobalSlot::Calendar, value_of(R"({"valueDate":10,"valueDateEnd":9})"), "scalar date range ends before it starts"},
  };
  for (const Case& c : cases) {
    auto done = write(m, c.slot, c.value);
    ASSERT_FALSE(done) << c.message;
    EXPECT_EQ(done.error(), c.message);
  }
  // The time flag was not given in the write, and reads back as an explicit false.
  EXPECT_EQ(read(m, GlobalSlot::Calendar), value_of(R"({"valueDate":5,"valueDateIncludeTime":false})"));
  EXPECT_EQ(read(m, GlobalSlot::Rating), std::nullopt);

  // A range may start and end on the same value. Only an end below its start is refused, as with
  // 10 and 9 above.
  const PropertyValue same_day = value_of(R"({"valueDate":10,"valueDateEnd":10,"valueDateIncludeTime":true})");
  ASSERT_TRUE(write(m, GlobalSlot::Calendar, same_day));
  EXPECT_EQ(read(m, GlobalSlot::Calendar), same_day);
  ASSERT_TRUE(write(m, GlobalSlot::Calendar, PropertyValue{}));
  EXPECT_EQ(read(m, GlobalSlot::Calendar), std::nullopt);
}

TEST_F(GlobalProperties, TagListsAreStoredOnceEachWithCapsules) {
  Uuid m = member("a.txt");
  Uuid other = member("b.txt");
  Uuid a = add_tag("alpha");
  Uuid b = add_tag("beta");
  // Retiring a tag does not stop it from being assigned: beta is still stored below and gets its
  // capsule.
  ASSERT_TRUE(folder_store::retire_global_tag(store, b, 20));
  ASSERT_TRUE(write(m, GlobalSlot::Tags, tag_list({b, a, b})));
  ASSERT_TRUE(write(other, GlobalSlot::Tags, tag_list({a})));
  // The list reads back in id order, with the second b dropped. The ids are random, so the
  // expected order has to be worked out at run time.
  PropertyValue sorted = a < b ? tag_list({a, b}) : tag_list({b, a});
  EXPECT_EQ(read(m, GlobalSlot::Tags), sorted);
  auto capsules = db.query_rows<std::string, std::string>("SELECT tag_id, label FROM global_tag_capsules ORDER BY label")
                      .value();
  // One capsule per tag, not per use: alpha is on both members and has a single row.
  EXPECT_EQ(capsules, (std::vector<std::tuple<std::string, std::string>>{{a.to_string(), "alpha"},
                                                                          {b.to_string(), "beta"}}));

  auto all = load_global_slot_values(db, GlobalSlot::Tags);
  ASSERT_TRUE(all) << all.error();
  EXPECT_EQ(all->at(other), tag_list({a}));

  const Uuid unknown = Uuid::random_v4();
  struct Case {
    std::string entry;
    std::string message;
  };
  const Case refusals[] = {{"nope", "Invalid global tag ID nope: "},
                           {unknown.to_string(), "Unknown global tag ID " + unknown.to_string()}};
  for (const Case& c : refusals) {
    // The good tag comes first, so a write that stored entries as it went would change the list
    // before reaching the bad one.
    PropertyValue listed = tag_list({a});
    listed.selectedOptions.push_back(c.entry);
    auto done = write(m, GlobalSlot::Tags, listed);
    ASSERT_FALSE(done);
    EXPECT_TRUE(done.error().starts_with(c.message)) << done.error();
  }
  EXPECT_EQ(read(m, GlobalSlot::Tags), sorted);

  ASSERT_TRUE(write(m, GlobalSlot::Tags, PropertyValue{}));
  EXPECT_EQ(read(m, GlobalSlot::Tags), std::nullopt);
  // A list is passed together with the clear flag, to show that the flag wins.
  ASSERT_TRUE(write(other, GlobalSlot::Tags, tag_list({a}), true));
  EXPECT_EQ(read(other, GlobalSlot::Tags), std::nullopt);
}

// The filter works on rows already in memory and needs no database. A member without rows, here
// the nil id, gives an empty list and not an error.
TEST(MemberGlobalTagIds, KeepsTheMembersRowsInRowOrder) {
  const Uuid m1 = parse_uuid("30000000-0000-4000-8000-000000000001").value();
  const Uuid m2 = parse_uuid("30000000-0000-4000-8000-000000000002").value();
  const Uuid t1 = parse_uuid("40000000-0000-4000-8000-000000000001").value();
  const Uuid t2 = parse_uuid("40000000-0000-4000-8000-000000000002").value();
  std::vector<folder_store::structured::GlobalTagAssignment> rows = {{m1, t1}, {m1, t2}, {m2, t1}};
  EXPECT_EQ(member_global_tag_ids(rows, m1), (std::vector<std::string>{t1.to_string(), t2.to_string()}));
  EXPECT_EQ(member_global_tag_ids(rows, m2), std::vector<std::string>{t1.to_string()});
  EXPECT_EQ(member_global_tag_ids(rows, Uuid{}), std::vector<std::string>{});
}

}  // namespace
}  // namespace quorex::workspace
