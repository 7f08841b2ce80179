/*
 * Checks that tags, rating and calendar data kept in local properties moves into the global slots.
 * The fixture commits three members, and tests then seed the legacy rows mostly with raw SQL,
 * because the CreateProperty mutation refuses these kinds. After `convert` or `must_convert` has
 * run, they compare single tables or the whole bundle. A finished conversion leaves nothing for a
 * second run, and a refused one leaves the bundle unchanged, so both are checked by running it
 * again.
 */
#include "folder_store/structured/legacy_global_conversion.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "folder_store/structured/catalog_readers.h"
#include "folder_store/structured/domain_fixture.h"

namespace quorex::testing {
namespace {

const Uuid kM2 = id("30000000-0000-4000-8000-000000000002");
const Uuid kM3 = id("30000000-0000-4000-8000-000000000003");
// Ids of the seeded legacy properties. They differ from the marker ids below, which lets the tests
// tell a replaced property from one that was kept.
const Uuid kLegacyTags = id("a0000000-0000-4000-8000-000000000001");
const Uuid kLegacyRating = id("a0000000-0000-4000-8000-000000000002");
const Uuid kLegacyCalendar = id("a0000000-0000-4000-8000-000000000003");
// Fixed ids of the slot markers, which do not depend on the id of the legacy property they
// replace.
const std::string kTagsId = "71756f72-6578-4a01-8a01-000000000001";
const std::string kCalendarId = "71756f72-6578-4a01-8a01-000000000003";

// Adds raw-SQL seeding helpers to the commit fixture. The three members exist before a test
// starts, so values can be attached to them straight away.
class LegacyConversion : public DomainCommit {
 protected:
  void SetUp() override {
    DomainCommit::SetUp();
    must_commit(ensure("a.txt", kM));
    must_commit(ensure("b.txt", kM2));
    must_commit(ensure("c.txt", kM3));
  }

  // The INSERT names no columns, so the values must follow the column order of the table. The
  // display name is the name plus " shown"; the refusal message for a held slot name relies on
  // that.
  void property(const Uuid& property, const std::string& name, const std::string& kind, int order) {
    exec_sql(db, "INSERT INTO properties VALUES ('" + property.to_string() + "', '" + name + "', '" + name + " shown', '" +
                     kind + "', NULL, NULL, " + std::to_string(order) + ", 1, 1, 1)");
  }
  // `presentation` is pasted in as SQL, so the caller writes the quotes itself or passes NULL.
  void option(const Uuid& option, const Uuid& property, const std::string& label, const std::string& presentation) {
    exec_sql(db, "INSERT INTO property_options VALUES ('" + option.to_string() + "', '" + property.to_string() + "', '" +
                     label + "', " + presentation + ", 0, 1)");
  }
  // Seeds a local assignment, tied to a property and an option. The conversion has to turn it into
  // a row with the global slot 'tags' and a tag id.
  void assign(const Uuid& member, const Uuid& property, const Uuid& option) {
    exec_sql(db, "INSERT INTO member_option_values VALUES ('" + member.to_string() + "', '" + property.to_string() +
                     "', NULL, '" + option.to_string() + "', NULL)");
  }
  // A local integer value (`property`) or a slot's value (`slot`).
  void scalar(const Uuid& member, std::optional<Uuid> property, const char* slot, const std::string& kind_and_values) {
    // `kind_and_values` fills the last seven columns as raw SQL: "'integer', 4, NULL, NULL, NULL,
    // NULL, 3" is the integer 4 at revision 3. Callers give either a property or a slot and leave
    // the other empty.
    exec_sql(db, "INSERT INTO member_scalar_values (member_id, property_id, global_slot, value_kind, integer_value,"
                 " real_value, unix_ms_value, unix_ms_end_value, include_time, value_revision) VALUES ('" +
                     member.to_string() + "', " + (property ? "'" + property->to_string() + "'" : "NULL") + ", " +
                     (slot ? "'" + std::string(slot) + "'" : "NULL") + ", " + kind_and_values + ")");
  }

  // There are three outcomes: an error when refused, an empty optional when there is nothing to
  // convert, and a change set when something was converted.
  StructuredResult<std::optional<StructuredChangeSet>> convert(std::uint64_t time = kTime) {
    return convert_legacy_global_properties(db, kProfile, time);
  }
  // An error also comes back as an empty optional, but it has been recorded as a failure by then.
  // An empty result in a passing test thus means there was nothing to do.
  std::optional<StructuredChangeSet> must_convert() {
    auto done = convert();
    EXPECT_TRUE(done) << error_text(done.error());
    return done.value_or(std::nullopt);
  }

