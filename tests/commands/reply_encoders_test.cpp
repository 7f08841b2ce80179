/*
 * Compares the JSON text made by the reply encoders with exact strings, so key order, key
 * spelling, the treatment of absent values and the number format are all fixed. Most tests build a
 * record in place and encode it directly. The last one feeds the encoders from a database query
 * and an open folder listing instead, and expects the text that a complete list would give. Key
 * style differs between records, `is_git_repo` beside `hasPortableBundle`, so a single naming rule
 * can't be applied to all of them.
 */
#include "commands/reply_encoders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>

#include "json/write.h"
#include "support/temp_dir.h"

namespace quorex::commands {
namespace {

TEST(ReplyEncoders, EmptyListsAndBareValues) {
  EXPECT_EQ(*encode_drives_reply({}), "[]");
  EXPECT_EQ(*encode_properties_reply({}), "[]");
  EXPECT_EQ(*encode_migration_diagnostics_reply(), "[]");
  // The mode is a bare JSON string, quotes included, with no object around it.
  EXPECT_EQ(*encode_workspace_storage_mode_reply("local"), R"("local")");
  EXPECT_EQ(*encode_workspace_storage_mode_reply("portable"), R"("portable")");
}

// Passing `{}` leaves a record at its defaults, which shows that absent values are written as null
// with their keys kept, while flags are written as false.
TEST(ReplyEncoders, AbsentValuesKeepTheirKeysAsNull) {
  EXPECT_EQ(*encode_portable_workspace_inspection_reply({}),
            R"({"hasPortableBundle":false,"folderId":null,"hasCollision":false,"alreadyRegistered":false})");
  EXPECT_EQ(*encode_git_info_reply({}), R"({"is_git_repo":false,"branch":null,"remote_url":null,"status":null})");
  // The three counts differ, so two swapped fields would show up in the text.
  EXPECT_EQ(*encode_git_info_reply({true, "main", std::nullopt, repository::GitStatus{1, 2, 3}}),
            R"({"is_git_repo":true,"branch":"main","remote_url":null,)"
            R"("status":{"modified":1,"untracked":2,"staged":3}})");
  EXPECT_EQ(*encode_exiftool_status_reply({}), R"({"available":false,"path":null,"version":null,"bundled":false})");
  EXPECT_EQ(*encode_link_preview_reply({}), R"({"title":null,"description":null,"image":null,"favicon":null})");
  EXPECT_EQ(*encode_steam_game_preview_reply({}),
            R"({"appId":null,"name":null,"installdir":null,"sizeOnDisk":null,"lastUpdated":null,"buildId":null,)"
            R"("developer":null,"publisher":null,"gameType":null,"oslist":null,"homepage":null,"lastPlayed":null,)"
            R"("playtimeSeconds":null,"librarycacheRoot":null,"coverPath":null,"heroPath":null,"iconPath":null,)"
            R"("errorHint":null})");
  EXPECT_EQ(*encode_wiki_link_resolve_reply({"notFound", {}, {}, {}, {}}),
            R"({"state":"notFound","absolutePath":null,"tooltip":null,"icon":null,"workspaceId":null})");
  // A list without entries is written as [] and not as null, unlike an absent single value.
  EXPECT_EQ(*encode_relation_target_search_reply({"notFound", {}}), R"({"state":"notFound","files":[]})");
  EXPECT_EQ(*encode_relation_target_search_reply({"ready", {{"i", "/r/a", "a", false}}}),
            R"({"state":"ready","files":[{"id":"i","path":"/r/a","filename":"a","isDir":false}]})");
  EXPECT_EQ(*encode_wiki_link_search_reply({"notFound", {}, {}}),
            R"({"state":"notFound","candidates":[],"unavailableWorkspaceIds":[]})");
  EXPECT_EQ(*encode_wiki_link_search_reply({"unavailable", {{"/r/a.md", "a", "a", "R", "file", "R/a.md", "unavailable"}}, {"w"}}),
            R"({"state":"unavailable","candidates":[{"id":"/r/a.md","target":"a","label":"a","subtitle":"R",)"
            R"("icon":"file","tooltip":"R/a.md","availability":"unavailable"}],"unavailableWorkspaceIds":["w"]})");
  EXPECT_EQ(*encode_folder_thumbnail_reply({"/t.png", "folder-image"}), R"({"path":"/t.png","kind":"folder-image"})");
}

TEST(ReplyEncoders, FloatsTextsAndOrderedMaps) {
  repository::RepoLanguages languages;
  // NaN has no form in JSON and is written as null. The whole number 50.0 keeps its fraction,
  // while the integer byte counts have none.
  languages.languages = {{"C", 10, 50.0, "#555555"}, {"X", 0, std::nan(""), "#ffffff"}};
  languages.total_bytes = 10;
  EXPECT_EQ(*encode_repo_languages_reply(languages),
            R"({"languages":[{"name":"C","bytes":10,"percentage":50.0,"color":"#555555"},)"
            R"({"name":"X","bytes":0,"percentage":null,"color":"#ffffff"}],"total_bytes":10})");

  net::LinkPreview preview;
  preview.title = "a\tb\nc\"d\\e\x1b\u00e9/";
  EXPECT_EQ(*encode_link_preview_reply(preview),
            "{\"title\":\"a\\tb\\nc\\\"d\\\\e\\u001b\u00e9/\",\"description\":null,\"image\":null,\"favicon\":null}");

  services::plugins::PluginTrustState trust;
  // "zeta" is given first but "alpha" is written first: the map comes out in key order, so equal
  // states give equal text.
  trust.approved_permissions = {{"zeta", {"fs:read"}}, {"alpha", {}}};
  EXPECT_EQ(*encode_plugin_trust_state_reply(trust),
            R"({"approvedPermissions":{"alpha":[],"zeta":["fs:read"]},"installMeta":{},"keptData":{}})");
  // The enabled list, unlike the map, keeps the order it was given.
  EXPECT_EQ(*encode_plugins_state_reply({{"b", "a"}}), R"({"enabled":["b","a"]})");
}

TEST(ReplyEncoders, PropertyBrowserFilesWithoutValuesHoldNullAndOptionsLeaveOutAbsentColoursAndIcons) {
  workspace::PropertyBrowserProjection projection;
  // A file without a rating or calendar still writes both keys, as null.
  projection.files.push_back({"/r/a", "w", "f", "/r", "R", false, true, {}, std::nullopt, std::nullopt});
  // Sets the optional fields that the first file lacks. The calendar start may be negative, and
  // inside a present calendar an absent end is written as null.
  projection.files.push_back(
      {"/r/b", "w", "g", "/r", "R", true, false, {"T"}, 3, workspace::PropertyBrowserCalendar{-5, std::nullopt, true}});
  projection.tagsByPath["/r/b"] = {"T"};
  // Options follow another rule than files: an absent colour or icon drops its key, so this one is
  // written as just {"value":"T"}.
  projection.options.push_back({"T", std::nullopt, std::nullopt});
  projection.options.push_back({"U", std::nullopt, std::string("mdi:star")});
  projection.optionLabels = {"T", "U"};
  EXPECT_EQ(*encode_property_browser_projection_reply(projection),
            R"({"files":[{"path":"/r/a","workspaceId":"w","fileId":"f","workspaceRootPath":"/r",)"
            R"("workspaceDisplayName":"R","isDir":false,"available":true,"tags":[],"rating":null,"calendar":null},)"
            R"({"path":"/r/b","workspaceId":"w","fileId":"g","workspaceRootPath":"/r","workspaceDisplayName":"R",)"
            R"("isDir":true,"available":false,"tags":["T"],"rating":3,)"
            R"("calendar":{"start":-5,"end":null,"includeTime":true}}],"tagsByPath":{"/r/b":["T"]},)"
            R"("options":[{"value":"T"},{"value":"U","icon":"mdi:star"}],"optionLabels":["T","U"]})");
}

TEST(ReplyEncoders, ListsAreWrittenByTheirRecordsOwnWriters) {
  // The two rows have opposite flags, so a mix-up of `is_file` and `is_dir` would be seen.
  EXPECT_EQ(*encode_flattened_paths_reply({{"/a/x/1", "/a/1", true, false}, {"/a/x/d", "/a/d", false, true}}),
            R"([{"from":"/a/x/1","to":"/a/1","is_file":true,"is_dir":false},)"
            R"({"from":"/a/x/d","to":"/a/d","is_file":false,"is_dir":true}])");
  files::FileEntry entry;
  entry.name = "n";
  entry.path = "/n";
  // The expected text is built with the entry's own writer, so this checks the brackets and commas
  // of the list and not the fields of an entry.
  EXPECT_EQ(*encode_directory_tree_result({entry, entry}), "[" + *files::file_entry_to_json(entry) + "," +
                                                               *files::file_entry_to_json(entry) + "]");
  // The backlinks' reply is written row by row through the same record writer.
  EXPECT_EQ(*json::to_json(std::vector<workspace::Backlink>{}), "[]");
  // Quotes inside the path and the filename must be escaped in both fields.
  EXPECT_EQ(*json::to_json(std::vector<workspace::Backlink>{{"/r", "m", "/r/a \"b\".md", "a \"b\".md", "p", "Links"},
                                                            {"/r", "n", "/r/c.md", "c.md", "q", "Refs"}}),
            R"([{"sourceCollection":"/r","sourceFileId":"m","sourceFilePath":"/r/a \"b\".md",)"
            R"("sourceFilename":"a \"b\".md","propertyId":"p","propertyName":"Links"},)"
            R"({"sourceCollection":"/r","sourceFileId":"n","sourceFilePath":"/r/c.md","sourceFilename":"c.md",)"
            R"("propertyId":"q","propertyName":"Refs"}])");
  EXPECT_EQ(*encode_workspace_folder_summaries_reply(
                {{"w", "/r", "local", "active", false, "R", std::nullopt, std::nullopt}}),
            R"([{"workspaceId":"w","rootPath":"/r","storageMode":"local","status":"active",)"
            R"("developerHidden":false,"name":"R","icon":null,"iconColor":null}])");
}

