#include "folder_store/global_tags.h"

#include <gtest/gtest.h>

#include "core/sqlite/statement_cache.h"
#include "folder_store/structured/bundle_fixture.h"
#include "folder_store/structured_location.h"
#include "support/home_env.h"

namespace quorex::folder_store {
namespace {

const Uuid kOrigin = parse_uuid("0f0e0d0c-0b0a-4908-8706-050403020100").value();
const Uuid kOther = parse_uuid("aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee").value();

Uuid id(int n) {
  char text[37];
  std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012d", n);
  return parse_uuid(text).value();
}

class GlobalTagsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = open_folder_store(env.home());
    ASSERT_TRUE(opened) << opened.error().message();
    store = std::move(*opened);
  }

  GlobalTagRecord upsert(const Uuid& tag, std::string label, std::uint64_t now, std::optional<std::string> icon = {},
                         std::optional<std::string> color = {}) {
    auto stored = upsert_global_tag(
        store, GlobalTagUpsert{tag, std::move(label), std::move(icon), std::move(color), 1, kOrigin}, now);
    EXPECT_TRUE(stored) << stored.error().message();
    return stored.value_or(GlobalTagRecord{});
  }

  std::vector<std::string> labels(bool include_retired) {
    std::vector<std::string> out;
    auto listed = list_global_tags(store, include_retired);
    EXPECT_TRUE(listed) << listed.error().message();
    for (auto& tag : listed.value_or(std::vector<GlobalTagRecord>{})) out.push_back(tag.label);
    return out;
  }

  void exec(const std::string& sql) {
    auto done = with_profile_store(
        store, [&](ProfileStore& p) { return with_context(p.connection.execute(sql), "exec"); });
    ASSERT_TRUE(done) << done.error().message();
  }

  testing::HomeEnv env;
  FolderStore store;
};

TEST_F(GlobalTagsTest, ListsActiveTagsInBinaryLabelOrderThenTagId) {
  EXPECT_EQ(labels(false), std::vector<std::string>{});
  upsert(id(3), "b", 10);
  upsert(id(2), "B", 10);
  upsert(id(9), "a", 10);
  upsert(id(1), "a", 10);
  auto listed = list_global_tags(store, false).value();
  ASSERT_EQ(listed.size(), 4u);
  EXPECT_EQ(labels(false), (std::vector<std::string>{"B", "a", "a", "b"}));
  EXPECT_EQ(listed[1].tag_id, id(1));
  EXPECT_EQ(listed[2].tag_id, id(9));

  for (int n : {1, 2, 3, 9}) ASSERT_TRUE(retire_global_tag(store, id(n), 20));
  EXPECT_EQ(labels(false), std::vector<std::string>{});
  EXPECT_EQ(labels(true), (std::vector<std::string>{"B", "a", "a", "b"}));
}

TEST_F(GlobalTagsTest, UpsertCreatesThenUpdatesKeepingCreatedTimeAndTheLaterUpdatedTime) {
  GlobalTagRecord created = upsert(id(1), "Work", 100, "star", R"({"kind":"theme","token":"red"})");
  EXPECT_EQ(created, (GlobalTagRecord{id(1), "Work", "star", R"({"kind":"theme","token":"red"})", 1, kOrigin, "active",
                                      100, 100}));

  auto changed = upsert_global_tag(store, GlobalTagUpsert{id(1), "Job", std::nullopt, std::nullopt, 1, kOther}, 50);
  ASSERT_TRUE(changed) << changed.error().message();
  EXPECT_EQ(*changed, (GlobalTagRecord{id(1), "Job", std::nullopt, std::nullopt, 1, kOther, "active", 100, 100}));
  EXPECT_EQ(upsert(id(1), "Job", 300).updated_at_unix_ms, 300u);
  EXPECT_EQ(upsert(id(1), "Job", 400).definition_revision, 1u);
}