  // Calls with several column types need an extra pair of parentheses inside EXPECT_EQ, since the
  // macro would otherwise split its arguments at the commas of the template list.
  template <class... C>
  std::vector<std::tuple<C...>> rows(const std::string& sql) {
    auto result = db.query_rows<C...>(sql);
    EXPECT_TRUE(result) << result.error().message << " in " << sql;
    return result.value_or(std::vector<std::tuple<C...>>{});
  }
  // The id is a second sort key, so the result stays fixed even if two properties share a
  // position.
  std::vector<std::tuple<std::string, std::string, std::int64_t>> properties() {
    return rows<std::string, std::string, std::int64_t>(
        "SELECT property_id, name, display_order FROM properties ORDER BY display_order, property_id");
  }
};

TEST_F(LegacyConversion, ABundleWithOnlyTheSlotMarkersIsLeftUntouched) {
  // Markers have the same property kinds as legacy properties, so the kind alone cannot decide
  // what gets converted.
  for (GlobalSlot slot : {GlobalSlot::Tags, GlobalSlot::Rating, GlobalSlot::Calendar}) {
    must_commit(mutation::EnableGlobalPropertySlot{slot});
  }
  const std::string before = bundle_contents(db);
  // The second time, 2^63, is too large for SQLite and is refused when there is work to do. Here
  // it passes, because nothing has to be stored.
  for (std::uint64_t time : {kTime, std::uint64_t{1} << 63}) {
    auto done = convert(time);
    ASSERT_TRUE(done) << error_text(done.error());
    EXPECT_EQ(*done, std::nullopt);
  }
  EXPECT_EQ(bundle_contents(db), before);
}

TEST_F(LegacyConversion, LegacyTagOptionsBecomeCapsulesAndGlobalAssignments) {
  const Uuid a = kO1, b = kO2, plain = kO3, unread = id("20000000-0000-4000-8000-000000000004");
  // The positions 0, 5 and 9 leave gaps on purpose of the check below: they must come out as 0, 1
  // and 2, with the marker between the two text properties where the legacy one stood.
  property(kP1, "first", "text", 0);
  property(kLegacyTags, "old-tags", "tags", 5);
  property(kP2, "last", "text", 9);
  // The colour has its token before its kind; the stored capsule is expected with the kind first,
  // so the JSON is written anew and not copied.
  option(a, kLegacyTags, "A", R"('{"icon":"star","color":{"token":"red","kind":"theme"}}')");
  // This option is assigned to no member, and so it must not become a capsule.
  option(b, kLegacyTags, "B", "NULL");
  // A colour that is no object and an empty icon give neither; unreadable text gives neither.
  option(plain, kLegacyTags, "Plain", R"('{"icon":"","color":"red"}')");
  // The table's checks would refuse text that is not JSON. They are switched off for this one
  // insert and on again before the rest.
  exec_sql(db, "PRAGMA ignore_check_constraints = ON");
  option(unread, kLegacyTags, "Unread", "'{not json'");
  exec_sql(db, "PRAGMA ignore_check_constraints = OFF");
  assign(kM, kLegacyTags, a);
  assign(kM2, kLegacyTags, a);
  assign(kM2, kLegacyTags, plain);
  assign(kM3, kLegacyTags, unread);
  assign(kM3, kLegacyTags, a);
  // kM3 already carries the global tag of option A: that copy is skipped.
  must_commit(mutation::SetGlobalTags{kM3, {a}, {capsule(a, "A before")}});
  // Read after the seeding, since SetGlobalTags above is a commit of its own. The difference of 1
  // below then belongs to the conversion alone.
  const auto revision = stored_commit_revision(db);

  auto change = must_convert();
  ASSERT_TRUE(change);
  // The change names the legacy property that was removed, not the marker that takes its place.
  EXPECT_EQ(change->affected_json, R"([{"kind":"legacy-global-convert","propertyIds":[")" + kLegacyTags.to_string() +
                                       R"("]}])");
  EXPECT_EQ(change->commit_revision, static_cast<std::uint64_t>(revision + 1));
  // The conversion covers the whole folder, so its change set carries neither an operation nor a
  // member.
  EXPECT_EQ(change->operation_id, std::nullopt);
  EXPECT_EQ(change->member_id, std::nullopt);
  EXPECT_EQ(stored_commit_revision(db), revision + 1);

  using Capsule = std::tuple<std::string, std::string, std::int64_t, std::string, std::optional<std::string>,
                             std::optional<std::string>>;
  // The old option ids live on as tag ids, with the converting profile as their origin. Option A
  // replaces the label "A before" stored earlier, and B is absent because no member used it.
  EXPECT_EQ((rows<std::string, std::string, std::int64_t, std::string, std::optional<std::string>,
                  std::optional<std::string>>(
                "SELECT tag_id, origin_profile_id, definition_revision, label, icon, color_json"
                " FROM global_tag_capsules ORDER BY tag_id")),
            (std::vector<Capsule>{
                {a.to_string(), kProfile.to_string(), 1, "A", "star", R"({"kind":"theme","token":"red"})"},
                {plain.to_string(), kProfile.to_string(), 1, "Plain", std::nullopt, std::nullopt},
                {unread.to_string(), kProfile.to_string(), 1, "Unread", std::nullopt, std::nullopt},
            }));
  using Assignment = std::tuple<std::string, std::string>;
  // Six sources give five rows: kM3 had option A both locally and globally, and the pair appears
  // once.
  EXPECT_EQ((rows<std::string, std::string>("SELECT member_id, tag_id FROM member_option_values"
                                            " WHERE global_slot = 'tags' ORDER BY member_id, tag_id")),
            (std::vector<Assignment>{{kM.to_string(), a.to_string()},
                                     {kM2.to_string(), a.to_string()},
                                     {kM2.to_string(), plain.to_string()},
                                     {kM3.to_string(), a.to_string()},
                                     {kM3.to_string(), unread.to_string()}}));
  // No local remains are left: the options and their assignments go together with the legacy
  // property.
  EXPECT_TRUE((rows<std::string>("SELECT option_id FROM property_options")).empty());
  EXPECT_TRUE((rows<std::string>("SELECT member_id FROM member_option_values WHERE property_id IS NOT NULL")).empty());
  using Property = std::tuple<std::string, std::string, std::int64_t>;
  EXPECT_EQ(properties(), (std::vector<Property>{{kP1.to_string(), "first", 0},
                                                  {kTagsId, "tags", 1},
                                                  {kP2.to_string(), "last", 2}}));

  // Converted once: later runs find nothing to do.
  const std::string after = bundle_contents(db);
  EXPECT_EQ(must_convert(), std::nullopt);
  EXPECT_EQ(bundle_contents(db), after);
}

