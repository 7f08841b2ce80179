/*
 * Runs mutations through the DomainCommit fixture, then reads the same database back through the
 * catalog readers, so an expectation covers both the stored row and the order in which a listing
 * returns it. The first test needs no database: it checks the text forms of the stored
 * enumerations in both directions. The last one goes around the mutations with raw SQL, because it
 * needs a member id that the readers cannot parse.
 */
#include "folder_store/structured/catalog_readers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
using testing::kP1;
using testing::kP2;
using testing::kT1;
using testing::kT2;

TEST(StoredEnumerations, ParseOnlyTheirExactSpelling) {
  testing::HomeEnv env;
  EXPECT_EQ(parse_property_kind("multi-select").value(), PropertyKind::MultiSelect);
  EXPECT_EQ(property_kind_name(PropertyKind::MultiSelect), "multi-select");
  EXPECT_EQ(property_kind_name(PropertyKind::Formula), "formula");
  // Matching is exact in case and punctuation, and the error repeats the refused text unchanged.
  EXPECT_EQ(error_text(parse_property_kind("multiSelect").error()), "invalid profile store: unsupported property kind: multiSelect");
  EXPECT_EQ(parse_global_slot("calendar").value(), GlobalSlot::Calendar);
  EXPECT_EQ(error_text(parse_global_slot("Tags").error()), "invalid profile store: unsupported global slot: Tags");
  EXPECT_EQ(error_text(parse_member_kind("File").error()), "invalid profile store: unsupported member kind: File");
  EXPECT_EQ(error_text(parse_member_lifecycle("gone").error()),
            "invalid profile store: unsupported member lifecycle: gone");
  // Round trip through the name: every value from 0 to 14 must be a kind whose name parses back to
  // it. A kind numbered 15 or higher is not covered until this bound is raised.
  for (int i = 0; i < 15; ++i) {
    auto kind = static_cast<PropertyKind>(i);
    EXPECT_EQ(parse_property_kind(property_kind_name(kind)).value(), kind);
  }
}

TEST_F(DomainCommit, MemberReadersUseBinaryOrderAndOnlyActivePaths) {
  must_commit(ensure("b.txt"));
  must_commit(ensure("B.txt"));
  must_commit(ensure("a/z.txt", kM));
  // Deleting keeps the row. The full listing and the lookup by id still return the member; only
  // the lookup by path stops finding it.
  must_commit(mutation::SetMemberLifecycle{kM, MemberLifecycle::Deleted});

  std::vector<std::string> paths;
  for (auto& member : testing::listed(list_structured_folder_members(db))) paths.push_back(member.relative_path);
  // Byte order: 'B' (0x42) sorts before 'a' (0x61), which sorts before 'b' (0x62). An order that
  // ignored case would put a/z.txt first.
  EXPECT_EQ(paths, (std::vector<std::string>{"B.txt", "a/z.txt", "b.txt"}));

  EXPECT_FALSE(read_member_by_path(db, "a/z.txt").value());
  auto by_id = read_member_by_id(db, kM).value();
  ASSERT_TRUE(by_id);
  EXPECT_EQ(by_id->lifecycle, MemberLifecycle::Deleted);
  EXPECT_EQ(by_id->basename, "z.txt");
  // The entity revision counts changes to this member, not commits: creation gives 1 and the
  // lifecycle change 2, although four commits have been made by now.
  EXPECT_EQ(by_id->entity_revision, 2);
  EXPECT_FALSE(read_member_by_id(db, id("30000000-0000-4000-8000-0000000000ff")).value());
  EXPECT_EQ(read_member_by_path(db, "B.txt").value()->relative_path, "B.txt");
}

