/*
 * Checks how a folder's presentation document becomes a workspace schema and how a changed schema
 * goes back to disk. The fixture makes a bundle under a temporary home and registers it, and the
 * tests reach it through the store by its root path. A typical test takes the current document,
 * changes a member, commits it against the current revision and reads the result through the
 * schema or summary calls. Some tests write presentation.json directly instead, to put content
 * there that no commit made. The conversion test needs neither store nor bundle and works on
 * parsed JSON alone.
 */
#include "folder_store/workspace_data/workspace_schema.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "folder_store/folder_registry.h"
#include "folder_store/registered_folders.h"
#include "folder_store/structured/bundle_lifecycle.h"
#include "folder_store/structured_presentation_access.h"
#include "json/read.h"
#include "support/home_env.h"

namespace quorex::workspace {
namespace {

namespace fs = std::filesystem;

// The parse result is dereferenced unchecked, so the text must be valid JSON. Broken JSON is
// written to disk as raw text instead of passing through here.
json::Value parsed(const std::string& text) { return *json::parse(text); }

// GoogleTest builds a new fixture object for each test, so the bundle, its ids and its revision
// start afresh and no test depends on another's commits.
class WorkspaceSchemaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = folder_store::open_folder_store(env.home());
    ASSERT_TRUE(opened) << opened.error().message();
    store = std::move(*opened);
    // `canonical` needs an existing path, so the temporary root is resolved first and "ws" is
    // appended before that folder exists. The name matters: the summary test expects "ws" as the
    // fallback.
    root = fs::canonical(env.root()) / "ws";
    fs::create_directories(root / ".stage");
    auto created = folder_store::structured::create_structured_folder_database({.staging_root = root / ".stage",
                                                                                .folder_id = id,
                                                                                .store_generation = generation,
                                                                                .created_at_unix_ms = 1,
                                                                                .final_root = root / ".quorex"});
    ASSERT_TRUE(created) << created.error().message();
    // The registration repeats the id and generation the bundle was created with, and uses the
    // same root string that the tests later pass to find the folder.
    testing::register_folder(store, root.string(), "structured-portable", std::nullopt, id, generation);
  }

  // A failed read is recorded with EXPECT, since a fatal ASSERT cannot be used in a function that
  // returns a value. The caller then goes on with a default JSON value.
  json::Value document() {
    auto read = folder_store::inspect_structured_folder(store, root.string());
    EXPECT_TRUE(read) << read.error().message();
    return read ? read->presentation : json::Value();
  }
  // Read anew on every call, so a commit given this as its argument is checked against the state
  // just before it. The result is dereferenced unchecked and needs a readable bundle.
  std::uint64_t revision() { return folder_store::inspect_structured_folder(store, root.string())->presentation_revision; }

  // Declared before the store, so it is constructed first and destroyed after it.
  testing::HomeEnv env;
  folder_store::FolderStore store;
  Uuid id = Uuid::random_v4();
  Uuid generation = Uuid::random_v4();
  fs::path root;
};

TEST_F(WorkspaceSchemaTest, SummaryNameIsTheStoredNameUnlessBlankAndElseTheFolderName) {
  // The summary is a result of its own: listing the folders can succeed while the entry for one of
  // them carries an error.
  auto summary = [&] {
    auto roots = folder_store::list_structured_folder_roots(store);
    EXPECT_TRUE(roots && roots->size() == 1u);
    return roots->front().summary;
  };
  struct Case {
    const char* display;
    std::string expected;
  };
  // The first name keeps its outer spaces, so a stored name is not trimmed. U+3000 and a tab
  // together count as blank; the raw literal leaves both escapes for the JSON parser to decode.
  const Case cases[] = {{R"({"name":" Docs "})", " Docs "}, {R"({"name":" \u3000\t"})", "ws"}, {R"({})", "ws"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.display);
    json::Value doc = document();
    // Replaces the whole member, so the last case, `{}`, does not inherit the name committed by
    // the case before it.
    doc["folderDisplay"] = parsed(c.display);
    ASSERT_TRUE(folder_store::commit_structured_presentation(store, root.string(), revision(), doc, 5));
    auto read = summary();
    ASSERT_TRUE(read) << read.error().message();
    EXPECT_EQ(read->name, c.expected);
  }

  // The temporary stream is closed at the end of this statement, so the lone brace is on disk
  // before the next read. The folder must still be listed, with the parse failure held in its
  // summary.
  std::ofstream(root / ".quorex" / "presentation.json", std::ios::trunc) << "{";
  auto isolated = summary();
  ASSERT_FALSE(isolated);
  EXPECT_EQ(isolated.error().message(), "invalid profile store: presentation.json is invalid");
}