TEST_F(LegacyConversion, RatingAndCalendarValuesMoveIntoTheirSlotsAndASlotValueIsKept) {
  // The marker exists before the conversion, so the legacy rating has to merge into it and not
  // bring a second one.
  must_commit(mutation::EnableGlobalPropertySlot{GlobalSlot::Rating});  // position 0
  property(kP1, "x", "text", 1);
  property(kLegacyRating, "stars", "rating", 2);
  property(kLegacyCalendar, "when", "calendar", 3);
  scalar(kM, kLegacyRating, nullptr, "'integer', 4, NULL, NULL, NULL, NULL, 3");
  scalar(kM2, kLegacyRating, nullptr, "'real', NULL, 2.5, NULL, NULL, NULL, 1");
  // kM3 has a legacy rating of 1 and, from the next line, a slot rating of 5. The slot value wins
  // and the legacy one is dropped.
  scalar(kM3, kLegacyRating, nullptr, "'integer', 1, NULL, NULL, NULL, NULL, 1");
  scalar(kM3, std::nullopt, "rating", "'integer', 5, NULL, NULL, NULL, NULL, 2");
  scalar(kM, kLegacyCalendar, nullptr, "'unix-ms-range', NULL, NULL, 100, 200, 1, 4");

  auto change = must_convert();
  ASSERT_TRUE(change);
  // Both properties are reported in one entry of a single change.
  EXPECT_EQ(change->affected_json, R"([{"kind":"legacy-global-convert","propertyIds":[")" +
                                       kLegacyRating.to_string() + R"(",")" + kLegacyCalendar.to_string() + R"("]}])");
  using Value = std::tuple<std::string, std::string, std::string, std::optional<std::int64_t>, std::optional<double>,
                           std::optional<std::int64_t>, std::optional<std::int64_t>, std::optional<std::int64_t>,
                           std::int64_t>;
  // Moved values keep their kind and revision: the rating 4 stays at 3 and the calendar range at
  // 4, where a fresh write would start at 1. The real 2.5 is not rounded to an integer.
  EXPECT_EQ((rows<std::string, std::string, std::string, std::optional<std::int64_t>, std::optional<double>,
                  std::optional<std::int64_t>, std::optional<std::int64_t>, std::optional<std::int64_t>,
                  std::int64_t>(
                "SELECT member_id, global_slot, value_kind, integer_value, real_value, unix_ms_value,"
                " unix_ms_end_value, include_time, value_revision FROM member_scalar_values"
                " ORDER BY global_slot, member_id")),
            (std::vector<Value>{
                {kM.to_string(), "calendar", "unix-ms-range", std::nullopt, std::nullopt, 100, 200, 1, 4},
                {kM.to_string(), "rating", "integer", 4, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 3},
                {kM2.to_string(), "rating", "real", std::nullopt, 2.5, std::nullopt, std::nullopt, std::nullopt, 1},
                {kM3.to_string(), "rating", "integer", 5, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 2},
            }));
  // The Rating marker stays the only one; the Calendar marker goes to the end.
  using Property = std::tuple<std::string, std::string, std::int64_t>;
  // Removing the legacy properties at 2 and 3 leaves "rating" at 0 and "x" at 1, so the new marker
  // lands on 2.
  EXPECT_EQ(properties(), (std::vector<Property>{{kRatingId, "rating", 0},
                                                  {kP1.to_string(), "x", 1},
                                                  {kCalendarId, "calendar", 2}}));
}

