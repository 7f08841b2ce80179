/*
 * Commits mutations and checks three things: the change set that comes back, the workspace
 * revision, and that a refused commit leaves the stored bundle as it was. Most tests go through
 * the fixture's commit() or must_commit(), while batches, the dispatcher and the entry points that
 * stamp their own time are called directly. Rollback is checked by comparing bundle_contents
 * before and after a failure. Errors are mostly compared by their display text, so a change of
 * wording breaks these tests.
 */
#include "folder_store/structured/domain_commit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "folder_store/structured/domain_fixture.h"
#include "folder_store/structured/domain_mutations.h"

namespace quorex::folder_store::structured {
namespace {

using testing::bundle_contents;
using testing::error_kind;
using testing::error_text;
using testing::stored_commit_revision;

using testing::DomainCommit;
using testing::ensure;
using testing::capsule;
using testing::kTime;
using testing::kRatingId;
using testing::kP1;
using testing::kP2;
using testing::kP3;
using testing::kO1;
using testing::kO2;
using testing::kO3;
using testing::kM;
using testing::kT1;
using testing::kT2;
using testing::kOtherFolder;
using testing::kTarget;
using testing::id;

TEST_F(DomainCommit, EveryKindRaisesTheRevisionByOneAndAnswersItsExactAffectedJson) {
  // The affected JSON is compared as text, so key order counts: keys stand in alphabetical order
  // inside each object, for example "cells" before "kind" and "kind" before "memberIds".
  auto property = [](const Uuid& p) { return R"([{"kind":"property","propertyIds":[")" + p.to_string() + R"("]}])"; };
  const std::string m = kM.to_string();
  const std::string catalog = R"([{"kind":"member","memberIds":[")" + m + R"("],"slices":["catalog"]}])";
  // One mutation with its exact affected JSON. names_member tells whether the change set must
  // carry kM as its member id or none at all.
  struct Step {
    StructuredDomainMutation mutation;
    std::string affected;
    bool names_member;
  };
  // The steps run in order against one database and build on each other: options need the property
  // kP2, cells need the member kM, and the reorder needs the three properties created or enabled
  // before it. Moving a step can break later ones.
  std::vector<Step> steps;
  steps.push_back({mutation::CreateProperty{.property_id = kP1, .name = "notes", .display_name = "Notes"},
                   property(kP1), false});
  steps.push_back({mutation::CreateProperty{.property_id = kP2,
                                            .name = "stage",
                                            .display_name = "Stage",
                                            .kind = PropertyType::Select,
                                            .options = {{kO1, "Draft", std::nullopt}, {kO2, "Done", R"({"icon":"x"})"}}},
                   property(kP2), false});
  // Enabling a global slot is answered as a property change under a fixed id, the same one that
  // the reorder below passes in.
  steps.push_back({mutation::EnableGlobalPropertySlot{GlobalSlot::Rating},
                   R"([{"kind":"property","propertyIds":[")" + kRatingId + R"("]}])", false});
  steps.push_back({mutation::UpdateProperty{.property_id = kP1, .display_name = "Remarks"}, property(kP1), false});
  // The answer keeps the requested order (rating, kP2, kP1) and does not sort the ids.
  steps.push_back({mutation::ReorderProperties{{id(kRatingId.c_str()), kP2, kP1}},
                   R"([{"kind":"property","propertyIds":[")" + kRatingId + R"(",")" + kP2.to_string() + R"(",")" +
                       kP1.to_string() + R"("]}])",
                   false});
  steps.push_back({mutation::AddPropertyOption{kP2, kO3, "Review", std::nullopt}, property(kP2), false});
  // This mutation and DeletePropertyOption carry only an option id, yet the answer names kP2, the
  // property that owns the option.
  steps.push_back({mutation::UpdatePropertyOption{kO3, "Reviewed", std::nullopt}, property(kP2), false});
  steps.push_back({mutation::ReorderPropertyOptions{kP2, {kO3, kO1, kO2}}, property(kP2), false});
  steps.push_back({mutation::DeletePropertyOption{kO3}, property(kP2), false});
  steps.push_back({ensure("docs/a.txt", kM), catalog, true});
  // kM stays Missing from here on. The cell, relation, rating and tag steps below still succeed,
  // so writing values does not require an active member.
  steps.push_back({mutation::SetMemberLifecycle{kM, MemberLifecycle::Missing}, catalog, true});
  steps.push_back({mutation::SetCell{.member_id = kM, .property_id = kP2, .option_ids = {kO1}},
                   R"([{"cells":[[")" + m + R"(",")" + kP2.to_string() + R"("]],"kind":"cell"}])", true});
  steps.push_back({mutation::CreateProperty{.property_id = kP3,
                                            .name = "links",
                                            .display_name = "Links",
                                            .kind = PropertyType::Relation},
                   property(kP3), false});
  // The answer names the source cell that holds the relation, not the target folder or member.
  steps.push_back({mutation::SetRelations{kM, kP3, {{kOtherFolder, kTarget, R"({"title":"t"})", std::nullopt,
                                                      std::nullopt}}},
                   R"([{"kind":"relation","sourceCells":[{"memberId":")" + m + R"(","propertyId":")" +
                       kP3.to_string() + R"("}]}])",
                   true});
  // A global value is reported by member and slot name, even though the rating slot also has a
  // property id of its own.
  steps.push_back({mutation::SetGlobalScalar{.member_id = kM, .slot = GlobalSlot::Rating, .value = std::int64_t{4}},
                   R"([{"kind":"global-slot","memberIds":[")" + m + R"("],"slot":"rating"}])", true});
  steps.push_back({mutation::SetGlobalTags{kM, {kT1}, {capsule(kT1, "urgent")}},
                   R"([{"kind":"global-slot","memberIds":[")" + m + R"("],"slot":"tags"}])", true});
  steps.push_back({mutation::DeleteProperty{kP1}, property(kP1), false});

  // Incremented before each comparison, so the first step expects revision 1 and the last of the
  // seventeen expects 17.
  std::uint64_t revision = 0;
  for (Step& step : steps) {
    SCOPED_TRACE(step.affected);
    auto change = commit(std::move(step.mutation));
    ASSERT_TRUE(change) << error_text(change.error());
    EXPECT_EQ(change->commit_revision, ++revision);
    EXPECT_EQ(change->affected_json, step.affected);
    EXPECT_EQ(change->folder_id.to_string(), testing::kBundleFolderId);
    EXPECT_EQ(change->store_generation.to_string(), testing::kBundleGeneration);
    EXPECT_EQ(change->format_version, 1u);
    EXPECT_FALSE(change->operation_id);
    EXPECT_EQ(change->member_id, step.names_member ? std::optional<Uuid>(kM) : std::nullopt);
  }
  EXPECT_EQ(stored_commit_revision(db), static_cast<std::int64_t>(revision));
  // These commits hand the change set back to the caller and store none: the table stays empty and
  // the retention floor stays at 0.
  EXPECT_EQ(std::get<0>(db.query_row<std::int64_t>("SELECT COUNT(*) FROM workspace_change_sets").value()), 0);
  EXPECT_EQ(std::get<0>(db.query_row<std::int64_t>("SELECT outbox_retention_floor FROM workspace_state").value()), 0);
}

