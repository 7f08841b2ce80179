/*
 * Exercises the layout catalog through whole commits and compares the full stored state before and
 * after. A commit can carry four optional parts: a layout to upsert, a capture of the layout being
 * left, a new active ID and an ID to delete. They take effect together or not at all, and the same
 * holds for replacing the entire catalog. Several rules are enforced by CHECK and FOREIGN KEY
 * constraints in the schema, so the expected messages contain SQLite's wording.
 */
#include "app_store/layout_catalog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_store/app_store_fixture.h"

namespace quorex::app_store {
namespace {

using testing::layout;

// Every stored column of the catalog and the active row, as one text.
std::string dump(AppDbState& state) {
  // Both reads run inside one with_connection call, so no other user of this state can change the
  // rows between them.
  auto text = state.with_connection([](sqlite::Database& db) -> Result<std::string> {
    std::string out;
    auto rows = db.query_rows<std::string, std::string, std::optional<std::string>, std::optional<std::string>,
                              std::int64_t, std::int64_t, std::string>(
        "SELECT id, name, icon, color_json, created_at_unix_ms, updated_at_unix_ms, snapshot_json FROM layouts"
        " ORDER BY id");
    if (!rows) return fail(rows.error().message);
    for (const auto& [id, name, icon, color, created, updated, snapshot] : *rows) {
      out += id + "|" + name + "|" + icon.value_or("-") + "|" + color.value_or("-") + "|" + std::to_string(created) +
             "|" + std::to_string(updated) + "|" + snapshot + "\n";
    }
    auto active = db.query_rows<std::string>("SELECT active_layout_id FROM work_environment_state");
    if (!active) return fail(active.error().message);
    for (const auto& [id] : *active) out += "active " + id;
    return out;
  });
  // A read error becomes text in angle brackets, so it shows up in the failed comparison.
  return text ? *text : "<" + text.error() + ">";
}

class LayoutCatalog : public testing::AppDbFixture {
 protected:
  // The braced values in these tests follow the field order upsert, outgoing capture, active ID,
  // ID to delete.
  void commit(const LayoutCommit& c) {
    auto done = commit_layout(*state, c);
    ASSERT_TRUE(done) << done.error();
  }
  // Layouts a (active) and b.
  void seed() {
    commit({layout("a", 100), std::nullopt, "a", std::nullopt});
    commit({layout("b", 200), std::nullopt, std::nullopt, std::nullopt});
  }
};

// All cases run on the same seeded database. That works because each must leave the dump equal to
// the first one, which is also the starting state of the next case.
TEST_F(LayoutCatalog, FailingCommitChangesNothing) {
  seed();
  const std::string before = dump(*state);
  // Updated at 499 but created at 500, which the table's CHECK refuses.
  LayoutRecord backwards = layout("c", 500);
  backwards.updated_at_unix_ms = 499;
  LayoutRecord unnamed = layout("c", 500);
  unnamed.name = "";
  // A valid capture placed beside a failing part. If a commit were applied piece by piece, b would
  // show the new snapshot and the time 900 in the dump.
  const LayoutOutgoingCapture leave_b{"b", "{\"left\":true}", 900};

  struct Case {
    LayoutCommit commit;
    std::string message;  // a prefix
  };
  // The second case makes b active and deletes a in one commit. It is refused because a is still
  // the stored active layout, so the switch and the delete need two commits in that order. An
  // unknown ID to activate is caught by the foreign key, while unknown IDs to delete or capture
  // have messages of their own.
  const std::vector<Case> cases = {
      {{layout("c", 300), leave_b, std::nullopt, "a"}, "Cannot delete the active Layout"},
      {{std::nullopt, std::nullopt, "b", "a"}, "Cannot delete the active Layout"},
      {{layout("c", 300), std::nullopt, std::nullopt, "zz"}, "Layout zz was not found"},
      {{layout("c", 300), LayoutOutgoingCapture{"zz", "{}", 1}, std::nullopt, std::nullopt},
       "Outgoing Layout zz was not found"},
      {{backwards, leave_b, std::nullopt, std::nullopt}, "Failed to upsert Layout c: CHECK constraint failed"},
      {{unnamed, std::nullopt, std::nullopt, std::nullopt}, "Failed to upsert Layout c: CHECK constraint failed"},
      {{layout("c", -1), std::nullopt, std::nullopt, std::nullopt}, "Failed to upsert Layout c: CHECK constraint"},
      {{layout("c", 300, ""), std::nullopt, std::nullopt, std::nullopt}, "Failed to upsert Layout c: CHECK constraint"},
      {{layout("c", 300), leave_b, "zz", std::nullopt}, "Failed to set active Layout: FOREIGN KEY constraint failed"},
  };
  for (const auto& c : cases) {
    auto done = commit_layout(*state, c.commit);
    ASSERT_FALSE(done) << c.message;
    EXPECT_EQ(done.error().rfind(c.message, 0), 0u) << done.error();
    EXPECT_EQ(dump(*state), before) << c.message;
  }
}

TEST_F(LayoutCatalog, CommitAppliesCaptureUpsertDeleteAndActiveInOneGo) {
  seed();
  // The capture changes only the snapshot and update time of a, so its name and creation time of
  // 100 stay. Deleting b is allowed here because a, not b, was active.
  commit({layout("c", 300), LayoutOutgoingCapture{"a", "{\"left\":1}", 950}, "c", "b"});
  EXPECT_EQ(dump(*state),
            "a|Name|-|-|100|950|{\"left\":1}\n"
            "c|Name|-|-|300|300|{\"tabs\":[]}\n"
            "active c");

  // Re-upserting replaces every column, the creation time included.
  LayoutRecord renamed{"c", "Work", "star", "{\"kind\":\"blue\"}", 50, 60, "{\"x\":2}"};
  commit({renamed, std::nullopt, std::nullopt, std::nullopt});
  // The previous active Layout can go once another one is active.
  commit({std::nullopt, std::nullopt, std::nullopt, "a"});
  // A commit with no parts is valid and changes nothing.
  commit({});
  EXPECT_EQ(dump(*state), "c|Work|star|{\"kind\":\"blue\"}|50|60|{\"x\":2}\nactive c");
}

TEST_F(LayoutCatalog, DeleteWithoutAnActiveLayoutSucceeds) {
  commit({layout("a", 1), std::nullopt, std::nullopt, std::nullopt});
  commit({std::nullopt, std::nullopt, std::nullopt, "a"});
  // An empty dump means that neither a layout nor an active row is left.
  EXPECT_EQ(dump(*state), "");
}

// The ID "0" sorts before "a" and "b" but is listed last, since its time of 20 outranks the ID.
// The layout b is stored before a, so the tie at 10 is not settled by insertion order either.
TEST_F(LayoutCatalog, CatalogListsOldestFirstWithTiesById) {
  auto empty = list_work_environment_catalog(*state);
  ASSERT_TRUE(empty) << empty.error();
  EXPECT_EQ(encode_work_environment_catalog_reply(*empty).value(), R"({"activeLayoutId":null,"layouts":[]})");

  commit({layout("b", 10), std::nullopt, std::nullopt, std::nullopt});
  commit({layout("a", 10, "{}", "home"), std::nullopt, "b", std::nullopt});
  commit({layout("0", 20), std::nullopt, std::nullopt, std::nullopt});
  auto catalog = list_work_environment_catalog(*state);
  ASSERT_TRUE(catalog) << catalog.error();
  EXPECT_EQ(encode_work_environment_catalog_reply(*catalog).value(),
            R"({"activeLayoutId":"b","layouts":[)"
            R"({"id":"a","name":"Name","icon":"home","colorJson":null,"createdAtUnixMs":10,"updatedAtUnixMs":10},)"
            R"({"id":"b","name":"Name","icon":null,"colorJson":null,"createdAtUnixMs":10,"updatedAtUnixMs":10},)"
            R"({"id":"0","name":"Name","icon":null,"colorJson":null,"createdAtUnixMs":20,"updatedAtUnixMs":20}]})");
}

TEST_F(LayoutCatalog, SnapshotOfAnUnknownLayoutIsNone) {
  commit({layout("a", 1, "{\"split\":[1,2]}"), std::nullopt, std::nullopt, std::nullopt});
  EXPECT_EQ(get_layout_snapshot(*state, "a").value(), "{\"split\":[1,2]}");
  EXPECT_EQ(get_layout_snapshot(*state, "b").value(), std::nullopt);
  // If the ID were pasted into the SQL, the condition would match every row and return the
  // snapshot of a.
  EXPECT_EQ(get_layout_snapshot(*state, "a' OR '1'='1").value(), std::nullopt);
}

TEST_F(LayoutCatalog, ReplacingTheCatalogIsAllOrNothing) {
  seed();
  // replace_layout_catalog works on a bare connection instead of an AppDbState, so the helper
  // borrows the managed one.
  auto replace = [&](const std::vector<LayoutRecord>& records, const std::optional<std::string>& active) {
    return state->with_connection([&](sqlite::Database& db) { return replace_layout_catalog(db, records, active); });
  };
  ASSERT_TRUE(replace({layout("x", 5), layout("y", 6)}, "y"));
  const std::string replaced = dump(*state);
  EXPECT_EQ(replaced, "x|Name|-|-|5|5|{\"tabs\":[]}\ny|Name|-|-|6|6|{\"tabs\":[]}\nactive y");

  LayoutRecord bad = layout("z", 9);
  bad.updated_at_unix_ms = 1;
  // The first record, w, is valid and the second, z, is updated at 1 but created at 9. The final
  // dump must show neither w nor a loss of x and y.
  auto failed = replace({layout("w", 1), bad}, "w");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().rfind("Failed to upsert Layout z: ", 0), 0u) << failed.error();
  // All records are valid here and the failure comes from the active ID, so the new rows have to
  // be undone too.
  auto unknown_active = replace({layout("w", 1)}, "nope");
  ASSERT_FALSE(unknown_active);
  EXPECT_EQ(unknown_active.error(), "Failed to set migrated active Layout: FOREIGN KEY constraint failed");
  EXPECT_EQ(dump(*state), replaced);
}

TEST_F(LayoutCatalog, PoisonedLockRefusesEveryOperation) {
  // The exception reaches the caller, but it leaves the callback while the lock is held, and that
  // marks the state as poisoned for good in this test. Even the empty commit below, which would
  // change nothing, is then refused.
  EXPECT_THROW((void)state->with_connection([](sqlite::Database&) -> Status { throw std::runtime_error("boom"); }),
               std::runtime_error);
  EXPECT_EQ(commit_layout(*state, {}).error(), "app.db lock was poisoned");
  EXPECT_EQ(list_work_environment_catalog(*state).error(), "app.db lock was poisoned");
  EXPECT_EQ(get_layout_snapshot(*state, "a").error(), "app.db lock was poisoned");
}

}  // namespace
}  // namespace quorex::app_store
