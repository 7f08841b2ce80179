#include "folder_store/structured/bundle_verification.h"
#include "folder_store/structured_location.h"
#include "folder_store/transitions/transition_fixture.h"
#include "support/tree_snapshot.h"

namespace quorex::folder_store {
namespace {

namespace fs = std::filesystem;
using testing::JournalRow;

const std::string kMember = "10000000-0000-4000-8000-000000000001";
const std::string kProperty = "10000000-0000-4000-8000-000000000002";
const std::string kTargetMember = "10000000-0000-4000-8000-000000000003";
const std::string kElsewhere = "10000000-0000-4000-8000-0000000000ff";

class OpenAsCopyTest : public testing::TransitionTest {
 protected:
  sqlite::Database bundle_db(const fs::path& folder) {
    auto db = sqlite::Database::open(folder / ".quorex" / "metadata.db", {});
    EXPECT_TRUE(db) << db.error().message;
    return std::move(db).value();
  }

  // One Relation to the bundle's own folder and one to another folder.
  void add_relations(const fs::path& folder, const Uuid& self) {
    sqlite::Database db = bundle_db(folder);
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
    auto rows = db.query_rows<std::string>("SELECT target_folder_id FROM relations ORDER BY 1").value();
    for (auto& [target] : rows) {
      targets.push_back(target);
    }
    auto [triggers] = db.query_row<std::int64_t>(
                            "SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name IN"
                            " ('workspace_folder_id_is_immutable', 'workspace_generation_is_immutable')").value();
    return {id, generation, targets, static_cast<std::size_t>(triggers)};
  }

  static std::vector<std::string> sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
  }
};

TEST_F(OpenAsCopyTest, ABundleNoOtherFolderHoldsIsBoundUnderItsOwnFolderIdAndReopeningItIsNoCollision) {
  fs::create_directories(data / "ws");
  const Uuid id = make_portable(data / "ws");
  auto bound = run(data / "ws", OpenAsCopyRequest{});
  ASSERT_TRUE(bound) << bound.error().message();
  EXPECT_EQ(bound->folder_id, id);
  EXPECT_EQ(bound->storage_mode, StorageMode::Portable);
  EXPECT_EQ(journal(), (std::vector<JournalRow>{{"bind-portable", "completed", "completed",
                                                  R"({"folderId":")" + id.to_string() + R"("})", false}}));
  EXPECT_EQ(std::get<2>(binding(id)[0]), bound->operation_id.to_string());

  // The folder's own registration is no collision: opening it again keeps its registration and
  // its Folder ID.
  auto again = run(data / "ws", OpenAsCopyRequest{});
  ASSERT_TRUE(again) << again.error().message();
  EXPECT_EQ(again->folder_id, id);
  EXPECT_EQ(std::get<0>(identity(data / "ws")), id.to_string());
  EXPECT_EQ(binding(id).size(), 1u);
  EXPECT_EQ(journal().size(), 2u);
}

TEST_F(OpenAsCopyTest, ACopyOfARegisteredFolderIsForkedWithItsSelfRelations) {
  const Uuid id = make_portable(data / "source");
  add_relations(data / "source", id);
  ASSERT_TRUE(run(data / "source", OpenAsCopyRequest{}));
  ASSERT_EQ(::system(("cp -a '" + (data / "source").string() + "' '" + (data / "copy").string() + "'").c_str()), 0);

  auto forked = run(data / "copy", OpenAsCopyRequest{});
  ASSERT_TRUE(forked) << forked.error().message();
  ASSERT_NE(forked->folder_id, id);
  const auto [new_id, generation, targets, triggers] = identity(data / "copy");
  EXPECT_EQ(new_id, forked->folder_id.to_string());
  EXPECT_EQ(targets, sorted({new_id, kElsewhere}));
  EXPECT_EQ(triggers, 2u);
  EXPECT_EQ(std::get<0>(identity(data / "source")), id.to_string());
  auto reopened = structured::open_structured_folder_database(data / "copy" / ".quorex");
  ASSERT_TRUE(reopened) << structured::structured_error_text(reopened.error());
  EXPECT_EQ(reopened->integrity.store_generation.to_string(), generation);

  const auto last = journal().back();
  EXPECT_EQ(last, (JournalRow{"open-as-copy", "completed", "completed",
                              R"({"newFolderId":")" + new_id + R"(","oldFolderId":")" + id.to_string() + R"("})",
                              false}));
}

TEST_F(OpenAsCopyTest, AFailedRegistrationAfterTheForkPutsIdentityAndRelationsBack) {
  const Uuid id = make_portable(data / "source");
  add_relations(data / "source", id);
  ASSERT_TRUE(run(data / "source", OpenAsCopyRequest{}));
  ASSERT_EQ(::system(("cp -a '" + (data / "source").string() + "' '" + (data / "copy").string() + "'").c_str()), 0);
  const auto before = identity(data / "copy");
  exec("CREATE TEMP TRIGGER refuse_folder BEFORE INSERT ON folders BEGIN SELECT RAISE(ABORT, 'no folder'); END");

  auto refused = run(data / "copy", OpenAsCopyRequest{});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "failed to register Structured Folder binding: no folder");
  EXPECT_EQ(identity(data / "copy"), before);
  EXPECT_TRUE(structured::open_structured_folder_database(data / "copy" / ".quorex"));
  const auto last = journal().back();
  EXPECT_EQ(last.kind, "open-as-copy");
  EXPECT_EQ(last.terminal_state, "failed");
}

TEST_F(OpenAsCopyTest, AFolderWithoutAPortableBundleIsRefusedWithoutARow) {
  fs::create_directories(data / "none");
  fs::create_directories(data / "file");
  testing::write_text(data / "file" / ".quorex", "not a bundle");
  for (const char* name : {"none", "file"}) {
    auto refused = run(data / name, OpenAsCopyRequest{});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), "invalid profile store: Open as Copy requires a portable .quorex bundle");
  }
  EXPECT_TRUE(journal().empty());
}

}  // namespace
}  // namespace quorex::folder_store