TEST_F(DomainCommit, MemberNoteWritesAreRefusedAsInvalidWithoutWriting) {
  std::string before = bundle_contents(db);
  auto note = commit(mutation::WriteMemberNote{kM, "text"});
  ASSERT_FALSE(note);
  EXPECT_EQ(error_kind(note.error()), "Invalid");
  EXPECT_EQ(bundle_contents(db), before);

  // Calls the dispatcher directly, inside a transaction the test opens itself, to show that it
  // refuses notes without the commit wrapper too. The rollback closes that transaction again.
  ASSERT_TRUE(db.execute("BEGIN"));
  auto dispatched = apply_structured_domain_mutations(db, mutation::WriteMemberNote{kM, std::nullopt}, 1);
  ASSERT_FALSE(dispatched);
  EXPECT_EQ(error_kind(dispatched.error()), "Invalid");
  ASSERT_TRUE(db.execute("ROLLBACK"));
}

TEST_F(DomainCommit, AFailureInTheMiddleOfAKindLeavesNoRowAndTheRevisionUnchanged) {
  // Two select properties with one option each let a case below use an option that exists but
  // belongs to the other property. The cell value "old" and the tag label "keep" are there to be
  // overwritten, so a partial write would show up.
  must_commit(mutation::CreateProperty{.property_id = kP1, .name = "stage", .display_name = "Stage",
                                       .kind = PropertyType::Select, .options = {{kO1, "A", std::nullopt}}});
  must_commit(mutation::CreateProperty{.property_id = kP2, .name = "other", .display_name = "Other",
                                       .kind = PropertyType::Select, .options = {{kO2, "B", std::nullopt}}});
  must_commit(ensure("a.txt", kM));
  must_commit(mutation::SetCell{.member_id = kM, .property_id = kP1, .value = std::string("old"), .option_ids = {kO1}});
  must_commit(mutation::SetGlobalTags{kM, {kT1}, {capsule(kT1, "keep")}});

  // The error kind must match exactly, but the text only as a prefix, because SQLite may append
  // details of the constraint.
  struct Case {
    const char* name;
    StructuredDomainMutation mutation;
    const char* kind;
    const char* text;  // the start of the error's display text
  };
  std::vector<Case> cases;
  // The first kO3 row goes in and the second repeats its id. The new property and its first option
  // must both disappear again.
  cases.push_back({"property written, second option refused",
                   mutation::CreateProperty{.property_id = kP3, .name = "third", .display_name = "Third",
                                            .kind = PropertyType::Select,
                                            .options = {{kO3, "C", std::nullopt}, {kO3, "D", std::nullopt}}},
                   "Sqlite", "failed to create property option: UNIQUE constraint failed: property_options.option_id"});
  // kO2 is stored, but under kP2. For a cell of kP1 it counts as not existing, and the old value
  // and option must come back.
  cases.push_back({"cell cleared and rewritten, then an option of another property",
                   mutation::SetCell{.member_id = kM, .property_id = kP1, .value = std::string("new"),
                                     .option_ids = {kO2}},
                   "Invalid", "invalid profile store: property option does not exist"});
  // "[]" is valid JSON but an array, which the CHECK constraint refuses. By then the label of kT1
  // has gone from "keep" to "changed" and has to be restored.
  cases.push_back({"first capsule upserted, second not an object",
                   mutation::SetGlobalTags{kM, {kT1, kT2}, {capsule(kT1, "changed"), capsule(kT2, "bad", "[]")}},
                   "Sqlite", "failed to upsert global tag capsule: CHECK constraint failed"});
  // kP3 is unknown here only because the first case was rolled back completely.
  cases.push_back({"first property reordered, second unknown",
                   mutation::ReorderProperties{{kP2, kP3}}, "Invalid", "invalid profile store: property does not exist"});
  // kM already has a path, so this is a move, and the table itself refuses a path that leaves the
  // folder.
  cases.push_back({"history written, moved path refused", ensure("../outside", kM), "Sqlite",
                   "failed to refresh Structured Folder member: CHECK constraint failed"});
  // Both entries name the same folder and target. Duplicates within one cell are an error; they
  // are not merged.
  cases.push_back({"first relation written, second to the same target",
                   mutation::SetRelations{kM, kP1, {{kOtherFolder, kTarget, "{}", std::nullopt, std::nullopt},
                                                    {kOtherFolder, kTarget, "{}", std::nullopt, std::nullopt}}},
                   "Sqlite", "failed to set Structured Folder relation: UNIQUE constraint failed"});

  // Taken once, after the setup. Each case is compared with this same state, so a leftover row
  // fails its own case and the following ones.
  const std::string before = bundle_contents(db);
  const std::int64_t revision = stored_commit_revision(db);
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto failed = commit(std::move(c.mutation));
    ASSERT_FALSE(failed);
    EXPECT_EQ(error_kind(failed.error()), c.kind);
    EXPECT_TRUE(error_text(failed.error()).starts_with(c.text)) << error_text(failed.error());
    EXPECT_EQ(stored_commit_revision(db), revision);
    EXPECT_EQ(bundle_contents(db), before);
    // A failed commit must also end its transaction, or the next one would start inside it.
    EXPECT_FALSE(db.in_transaction());
  }
}

