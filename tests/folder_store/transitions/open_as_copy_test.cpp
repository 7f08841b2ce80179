/*
 * Runs Open as Copy on portable bundles and checks which Folder ID the folder ends up with. A
 * bundle whose ID no other folder holds is bound as it is; a copy of a registered folder is forked
 * under a new ID, with references to itself rewritten. The tests register a source, copy it with
 * `cp`, open the copy, and then compare the bundle database, the profile's bindings and its
 * journal. A bundle is read and edited through short-lived direct connections, so each helper sees
 * what is stored at that moment. Failure must put the bundle back as it was.
 */
#include "folder_store/structured/bundle_verification.h"
#include "folder_store/structured_location.h"
#include "folder_store/transitions/transition_fixture.h"
#include "support/tree_snapshot.h"
#include "workspace/model/stored_forms.h"

namespace quorex::folder_store {
namespace {

namespace fs = std::filesystem;
using testing::JournalRow;

const std::string kMember = "10000000-0000-4000-8000-000000000001";
const std::string kProperty = "10000000-0000-4000-8000-000000000002";
const std::string kTargetMember = "10000000-0000-4000-8000-000000000003";
// Stands for a folder that is neither the source nor the copy. References to it must survive a
// fork unchanged.
const std::string kElsewhere = "10000000-0000-4000-8000-0000000000ff";

class OpenAsCopyTest : public testing::TransitionTest {
 protected:
  // Opens the database file directly, without the checks of `open_structured_folder_database`, so
  // a test can look at or change single rows. The caller owns the connection, and the helpers
  // below close it by returning.
  sqlite::Database bundle_db(const fs::path& folder) {
    auto db = sqlite::Database::open(folder / ".quorex" / "metadata.db", {});
    EXPECT_TRUE(db) << db.error().message;
    return std::move(db).value();
  }

  // One Relation to the bundle's own folder and one to another folder.
  void add_relations(const fs::path& folder, const Uuid& self) {
    sqlite::Database db = bundle_db(folder);
    // Both relations share member, property and target member and differ in the target folder
    // alone, so a fork that rewrites too much or too little shows up in the list of targets.
    auto done = db.execute(
        "INSERT INTO members (member_id, relative_path, basename, member_kind, lifecycle, entity_revision,"
        " catalog_revision, created_at_unix_ms, updated_at_unix_ms) VALUES ('" + kMember +
        "', 'a.txt', 'a.txt', 'file', 'active', 1, 1, 0, 0);"
        "INSERT INTO properties (property_id, name, display_name, property_kind, display_order, definition_revision,"
        " created_at_unix_ms, updated_at_unix_ms) VALUES ('" + kProperty + "', 'see', 'See', 'relation', 0, 1, 0, 0);"
        "INSERT INTO relations VALUES ('" + kMember + "', '" + kProperty + "', '" + self.to_string() + "', '" +
        kTargetMember + "', '{}', NULL, NULL, 1);"
        "INSERT INTO relations VALUES ('" + kMember + "', '" + kProperty + "', '" + kElsewhere + "', '" +
        kTargetMember + "', '{}', NULL, NULL, 1);");
    ASSERT_TRUE(done) << done.error().message;
  }

  // (folder_id, store_generation), the relation targets and the guard triggers of a bundle.
  std::tuple<std::string, std::string, std::vector<std::string>, std::size_t> identity(const fs::path& folder) {
    sqlite::Database db = bundle_db(folder);
    auto [id, generation] = db.query_row<std::string, std::string>(
                                  "SELECT folder_id, store_generation FROM workspace_state").value();
    std::vector<std::string> targets;
    // Sorted by target, so two snapshots of the same bundle compare equal whatever order the rows
    // are stored in.
    auto rows = db.query_rows<std::string>("SELECT target_folder_id FROM relations ORDER BY 1").value();
    for (auto& [target] : rows) {
      targets.push_back(target);
    }
    // The triggers are counted by name, so 2 means both exist. A fork changes the stored Folder
    // ID, and this count shows that the guards are in place once it is done.
    auto [triggers] = db.query_row<std::int64_t>(
                            "SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name IN"
                            " ('workspace_folder_id_is_immutable', 'workspace_generation_is_immutable')").value();
    return {id, generation, targets, static_cast<std::size_t>(triggers)};
  }

