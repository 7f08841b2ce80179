/*
 * Checks how the command layer treats arguments that name files: NUL bytes, relative paths, file
 * names with separators, names that are not UTF-8, and very long paths quoted in errors. Most
 * tests build a JSON body, send it with the fixture's call() and compare the answer, so they cover
 * the reading of the arguments together with the command behind it. The static_asserts check at
 * build time which argument type a key may have. The ShortenQuoted tests need no app and call the
 * shortening functions directly.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>

#include "commands/binding.h"
#include "commands/directory_runtime_commands.h"
#include "commands/terminal_commands.h"
#include "support/temp_dir.h"
#include "commands/quoted_arguments.h"
#include "support/folder_store_app.h"

namespace quorex::commands {
namespace {

class PathArguments : public testing::FolderStoreApp {
 protected:
  // The base set-up runs first, and the directory and terminal states are then handed to its app
  // before any test makes a call.
  void SetUp() override {
    FolderStoreApp::SetUp();
    app.app().manage(std::make_shared<directory_runtime::DirectoryRuntimeState>(directory_runtime_host(app.app())));
    app.app().manage(std::make_shared<terminal::TerminalState>());
  }
};

std::string json_text(const std::string& text) { return nlohmann::json(text).dump(); }

// Reads without newline conversion. A file that cannot be opened gives an empty string, so
// comparing with known content also shows that the file exists.
std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A call of `command` whose path argument is `path`, with the other arguments it needs.
std::string body_of(const std::string& command, const std::string& path) {
  // Already quoted by json_text, so the pieces below put it in place without quotes of their own.
  const std::string p = json_text(path);
  if (command == "check_conflicts_cmd") return R"({"sources":[)" + p + R"(],"destDir":)" + p + "}";
  if (command == "get_paths_link_info_cmd") return R"({"paths":[)" + p + "]}";
  if (command == "copy_files_cmd") return R"({"sources":[)" + p + R"(],"destDir":"/","conflictResolution":"rename"})";
  if (command == "write_text_file_cmd") return R"({"path":)" + p + R"(,"content":"x"})";
  if (command == "get_folder_thumbnail_cmd") return R"({"path":)" + p + R"(,"size":64,"format":"png","quality":80})";
  // Any command not named above gets a body with nothing but a path, so one that reads further
  // arguments needs its own line here.
  return R"({"path":)" + p + "}";
}

TEST_F(PathArguments, NulBytesAreRefusedBeforeTheCoreLooksAtTheDisk) {
  for (const char* command : {"open_directory_cmd", "get_folder_stats_cmd", "get_folder_counts_cmd", "get_folder_thumbnail_cmd", "inspect_portable_workspace_cmd",
                              "copy_files_cmd"}) {
    // The length is given because a string made from the literal alone would end at the NUL and
    // hold just "/tmp". The seven characters are "/tmp", the NUL and "/x".
    EXPECT_EQ(call(command, body_of(command, std::string("/tmp\0/x", 7))), "error: Path contains a NUL byte")
        << command;
  }
}

// Every path argument of the command table that the core opens, with the arguments read before
// it; "{}" is the path tried. A relative one would name something in the core's working folder or
// above it, so each is refused before anything is read or written.
TEST_F(PathArguments, EveryPathTheCoreOpensRefusesARelativePath) {
  folder_store::mark_folder_store_ready(*store);
  // A body may lack arguments that its command needs, such as the size of a folder thumbnail. The
  // expected answer is still the path error, so the path has to be refused before the missing
  // argument is noticed.
  struct Case {
    const char* command;
    const char* body;
  };
  // Where a command takes several paths, "/nowhere" fills the ones read earlier: it is absolute
  // and passes, so the refusal comes from the path under test. In the same way the row for the
  // output path of crop_image_cmd gives x, y, width and height, because they are read before it. A
  // new path argument needs its own row.
  const Case cases[] = {
      {"get_archive_preview_cmd", R"({"archivePath":{}})"},
      {"archive_needs_password_cmd", R"({"archivePath":{}})"},
      {"extract_archive_cmd", R"({"archivePath":{}})"},
      {"extract_archive_cmd", R"({"archivePath":"/nowhere","destPath":{}})"},
      {"compress_cmd", R"({"paths":[{}]})"},
      {"compress_cmd", R"({"paths":["/nowhere"],"outputPath":{}})"},
      {"write_audio_tags_cmd", R"({"input":{"path":{},"fields":{}}})"},
      {"get_media_stream_kind_cmd", R"({"path":{}})"},
      {"open_directory_cmd", R"({"path":{}})"},
      {"open_directory_cmd", R"({"path":"/nowhere","activeWorkspaceRoot":{}})"},
      {"release_directory_cmd", R"({"path":{}})"},
      {"watch_directory_cmd", R"({"path":{}})"},
      {"unwatch_directory_cmd", R"({"path":{}})"},
      {"mount_dmg_cmd", R"({"dmgPath":{}})"},
      {"unmount_dmg_cmd", R"({"mountPoint":{}})"},
      {"get_dmg_app_info_cmd", R"({"dmgPath":{}})"},
      {"install_dmg_app_cmd", R"({"dmgPath":{}})"},
      {"get_dmg_thumbnail_cmd", R"({"dmgPath":{}})"},
      {"get_macos_app_metadata_cmd", R"({"appPath":{}})"},
      {"get_macos_app_related_files_cmd", R"({"appPath":{}})"},
      {"uninstall_macos_app_cmd", R"({"paths":[{}]})"},
      {"eject_volume_cmd", R"({"path":{}})"},
      {"download_external_image_cmd", R"({"destDir":{}})"},
      {"save_external_image_bytes_cmd", R"({"destDir":{}})"},
      {"read_text_file_cmd", R"({"path":{}})"},
      {"read_binary_file_cmd", R"({"path":{}})"},
      {"read_markdown_file_cmd", R"({"path":{}})"},
      {"read_text_thumbnail_prefix_cmd", R"({"path":{}})"},
      {"read_binary_thumbnail_prefix_cmd", R"({"path":{}})"},
      {"read_plugin_text_file_cmd", R"({"path":{}})"},
      {"read_plugin_binary_file_cmd", R"({"path":{}})"},
      {"write_text_file_cmd", R"({"path":{}})"},
      {"write_plugin_text_file_cmd", R"({"path":{}})"},
      {"autosave_markdown_file_cmd", R"({"path":{}})"},
      {"create_directory_cmd", R"({"path":{}})"},
      {"copy_files_cmd", R"({"sources":[{}]})"},
      {"copy_files_cmd", R"({"sources":["/nowhere"],"destDir":{}})"},
      {"move_files_cmd", R"({"sources":[{}]})"},
      {"move_files_cmd", R"({"sources":["/nowhere"],"destDir":{}})"},
      {"symlink_files_cmd", R"({"sources":[{}]})"},
      {"symlink_files_cmd", R"({"sources":["/nowhere"],"destDir":{}})"},
      {"delete_file_cmd", R"({"path":{}})"},
      {"delete_files_cmd", R"({"paths":[{}]})"},
      {"flatten_directory_cmd", R"({"path":{}})"},
      {"rename_path_cmd", R"({"path":{}})"},
      {"validate_bulk_rename_paths_cmd", R"({"paths":[{"source":{},"destination":"x"}]})"},
      {"bulk_rename_paths_cmd", R"({"paths":[{"source":{},"destination":"x"}]})"},
      {"get_folder_counts_cmd", R"({"path":{}})"},
      {"get_folder_stats_cmd", R"({"path":{}})"},
      {"inspect_folder_presentation_cmd", R"({"path":{}})"},
      {"set_folder_header_hidden_cmd", R"({"path":{}})"},
      {"get_scope_saved_views_cmd", R"({"scopePath":{}})"},
      {"set_scope_saved_views_cmd", R"({"scopePath":{}})"},
      {"upsert_scope_saved_view_cmd", R"({"scopePath":{}})"},
      {"delete_scope_saved_view_cmd", R"({"scopePath":{}})"},
      {"get_directory_column_layout_cmd", R"({"directoryPath":{}})"},
      {"set_directory_column_layout_cmd", R"({"directoryPath":{}})"},
      {"inspect_portable_workspace_cmd", R"({"path":{}})"},
      {"relocate_folder_path_cmd", R"({"oldPath":{}})"},
      {"relocate_folder_path_cmd", R"({"oldPath":"/nowhere","newPath":{}})"},
      {"read_directory", R"({"path":{}})"},
      {"read_directory", R"({"path":"/nowhere","activeWorkspaceRoot":{}})"},
      {"read_plugin_directory_cmd", R"({"path":{}})"},
      {"read_plugin_directory_cmd", R"({"path":"/nowhere","activeWorkspaceRoot":{}})"},
      {"get_path_entry_cmd", R"({"path":{}})"},
      {"read_directory_recursive_cmd", R"({"path":{}})"},
      {"list_directories_recursive_cmd", R"({"path":{}})"},
      {"list_directories_recursive_cmd", R"({"path":"/nowhere","stopPaths":[{}]})"},
      {"stat_file_cmd", R"({"path":{}})"},
      {"get_image_thumbnail_cmd", R"({"path":{}})"},
      {"get_video_thumbnail_cmd", R"({"path":{}})"},
      {"try_resolve_pdf_thumbnail_cmd", R"({"path":{}})"},
      {"get_app_icon_cmd", R"({"path":{}})"},
      {"get_folder_thumbnail_cmd", R"({"path":{}})"},
      {"decode_dds_cmd", R"({"path":{}})"},
      {"resize_image_cmd", R"({"path":{}})"},
      {"resize_image_cmd", R"({"path":"/nowhere","width":1,"height":1,"outputPath":{}})"},
      {"crop_image_cmd", R"({"path":{}})"},
      {"transform_image_cmd", R"({"path":{}})"},
      {"transform_image_cmd", R"({"path":"/nowhere","steps":[],"outputPath":{}})"},
      {"get_image_thumbnails_cmd", R"({"requests":[{"path":{},"size":64,"format":"webp","quality":80}]})"},
      {"crop_image_cmd", R"({"path":"/nowhere","x":1,"y":1,"width":1,"height":1,"outputPath":{}})"},
      {"convert_image_cmd", R"({"path":{}})"},
      {"convert_image_cmd", R"({"path":"/nowhere","format":"x","outputPath":{}})"},
      {"reconcile_workspace_cmd", R"({"path":{}})"},
      {"queue_workspace_reconcile_cmd", R"({"path":{}})"},
      {"get_file_metadata_cmd", R"({"path":{}})"},
      {"get_embedded_audio_cover_cmd", R"({"path":{}})"},
      {"sqlite_preview_list_tables_cmd", R"({"path":{}})"},
      {"sqlite_preview_query_table_cmd", R"({"path":{}})"},
      {"disconnect_network_share_cmd", R"({"mountPath":{}})"},
      {"get_open_with_handlers_cmd", R"({"path":{}})"},
      {"open_path_with_handler_cmd", R"({"filePath":{}})"},
      {"open_path_with_handler_cmd", R"({"filePath":"/nowhere","appBundlePath":{}})"},
      {"get_or_create_raw_proxy_cmd", R"({"path":{}})"},
      {"get_audio_playback_proxy_cmd", R"({"path":{}})"},
      {"get_package_info_cmd", R"({"path":{}})"},
      {"get_git_info_cmd", R"({"path":{}})"},
      {"get_repo_languages_cmd", R"({"path":{}})"},
      {"get_steam_game_preview_cmd", R"({"installPath":{}})"},
      {"spawn_terminal_cmd", R"({"cwd":{}})"},
      {"get_file_note_autosave_cmd", R"({"workspacePath":{}})"},
      {"get_file_note_autosave_cmd", R"({"workspacePath":"/nowhere","filePath":{}})"},
      {"autosave_file_note_cmd", R"({"workspacePath":{}})"},
      {"autosave_file_note_cmd", R"({"workspacePath":"/nowhere","filePath":{}})"},
      {"get_workspace_open_snapshot_cmd", R"({"selector":{"path":{}}})"},
      {"is_workspace_cmd", R"({"path":{}})"},
      {"open_workspace_as_copy_cmd", R"({"path":{}})"},
      {"locate_missing_workspace_cmd", R"({"workspaceId":"x","rootPath":{}})"},
      {"store_workspace_in_home_cmd", R"({"path":{}})"},
      {"make_workspace_portable_cmd", R"({"path":{}})"},
      {"init_workspace_cmd", R"({"path":{}})"},
      {"get_workspace_id_cmd", R"({"path":{}})"},
      {"get_workspace_storage_mode_cmd", R"({"path":{}})"},
      {"resolve_workspace_nav_context_cmd", R"({"path":{}})"},
      {"create_property_cmd", R"({"workspacePath":{}})"},
      {"update_property_cmd", R"({"workspacePath":{}})"},
      {"delete_property_cmd", R"({"workspacePath":{}})"},
      {"reorder_properties_cmd", R"({"workspacePath":{}})"},
      {"get_properties_cmd", R"({"workspacePath":{}})"},
      {"add_property_option_cmd", R"({"workspacePath":{}})"},
      {"update_property_option_cmd", R"({"workspacePath":{}})"},
      {"delete_property_option_cmd", R"({"workspacePath":{}})"},
      {"reorder_property_options_cmd", R"({"workspacePath":{}})"},
      {"update_formula_property_cmd", R"({"workspacePath":{}})"},
      {"set_file_relations_cmd", R"({"workspacePath":{}})"},
      {"set_file_relations_cmd", R"({"workspacePath":"/nowhere","filePath":{}})"},
      {"get_file_relations_cmd", R"({"workspacePath":{}})"},
      {"get_file_relations_cmd", R"({"workspacePath":"/nowhere","filePath":{}})"},
      {"get_all_file_relations_cmd", R"({"workspacePath":{}})"},
      {"create_relation_property_cmd", R"({"workspacePath":{}})"},
      {"create_relation_property_cmd", R"({"workspacePath":"/nowhere","targetWorkspacePath":{}})"},
      {"convert_relation_to_two_way_cmd", R"({"workspacePath":{}})"},
      {"change_two_way_relation_cmd", R"({"workspacePath":{}})"},
      {"get_all_property_values_cmd", R"({"workspacePath":{}})"},
      {"get_file_property_value_cmd", R"({"workspacePath":{}})"},
      {"get_file_property_value_cmd", R"({"workspacePath":"/nowhere","filePath":{}})"},
      {"get_all_file_property_values_cmd", R"({"workspacePath":{}})"},
      {"get_all_file_property_values_cmd", R"({"workspacePath":"/nowhere","filePath":{}})"},
      {"get_workspace_property_values_batch_cmd", R"({"workspacePath":{}})"},
      {"get_workspace_property_values_batch_cmd", R"({"workspacePath":"/nowhere","filePaths":[{}]})"},
      {"set_file_property_value_cmd", R"({"workspacePath":{}})"},
      {"set_file_property_value_cmd", R"({"workspacePath":"/nowhere","filePath":{}})"},
      {"clear_file_property_value_cmd", R"({"workspacePath":{}})"},
      {"clear_file_property_value_cmd", R"({"workspacePath":"/nowhere","filePath":{}})"},
      {"set_file_property_values_atomic_cmd", R"({"workspacePath":{}})"},
      {"set_file_property_values_atomic_cmd", R"({"workspacePath":"/nowhere","filePath":{}})"},
      {"set_workspace_folder_tags_cmd", R"({"workspacePath":{}})"},
      {"set_workspace_folder_tags_cmd", R"({"workspacePath":"/nowhere","filePath":{}})"},
      {"get_workspace_files_cmd", R"({"path":{}})"},
      {"get_workspace_files_brief_cmd", R"({"path":{}})"},
      {"get_workspace_files_for_dir_cmd", R"({"workspacePath":{}})"},
      {"get_workspace_files_for_dir_cmd", R"({"workspacePath":"/nowhere","dirPath":{}})"},
      {"add_file_to_workspace_cmd", R"({"workspacePath":{}})"},
      {"add_file_to_workspace_cmd", R"({"workspacePath":"/nowhere","filePath":{}})"},
      {"get_workspace_schema_cmd", R"({"path":{}})"},
      {"get_saved_views_cmd", R"({"path":{}})"},
      {"save_workspace_schema_cmd", R"({"path":{}})"},
      {"save_workspace_view_cmd", R"({"path":{}})"},
      {"reorder_saved_views_cmd", R"({"path":{}})"},
      {"delete_workspace_view_cmd", R"({"path":{}})"},
      {"update_workspace_page_config_cmd", R"({"path":{}})"},
      {"get_file_note_cmd", R"({"workspacePath":{}})"},
      {"get_file_note_cmd", R"({"workspacePath":"/nowhere","filePath":{}})"},
      {"set_file_note_cmd", R"({"workspacePath":{}})"},
      {"set_file_note_cmd", R"({"workspacePath":"/nowhere","filePath":{}})"},
      {"get_noted_file_ids_cmd", R"({"workspacePath":{}})"},
      {"get_backlinks_cmd", R"({"workspacePath":{}})"},
      {"get_backlinks_cmd", R"({"workspacePath":"/nowhere","targetCollection":{}})"},

  };
  for (const auto& c : cases) {
    for (const char* relative : {".", "..", "rel/x"}) {
      std::string body = c.body;
      // Replaces the first "{}" and no other. In the body of write_audio_tags_cmd that is the
      // path, and the "{}" of its fields stays an empty object.
      body.replace(body.find("{}"), 2, json_text(relative));
      // The error repeats the path as it was sent, so "rel/x" gives "Path is not absolute: rel/x"
      // and not a path joined to the working folder.
      EXPECT_EQ(call(c.command, body), std::string("error: Path is not absolute: ") + relative) << c.command << " " << body;
    }
  }
}

// A file name is one name in its folder: a separator, "." or ".." would name another folder.
TEST_F(PathArguments, AFileNameIsRefusedWhenItNamesAnotherFolder) {
  testing::TempDir dir;
  const std::string file = dir.path().string() + "/a.txt";
  // The file has to exist, so that the rename is refused for its new name and not for a missing
  // source.
  std::ofstream(file) << "a";
  folder_store::mark_folder_store_ready(*store);
  // With "../a.txt" a rename would move the file up and out of its folder; "x/y" would put it into
  // another one.
  for (const char* name : {".", "..", "x/y", "../a.txt"}) {
    EXPECT_EQ(call("rename_path_cmd", R"({"path":)" + json_text(file) + R"(,"newName":)" + json_text(name) + "}"),
              "error: Invalid name")
        << name;
    // The state file command gets the same names but answers with its own wording.
    EXPECT_EQ(call("get_state_file_path_cmd", R"({"name":)" + json_text(name) + "}"), "error: Invalid state file name")
        << name;
  }
  // The refused renames must have left the file in place with its content.
  EXPECT_EQ(file_bytes(file), "a");
}

// The build-time check over the command table: a key that names a path takes a path type.
using detail::path_type_checked;
// A plain Arg is refused for a path key. The next two show that wrapping the string in an optional
// or a vector does not get round the check.
static_assert(!path_type_checked<Arg<std::string, "destDir">>::value);
static_assert(!path_type_checked<Arg<std::optional<std::string>, "outputPath">>::value);
static_assert(!path_type_checked<Arg<std::vector<std::string>, "sources">>::value);
// The key of a new file name may not be a plain Arg either, although it holds no whole path.
static_assert(!path_type_checked<Arg<std::string, "newName">>::value);
static_assert(path_type_checked<AbsolutePathArg<std::string, "destDir">>::value);
// The check goes by the key: "displayName" ends in "Name" like "newName", yet a plain Arg passes
// for it.
static_assert(path_type_checked<Arg<std::string, "displayName">>::value);
// A relative path is accepted under a key such as "relative" when a reason is given. The two lines
// after the next show that a reason does not open the keys "destPath" and "path".
static_assert(path_type_checked<RelativePathArg<std::string, "relative", RelativeBecause::BeneathRoot>>::value);
static_assert(!path_type_checked<RelativePathArg<std::string, "destPath", RelativeBecause::BeneathRoot>>::value);
static_assert(!path_type_checked<RelativePathArg<std::string, "path", RelativeBecause::StoredName>>::value);
// A type for a single file name does not fit a key that names a whole path.
static_assert(!path_type_checked<FileNameArg<std::string, "outputPath", "Invalid name">>::value);

TEST_F(PathArguments, TypedAndListedPathsNeverNameSomethingInTheCoresWorkingFolder) {
  for (const char* typed : {".", ".."}) {
    // Both "." and ".." exist in any working folder, so this error shows that the typed text was
    // not resolved against it.
    EXPECT_EQ(call("resolve_explorer_directory_cmd", body_of("resolve_explorer_directory_cmd", typed)),
              "error: Directory does not exist")
        << typed;
  }
  // The body has the bad path both in sources and in destDir, so the answer is the same whichever
  // is read first.
  EXPECT_EQ(call("check_conflicts_cmd", body_of("check_conflicts_cmd", std::string("/tmp\0/x", 7))),
            "error: Path contains a NUL byte");
}

TEST_F(PathArguments, LinkInfoRefusesANulByteAndAnswersNoLinkForARelativePath) {
  EXPECT_EQ(call("get_paths_link_info_cmd", body_of("get_paths_link_info_cmd", std::string("/tmp\0/x", 7))),
            "error: Path contains a NUL byte");
  // A relative path is no error for this command. It gets an entry under the text that was sent,
  // with no link reported, so one such path does not spoil the answer for a whole list.
  EXPECT_EQ(call("get_paths_link_info_cmd", body_of("get_paths_link_info_cmd", ".")), R"({".":{"is_symlink":false,"symlink_target":null,"symlink_broken":false}})");
}

TEST_F(PathArguments, AnErrorQuotesALongArgumentCutShort) {
  const std::string tail(100'000, 'x');
  // Fails the check for an absolute path, so its error comes from reading the argument. The path
  // in the next line passes that check and makes the command fail later, so both sources of error
  // are covered.
  const std::string relative = "missing-" + tail;
  const std::string absolute = "/missing/" + tail;
  struct Case {
    const char* command;
    // A reference, so the two long strings are not copied into each case; they are declared before
    // the loop and outlive it.
    const std::string& path;
  };
  for (const Case& c : {Case{"read_directory", relative}, Case{"stat_file_cmd", relative},
                        Case{"get_folder_stats_cmd", relative}, Case{"copy_files_cmd", relative},
                        Case{"write_text_file_cmd", absolute}, Case{"create_directory_cmd", absolute}}) {
    const std::string answer = call(c.command, body_of(c.command, c.path));
    // The bound leaves room for the message around the quote but is far below the 100,000
    // characters of the path.
    EXPECT_LT(answer.size(), 1'000u) << c.command << ": " << answer.substr(0, 300);
    // The size alone would also pass for an error that names no path. The start of the path must
    // still be there: for the relative one that is "missing-", 192 times x and the ellipsis.
    EXPECT_NE(answer.find(shorten_quoted(c.path)), std::string::npos) << c.command << ": " << answer.substr(0, 300);
  }
}

// The rows of a copy, a move, a link or a rename answer within a bound for a path of 100,000
// characters: no row's error quotes it whole.
TEST_F(PathArguments, AFailedRowNeverQuotesALongPathWhole) {
  const std::string absolute = "/missing/" + std::string(100'000, 'x');
  const std::string p = json_text(absolute);
  for (const auto& [command, body] : std::vector<std::pair<std::string, std::string>>{
           {"copy_files_cmd", R"({"sources":[)" + p + R"(],"destDir":"/tmp","conflictResolution":"rename"})"},
           {"symlink_files_cmd", R"({"sources":[)" + p + R"(],"destDir":"/tmp","conflictResolution":"rename"})"},
           {"bulk_rename_paths_cmd", R"({"paths":[{"source":)" + p + R"(,"destination":"/tmp/x"}]})"}}) {
    const std::string answer = call(command, body);
    // Parsing with exceptions turned off gives a discarded value for an answer that is not JSON.
    // That happens when the whole command fails with an error text, and the bound then applies to
    // the full answer.
    auto reply = nlohmann::json::parse(answer, nullptr, false);
    if (reply.is_discarded()) {
      EXPECT_LT(answer.size(), 1'000u) << command << ": " << answer.substr(0, 300);
      continue;
    }
    // A std::function, because the lambda calls itself by name. It goes through objects and arrays
    // at any depth, so the check does not depend on where a reply keeps its rows.
    const std::function<void(const nlohmann::json&)> walk = [&](const nlohmann::json& value) {
      if (value.is_object()) {
        for (const auto& [key, item] : value.items()) {
          // Only text under the key "error" is measured, since a row may carry its own paths
          // whole. An error that is null goes to walk(), which does nothing with it.
          if (key == "error" && item.is_string()) {
            EXPECT_LT(item.get_ref<const std::string&>().size(), 1'000u) << command;
          } else {
            walk(item);
          }
        }
      } else if (value.is_array()) {
        for (const auto& item : value) walk(item);
      }
    };
    walk(reply);
  }
}

// Whatever row of a reply quotes a long argument in its error has the quote cut; the row's own
// paths, and every other text, stay whole.
TEST(ShortenQuoted, ARowsErrorInAReplyIsCutAndItsPathsStayWhole) {
  const std::string path = "/missing/" + std::string(100'000, 'x');
  std::string seen;
  // The inner channel stores the text it receives, so seen holds what would be sent on after
  // shortening. The list names the long arguments to look for.
  auto channel = shortening_quotes(shell::ReplyChannel([&](shell::Reply reply) { seen = reply.text; }), {path});
  // An ordered_json keeps its members in the order written, which lets the test compare the reply
  // as text. The accented letter in the destination shows that other text comes through unchanged.
  nlohmann::ordered_json rows = nlohmann::ordered_json::array(
      {{{"source", path}, {"destination", "/tmp/é"}, {"success", false}, {"error", "Move failed: " + path + ": gone"}},
       {{"source", "/a"}, {"destination", "/b"}, {"success", true}, {"error", nullptr}}});
  channel.json(rows.dump());
  nlohmann::ordered_json expected = rows;
  // The one difference allowed: the quote in the first row's error is cut, while the words around
  // it, the source of that row and the null error of the second stay.
  expected[0]["error"] = "Move failed: " + shorten_quoted(path) + ": gone";
  EXPECT_EQ(seen, expected.dump());

  std::string plain;
  auto untouched = shortening_quotes(shell::ReplyChannel([&](shell::Reply reply) { plain = reply.text; }), {path});
  // A reply without an error must come out exactly as it went in, with the long path whole and the
  // number still written 1.5.
  untouched.json(R"({"path":")" + path + R"(","size":1.5})");
  EXPECT_EQ(plain, R"({"path":")" + path + R"(","size":1.5})");
}

// A name as old archives and shares leave it: Latin-1, not UTF-8.
TEST_F(PathArguments, ANameThatIsNotUtf8IsListedWithItsBytesAndTakenWholeByEveryPathArgument) {
  testing::TempDir dir;
  const std::string folder = dir.path().string();
  // Three forms of one name: the bytes on disk, the text with U+FFFD where the byte E9 is not
  // valid UTF-8, and the percent form. The text alone cannot lead back to the file, because the
  // byte is lost in it; %E9 brings it back.
  const std::string bytes = folder + "/caf\xe9.txt";
  const std::string text = folder + "/caf\xef\xbf\xbd.txt";
  const std::string encoded = folder + "/caf%E9.txt";
  std::ofstream(bytes, std::ios::binary) << "latin";
  std::filesystem::create_directory(folder + "/dest");

  const std::string entry = call("get_path_entry_cmd", R"({"path":)" + json_text(text) + R"(,"pathEncoded":)" + json_text(encoded) + "}");
  // The answer must give both forms, side by side, so that a caller can send them back in a later
  // request.
  EXPECT_NE(entry.find(R"("path":)" + json_text(text) + R"(,"path_encoded":)" + json_text(encoded)), std::string::npos) << entry;

  struct Case {
    const char* command;
    std::string body;
    std::string answer;
  };
  // Left without its closing brace, so that the case using it can add the other arguments.
  const std::string sources = R"({"sources":[)" + json_text(text) + R"(],"sourcesEncoded":[)" + json_text(encoded) + "]";
  // The first two cases use the encoded form to reach the file. In the third it decodes to
  // "cafe.txt", which does not match the text, and in the fourth the encoded list has no element
  // for the one source; both are refused while the arguments are read.
  for (const Case& c : {
           Case{"read_text_file_cmd", R"({"path":)" + json_text(text) + R"(,"pathEncoded":)" + json_text(encoded) + "}", "\"latin\""},
           Case{"copy_files_cmd", sources + R"(,"destDir":)" + json_text(folder + "/dest") + R"(,"conflictResolution":"rename"})", ""},
           Case{"read_text_file_cmd", R"({"path":)" + json_text(text) + R"(,"pathEncoded":)" + json_text(folder + "/cafe.txt") + "}",
                "error: invalid args `path` for command `read_text_file_cmd`: pathEncoded does not name the path " + text},
           Case{"copy_files_cmd", R"({"sources":[)" + json_text(text) + R"(],"sourcesEncoded":[],"destDir":"/","conflictResolution":"rename"})",
                "error: invalid args `sources` for command `copy_files_cmd`: sourcesEncoded must be a list as long as sources"},
       }) {
    const std::string answer = call(c.command, c.body);
    // An empty answer marks a case that should succeed with a longer reply, of which just the
    // success flag is looked for.
    if (c.answer.empty()) {
      EXPECT_NE(answer.find(R"("success":true)"), std::string::npos) << c.command << ": " << answer;
    } else {
      EXPECT_EQ(answer, c.answer) << c.command;
    }
  }
  // The copy must carry the original byte in its name, not the replacement character.
  EXPECT_EQ(file_bytes(folder + "/dest/caf\xe9.txt"), "latin");

  folder_store::mark_folder_store_ready(*store);
  const std::string renamed = call("rename_path_cmd", R"({"path":)" + json_text(text) + R"(,"pathEncoded":)" + json_text(encoded) + R"(,"newName":"cafe.txt"})");
  // The word may not occur anywhere in the answer, not even as the name of a member.
  EXPECT_EQ(renamed.find("error"), std::string::npos) << renamed;
  EXPECT_EQ(file_bytes(folder + "/cafe.txt"), "latin");
  // Asked with the original bytes, so this shows that the file itself was renamed and not copied.
  EXPECT_FALSE(std::filesystem::exists(bytes));
}

TEST(ShortenQuoted, CutsAfterTheLimitOnACharacterBoundary) {
  // The limit of 200 is inclusive: 200 characters stay as they are, and 201 become 200 and an
  // ellipsis.
  EXPECT_EQ(shorten_quoted(std::string(200, 'a')), std::string(200, 'a'));
  EXPECT_EQ(shorten_quoted(std::string(201, 'a')), std::string(200, 'a') + "…");
  std::string accented;
  // In UTF-8 this letter takes two bytes, so the text has 201 characters but 402 bytes. Keeping
  // 200 letters, or 400 bytes, shows that the limit counts characters and that no letter is split.
  for (int i = 0; i < 201; ++i) accented += "é";
  std::string kept;
  for (int i = 0; i < 200; ++i) kept += "é";
  EXPECT_EQ(shorten_quoted(accented), kept + "…");
  // Finds the argument inside a longer message and cuts it there, so the words and the closing
  // quote after it remain.
  EXPECT_EQ(shorten_quoted_arguments("Failed at '" + accented + "': gone", {accented}), "Failed at '" + kept + "…': gone");
}

}  // namespace
}  // namespace quorex::commands