TEST(ReplyEncoders, StreamedRowsAndFoldersAreWrittenAsTheirListsWouldBe) {
  testing::TempDir dir;
  auto store = plugin_store::create_plugin_store(dir.path() / "plugins.db");
  ASSERT_TRUE(store) << store.error().message();
  // The caller is the host itself, so there is no plugin id.
  const plugin_store::PluginCaller host{.window = "main", .plugin_id = std::nullopt, .host = true};
  // Hands the encoder to the query, which returns the finished text. An error is returned as its
  // message, so a failed query shows up in the comparison.
  auto rows = [&](const char* sql) {
    auto text =
        plugin_store::select_plugin_rows(*store, sql, {}, std::nullopt, host, encode_plugin_database_rows_reply);
    return text ? *text : text.error().message();
  };
  // Keys in byte order of the column names, not in the query's order.
  EXPECT_EQ(rows("SELECT 'n' AS name, 1 AS id, x'00ff' AS b, NULL AS z, 0.5 AS f UNION ALL SELECT 'm', 2, x'', 1, 2"),
            R"([{"b":[0,255],"f":0.5,"id":1,"name":"n","z":null},{"b":[],"f":2,"id":2,"name":"m","z":1}])");
  // A query that matches no row still gives a complete, empty list.
  EXPECT_EQ(rows("SELECT 1 AS n WHERE 0"), "[]");

  const auto folder = dir.path() / "listed";
  std::filesystem::create_directories(folder / "sub");
  // The quotes in the name make the streamed listing escape text just as the list form must.
  std::ofstream(folder / "a \"q\".txt") << "1";
  auto entries = files::list_directory_entries(folder.string());
  ASSERT_TRUE(entries) << entries.error();
  auto listing = files::FolderListing::open(folder.string());
  ASSERT_TRUE(listing) << listing.error();
  // The whole texts are compared, so the two ways of reading the folder must agree on the order of
  // entries as well as on their fields.
  EXPECT_EQ(*encode_directory_tree_result(std::move(*listing)), *encode_directory_tree_result(std::move(*entries)));
  std::filesystem::remove_all(folder / "sub");
  std::filesystem::remove(folder / "a \"q\".txt");
  // Opens the folder again because the earlier listing was moved into its encoder, and because the
  // folder is now empty.
  EXPECT_EQ(*encode_directory_tree_result(*files::FolderListing::open(folder.string())), "[]");
}

}  // namespace
}  // namespace quorex::commands