  // A Relation property whose stored definition is `config`.
  void add_relation_property(const fs::path& folder, const std::string& id, const workspace::PropertyConfig& config) {
    sqlite::Database db = bundle_db(folder);
    // `?1` is used three times: the ID also serves as name and display name, which gives each
    // property its own name without extra arguments.
    auto done = db.run(
        "INSERT INTO properties (property_id, name, display_name, property_kind, definition_json, display_order,"
        " definition_revision, created_at_unix_ms, updated_at_unix_ms) VALUES (?1, ?1, ?1, 'relation', ?2, 0, 1, 0, 0)",
        id, workspace::encode_property_definition(config));
    ASSERT_TRUE(done) << done.error().message;
  }

  workspace::PropertyConfig stored_config(const fs::path& folder, const std::string& id) {
    sqlite::Database db = bundle_db(folder);
    auto [text] = db.query_row<std::string>("SELECT definition_json FROM properties WHERE property_id = ?1", id).value();
    // A definition that cannot be read records a test failure and yields an empty config, so the
    // comparison that follows still runs.
    auto config = workspace::read_property_config_text(text);
    EXPECT_TRUE(config) << config.error();
    return config.value_or(workspace::PropertyConfig{});
  }

  // What a Relation definition targets: folder path, Folder ID, counterpart Folder ID.
  using Targets = std::tuple<std::optional<std::string>, std::optional<std::string>, std::optional<std::string>>;
  // Leaves out the direction and other settings, so comparisons speak only about where a relation
  // points.
  static Targets targets_of(const workspace::PropertyConfig& c) {
    return {c.targetCollection, c.targetWorkspaceId, c.relationCounterpartWorkspaceId};
  }