TEST_F(WorkspaceSchemaTest, SaveKeepsTheColumnLayoutAndMembersTheSchemaDoesNotModel) {
  json::Value doc = document();
  // `columnConfig` here and `accent` below have no place in the schema, so they survive a save
  // only if it merges into the stored document.
  doc["folderDefaults"] = parsed(R"({"sortBy":"name","columnConfig":[{"id":"size","width":120}]})");
  doc["folderDisplay"] = parsed(R"({"name":"Old","accent":"keep me"})");
  ASSERT_TRUE(folder_store::commit_structured_presentation(store, root.string(), revision(), doc, 5));

  auto schema = load_workspace_schema(store, root.string());
  ASSERT_TRUE(schema) << schema.error();
  EXPECT_EQ(schema->version, 15u);
  EXPECT_EQ(schema->workspaceId, id.to_string());
  EXPECT_EQ(schema->name, "Old");
  EXPECT_EQ(schema->defaultView, (DefaultViewConfig{"name", std::nullopt, std::nullopt}));

  schema->name = "New";
  schema->defaultView->sortDirection = "desc";
  // The ids are deliberately out of alphabetical order, b before a, so the reload below would show
  // it if the views were sorted on the way.
  schema->savedViews = *json::from_value<std::vector<SavedWorkspaceView>>(
      parsed(R"([{"id":"b","name":"B","viewMode":"list"},{"id":"a","name":"A","viewMode":"grid"}])"));
  const std::uint64_t before = revision();
  ASSERT_TRUE(save_workspace_schema(store, root.string(), *schema, 6));
  EXPECT_GT(revision(), before);

  json::Value after = document();
  EXPECT_EQ(after["folderDefaults"]["columnConfig"], parsed(R"([{"id":"size","width":120}])"));
  EXPECT_EQ(after["folderDefaults"]["sortDirection"], "desc");
  EXPECT_EQ(after["folderDisplay"], parsed(R"({"name":"New","accent":"keep me"})"));
  auto reloaded = load_workspace_schema(store, root.string());
  ASSERT_TRUE(reloaded) << reloaded.error();
  ASSERT_EQ(reloaded->savedViews.size(), 2u);
  EXPECT_EQ(reloaded->savedViews[0].id, "b");
  EXPECT_EQ(reloaded->savedViews[1].id, "a");

  // Dropping the three display members keeps the unmodelled one.
  reloaded->name.reset();
  ASSERT_TRUE(save_workspace_schema(store, root.string(), *reloaded, 7));
  EXPECT_EQ(document()["folderDisplay"], parsed(R"({"accent":"keep me"})"));
}

TEST_F(WorkspaceSchemaTest, NullIconColorOnDiskIsNoColour) {
  // Opening the stream this way truncates the file, so this text replaces the whole document
  // without a commit. A null colour must load like an absent one, not fail as a wrong type.
  std::ofstream(root / ".quorex" / "presentation.json")
      << R"({"documentVersion":1,"presentationRevision":0,"folderDisplay":{"name":"N","iconColor":null}})";
  auto schema = load_workspace_schema(store, root.string());
  ASSERT_TRUE(schema) << schema.error();
  EXPECT_EQ(schema->name, "N");
  EXPECT_EQ(schema->iconColor, std::nullopt);
}

TEST(WorkspaceSchemaConversion, BuildsFromTheDocumentAndReportsTheFirstBadMember) {
  const Uuid id = *parse_uuid("00000000-0000-4000-8000-000000000001");
  struct Case {
    const char* document;
    const char* error;  // empty: builds
  };
  // The row with both a bad page and a bad icon colour expects the page message, which fixes the
  // order of the two checks. A null icon colour builds, while the number 5 is refused.
  const std::vector<Case> cases{
      {R"({})", ""},
      {R"({"folderDisplay":{"iconColor":null},"page":{}})", ""},
      {R"({"folderDisplay":{"iconColor":{"kind":"theme","token":"blue"}}})", ""},
      {R"({"folderDisplay":{"iconColor":5}})", "Invalid Structured Folder icon color: "},
      {R"({"savedViews":{}})", "Invalid Structured Folder saved views: "},
      {R"({"page":{"fullWidth":"x"},"folderDisplay":{"iconColor":5}})", "Invalid Structured Folder page presentation: "},
      // The presentation reader keeps a view without `viewMode`; the saved-view form needs it.
      {R"({"savedViews":[{"id":"v","name":"V"}]})", "Invalid Structured Folder saved views: missing field `viewMode`"},
      {R"({"page":{"propertyVisibility":{"p":true}}})",
       "Invalid Structured Folder page presentation: invalid type: boolean `true`, expected a string"},
  };
  for (const auto& c : cases) {
    auto schema = workspace_schema_from_presentation(id, parsed(c.document));
    if (*c.error == '\0') {
      EXPECT_TRUE(schema) << c.document << ": " << schema.error();
    } else {
      ASSERT_FALSE(schema) << c.document;
      // Only the start is compared, so a row ending in ": " fixes which member is blamed and
      // leaves the detail after it open.
      EXPECT_TRUE(schema.error().starts_with(c.error)) << schema.error();
    }
  }
  // A `sortBy` of the wrong type is dropped rather than reported, unlike a bad page or icon
  // colour, and the valid `sortDirection` beside it is kept.
  auto plain = *workspace_schema_from_presentation(id, parsed(R"({"folderDefaults":{"sortBy":3,"sortDirection":"desc"}})"));
  EXPECT_EQ(plain.defaultView, (DefaultViewConfig{std::nullopt, "desc", std::nullopt}));
  EXPECT_EQ(plain.page, std::nullopt);
  EXPECT_TRUE(plain.savedViews.empty());
  // Saved unchanged: the number sortBy goes with the three default-view members rebuilt, an
  // empty page goes, views are written.
  auto saved = *apply_workspace_schema(parsed(R"({"folderDefaults":{"sortBy":3,"sortDirection":"desc"},"page":{}})"),
                                       plain);
  EXPECT_EQ(saved, parsed(R"({"folderDefaults":{"sortDirection":"desc"},"savedViews":[]})"));
}

