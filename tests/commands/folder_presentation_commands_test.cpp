/*
 * Drives the saved view, column layout and header visibility commands for one folder and checks
 * what is stored by reading it back through the matching get command. Views and layouts travel as
 * JSON text inside a JSON string, so requests are encoded twice and replies need two parses to
 * reach the values. The tests also cover parallel writes, a stored value of the wrong kind, and
 * header changes guarded by a revision number that the caller must have read beforehand.
 */
#include "commands/folder_presentation_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <thread>
#include <vector>

#include "folder_store/registered_folders.h"
#include "json/read.h"
#include "support/folder_store_app.h"

namespace quorex::commands {
namespace {

namespace fs = std::filesystem;

class FolderPresentationCommands : public testing::FolderStoreApp {
 protected:
  void SetUp() override {
    FolderStoreApp::SetUp();
    dir = fs::canonical(env.root()) / "plain";
    fs::create_directories(dir);
  }
  // The extra text is placed right after the path, so it must be empty or start with a comma.
  std::string scoped(const std::string& more) { return R"({"scopePath":)" + quoted(dir.string()) + more + "}"; }
  std::string views() { return call("get_scope_saved_views_cmd", scoped("")); }
  std::string upsert(const std::string& view) {
    // Dumping the text as a JSON string keeps the request itself valid even when the view is
    // malformed, so the command's own parser is the one that has to refuse it.
    return call("upsert_scope_saved_view_cmd", scoped(R"(,"viewJson":)" + json::Value(view).dump()));
  }
  std::string layout() { return call("get_directory_column_layout_cmd", R"({"directoryPath":)" + quoted(dir.string()) + "}"); }
  std::string set_layout(const std::string& text) {
    return call("set_directory_column_layout_cmd", R"({"directoryPath":)" + quoted(dir.string()) +
                                                       R"(,"columnConfigJson":)" + json::Value(text).dump() + "}");
  }
  // The stored "savedViews" replaced by a value of any kind, as a hand edit would leave it.
  void store_saved_views_member(const std::string& json_text) {
    // The json() call stores the text as a JSON value; without it SQLite would store a plain
    // string. The UPDATE has no WHERE and touches each presentation row. A failed ASSERT leaves
    // just this helper, and the calling test goes on.
    ASSERT_TRUE(folder_store::with_profile_store(*store, [&](folder_store::ProfileStore& profile) {
      return folder_store::with_context(
          profile.connection.run("UPDATE folder_presentations SET presentation_json ="
                                 " json_set(presentation_json, '$.savedViews', json(?1))",
                                 json_text),
          "edit");
    }));
  }
  fs::path dir;
};

// The reply of a get is a JSON string holding the stored text.
std::string text_reply(const std::string& stored) { return json::Value(stored).dump(); }

TEST_F(FolderPresentationCommands, ScopeViewsAreSetUpsertedInPlaceAppendedAndDeleted) {
  EXPECT_EQ(views(), "null");  // a folder the profile does not know
  EXPECT_EQ(call("set_scope_saved_views_cmd", scoped(R"(,"viewsJson":"[{\"id\":\"a\",\"name\":\"A\"},{\"id\":\"b\"},{\"id\":\"c\"}]")")),
            "null");
  EXPECT_EQ(views(), text_reply(R"([{"id":"a","name":"A"},{"id":"b"},{"id":"c"}])"));

  // Keys come back in byte order, whatever order the caller used.
  EXPECT_EQ(upsert(R"({"name":"Bee","id":"b","Z":1,"a":{"y":1,"x":2}})"), "null");
  EXPECT_EQ(upsert(R"({"id":"d"})"), "null");
  EXPECT_EQ(views(), text_reply(R"([{"id":"a","name":"A"},{"Z":1,"a":{"x":2,"y":1},"id":"b","name":"Bee"},{"id":"c"},{"id":"d"}])"));

  EXPECT_EQ(call("delete_scope_saved_view_cmd", scoped(R"(,"viewId":"c")")), "null");
  EXPECT_EQ(views(), text_reply(R"([{"id":"a","name":"A"},{"Z":1,"a":{"x":2,"y":1},"id":"b","name":"Bee"},{"id":"d"}])"));

  struct Case {
    std::string command;
    std::string more;
    std::string expected;
  };
  // Replies are compared by prefix, which leaves the parser's own detail open. An id of 5 is
  // refused like a missing one, because the id must be a string.
  const std::vector<Case> refused{
      {"delete_scope_saved_view_cmd", R"(,"viewId":"zz")", "error: View with ID 'zz' not found"},
      {"upsert_scope_saved_view_cmd", R"(,"viewJson":"{\"id\":5}")", "error: View JSON must include id"},
      {"upsert_scope_saved_view_cmd", R"(,"viewJson":"[1]")", "error: View JSON must include id"},
      {"upsert_scope_saved_view_cmd", R"(,"viewJson":"{")", "error: Invalid view JSON: "},
      {"set_scope_saved_views_cmd", R"(,"viewsJson":"{\"id\":\"a\"}")",
       "error: invalid profile store: invalid saved views JSON: "},
      {"upsert_scope_saved_view_cmd", "", "error: invalid args `viewJson` for command `upsert_scope_saved_view_cmd`: "},
  };
  // The list is read again after each refusal, so a command that wrote something before failing
  // would show up.
  const std::string before = views();
  for (const auto& c : refused) {
    std::string reply = call(c.command, scoped(c.more));
    EXPECT_TRUE(reply.starts_with(c.expected)) << c.more << " -> " << reply;
    EXPECT_EQ(views(), before) << c.more;
  }

  // A blank list removes the views.
  EXPECT_EQ(call("set_scope_saved_views_cmd", scoped(R"(,"viewsJson":"  ")")), "null");
  EXPECT_EQ(views(), "null");
  EXPECT_EQ(call("delete_scope_saved_view_cmd", scoped(R"(,"viewId":"a")")), "error: View with ID 'a' not found");
}

TEST_F(FolderPresentationCommands, ConcurrentUpsertsOfDifferentViewsAllSurvive) {
  constexpr int kViews = 24;
  std::vector<std::thread> writers;
  // The replies are sized before the threads start. Each thread writes its own element and the
  // vector never reallocates, so no lock is needed.
  std::vector<std::string> replies(kViews);
  for (int i = 0; i < kViews; ++i) {
    // The index is captured by value because the loop changes it while the threads run. Each
    // upsert adds to the same stored list, so two that read the same old list would lose one of
    // the views.
    writers.emplace_back([&, i] { replies[i] = upsert(R"({"id":"v)" + std::to_string(i) + R"("})"); });
  }
  for (auto& writer : writers) writer.join();
  for (const auto& reply : replies) EXPECT_EQ(reply, "null");
  // The outer parse yields the reply string and the inner one the array it holds. The array order
  // depends on thread timing, so the IDs are compared through a set.
  json::Value stored = *json::parse(json::parse(views())->get<std::string>());
  std::set<std::string> ids;
  for (const json::Value& view : stored) ids.insert(view.at("id").get<std::string>());
  for (int i = 0; i < kViews; ++i) EXPECT_TRUE(ids.contains("v" + std::to_string(i))) << i;
}

TEST_F(FolderPresentationCommands, AStoredListThatIsNotAnArrayIsNeverOverwritten) {
  // An UPDATE changes existing rows only, so a real upsert comes first to make sure there is one
  // to damage.
  ASSERT_EQ(upsert(R"({"id":"a"})"), "null");
  store_saved_views_member(R"({"id":"a"})");
  EXPECT_EQ(upsert(R"({"id":"b"})"), "error: Parse views: invalid type: map, expected a sequence");
  EXPECT_EQ(call("delete_scope_saved_view_cmd", scoped(R"(,"viewId":"a")")),
            "error: Parse views: invalid type: map, expected a sequence");
  EXPECT_EQ(views(), "null");  // not an array: no views to show, and the stored value is kept
  // Putting an array back makes the views readable again.
  store_saved_views_member(R"([{"id":"a"}])");
  EXPECT_EQ(views(), text_reply(R"([{"id":"a"}])"));
}

TEST_F(FolderPresentationCommands, ColumnLayoutIsStoredAndClearedByBlankNullOrEmptyList) {
  EXPECT_EQ(layout(), "null");
  // Each round stores a layout first, so each clearing text has something to remove. The stored
  // keys come back sorted, with calculationRowVisible before columns.
  for (const std::string clear : {"", "null", "[]", "  "}) {
    EXPECT_EQ(set_layout(R"({"columns":[{"id":"size","width":90}],"calculationRowVisible":false})"), "null");
    EXPECT_EQ(layout(), text_reply(R"({"calculationRowVisible":false,"columns":[{"id":"size","width":90}]})"));
    EXPECT_EQ(set_layout(clear), "null") << clear;
    EXPECT_EQ(layout(), "null") << clear;
  }
  // A list with an element is stored as it is, unlike the empty list above. The malformed text
  // that follows must leave this value in place.
  EXPECT_EQ(set_layout("[1]"), "null");
  EXPECT_TRUE(set_layout("{nope").starts_with("error: invalid profile store: invalid column layout JSON: "));
  EXPECT_EQ(layout(), text_reply("[1]"));
}

TEST_F(FolderPresentationCommands, AHeaderCommitWithAStaleRevisionWritesNothing) {
  const std::string inspect = R"({"path":)" + quoted(dir.string()) + "}";
  // A folder without a stored presentation reads as revision 0 with both headers shown, so 0 is
  // the revision to expect for a first write.
  EXPECT_EQ(call("inspect_folder_presentation_cmd", inspect),
            R"({"folderId":null,"normalizedPath":)" + quoted(dir.string()) + R"(,"displayPath":)" +
                quoted(dir.string()) + R"(,"presentationRevision":0,"fileHeaderHidden":false,"pageHeaderHidden":false})");
  auto header = [&](int revision, bool hidden) {
    return call("set_folder_header_hidden_cmd", R"({"path":)" + quoted(dir.string()) + R"(,"expectedRevision":)" +
                                                    std::to_string(revision) + R"(,"mode":"file","hidden":)" +
                                                    (hidden ? "true" : "false") + "}");
  };
  // A request that changes nothing replies null and leaves the revision at 0, which is why the
  // next call can still use 0.
  EXPECT_EQ(header(0, false), "null");  // already shown: nothing to write
  auto commit = json::parse(header(0, true));
  ASSERT_TRUE(commit && commit->is_object());
  const auto revision = (*commit)["folder"]["presentationRevision"].get<std::uint64_t>();
  EXPECT_GT(revision, 0u);
  EXPECT_EQ((*commit)["folder"]["fileHeaderHidden"], true);

  const std::string after = call("inspect_folder_presentation_cmd", inspect);
  // Revision 0 is stale after the commit. The inspection is compared as a whole, so neither the
  // flag nor the revision may have moved.
  EXPECT_TRUE(header(0, false).starts_with("error: Folder presentation revision conflict: expected 0, current "));
  EXPECT_EQ(call("inspect_folder_presentation_cmd", inspect), after);
  // With the current revision, a value already in force is again no write, and the same revision
  // then still serves for a real change.
  EXPECT_EQ(header(static_cast<int>(revision), true), "null");
  EXPECT_TRUE(header(static_cast<int>(revision), false).starts_with("{\"folder\":"));
  // The expected text is 79 characters long including its last space, so whatever follows "unknown
  // " is not compared.
  EXPECT_EQ(call("set_folder_header_hidden_cmd", R"({"path":"/x","expectedRevision":0,"mode":"side","hidden":true})")
                .substr(0, 79),
            "error: invalid args `mode` for command `set_folder_header_hidden_cmd`: unknown ");
}

}  // namespace
}  // namespace quorex::commands