  static std::vector<std::string> sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
  }
};

// The first run finds nobody else holding the ID, so it is journalled as `bind-portable` and not
// as `open-as-copy`. The second run finds the folder's own registration, which must not count as a
// collision and must not cause a fork.
TEST_F(OpenAsCopyTest, ABundleNoOtherFolderHoldsIsBoundUnderItsOwnFolderIdAndReopeningItIsNoCollision) {
  fs::create_directories(data / "ws");
  const Uuid id = make_portable(data / "ws");
  auto bound = run(data / "ws", OpenAsCopyRequest{});
  ASSERT_TRUE(bound) << bound.error().message();
  EXPECT_EQ(bound->folder_id, id);
  EXPECT_EQ(bound->storage_mode, StorageMode::Portable);
  EXPECT_EQ(journal(), (std::vector<JournalRow>{{"bind-portable", "completed", "completed",
                                                  R"({"folderId":")" + id.to_string() + R"("})", false}}));
  // The third part of a binding is the operation that made it, which ties the row to the returned
  // result.
  EXPECT_EQ(std::get<2>(binding(id)[0]), bound->operation_id.to_string());

  // The folder's own registration is no collision: opening it again keeps its registration and
  // its Folder ID.
  auto again = run(data / "ws", OpenAsCopyRequest{});
  ASSERT_TRUE(again) << again.error().message();
  EXPECT_EQ(again->folder_id, id);
  EXPECT_EQ(std::get<0>(identity(data / "ws")), id.to_string());
  // Reopening leaves a single binding but still adds its own journal row, hence 1 and 2.
  EXPECT_EQ(binding(id).size(), 1u);
  EXPECT_EQ(journal().size(), 2u);
}

TEST_F(OpenAsCopyTest, ACopyOfARegisteredFolderIsForkedWithItsSelfRelations) {
  const Uuid id = make_portable(data / "source");
  add_relations(data / "source", id);
  // The source must be registered before the copy is opened; otherwise no other folder would hold
  // the ID and the copy would be bound under it without a fork.
  ASSERT_TRUE(run(data / "source", OpenAsCopyRequest{}));
  // The bundle is copied with its Folder ID, which creates the collision. "copy" must not exist
  // yet, since `cp` would then put the source inside it and the bundle would lie one level deeper.
  ASSERT_EQ(::system(("cp -a '" + (data / "source").string() + "' '" + (data / "copy").string() + "'").c_str()), 0);

  auto forked = run(data / "copy", OpenAsCopyRequest{});
  ASSERT_TRUE(forked) << forked.error().message();
  ASSERT_NE(forked->folder_id, id);
  const auto [new_id, generation, targets, triggers] = identity(data / "copy");
  EXPECT_EQ(new_id, forked->folder_id.to_string());
  // The self relation now names the copy and the other one is untouched. The new ID is not known
  // in advance and may sort before or after `kElsewhere`, so the expected list is sorted as well.
  EXPECT_EQ(targets, sorted({new_id, kElsewhere}));
  EXPECT_EQ(triggers, 2u);
  EXPECT_EQ(std::get<0>(identity(data / "source")), id.to_string());
  auto reopened = structured::open_structured_folder_database(data / "copy" / ".quorex");
  ASSERT_TRUE(reopened) << structured::structured_error_text(reopened.error());
  // Opening the bundle the normal way succeeds and reports the same generation as the row, so the
  // fork left the bundle's own integrity data in agreement with its database.
  EXPECT_EQ(reopened->integrity.store_generation.to_string(), generation);

  const auto last = journal().back();
  EXPECT_EQ(last, (JournalRow{"open-as-copy", "completed", "completed",
                              R"({"newFolderId":")" + new_id + R"(","oldFolderId":")" + id.to_string() + R"("})",
                              false}));
}

// The Relation picker opens the definition's target and a Rollup reads through its target
// Folder ID: a copy's self-targeting definitions name the copy, others keep their folder.
TEST_F(OpenAsCopyTest, ACopysSelfTargetingRelationDefinitionsNameTheCopy) {
  const Uuid id = make_portable(data / "source");
  ASSERT_TRUE(run(data / "source", OpenAsCopyRequest{}));
  const std::string source = fs::canonical(data / "source").native();
  // `canonical` needs an existing path, and neither "copy" nor "other" exists at this point, so
  // only the parent is resolved.
  const std::string copy_path = (fs::canonical(data) / "copy").native();
  const std::string other = (fs::canonical(data) / "other").native();
  // Takes the three targets as optionals because a definition may hold a path without IDs. The
  // direction is the same throughout and plays no part in the comparison.
  auto relation = [](std::optional<std::string> collection, std::optional<std::string> workspace,
                     std::optional<std::string> counterpart) {
    workspace::PropertyConfig config;
    config.targetCollection = std::move(collection);
    config.targetWorkspaceId = std::move(workspace);
    config.relationCounterpartWorkspaceId = std::move(counterpart);
    config.relationDirection = workspace::RelationDirection::OneWay;
    return config;
  };
  struct Case {
    std::string property_id;
    workspace::PropertyConfig before;
    workspace::PropertyConfig after;
  };
  const std::string self = id.to_string();
  // The new Folder ID is known only after the fork; "NEW" stands for it below.
  const std::vector<Case> cases = {
      {"20000000-0000-4000-8000-000000000001", relation(source, self, std::nullopt),
       relation(copy_path, "NEW", std::nullopt)},
      {"20000000-0000-4000-8000-000000000002", relation(source, self, self), relation(copy_path, "NEW", "NEW")},
      {"20000000-0000-4000-8000-000000000003", relation(source, std::nullopt, std::nullopt),
       relation(copy_path, std::nullopt, std::nullopt)},
      {"20000000-0000-4000-8000-000000000004", relation(other, kElsewhere, kElsewhere),
       relation(other, kElsewhere, kElsewhere)},
      {"20000000-0000-4000-8000-000000000005", relation(other, std::nullopt, std::nullopt),
       relation(other, std::nullopt, std::nullopt)},
  };
  // The definitions are written before the copy is made, so source and copy start with the same
  // text and any later difference comes from the fork.
  for (const Case& c : cases) add_relation_property(data / "source", c.property_id, c.before);
  ASSERT_EQ(::system(("cp -a '" + (data / "source").string() + "' '" + (data / "copy").string() + "'").c_str()), 0);

  auto forked = run(data / "copy", OpenAsCopyRequest{});
  ASSERT_TRUE(forked) << forked.error().message();
  const std::string fresh = forked->folder_id.to_string();
  auto named = [&](std::optional<std::string> value) {
    // An empty optional is not equal to "NEW" and passes through unchanged, so a definition
    // without an ID is expected to remain without one.
    return value == "NEW" ? std::optional<std::string>(fresh) : value;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.property_id);
    workspace::PropertyConfig expected = c.after;
    expected.targetWorkspaceId = named(expected.targetWorkspaceId);
    expected.relationCounterpartWorkspaceId = named(expected.relationCounterpartWorkspaceId);
    // Path and IDs are rewritten separately. The first case goes from source path and old ID to
    // copy path and new ID with the counterpart still empty; the third changes its path alone. The
    // source's definitions must read exactly as before.
    EXPECT_EQ(targets_of(stored_config(data / "copy", c.property_id)), targets_of(expected));
    EXPECT_EQ(targets_of(stored_config(data / "source", c.property_id)), targets_of(c.before));
  }
  EXPECT_TRUE(structured::open_structured_folder_database(data / "copy" / ".quorex"));
}