TEST_F(DomainCommit, CellCapsuleAndGlobalReadersReturnTheirFixedOrders) {
  must_commit(ensure("a.txt", kM));
  must_commit(mutation::CreateProperty{.property_id = kP1, .name = "m", .display_name = "M", .kind = PropertyType::MultiSelect,
                                       .options = {{kO2, "two", std::nullopt}, {kO1, "one", std::nullopt}}});
  // A cell that was never written reads as a success with no scalar and no options, not as an
  // error.
  EXPECT_FALSE(read_structured_cell(db, kM, kP1).value().scalar);
  EXPECT_TRUE(read_structured_cell(db, kM, kP1).value().option_ids.empty());

  // The labels run against the ids: kT2 is "a" and kT1 is "b". Label order and id order therefore
  // differ, and neither listing below can pass with the other's sort.
  must_commit(mutation::SetGlobalTags{kM, {kT2, kT1}, {capsule(kT2, "a"), capsule(kT1, "b")}});
  std::vector<Uuid> tags;
  for (auto& c : testing::listed(list_global_tag_capsules(db))) tags.push_back(c.tag_id);
  EXPECT_EQ(tags, (std::vector<Uuid>{kT2, kT1}));  // by label
  std::vector<Uuid> assigned;
  for (auto& a : testing::listed(list_global_tag_assignments(db))) assigned.push_back(a.tag_id);
  EXPECT_EQ(assigned, (std::vector<Uuid>{kT1, kT2}));  // by tag id

  // This local scalar must stay out of the global listing, which is why the size expected below is
  // 2 and not 3.
  must_commit(mutation::SetCell{.member_id = kM, .property_id = kP1, .value = std::string("local")});
  must_commit(mutation::SetGlobalScalar{.member_id = kM, .slot = GlobalSlot::Calendar,
                                        .value = StructuredDate{5, std::nullopt, true}});
  must_commit(mutation::SetGlobalScalar{.member_id = kM, .slot = GlobalSlot::Rating, .value = std::int64_t{2}});
  auto globals = list_global_scalar_values(db).value();
  ASSERT_EQ(globals.size(), 2u);
  EXPECT_EQ(globals[0].global_slot, GlobalSlot::Calendar);  // "calendar" < "rating"
  EXPECT_EQ(globals[0].value.value_kind, "unix-ms");
  EXPECT_EQ(globals[0].value.include_time, true);
  EXPECT_EQ(globals[1].global_slot, GlobalSlot::Rating);
}

TEST_F(DomainCommit, ListingsOfEveryCellComeInMemberThenPropertyOrderWhateverOrderTheyWereWrittenIn) {
  const Uuid later = id("30000000-0000-4000-8000-000000000002");
  const Uuid gone = id("30000000-0000-4000-8000-000000000003");
  must_commit(ensure("z.txt", later));
  must_commit(ensure("a.txt", kM));
  must_commit(ensure("gone.txt", gone));
  // A missing member is not active, so gone.txt must be absent from the active paths at the end.
  must_commit(mutation::SetMemberLifecycle{gone, MemberLifecycle::Missing});
  for (const Uuid& property : {kP1, kP2}) {
    must_commit(mutation::CreateProperty{.property_id = property, .name = property.to_string(),
                                         .display_name = property.to_string(), .kind = PropertyType::Text});
  }
  // Cells are written as (later, kP2), (later, kP1), (kM, kP2), (kM, kP1), the exact reverse of
  // the expected listing, so insertion order cannot pass for the sort.
  for (const Uuid& member : {later, kM}) {
    for (const Uuid& property : {kP2, kP1}) {
      must_commit(mutation::SetCell{.member_id = member, .property_id = property, .value = std::string("v")});
    }
  }
  std::vector<std::pair<Uuid, Uuid>> cells;
  for (auto& row : testing::listed(list_local_scalar_values(db))) cells.emplace_back(row.member_id, row.property_id);
  EXPECT_EQ(cells, (std::vector<std::pair<Uuid, Uuid>>{{kM, kP1}, {kM, kP2}, {later, kP1}, {later, kP2}}));
  std::vector<std::pair<Uuid, std::string>> members;
  for (auto& member : testing::listed(list_active_member_paths(db))) {
    members.emplace_back(member.member_id, member.relative_path);
  }
  EXPECT_EQ(members, (std::vector<std::pair<Uuid, std::string>>{{kM, "a.txt"}, {later, "z.txt"}}));
}

TEST_F(DomainCommit, ReadersFailOnAMalformedStoredIdWithItsLabel) {
  must_commit(ensure("a.txt", kM));
  // CHECK constraints are suspended for this one update so that the malformed id can be stored,
  // then enforced again.
  testing::exec_sql(db, "PRAGMA ignore_check_constraints = ON;"
                        " UPDATE members SET member_id = 'not-a-member-id' WHERE member_id = '" + kM.to_string() + "';"
                        " PRAGMA ignore_check_constraints = OFF");
  auto listed = list_structured_folder_members(db);
  ASSERT_FALSE(listed);
  EXPECT_EQ(error_text(listed.error()),
            "invalid profile store: malformed member ID: " + parse_uuid("not-a-member-id").error());
  auto paths = list_active_member_paths(db);
  ASSERT_FALSE(paths);
  EXPECT_EQ(error_text(paths.error()), error_text(listed.error()));
  // The path still matches a row, but its id cannot be parsed. The reader has to report that as an
  // error and not answer "no such member".
  auto by_path = read_member_by_path(db, "a.txt");
  ASSERT_FALSE(by_path);
  EXPECT_EQ(testing::error_kind(by_path.error()), "Invalid");
}

}  // namespace
}  // namespace quorex::folder_store::structured