TEST_F(WorkspaceSchemaTest, ASaveAgainstAStaleRevisionWritesNothing) {
  // Loaded before the other commit on purpose: this copy is out of date by the time it is saved at
  // the end.
  auto schema = *load_workspace_schema(store, root.string());
  json::Value doc = document();
  doc["folderDisplay"] = parsed(R"({"name":"Theirs"})");
  ASSERT_TRUE(folder_store::commit_structured_presentation(store, root.string(), revision(), doc, 5));
  doc["folderDisplay"] = parsed(R"({"name":"Stale"})");
  // The commit above has moved the document on from revision 0, so naming 0 as the expected
  // revision must be refused.
  auto stale = folder_store::commit_structured_presentation(store, root.string(), 0, doc, 6);
  ASSERT_FALSE(stale);
  EXPECT_TRUE(stale.error().message().starts_with("invalid profile store: Structured Folder conflict: presentation "
                                                  "revision changed from 0 to "))
      << stale.error().message();
  EXPECT_EQ(document()["folderDisplay"]["name"], "Theirs");
  schema.name = "Mine";
  // This call takes no expected revision, so the schema loaded before the "Theirs" commit still
  // saves and its name wins.
  ASSERT_TRUE(save_workspace_schema(store, root.string(), schema, 7));
  EXPECT_EQ(document()["folderDisplay"]["name"], "Mine");
}

// A bundle unchanged since its checks is read without opening it again: each write and each hand
// edit of presentation.json still shows in the next read.
TEST_F(WorkspaceSchemaTest, ReadsOfAnUnchangedBundleSeeEachWriteAndHandEdit) {
  auto views = [&] {
    auto schema = load_workspace_schema(store, root.string());
    EXPECT_TRUE(schema) << schema.error();
    std::vector<std::string> names;
    if (schema) for (const SavedWorkspaceView& view : schema->savedViews) names.push_back(view.name);
    return names;
  };
  EXPECT_EQ(views(), std::vector<std::string>{});
  json::Value doc = document();
  doc["savedViews"] = parsed(R"([{"id":"v","name":"Written","viewMode":"list"}])");
  ASSERT_TRUE(folder_store::commit_structured_presentation(store, root.string(), revision(), doc, 5));
  EXPECT_EQ(views(), std::vector<std::string>{"Written"});
  // Nothing changed since the previous read, so this repeat must give the same names as the read
  // that followed the write.
  EXPECT_EQ(views(), std::vector<std::string>{"Written"});

  const fs::path file = root / ".quorex" / "presentation.json";
  // The lambda's stream is closed when it returns, before the same file is opened for writing
  // below.
  json::Value on_disk = parsed([&] {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }());
  // Only the view's name changes. A revision held in the file stays as it was, so the edit has to
  // be noticed by some other sign.
  on_disk["savedViews"][0]["name"] = "Edited by hand";
  std::ofstream(file, std::ios::trunc) << on_disk.dump();
  EXPECT_EQ(views(), std::vector<std::string>{"Edited by hand"});

  // The earlier good read must not be served in place of the file that is now broken.
  std::ofstream(file, std::ios::trunc) << "{";
  EXPECT_FALSE(load_workspace_schema(store, root.string()));
}

}  // namespace
}  // namespace quorex::workspace