// The fork changes the bundle before the folder is registered in the profile, so a registration
// that fails must undo work already stored in another database.
TEST_F(OpenAsCopyTest, AFailedRegistrationAfterTheForkPutsIdentityAndRelationsBack) {
  const Uuid id = make_portable(data / "source");
  add_relations(data / "source", id);
  ASSERT_TRUE(run(data / "source", OpenAsCopyRequest{}));
  ASSERT_EQ(::system(("cp -a '" + (data / "source").string() + "' '" + (data / "copy").string() + "'").c_str()), 0);
  workspace::PropertyConfig self_target;
  self_target.targetCollection = fs::canonical(data / "source").native();
  self_target.targetWorkspaceId = id.to_string();
  // Added to the copy alone, after copying: a definition that points at the source by path and ID,
  // so the fork has a definition to rewrite as well as a relation.
  add_relation_property(data / "copy", "20000000-0000-4000-8000-000000000001", self_target);
  // Taken just before the run. It covers Folder ID, generation, relation targets and guard
  // triggers, so one comparison shows whether all of them came back.
  const auto before = identity(data / "copy");
  // SQLite keeps a temporary trigger private to the connection that made it, so it only works if
  // the transition inserts through that same connection. Its text, "no folder", turns up at the
  // end of the expected message.
  exec("CREATE TEMP TRIGGER refuse_folder BEFORE INSERT ON folders BEGIN SELECT RAISE(ABORT, 'no folder'); END");

  auto refused = run(data / "copy", OpenAsCopyRequest{});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "failed to register Structured Folder binding: no folder");
  EXPECT_EQ(identity(data / "copy"), before);
  EXPECT_EQ(targets_of(stored_config(data / "copy", "20000000-0000-4000-8000-000000000001")), targets_of(self_target));
  EXPECT_TRUE(structured::open_structured_folder_database(data / "copy" / ".quorex"));
  const auto last = journal().back();
  // An attempt that had begun leaves its row with a failed end state, unlike the refusals in the
  // next test, which leave none.
  EXPECT_EQ(last.kind, "open-as-copy");
  EXPECT_EQ(last.terminal_state, "failed");
}

TEST_F(OpenAsCopyTest, AFolderWithoutAPortableBundleIsRefusedWithoutARow) {
  fs::create_directories(data / "none");
  fs::create_directories(data / "file");
  testing::write_text(data / "file" / ".quorex", "not a bundle");
  // A missing `.quorex` and a plain file by that name get the same message: only a bundle
  // directory will do.
  for (const char* name : {"none", "file"}) {
    auto refused = run(data / name, OpenAsCopyRequest{});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), "invalid profile store: Open as Copy requires a portable .quorex bundle");
  }
  EXPECT_TRUE(journal().empty());
}

}  // namespace
}  // namespace quorex::folder_store
