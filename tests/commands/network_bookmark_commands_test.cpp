/*
 * Tests the commands that store, list, rename and delete network bookmarks, all against the
 * profile store of the FolderStoreApp fixture. A bookmark is identified by its canonical URL, so a
 * second upsert that leads to the same URL updates the stored row and keeps its id. The tests send
 * JSON text and check both the direct answer and what the list command shows afterwards, which
 * ties the answer to the stored state.
 */
#include "commands/network_bookmark_commands.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "json/read.h"
#include "support/folder_store_app.h"

namespace quorex::commands {
namespace {

class NetworkBookmarkCommands : public testing::FolderStoreApp {
 protected:
  // The request text is placed in the body as it stands, so it can be an object or an array. An
  // answer that is not an object is recorded as a failure, and one that does not parse gives a
  // null value, so the test runs on.
  json::Value upsert(const std::string& req) {
    std::string reply = call("upsert_network_bookmark_cmd", R"({"req":)" + req + "}");
    auto parsed = json::parse(reply);
    EXPECT_TRUE(parsed && parsed->is_object()) << reply;
    return parsed ? *parsed : json::Value();
  }
  json::Value listed() { return *json::parse(call("list_network_bookmarks_cmd", "{}")); }
  // Deletes the rows straight in the store and not through a command, so a table of cases can
  // start each one from an empty list.
  void clear() {
    ASSERT_TRUE(folder_store::with_profile_store(*store, [](folder_store::ProfileStore& profile) {
      return folder_store::with_context(profile.connection.run("DELETE FROM network_bookmarks"), "clear");
    }));
  }
  // Keeps the order of the list command; a test that compares without order has to sort the result
  // itself.
  std::vector<std::string> labels() {
    std::vector<std::string> out;
    for (const auto& row : listed()) out.push_back(row["label"].get<std::string>());
    return out;
  }
};

TEST_F(NetworkBookmarkCommands, UpsertKeysOnTheCanonicalUrl) {
  struct Case {
    const char* first;
    const char* second;
    // The count is part of the check: one label means the second request met the first one's row,
    // two mean that it made a new one.
    std::vector<std::string> labels;  // after both, in byte order (equal labels list in no fixed order)
  };
  const std::vector<Case> cases{
      // The host's case does not count, the share's does.
      {R"({"host":"SERVER","share":"Docs"})", R"({"host":"server","share":"Docs"})", {"server/Docs"}},
      {R"({"host":"server","share":"Docs"})", R"({"host":"server","share":"docs"})", {"server/Docs", "server/docs"}},
      // 445 is the default port; surrounding blanks and slashes are cleaned.
      {R"({"host":"nas","share":"media","port":445})", R"({"host":" nas ","share":"/media/"})", {"nas/media"}},
      {R"({"host":"nas","share":"media","port":139})", R"({"host":"nas","share":"media"})", {"nas/media", "nas/media"}},
  };
  for (const auto& c : cases) {
    clear();
    json::Value a = upsert(c.first);
    json::Value b = upsert(c.second);
    std::vector<std::string> got = labels();
    // Byte order puts capitals first, so "server/Docs" comes before "server/docs".
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, c.labels) << c.first << " then " << c.second;
    if (c.labels.size() == 1) {
      EXPECT_EQ(a["id"], b["id"]) << c.first;
      // The row shows what the second request wrote: after SERVER and then server, the label is
      // "server/Docs".
      EXPECT_EQ(listed()[0], b) << c.first;
    }
  }
}

TEST_F(NetworkBookmarkCommands, UpsertAnswersTheStoredBookmark) {
  json::Value first = upsert(R"({"host":" Server ","share":"/Docs/","port":445})");
  EXPECT_EQ(first["host"], "Server");
  EXPECT_EQ(first["share"], "Docs");
  EXPECT_EQ(first["port"], 445);
  EXPECT_EQ(first["label"], "Server/Docs");
  // The URL has the host in lower case and leaves out port 445, while the host and port members
  // keep what was sent, without the blanks.
  EXPECT_EQ(first["canonicalUrl"], "smb://server/Docs");
  EXPECT_EQ(first["id"].get<std::string>().size(), 36u);

  // No port the second time: the stored port becomes null, the id stays.
  json::Value second = upsert(R"({"host":"server","share":"Docs"})");
  // Comparing the whole text also fixes the order of the members. The host is now "server", so the
  // second request's spelling has replaced the first.
  EXPECT_EQ(call("list_network_bookmarks_cmd", "{}"),
            R"([{"id":")" + first["id"].get<std::string>() +
                R"(","host":"server","share":"Docs","port":null,"label":"server/Docs","canonicalUrl":"smb://server/Docs"}])");

  // A renamed bookmark gets its default label back from an upsert without one.
  std::string id = second["id"].get<std::string>();
  EXPECT_EQ(call("rename_network_bookmark_cmd", R"({"id":")" + id + R"(","label":"  Team  "})"), "null");
  EXPECT_EQ(listed()[0]["label"], "Team");
  EXPECT_EQ(upsert(R"({"host":"server","share":"Docs","label":" Mine "})")["label"], "Mine");
  // A label of blanks counts as no label, so the default replaces "Mine".
  EXPECT_EQ(upsert(R"({"host":"server","share":"Docs","label":"  "})")["label"], "server/Docs");

  // The share keeps blanks inside its slashes; the URL and the default label do not.
  json::Value spaced = upsert(R"({"host":"h","share":"/ docs /"})");
  EXPECT_EQ(spaced["share"], " docs ");
  EXPECT_EQ(spaced["canonicalUrl"], "smb://h/docs");
  EXPECT_EQ(spaced["label"], "h/docs");
}