TEST_F(GlobalTagsTest, RetiringHidesTheTagAndAnUpsertRevivesIt) {
  upsert(id(1), "Old", 100);
  ASSERT_TRUE(retire_global_tag(store, id(1), 50));
  auto all = list_global_tags(store, true).value();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].lifecycle, "retired");
  EXPECT_EQ(all[0].updated_at_unix_ms, 100u);

  for (const Uuid& tag : {id(1), id(2)}) {
    auto again = retire_global_tag(store, tag, 200);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().message(), "invalid profile store: active global tag does not exist");
  }

  GlobalTagRecord revived = upsert(id(1), "New", 300, "leaf", R"({"kind":"theme","token":"green"})");
  EXPECT_EQ(revived.lifecycle, "active");
  EXPECT_EQ(revived.label, "New");
  EXPECT_EQ(revived.icon, "leaf");
  EXPECT_EQ(revived.created_at_unix_ms, 100u);
  EXPECT_EQ(labels(false), std::vector<std::string>{"New"});
}

TEST_F(GlobalTagsTest, RefusedWritesChangeNothing) {
  upsert(id(1), "Kept", 100);
  struct Case {
    GlobalTagUpsert upsert;
    std::uint64_t now;
    std::string prefix;
  };
  const std::vector<Case> cases = {
      {{id(1), "", std::nullopt, std::nullopt, 1, kOrigin}, 200, "failed to upsert global tag: "},
      {{id(1), "Icon", std::string(), std::nullopt, 1, kOrigin}, 200, "failed to upsert global tag: "},
      {{id(1), "Color", std::nullopt, std::string("[1]"), 1, kOrigin}, 200, "failed to upsert global tag: "},
      {{id(1), "Late", std::nullopt, std::nullopt, 1, kOrigin}, std::uint64_t{1} << 63,
       "invalid profile store: timestamp exceeds SQLite range"},
  };
  for (const auto& c : cases) {
    auto refused = upsert_global_tag(store, c.upsert, c.now);
    ASSERT_FALSE(refused) << c.upsert.label;
    EXPECT_EQ(refused.error().message().substr(0, c.prefix.size()), c.prefix) << refused.error().message();
  }
  auto late = retire_global_tag(store, id(1), std::uint64_t{1} << 63);
  ASSERT_FALSE(late);
  EXPECT_EQ(late.error().message(), "invalid profile store: timestamp exceeds SQLite range");
  auto all = list_global_tags(store, true).value();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0], (GlobalTagRecord{id(1), "Kept", std::nullopt, std::nullopt, 1, kOrigin, "active", 100, 100}));
}

TEST_F(GlobalTagsTest, AMalformedStoredRowFailsTheWholeListing) {
  upsert(id(1), "Fine", 100);
  exec("PRAGMA ignore_check_constraints = ON;"
       " INSERT INTO global_tags VALUES ('zzzzzzzz-0000-4000-8000-000000000000', 'Bad', NULL, NULL, 1,"
       " '0f0e0d0c-0b0a-4908-8706-050403020100', 'active', 1, 1);"
       " PRAGMA ignore_check_constraints = OFF");
  auto listed = list_global_tags(store, false);
  ASSERT_FALSE(listed);
  EXPECT_EQ(listed.error().message().rfind("failed to decode global tags: ", 0), 0u) << listed.error().message();
  EXPECT_NE(listed.error().message().find("malformed tag ID: "), std::string::npos) << listed.error().message();
}

