/*
 * Commits Structured Folder mutations to a real database and checks both the outcome and the rows
 * left behind. Setup steps go through `must_commit`; where a test inspects a refusal or a returned
 * change set it uses `commit`, often with `failure` turning the result into text. State is then
 * read back through raw SQL or the catalog readers. The steps of a test share one `db`, so
 * expected revisions, positions and times depend on the commits before them, and adding or moving
 * a step changes later numbers.
 */
#include "folder_store/structured/domain_mutations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "folder_store/structured/catalog_readers.h"
#include "folder_store/structured/domain_fixture.h"

namespace quorex::folder_store::structured {
namespace {

using testing::capsule;
using testing::DomainCommit;
using testing::ensure;
using testing::error_text;
using testing::id;
using testing::kM;
using testing::kO1;
using testing::kO2;
using testing::kO3;
using testing::kOtherFolder;
using testing::kP1;
using testing::kP2;
using testing::kP3;
using testing::kT1;
using testing::kT2;
using testing::kTarget;
using testing::kTime;

// Left undefined on purpose of use with tuples: a row type that is no std::tuple has no `run` and
// fails to compile.
template <class Row>
struct Query;
// Unpacks the tuple into the column types that query_rows takes, so std::tuple<std::string,
// std::int64_t> runs query_rows<std::string, std::int64_t>. The element order must match the
// SELECT list.
template <class... C>
struct Query<std::tuple<C...>> {
  static auto run(sqlite::Database& db, const std::string& sql) { return db.query_rows<C...>(sql); }
};

// Every row of a query, as tuples of the given row type.
template <class Row>
std::vector<Row> rows(sqlite::Database& db, const std::string& sql) {
  // A failed query is recorded as a test failure together with its SQL, and an empty list is
  // returned so the caller can carry on. An expectation of no rows therefore still fails through
  // the EXPECT_TRUE here.
  auto result = Query<Row>::run(db, sql);
  EXPECT_TRUE(result) << result.error().message << " in " << sql;
  return result.value_or(std::vector<Row>{});
}

// Lets a refusal be compared in a single expectation. An unexpected success becomes "<committed>",
// which matches none of the expected messages, so the comparison fails and shows what happened
// instead of reading an error that is not there.
std::string failure(StructuredResult<StructuredChangeSet> result) {
  return result ? "<committed>" : error_text(result.error());
}

TEST(DuplicateIds, EmptyAndSingleListsPassAndARepeatAnywhereFails) {
  testing::HomeEnv env;
  EXPECT_TRUE(check_unique_ids({}, "property reorder"));
  EXPECT_TRUE(check_unique_ids({kP1}, "property reorder"));
  EXPECT_TRUE(check_unique_ids({kP1, kP2, kP3}, "property reorder"));
  // The repeat sits at the two ends of the list, so a check that compared just neighbouring ids
  // would miss it. The second argument becomes the subject of the message.
  auto repeated = check_unique_ids({kP1, kP2, kP3, kP1}, "property reorder");
  ASSERT_FALSE(repeated);
  EXPECT_EQ(error_text(repeated.error()), "invalid profile store: property reorder contains duplicate IDs");
}

using MemberRow = std::tuple<std::string, std::string, std::int64_t, std::int64_t, std::optional<std::int64_t>,
                             std::optional<std::string>, std::int64_t, std::int64_t>;
// The columns follow MemberRow in order. With no WHERE clause, comparing against a one-element
// list also proves that the table holds exactly one member.
constexpr const char* kMemberRow =
    "SELECT relative_path, lifecycle, entity_revision, catalog_revision, observed_ctime_unix_ms,"
    " content_fingerprint, created_at_unix_ms, updated_at_unix_ms FROM members";

TEST_F(DomainCommit, EnsureMemberCreatesRefreshesRecordsAMoveAndRefusesAHeldPath) {
  auto observed = ensure("docs/a.txt");
  // This identity and the path are what the history row must show after the move further down.
  observed.platform_identity = "linux:1:2";
  observed.content_fingerprint = "fp";
  auto created = commit(observed, 1000);
  ASSERT_TRUE(created) << error_text(created.error());
  ASSERT_TRUE(created->member_id);
  Uuid member = *created->member_id;
  EXPECT_EQ(rows<std::tuple<std::string>>(db, "SELECT member_id FROM members"),
            (std::vector<std::tuple<std::string>>{{member.to_string()}}));
  // Both revisions start at 1, and the creation and update times both take the commit time. A
  // ctime that was not observed is stored as NULL.
  EXPECT_EQ(rows<MemberRow>(db, kMemberRow),
            (std::vector<MemberRow>{{"docs/a.txt", "active", 1, 1, std::nullopt, "fp", 1000, 1000}}));

  // Seen again without an id: the same member, refreshed; the fingerprint it no longer carries is erased.
  auto again = ensure("docs/a.txt");
  again.platform_identity = "linux:1:2";
  auto refreshed = commit(again, 2000);
  ASSERT_TRUE(refreshed);
  EXPECT_EQ(refreshed->member_id, member);
  // The refresh raises both revisions and moves the update time to 2000, while the creation time
  // stays at 1000.
  EXPECT_EQ(rows<MemberRow>(db, kMemberRow),
            (std::vector<MemberRow>{{"docs/a.txt", "active", 2, 2, std::nullopt, std::nullopt, 1000, 2000}}));
  // The path did not change, so a refresh alone leaves no history.
  EXPECT_TRUE(rows<std::tuple<std::string>>(db, "SELECT history_id FROM member_location_history").empty());

  // Marked missing, then found at a new path: one history row with the old path and identity.
  must_commit(mutation::SetMemberLifecycle{member, MemberLifecycle::Missing}, 3000);
  // The commit time 2500 lies before the stored 3000. Finding the member again also makes it
  // active, with no separate lifecycle mutation.
  ASSERT_TRUE(commit(ensure("moved/a.txt", member), 2500));
  // Revision 4 counts the creation, the refresh, the missing mark and the move. The update time
  // stays at 3000 because it does not go backwards.
  EXPECT_EQ(rows<MemberRow>(db, kMemberRow),
            (std::vector<MemberRow>{{"moved/a.txt", "active", 4, 4, std::nullopt, std::nullopt, 1000, 3000}}));
  using History = std::tuple<std::string, std::string, std::optional<std::string>, std::int64_t, std::int64_t, std::string>;
  // History takes the time of the move commit itself, 2500, for both ends of the interval, even
  // though the member row keeps the later 3000.
  EXPECT_EQ(rows<History>(db, "SELECT member_id, relative_path, platform_identity, observed_from_unix_ms,"
                              " observed_until_unix_ms, reason FROM member_location_history"),
            (std::vector<History>{{member.to_string(), "docs/a.txt", "linux:1:2", 2500, 2500, "refresh"}}));

  // A named member at a path another active member holds.
  const std::string before = testing::bundle_contents(db);
  // kM has no row at this point and the path belongs to the member moved above. A given id is not
  // silently exchanged for the id of the path's holder, as happens when no id is given.
  auto conflict = commit(ensure("moved/a.txt", kM));
  ASSERT_FALSE(conflict);
  EXPECT_EQ(testing::error_kind(conflict.error()), "Conflict");
  EXPECT_EQ(error_text(conflict.error()),
            "invalid profile store: Structured Folder conflict: active member path belongs to a different member");
  // Comparing the whole bundle shows that the refused commit left no partial write in any table it
  // covers.
  EXPECT_EQ(testing::bundle_contents(db), before);

  // A named id without a row on a free path is created with exactly that id.
  auto named = commit(ensure("b.txt", kM));
  ASSERT_TRUE(named);
  EXPECT_EQ(named->member_id, kM);
}

TEST_F(DomainCommit, EnsureMemberRangeAndLifecycleRefusals) {
  auto largest = ensure("big.bin");
  // This is 2^63 - 1, the largest value a signed 64-bit SQLite integer can hold. The next number
  // up, used below for size and mtime, has to be refused because it cannot be stored as a positive
  // integer.
  largest.observed_size = 9223372036854775807ULL;
  EXPECT_TRUE(commit(largest));
  auto too_big = ensure("bigger.bin");
  too_big.observed_size = 9223372036854775808ULL;
  EXPECT_EQ(failure(commit(too_big)), "invalid profile store: observed member size exceeds SQLite range");
  auto too_late = ensure("late.bin");
  too_late.observed_mtime_unix_ms = 9223372036854775808ULL;
  EXPECT_EQ(failure(commit(too_late)), "invalid profile store: observed member mtime exceeds SQLite range");
  // kM was not ensured in this test. Setting a lifecycle needs an existing row and does not create
  // one, unlike EnsureMember.
  EXPECT_EQ(failure(commit(mutation::SetMemberLifecycle{kM, MemberLifecycle::Deleted})),
            "invalid profile store: member does not exist");
}

TEST_F(DomainCommit, CellRevisionsGrowPerWriteAndRestartAfterAClear) {
  must_commit(ensure("a.txt", kM));
  must_commit(mutation::CreateProperty{.property_id = kP1, .name = "due", .display_name = "Due", .kind = PropertyType::Date});
  // Reports 0 when the cell has no scalar, so 0 stands for a cleared cell in the checks below;
  // stored values start at 1.
  auto revision = [&] {
    auto cell = read_structured_cell(db, kM, kP1).value();
    return cell.scalar ? cell.scalar->value_revision : 0;
  };
  // Without an end the date is stored under the kind "unix-ms" with a NULL end, and the false flag
  // becomes 0.
  must_commit(mutation::SetCell{.member_id = kM, .property_id = kP1, .value = StructuredDate{1000, std::nullopt, false}});
  EXPECT_EQ(revision(), 1);
  using Date = std::tuple<std::string, std::optional<std::int64_t>, std::optional<std::int64_t>, std::optional<std::int64_t>,
                          std::optional<std::string>>;
  EXPECT_EQ(rows<Date>(db, "SELECT value_kind, unix_ms_value, unix_ms_end_value, include_time, text_value FROM member_scalar_values"),
            (std::vector<Date>{{"unix-ms", 1000, std::nullopt, 0, std::nullopt}}));
  // Giving an end switches the stored kind to "unix-ms-range". The same row is overwritten, so the
  // query still returns one row while the revision goes to 2.
  must_commit(mutation::SetCell{.member_id = kM, .property_id = kP1, .value = StructuredDate{1000, 2000, true}});
  EXPECT_EQ(revision(), 2);
  EXPECT_EQ(rows<Date>(db, "SELECT value_kind, unix_ms_value, unix_ms_end_value, include_time, text_value FROM member_scalar_values"),
            (std::vector<Date>{{"unix-ms-range", 1000, 2000, 1, std::nullopt}}));
  // The end 500 lies before the start 1000, and it is a CHECK constraint of the table that refuses
  // it. Only the start of the message is compared, since the rest is SQLite's own text about the
  // constraint.
  EXPECT_TRUE(failure(commit(mutation::SetCell{.member_id = kM, .property_id = kP1, .value = StructuredDate{1000, 500, false}}))
                  .starts_with("failed to set Structured Folder scalar: CHECK constraint failed"));
  // The refused write did not use up a revision.
  EXPECT_EQ(revision(), 2);
  // `clear` wins over a value that comes with it.
  must_commit(mutation::SetCell{.member_id = kM, .property_id = kP1, .value = std::int64_t{3}, .clear = true});
  EXPECT_EQ(revision(), 0);
  // The clear dropped the counter along with the value, so this write gets revision 1 and not 3. A
  // revision is therefore not unique over the life of a cell.
  must_commit(mutation::SetCell{.member_id = kM, .property_id = kP1, .value = std::string("x")});
  EXPECT_EQ(revision(), 1);
  // NaN gets a message of its own here, in contrast to the bad date range above, which surfaces as
  // a constraint failure.
  EXPECT_EQ(failure(commit(mutation::SetCell{.member_id = kM, .property_id = kP1,
                                             .value = std::numeric_limits<double>::quiet_NaN()})),
            "invalid profile store: scalar number must be finite");
}

TEST_F(DomainCommit, CellOptionsMustBeDistinctOptionsOfTheCellsProperty) {
  must_commit(ensure("a.txt", kM));
  must_commit(mutation::CreateProperty{.property_id = kP1, .name = "a", .display_name = "A", .kind = PropertyType::MultiSelect,
                                       .options = {{kO1, "one", std::nullopt}, {kO2, "two", std::nullopt}}});
  must_commit(mutation::CreateProperty{.property_id = kP2, .name = "b", .display_name = "B", .kind = PropertyType::Select,
                                       .options = {{kO3, "three", std::nullopt}}});
  // kO1 is a valid option of kP1, so the repeat is the sole reason for this refusal.
  EXPECT_EQ(failure(commit(mutation::SetCell{.member_id = kM, .property_id = kP1, .option_ids = {kO1, kO1}})),
            "invalid profile store: cell option assignment contains duplicate IDs");
  // kO3 exists, but under kP2. An option of another property is reported the same way as one that
  // does not exist.
  EXPECT_EQ(failure(commit(mutation::SetCell{.member_id = kM, .property_id = kP1, .option_ids = {kO3}})),
            "invalid profile store: property option does not exist");
  // The ids are given as kO2, kO1 and read back as kO1, kO2: the order of the assignment is not
  // kept, unlike the order of relations.
  must_commit(mutation::SetCell{.member_id = kM, .property_id = kP1, .option_ids = {kO2, kO1}});
  auto cell = read_structured_cell(db, kM, kP1).value();
  // A cell that holds options has no scalar beside them.
  EXPECT_FALSE(cell.scalar);
  EXPECT_EQ(cell.option_ids, (std::vector<Uuid>{kO1, kO2}));
}

TEST_F(DomainCommit, RelationsAreReplacedWithOneRevisionPerWrite) {
  must_commit(ensure("a.txt", kM));
  must_commit(mutation::CreateProperty{.property_id = kP1, .name = "r", .display_name = "R", .kind = PropertyType::Relation});
  // The first link carries a pair id and its own JSON, the second neither, so both forms go
  // through the same write.
  std::vector<StructuredRelationLink> links = {{kOtherFolder, kTarget, R"({"t":1})", kT1, std::nullopt},
                                               {kOtherFolder, kM, "{}", std::nullopt, std::nullopt}};
  must_commit(mutation::SetRelations{kM, kP1, links});
  // Writing the same list again replaces the links instead of adding to them: there are still two,
  // and both stand at revision 2 although nothing in them changed.
  must_commit(mutation::SetRelations{kM, kP1, links});
  auto stored = list_structured_relations(db, kM, kP1).value();
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[0].entity_revision, 2);
  EXPECT_EQ(stored[1].entity_revision, 2);
  EXPECT_EQ(stored[0].target_member_id, kTarget);  // in the order written
  EXPECT_EQ(stored[0].pair_id, kT1);
  // An empty list is a valid value and removes the links of this cell.
  must_commit(mutation::SetRelations{kM, kP1, {}});
  EXPECT_TRUE(list_structured_relations(db, kM, kP1).value().empty());
}

TEST_F(DomainCommit, GlobalTagsKeepOnlyTheCapsulesSomeMemberUses) {
  const Uuid other = id("30000000-0000-4000-8000-000000000002");
  must_commit(ensure("a.txt", kM));
  must_commit(ensure("b.txt", other));
  // Two capsules are supplied but just kT1 is assigned. The capsule of kT2 is not stored, because
  // no member uses it yet.
  must_commit(mutation::SetGlobalTags{kM, {kT1}, {capsule(kT1, "one"), capsule(kT2, "two")}});
  auto labels = [&] {
    std::vector<std::string> out;
    for (auto& c : testing::listed(list_global_tag_capsules(db))) out.push_back(c.label);
    return out;
  };
  EXPECT_EQ(labels(), (std::vector<std::string>{"one"}));
  must_commit(mutation::SetGlobalTags{other, {kT2}, {capsule(kT2, "two")}});
  EXPECT_EQ(labels(), (std::vector<std::string>{"one", "two"}));
  // The repeated id is refused even though the capsule list is empty and kT1 is already stored.
  EXPECT_EQ(failure(commit(mutation::SetGlobalTags{kM, {kT1, kT1}, {}})),
            "invalid profile store: global tag assignment contains duplicate IDs");
  // kM was the last user of kT1, so that capsule goes with the assignment. The one for kT2 stays
  // because the other member still carries it.
  must_commit(mutation::SetGlobalTags{kM, {}, {}});
  EXPECT_EQ(labels(), (std::vector<std::string>{"two"}));

  // A later stored time is kept while the definition is taken.
  auto newer = capsule(kT2, "renamed", R"({"kind":"theme","token":"red"})");
  // The revision is taken as supplied: the row ends at 7, not at one more than the stored
  // revision.
  newer.definition_revision = 7;
  must_commit(mutation::SetGlobalTags{other, {kT2}, {newer}}, 500);
  using Capsule = std::tuple<std::string, std::int64_t, std::optional<std::string>, std::int64_t>;
  EXPECT_EQ(rows<Capsule>(db, "SELECT label, definition_revision, color_json, updated_at_unix_ms FROM global_tag_capsules"),
            (std::vector<Capsule>{{"renamed", 7, R"({"kind":"theme","token":"red"})", static_cast<std::int64_t>(kTime)}}));

  must_commit(mutation::SetGlobalScalar{.member_id = kM, .slot = GlobalSlot::Rating, .value = std::int64_t{5}});
  // A second write to the same slot overwrites the first, leaving one row with value 3 at revision
  // 2.
  must_commit(mutation::SetGlobalScalar{.member_id = kM, .slot = GlobalSlot::Rating, .value = std::int64_t{3}});
  auto scalars = list_global_scalar_values(db).value();
  ASSERT_EQ(scalars.size(), 1u);
  EXPECT_EQ(scalars[0].value.integer_value, 3);
  EXPECT_EQ(scalars[0].value.value_revision, 2);
  // With neither a value nor a clear flag, the mutation empties the slot.
  must_commit(mutation::SetGlobalScalar{.member_id = kM, .slot = GlobalSlot::Rating});
  EXPECT_TRUE(list_global_scalar_values(db).value().empty());
}

// Sorting by position makes the order and any gap visible, and the revision shows whether a move
// counted as a change of the definition.
std::vector<std::tuple<std::string, std::int64_t, std::int64_t>> property_order(sqlite::Database& db) {
  return rows<std::tuple<std::string, std::int64_t, std::int64_t>>(
      db, "SELECT name, display_order, definition_revision FROM properties ORDER BY display_order");
}

TEST_F(DomainCommit, PropertiesTakeTheNextPositionAndDeletesCompactThem) {
  for (auto [p, name] : {std::pair{kP1, "a"}, std::pair{kP2, "b"}, std::pair{kP3, "c"}}) {
    must_commit(mutation::CreateProperty{.property_id = p, .name = name, .display_name = name});
  }
  must_commit(ensure("a.txt", kM));
  must_commit(mutation::SetCell{.member_id = kM, .property_id = kP2, .value = std::string("v")});
  // "b" held position 1, so "c" closes up from 2 to 1. Its definition revision stays at 1: closing
  // a gap does not count as a change, whereas an explicit reorder does.
  must_commit(mutation::DeleteProperty{kP2});
  EXPECT_EQ(property_order(db), (std::vector<std::tuple<std::string, std::int64_t, std::int64_t>>{{"a", 0, 1}, {"c", 1, 1}}));
  // The deleted property takes its cell values with it.
  EXPECT_TRUE(rows<std::tuple<std::string>>(db, "SELECT member_id FROM member_scalar_values").empty());
  EXPECT_EQ(failure(commit(mutation::DeleteProperty{kP2})), "invalid profile store: property does not exist");

  // kP2 is free again after the delete, so it is the kind that causes the refusal and not the id.
  EXPECT_EQ(failure(commit(mutation::CreateProperty{.property_id = kP2, .name = "cal", .display_name = "Cal",
                                                    .kind = PropertyType::Calendar})),
            "invalid profile store: Tags, Rating, and Calendar are global property slots; use SetGlobalTags or SetGlobalScalar");
  // Takes position 2, after "a" at 0 and "c" at 1. A slot can be enabled once per folder.
  must_commit(mutation::EnableGlobalPropertySlot{GlobalSlot::Rating});
  EXPECT_EQ(failure(commit(mutation::EnableGlobalPropertySlot{GlobalSlot::Rating})),
            "invalid profile store: this Workspace Folder already has a Rating property");
  using Marker = std::tuple<std::string, std::string, std::string, std::optional<std::string>, std::int64_t>;
  // The caller passes just the slot; the id, name and display name of the marker are fixed by it.
  EXPECT_EQ(rows<Marker>(db, "SELECT property_id, name, display_name, definition_json, display_order FROM properties"
                             " WHERE property_kind = 'rating'"),
            (std::vector<Marker>{{"71756f72-6578-4a01-8a01-000000000002", "rating", "Rating", std::nullopt, 2}}));
}

TEST_F(DomainCommit, ReorderRefusalsComeInTheirOrder) {
  for (auto [p, name] : {std::pair{kP1, "a"}, std::pair{kP2, "b"}, std::pair{kP3, "c"}}) {
    must_commit(mutation::CreateProperty{.property_id = p, .name = name, .display_name = name});
  }
  const Uuid unknown = id("10000000-0000-4000-8000-0000000000ff");
  // Duplicates are found before the count is compared.
  EXPECT_EQ(failure(commit(mutation::ReorderProperties{{kP1, kP1}})),
            "invalid profile store: property reorder contains duplicate IDs");
  // Two distinct ids for three properties pass the duplicate check and fail on the count.
  EXPECT_EQ(failure(commit(mutation::ReorderProperties{{kP3, kP1}})),
            "invalid profile store: property reorder must include every property exactly once");
  // Three distinct ids pass both the duplicate and the count check, so the unknown id is what
  // remains to be found.
  EXPECT_EQ(failure(commit(mutation::ReorderProperties{{kP3, kP1, unknown}})),
            "invalid profile store: property does not exist");
  // All three properties change place here, and each goes from revision 1 to 2.
  must_commit(mutation::ReorderProperties{{kP3, kP1, kP2}});
  EXPECT_EQ(property_order(db),
            (std::vector<std::tuple<std::string, std::int64_t, std::int64_t>>{{"c", 0, 2}, {"a", 1, 2}, {"b", 2, 2}}));

  must_commit(mutation::AddPropertyOption{kP1, kO1, "one", std::nullopt});
  must_commit(mutation::AddPropertyOption{kP1, kO2, "two", std::nullopt});
  // Placed under the other property so that the last check below can name an option that exists
  // but is not one of kP1.
  must_commit(mutation::AddPropertyOption{kP2, kO3, "elsewhere", std::nullopt});
  EXPECT_EQ(failure(commit(mutation::ReorderPropertyOptions{kP1, {kO2, kO2}})),
            "invalid profile store: property option reorder contains duplicate IDs");
  EXPECT_EQ(failure(commit(mutation::ReorderPropertyOptions{kP1, {kO2}})),
            "invalid profile store: property option reorder must include every option exactly once");
  // The count of two is right and the ids differ, so this refusal comes from kO3 belonging to kP2.
  EXPECT_EQ(failure(commit(mutation::ReorderPropertyOptions{kP1, {kO2, kO3}})),
            "invalid profile store: property option does not exist");
}

TEST_F(DomainCommit, OptionsTakeTheNextPositionAndDeletesCompactThem) {
  // Options given at creation take their positions from the list, 0 and 1; the one added next
  // continues at 2.
  must_commit(mutation::CreateProperty{.property_id = kP1, .name = "s", .display_name = "S", .kind = PropertyType::Select,
                                       .options = {{kO1, "one", std::nullopt}, {kO2, "two", R"({"icon":"i"})"}}});
  must_commit(mutation::AddPropertyOption{kP1, kO3, "three", std::nullopt});
  auto order = [&] {
    std::vector<std::tuple<std::string, std::int64_t, std::int64_t>> out;
    for (auto& o : testing::listed(list_property_options(db, kP1))) out.emplace_back(o.label, o.display_order, o.option_revision);
    return out;
  };
  EXPECT_EQ(order(), (std::vector<std::tuple<std::string, std::int64_t, std::int64_t>>{{"one", 0, 1}, {"two", 1, 1}, {"three", 2, 1}}));
  // The option is named without its property. The two left close up to 0 and 1 and keep revision
  // 1.
  must_commit(mutation::DeletePropertyOption{kO1});
  EXPECT_EQ(order(), (std::vector<std::tuple<std::string, std::int64_t, std::int64_t>>{{"two", 0, 1}, {"three", 1, 1}}));
  // The missing presentation erases the stored JSON. This differs from UpdateProperty, where a
  // field that is left out keeps its value.
  must_commit(mutation::UpdatePropertyOption{kO2, "TWO", std::nullopt});
  auto options = list_property_options(db, kP1).value();
  EXPECT_EQ(options[0].label, "TWO");
  EXPECT_FALSE(options[0].presentation_json);
  EXPECT_EQ(options[0].option_revision, 2);
  EXPECT_EQ(failure(commit(mutation::DeletePropertyOption{kO1})), "invalid profile store: property option does not exist");
}

TEST_F(DomainCommit, UpdatePropertyKeepsWhatItIsNotGiven) {
  must_commit(mutation::CreateProperty{.property_id = kP1, .name = "n", .display_name = "N", .definition_json = R"({"a":1})",
                                       .icon = "star"},
              1000);
  using Row = std::tuple<std::string, std::optional<std::string>, std::optional<std::string>, std::int64_t, std::int64_t>;
  const char* sql = "SELECT display_name, icon, definition_json, definition_revision, updated_at_unix_ms FROM properties";
  // The icon is an optional inside an optional: an absent outer value means keep, while a present
  // outer value with an empty inner one, as here, means erase.
  must_commit(mutation::UpdateProperty{.property_id = kP1, .icon = std::make_optional(std::optional<std::string>())}, 2000);
  EXPECT_EQ(rows<Row>(db, sql), (std::vector<Row>{{"N", std::nullopt, R"({"a":1})", 2, 2000}}));
  // An update that gives no field still raises the revision to 3. Its time 1500 is earlier than
  // the stored 2000, so the later one stays.
  must_commit(mutation::UpdateProperty{.property_id = kP1}, 1500);
  EXPECT_EQ(rows<Row>(db, sql), (std::vector<Row>{{"N", std::nullopt, R"({"a":1})", 3, 2000}}));
  EXPECT_EQ(failure(commit(mutation::UpdateProperty{.property_id = kP2})), "invalid profile store: property does not exist");
}

}  // namespace
}  // namespace quorex::folder_store::structured