TEST_F(DomainCommit, CommitTimeAtTheSqliteLimitPassesAndOneMoreIsRefusedBeforeWriting) {
  // The largest signed 64-bit integer, which is the widest integer SQLite stores. kLimit + 1 still
  // fits the unsigned parameter but has no signed counterpart, so it must be refused before any
  // conversion.
  constexpr std::uint64_t kLimit = 9223372036854775807ULL;
  auto at_limit = commit(ensure("a.txt"), kLimit);
  ASSERT_TRUE(at_limit) << error_text(at_limit.error());
  EXPECT_EQ(std::get<0>(db.query_row<std::int64_t>("SELECT updated_at_unix_ms FROM workspace_state").value()),
            static_cast<std::int64_t>(kLimit));

  const std::string before = bundle_contents(db);
  auto beyond = commit(ensure("b.txt"), kLimit + 1);
  ASSERT_FALSE(beyond);
  EXPECT_EQ(error_text(beyond.error()), "invalid profile store: commit timestamp exceeds SQLite range");
  EXPECT_EQ(bundle_contents(db), before);

  // An older commit time still raises the revision but never moves a stored time back.
  auto older = commit(ensure("c.txt"), 5);
  ASSERT_TRUE(older);
  // Revision 2, not 3: the refused commit in between used up no number.
  EXPECT_EQ(older->commit_revision, 2u);
  EXPECT_EQ(std::get<0>(db.query_row<std::int64_t>("SELECT updated_at_unix_ms FROM workspace_state").value()),
            static_cast<std::int64_t>(kLimit));
}

TEST_F(DomainCommit, RevisionAtItsLargestStorableValueIsRefusedNotWrapped) {
  // Set directly, since no test could reach this value by committing. One more would not fit a
  // signed 64-bit column.
  testing::exec_sql(db, "UPDATE workspace_state SET commit_revision = 9223372036854775807");
  auto refused = commit(ensure("a.txt"));
  ASSERT_FALSE(refused);
  EXPECT_EQ(error_text(refused.error()), "invalid profile store: Workspace commit revision overflow");
  EXPECT_EQ(std::get<0>(db.query_row<std::int64_t>("SELECT COUNT(*) FROM members").value()), 0);
}