TEST_F(NetworkBookmarkCommands, ListsByLabelWithoutRegardToCase) {
  // The rows go in with "beta" first, so a list in order of insertion would fail.
  upsert(R"({"host":"a","share":"s","label":"beta"})");
  upsert(R"({"host":"b","share":"s","label":"Alpha"})");
  upsert(R"({"host":"c","share":"s","label":"alpha2"})");
  EXPECT_EQ(labels(), (std::vector<std::string>{"Alpha", "alpha2", "beta"}));
}

TEST_F(NetworkBookmarkCommands, RefusalsChangeNothing) {
  std::string id = upsert(R"({"host":"nas","share":"media"})")["id"].get<std::string>();
  // Taken once before the refusals; every refused call must leave this text unchanged.
  const std::string before = call("list_network_bookmarks_cmd", "{}");
  const std::string missing = "error: invalid profile store: Network bookmark not found";
  struct Case {
    std::string name;
    std::string body;
    std::string expected;
  };
  // The refusals come from different stages. Port 65536 does not fit a u16 and fails while the
  // arguments are read, but port 0 fits and is stopped by the table's CHECK constraint. The share
  // "///" is empty once its slashes are gone.
  const std::vector<Case> cases{
      {"upsert_network_bookmark_cmd", R"({"req":{"host":"nas","share":"///"}})", "error: Host and share are required"},
      {"upsert_network_bookmark_cmd", R"({"req":{"host":"  ","share":"x"}})", "error: Host and share are required"},
      {"upsert_network_bookmark_cmd", R"({"req":{"host":"nas","share":"other","port":0}})",
       "error: failed to insert network bookmark: CHECK constraint failed: port IS NULL OR port BETWEEN 1 AND 65535"},
      {"upsert_network_bookmark_cmd", R"({"req":{"host":"nas","share":"x","port":65536}})",
       "error: invalid args `req` for command `upsert_network_bookmark_cmd`: invalid value: integer `65536`, expected "
       "u16"},
      {"upsert_network_bookmark_cmd", R"({"req":{"share":"media"}})",
       "error: invalid args `req` for command `upsert_network_bookmark_cmd`: missing field `host`"},
      {"upsert_network_bookmark_cmd", R"({"req":["nas","media",null]})",
       "error: invalid args `req` for command `upsert_network_bookmark_cmd`: invalid length 3, expected struct "
       "UpsertNetworkBookmarkRequest with 4 elements"},
      {"rename_network_bookmark_cmd", R"({"id":")" + id + R"(","label":"   "})", "error: Label is required"},
      {"rename_network_bookmark_cmd", R"({"id":"nope","label":"x"})", missing},
      {"delete_network_bookmark_cmd", R"({"id":"nope"})", missing},
      {"delete_network_bookmark_cmd", R"({})",
       "error: invalid args `id` for command `delete_network_bookmark_cmd`: command delete_network_bookmark_cmd "
       "missing required key id"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(call(c.name, c.body), c.expected) << c.body;
    EXPECT_EQ(call("list_network_bookmarks_cmd", "{}"), before) << c.body;
  }
  // The array form with all four elements reads; an id member is ignored.
  EXPECT_EQ(upsert(R"(["nas","media",null,null])")["id"], id);
  // The URL decides which row is meant, so the answer carries the stored id and not "x".
  EXPECT_EQ(upsert(R"({"id":"x","host":"nas","share":"media"})")["id"], id);
  EXPECT_EQ(call("delete_network_bookmark_cmd", R"({"id":")" + id + R"("})"), "null");
  EXPECT_EQ(call("list_network_bookmarks_cmd", "{}"), "[]");
  // Deleting is not repeatable: the second call finds no row and answers the error for an unknown
  // id.
  EXPECT_EQ(call("delete_network_bookmark_cmd", R"({"id":")" + id + R"("})"), missing);
}

}  // namespace
}  // namespace quorex::commands