TEST_F(LegacyConversion, APropertyAtTheMarkerPositionIsOrderedByIdAfterCompaction) {
  // This id sorts before the tags marker's, which decides the tie below.
  const Uuid low = id("00000000-0000-4000-8000-000000000001");
  property(kP1, "x", "text", 0);
  property(kLegacyTags, "old-tags", "tags", 1);
  property(low, "y", "text", 2);
  ASSERT_TRUE(must_convert());
  using Property = std::tuple<std::string, std::string, std::int64_t>;
  // Once the legacy property at 1 is gone, "y" closes up from 2 to 1 and meets the marker there.
  // The lower id goes first, so "y" keeps 1 and the marker moves to 2.
  EXPECT_EQ(properties(), (std::vector<Property>{{kP1.to_string(), "x", 0},
                                                  {low.to_string(), "y", 1},
                                                  {kTagsId, "tags", 2}}));
}

// A refused conversion stores nothing, so the next inspection starts again from the same bundle.
TEST_F(LegacyConversion, RefusedConversionsLeaveTheBundleAsItWas) {
  struct Case {
    const char* name;
    // Runs inside the loop and not when the table is built, so the rows of one case are not yet
    // present while another is tested.
    std::function<void()> seed;
    std::uint64_t time;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"slot name held by a local property",
       [&] {
         // An ordinary number property that happens to be named "rating". The marker needs that
         // name, so the conversion stops and tells the user which property to rename, by its
         // display name.
         property(kP1, "rating", "number", 0);
         property(kLegacyRating, "stars", "rating", 1);
         scalar(kM, kLegacyRating, nullptr, "'integer', 4, NULL, NULL, NULL, NULL, 1");
       },
       kTime,
       "invalid profile store: the property \"rating shown\" holds the name \"rating\" of the global Rating"
       " property; renaming it frees the slot"},
      {"time beyond SQLite",
       [&] { property(kLegacyTags, "old-tags", "tags", 0); },
       std::uint64_t{1} << 63,
       "invalid profile store: convert timestamp exceeds SQLite range"},
  };
  for (const Case& c : cases) {
    // The assertions below are shared by the cases, so a failure needs the case name to be traced.
    SCOPED_TRACE(c.name);
    // The cases share one database; properties left by the case before would change what this one
    // converts.
    exec_sql(db, "DELETE FROM properties");
    c.seed();
    // Taken after the seeding, so that it shows exactly what the conversion was given.
    const std::string before = bundle_contents(db);
    // The second attempt must meet the same refusal. Had the first one stored a part of its work,
    // either the message or the bundle could differ.
    for (int attempt = 0; attempt < 2; ++attempt) {
      auto refused = convert(c.time);
      ASSERT_FALSE(refused);
      EXPECT_EQ(error_text(refused.error()), c.message);
      EXPECT_EQ(bundle_contents(db), before);
    }
  }
}

}  // namespace
}  // namespace quorex::testing