TEST_F(DomainCommit, BatchCommitsAllInOrderOrNothing) {
  std::vector<StructuredDomainMutation> failing;
  failing.push_back(ensure("a.txt", kM));
  failing.push_back(mutation::CreateProperty{.property_id = kP1, .name = "n", .display_name = "N"});
  // kTarget was never added as a member, so the batch fails at its third mutation, after two have
  // been applied. Neither of those may survive.
  failing.push_back(mutation::SetMemberLifecycle{kTarget, MemberLifecycle::Missing});
  const std::string before = bundle_contents(db);
  auto refused = commit_structured_domain_mutations(db, root, std::move(failing), kTime);
  ASSERT_FALSE(refused);
  EXPECT_EQ(error_text(refused.error()), "invalid profile store: member does not exist");
  EXPECT_EQ(stored_commit_revision(db), 0);
  EXPECT_EQ(bundle_contents(db), before);

  std::vector<StructuredDomainMutation> two;
  two.push_back(ensure("a.txt", kM));
  // Works only because mutations in a batch see the ones before them: kM is created by the first
  // entry.
  two.push_back(mutation::SetMemberLifecycle{kM, MemberLifecycle::Departed});
  auto done = commit_structured_domain_mutations(db, root, std::move(two), kTime);
  ASSERT_TRUE(done) << error_text(done.error());
  ASSERT_EQ(done->size(), 2u);
  // A batch does not share one revision. Each mutation gets its own number and its own change set,
  // in the order given.
  EXPECT_EQ((*done)[0].commit_revision, 1u);
  EXPECT_EQ((*done)[1].commit_revision, 2u);
  EXPECT_EQ((*done)[1].member_id, kM);
  EXPECT_EQ(stored_commit_revision(db), 2);

  // An empty batch is a success with no change sets, and it leaves the revision at 2.
  auto empty = commit_structured_domain_mutations(db, root, {}, kTime);
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
  EXPECT_EQ(stored_commit_revision(db), 2);
}

// A minimal handle whose bundle root is whatever path the test assigns, for the entry points that
// take a handle.
struct FixedHandle : WorkspaceBundleHandle {
  std::filesystem::path root;
  std::filesystem::path bundle_root() const override { return root; }
};

TEST_F(DomainCommit, EntryPointsStampTheTimeAndAnswerFailuresAsText) {
  // No time is passed to the entry point, so the stored creation time is bracketed between a
  // reading before the call and one after it. Equality is allowed because both may fall in the
  // same millisecond.
  std::uint64_t start = unix_now_ms();
  auto first = commit_structured_mutation(db, ensure("a.txt", kM));
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(first->commit_revision, 1u);
  auto [created] = db.query_row<std::int64_t>("SELECT created_at_unix_ms FROM members").value();
  EXPECT_GE(static_cast<std::uint64_t>(created), start);
  EXPECT_LE(static_cast<std::uint64_t>(created), unix_now_ms());

  // The path is already held by kM, so claiming it for another id is a conflict. This entry point
  // returns its error as plain text, which is why error_text is not used here.
  auto conflict = commit_structured_mutation(db, ensure("a.txt", kTarget));
  ASSERT_FALSE(conflict);
  EXPECT_EQ(conflict.error(), "invalid profile store: Structured Folder conflict: active member path belongs to a different member");

  FixedHandle handle;
  handle.root = root;
  auto by_handle = commit_structured_mutation_for_handle(db, handle, mutation::SetMemberLifecycle{kM, MemberLifecycle::Missing});
  ASSERT_TRUE(by_handle) << by_handle.error();
  // The conflict above consumed no revision, so this is the second.
  EXPECT_EQ(by_handle->commit_revision, 2u);
  std::vector<StructuredDomainMutation> batch;
  // Ensuring the same path and id again is accepted for a member that is currently Missing.
  batch.push_back(ensure("a.txt", kM));
  auto batched = commit_structured_mutations_for_handle(db, handle, std::move(batch));
  ASSERT_TRUE(batched) << batched.error();
  EXPECT_EQ(batched->front().commit_revision, 3u);

  // An in-memory database has no file behind it, so the entry point that takes neither a root nor
  // a handle cannot find a bundle root and must report that.
  auto memory = sqlite::Database::open_in_memory().value();
  auto no_root = commit_structured_mutation(memory, ensure("a.txt"));
  ASSERT_FALSE(no_root);
  EXPECT_EQ(no_root.error(), "Structured Folder database has no bundle root");
}

}  // namespace
}  // namespace quorex::folder_store::structured
