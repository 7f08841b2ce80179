/*
 * Sets a member's relation cell and carries the change over to the counterpart property of its
 * targets. The sync receives the targets that a.txt had before and has now, and edits the back
 * cell of the members that are in just one of the two lists. The tests read the cells back by file
 * name and use the commit revision to see whether anything was written.
 */
#include "folder_store/workspace_access/relation_writers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "folder_store/workspace_data/bundle_values.h"
#include "folder_store/workspace_data/value_reads.h"

namespace quorex::folder_store {
namespace {

using workspace::PropertyType;
using workspace::RelationTarget;

// Source and counterpart share one bundle here: the counterpart property points back at
// members of the same folder, which is all the sync reads.
class RelationWriters : public testing::BundleValuesTest {
 protected:
  void SetUp() override {
    BundleValuesTest::SetUp();
    if (HasFatalFailure()) return;
    for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt"}) file(name);
    links = property("links", PropertyType::Relation);
    back = property("back", PropertyType::Relation);
    a = member("a.txt");
    b = member("b.txt");
    c = member("c.txt");
    d = member("d.txt");
  }
  std::string path(const std::string& relative) { return (content / relative).native(); }
  // Gives the file names in one cell. A failed read also gives an empty list, but it has been
  // recorded as a failure by then.
  std::vector<std::string> linked(const Uuid& member_id, const Uuid& property_id) {
    auto targets = workspace::list_cell_relation_targets(db, member_id.to_string(), property_id.to_string());
    EXPECT_TRUE(targets) << targets.error();
    std::vector<std::string> names;
    for (const auto& t : targets.value_or(std::vector<RelationTarget>{})) names.push_back(t.filename);
    // Rows come in target id order, not in the order they were written.
    std::sort(names.begin(), names.end());
    return names;
  }
  // An unchanged number across a call shows that the call committed nothing.
  std::int64_t commit_revision() {
    return std::get<0>(db.query_row<std::int64_t>("SELECT commit_revision FROM workspace_state").value());
  }
  // The source is always a.txt; the two lists are its targets before and after a change.
  Result<std::vector<workspace::WorkspaceMutationResult>> sync(const std::vector<RelationTarget>& old_targets,
                                                               const std::vector<RelationTarget>& new_targets) {
    return sync_reciprocal_relations(db, descriptor, back.to_string(), target(a, "a.txt"), old_targets, new_targets);
  }
  Uuid links, back, a, b, c, d;
};

TEST_F(RelationWriters, SetReplacesTheRowsAndRefusesDerivedProperties) {
  file("new.txt");
  auto set = set_member_relations(db, descriptor, path("new.txt"), "new.txt", links.to_string(),
                                  {target(b, "b.txt"), target(c, "c.txt")});
  ASSERT_TRUE(set) << set.error();
  EXPECT_EQ(set->cell.operation, workspace::CellOperation::Set);
  EXPECT_EQ(set->cell.value->relations.size(), 2u);
  // The list is the whole new value and not an addition, so b and c go and d stands alone.
  auto again = set_member_relations(db, descriptor, path("new.txt"), "new.txt", links.to_string(), {target(d, "d.txt")});
  ASSERT_TRUE(again) << again.error();
  // The test only knows the path, so the member's id is taken from the answer.
  EXPECT_EQ(linked(parse_uuid(again->cell.fileId).value(), links), std::vector<std::string>{"d.txt"});

  // The refusal holds for an empty list too: clearing a derived cell is also a write.
  Uuid total = property("total", PropertyType::Formula);
  EXPECT_EQ(set_member_relations(db, descriptor, path("a.txt"), "a.txt", total.to_string(), {}).error(),
            "Formula properties are read-only");
  // The slot is enabled first, so the refusal is about the word, which is not accepted as an id
  // here.
  enable(structured::GlobalSlot::Tags);
  EXPECT_EQ(set_member_relations(db, descriptor, path("a.txt"), "a.txt", "tags", {}).error().rfind(
                "Invalid property ID tags: ", 0),
            0u);
}

TEST_F(RelationWriters, SyncTouchesOnlyTheSymmetricDifference) {
  // c starts with a target unrelated to a.txt, which the sync must keep.
  relate(c, back, {target(d, "d.txt")});
  const std::int64_t before = commit_revision();
  // b is in both lists and so in neither difference. It is not touched, even though its back cell
  // is still empty.
  auto same = sync({target(b, "b.txt")}, {target(b, "b.txt")});
  ASSERT_TRUE(same) << same.error();
  EXPECT_TRUE(same->empty());
  EXPECT_EQ(commit_revision(), before);

  // Adding C gives it A once, beside what it had; B loses A.
  relate(b, back, {target(a, "a.txt"), target(d, "d.txt")});
  // b is only in the old list and goes from a and d to d alone; c is only in the new list and goes
  // from d to a and d.
  auto changed = sync({target(b, "b.txt")}, {target(c, "c.txt")});
  ASSERT_TRUE(changed) << changed.error();
  ASSERT_EQ(changed->size(), 2u);
  // The target that lost the link is answered before the one that gained it.
  EXPECT_EQ((*changed)[0].cell.filePath, path("b.txt"));
  EXPECT_EQ((*changed)[1].cell.filePath, path("c.txt"));
  EXPECT_EQ(linked(b, back), std::vector<std::string>{"d.txt"});
  EXPECT_EQ(linked(c, back), (std::vector<std::string>{"a.txt", "d.txt"}));

  // C already links back: its unchanged list is still committed and answered.
  auto kept = sync({}, {target(c, "c.txt")});
  ASSERT_TRUE(kept) << kept.error();
  EXPECT_EQ(kept->size(), 1u);
  EXPECT_EQ(linked(c, back), (std::vector<std::string>{"a.txt", "d.txt"}));
}

TEST_F(RelationWriters, SyncStopsAtATargetThatIsNoActiveMember) {
  // The member keeps its row and id but is no longer active, so the sync has to look at the
  // lifecycle and not only at the id.
  commit(structured::mutation::SetMemberLifecycle{d, structured::MemberLifecycle::Missing});
  auto failed = sync({}, {target(b, "b.txt"), target(d, "d.txt")});
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "Two-way Relation target is not an active Workspace Folder member (" + d.to_string() + ")");
  // b comes before d in the list and keeps the link it was given; the sync does not take back
  // earlier targets when a later one fails.
  EXPECT_EQ(linked(b, back), std::vector<std::string>{"a.txt"});
  // A slot word is refused as the counterpart, which has to be named by a UUID.
  auto slot = sync_reciprocal_relations(db, descriptor, "rating", target(a, "a.txt"), {}, {target(b, "b.txt")});
  ASSERT_FALSE(slot);
  EXPECT_EQ(slot.error().rfind("Invalid counterpart property ID rating: ", 0), 0u);
}

TEST_F(RelationWriters, TheReverseSyncUndoesAnApply) {
  relate(b, back, {target(a, "a.txt")});
  relate(d, back, {target(c, "c.txt")});
  const std::vector<RelationTarget> old_targets{target(b, "b.txt")};
  const std::vector<RelationTarget> new_targets{target(c, "c.txt"), target(d, "d.txt")};
  // The apply takes a from b and adds it to c and d, so d then holds both a and c.
  ASSERT_TRUE(sync(old_targets, new_targets));
  EXPECT_EQ(linked(b, back), std::vector<std::string>{});
  // Swapping the lists turns each addition into a removal. c ends up empty, while d loses only a
  // and keeps the c it had from the start.
  ASSERT_TRUE(sync(new_targets, old_targets));
  EXPECT_EQ(linked(b, back), std::vector<std::string>{"a.txt"});
  EXPECT_EQ(linked(c, back), std::vector<std::string>{});
  EXPECT_EQ(linked(d, back), std::vector<std::string>{"c.txt"});
}

}  // namespace
}  // namespace quorex::folder_store