TEST_F(GlobalTagsTest, CapsulesCreateOnlyTheTagsTheProfileLacks) {
  upsert(id(1), "Mine", 100);
  upsert(id(2), "Retired", 100);
  ASSERT_TRUE(retire_global_tag(store, id(2), 110));

  const std::vector<GlobalTagCapsule> capsules = {
      {id(1), kOther, 7, "Theirs", "x", R"({"kind":"theme","token":"blue"})"},
      {id(2), kOther, 3, "Revived?", std::nullopt, std::nullopt},
      {id(3), kOther, 5, "New", "pin", R"({"kind":"theme","token":"blue"})"},
  };
  auto resolved = with_profile_store(
      store, [&](ProfileStore& p) { return resolve_tag_capsules(p.connection, capsules, 500); });
  ASSERT_TRUE(resolved) << resolved.error().message();
  EXPECT_EQ(resolved->created, std::vector<Uuid>{id(3)});
  EXPECT_TRUE(resolved->conflicts.empty());

  auto all = list_global_tags(store, true).value();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0], (GlobalTagRecord{id(1), "Mine", std::nullopt, std::nullopt, 1, kOrigin, "active", 100, 100}));
  EXPECT_EQ(all[1], (GlobalTagRecord{id(3), "New", "pin", R"({"kind":"theme","token":"blue"})", 1, kOther, "active",
                                     500, 500}));
  EXPECT_EQ(all[2].lifecycle, "retired");
  EXPECT_EQ(all[2].label, "Retired");
}

class BundleCapsulesTest : public testing::BundleTest {};

TEST_F(BundleCapsulesTest, ABundlesCapsulesAreAdoptedIntoTheProfile) {
  auto opened = open_folder_store(env.home());
  ASSERT_TRUE(opened) << opened.error().message();
  FolderStore store = std::move(*opened);
  sqlite::Database bundle = open_bundle();
  testing::exec_sql(bundle,
                    "INSERT INTO global_tag_capsules (tag_id, origin_profile_id, definition_revision, label, icon,"
                    " color_json, updated_at_unix_ms) VALUES ('00000000-0000-4000-8000-000000000004',"
                    " 'aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee', 9, 'Carried', NULL, NULL, 1)");
  auto conflicts = with_profile_store(
      store, [&](ProfileStore& p) { return adopt_bundle_tag_capsules(p, bundle, 700); });
  ASSERT_TRUE(conflicts) << conflicts.error().message();
  EXPECT_TRUE(conflicts->empty());
  EXPECT_EQ(json::to_json(*conflicts).value(), "[]");
  auto listed = list_global_tags(store, false).value();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0], (GlobalTagRecord{id(4), "Carried", std::nullopt, std::nullopt, 1, kOther, "active", 700, 700}));
}

TEST(GlobalTagForms, TheTagFormKeepsItsKeyOrderAndWritesNulls) {
  EXPECT_EQ(serialize_global_tag(GlobalTagRecord{id(1), "Work", std::nullopt, R"({"kind":"theme","token":"red"})", 1,
                                                 kOrigin, "retired", 5, 6})
                .value(),
            R"({"tagId":"00000000-0000-4000-8000-000000000001","label":"Work","icon":null,)"
            R"("colorJson":"{\"kind\":\"theme\",\"token\":\"red\"}","definitionRevision":1,)"
            R"("originProfileId":"0f0e0d0c-0b0a-4908-8706-050403020100","lifecycle":"retired",)"
            R"("createdAtUnixMs":5,"updatedAtUnixMs":6})");
}

TEST_F(GlobalTagsTest, ListingReadBackAndCapsuleLookupKeepTheirStatementsOnTheConnection) {
  upsert(id(1), "Work", 10);
  const std::size_t before = with_profile_store(store, [](ProfileStore& profile) -> ProfileResult<std::size_t> {
                               return sqlite::cached_statement_count(profile.connection);
                             }).value();
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(list_global_tags(store, false));
    upsert(id(1), "Work", 11 + i);
  }
  const std::size_t after = with_profile_store(store, [](ProfileStore& profile) -> ProfileResult<std::size_t> {
                              return sqlite::cached_statement_count(profile.connection);
                            }).value();
  // The listing and the read-back each keep one statement however often they run.
  EXPECT_EQ(after, before + 1);
}

}  // namespace
}  // namespace quorex::folder_store
