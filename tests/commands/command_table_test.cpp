/*
 * Drives commands by name through a test app and compares the text of their answers with expected
 * strings. The command table is checked for unique, exact names, and parameterized cases then run
 * on a fresh app each. A second, larger table sends paths and names with an embedded NUL and
 * compares the directory tree before and after. A closing test ties that table to the command
 * table, so a newly bound command fails until it is listed in one of two places. Other tests cover
 * the queue of pending opens, the fontconfig setting and the thread an answer comes from.
 */
#include "commands/command_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <set>
#include <thread>

#include "folder_store/folder_store.h"
#include "lib/pending_opens.h"
#include "commands/directory_runtime_commands.h"
#include "services/directory_runtime/directory_runtime.h"
#include "services/terminal/terminal_state.h"
#include "support/home_env.h"
#include "services/managed_states.h"
#include "support/temp_dir.h"
#include "support/test_app.h"
#include "support/tree_snapshot.h"

namespace quorex::commands {
namespace {

using testing::shown;
using testing::TestApp;

TEST(CommandTable, EveryCommandIsFoundByItsExactNameOnly) {
  // Names seen so far. insert reports false in its second member for a repeat, which is how a name
  // bound twice shows up.
  std::set<std::string_view> names;
  for (const auto& entry : command_table()) {
    EXPECT_TRUE(names.insert(entry.name).second) << "bound twice: " << entry.name;
    // The lookup has to lead back to this very entry. If two entries shared a name but not a
    // binding, one of them would fail here as well as in the check above.
    EXPECT_EQ(find_command(entry.name), entry.binding) << entry.name;
    std::string upper(entry.name);
    // The lambda takes unsigned char because toupper is undefined for negative values, which a
    // plain char can hold. Underscores and digits pass through unchanged.
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    // For greet the near misses are GREET, greet with a space after it, greet with a space before
    // it, greetx, and greet followed by a NUL. The last one is six characters long, so a lookup
    // that compared C strings would stop at the NUL and wrongly accept it; the length has to
    // count.
    for (const std::string& near : {upper, std::string(entry.name) + " ", " " + std::string(entry.name),
                                    std::string(entry.name) + "x", std::string(entry.name) + '\0'}) {
      EXPECT_EQ(find_command(near), nullptr) << near;
    }
    // A shorter name is another command or none.
    const Binding shorter = find_command(entry.name.substr(0, entry.name.size() - 1));
    // For greet the shortened name is gree, which gives nullptr. A lookup that accepted prefixes
    // would return greet's own binding here and fail.
    EXPECT_NE(shorter, entry.binding) << entry.name;
  }
  // These miss for different reasons: a suffix that many other commands carry but greet does not,
  // a capital letter, a cut name, an empty name, and a name in the shell's plugin form. A lookup
  // that added or stripped _cmd would be caught by the first.
  for (const char* name : {"greet_cmd", "Greet", "gree", "", "plugin:window|close", "not_a_command"}) {
    EXPECT_EQ(find_command(name), nullptr) << name;
  }
}

// An unbound name has to come back as not found, and not as an error message written by a command.
// The two names stand for a plain misspelling and for a call that is meant for a plugin.
TEST(CommandTable, UnknownNameIsLeftUnansweredForTheShell) {
  TestApp app;
  EXPECT_EQ(shown(app.call("greet_cmd", json::Value::object())), "error: <not found>");
  EXPECT_EQ(shown(app.call("plugin:window|close", json::Value::object())), "error: <not found>");
}

struct CommandCase {
  std::string name;
  // JSON text that is parsed on the way in, so a case can leave a key out, add an unknown one or
  // give one the wrong type.
  std::string body;
  // What shown prints for the answer. A success is the JSON of the result, so a string keeps its
  // quotes and debug_socket_reply_cmd gives null; a failure is "error: " followed by the message.
  std::string expected;
};

// Adds nothing to its base. TEST_P needs a fixture class of this name, and
// INSTANTIATE_TEST_SUITE_P attaches the cases to it by the same name.
class Commands : public ::testing::TestWithParam<CommandCase> {};

TEST_P(Commands, Answer) {
  // gtest runs this body once per case, so the app is new each time and nothing kept inside it
  // carries over from one case to the next.
  TestApp app;
  EXPECT_EQ(shown(app.call_json(GetParam().name, GetParam().body)), GetParam().expected);
}

// The cases also fix the order of checks. Unknown keys are ignored, as with x for is_linux_cmd.
// Arguments are read in turn and the first bad one is reported: with workspacePath set to 5 and
// propertyId missing, the message names workspacePath. Arguments come before the build check,
// since resolve_author_path_cmd without root reports the missing key and not the debug-build
// refusal. Those refusals, and false for is_macos_cmd, tie the expected texts to a non-debug Linux
// build.
INSTANTIATE_TEST_SUITE_P(
    Skeleton, Commands,
    ::testing::Values(
        CommandCase{"greet", R"({"name":"Ada"})", R"("Hello, Ada! You've been greeted from C++!")"},
        CommandCase{"greet", R"({"name":""})", R"("Hello, ! You've been greeted from C++!")"},
        CommandCase{"greet", R"({})",
                    "error: invalid args `name` for command `greet`: command greet missing required key name"},
        CommandCase{"greet", R"({"name":5})",
                    "error: invalid args `name` for command `greet`: invalid type: integer `5`, expected a string"},
        CommandCase{"is_linux_cmd", R"({"x":1})", "true"},
        CommandCase{"is_macos_cmd", R"({})", "false"},
        CommandCase{"get_app_version_cmd", R"({})", R"("0.1.12")"},
        CommandCase{"get_full_disk_access_status_cmd", R"({"a":[1]})", R"({"granted":true})"},
        CommandCase{"get_migration_diagnostics_cmd", R"({"a":1})", "[]"},
        CommandCase{"has_main_window_cmd", R"({})", "false"},
        CommandCase{"get_supported_plugin_api_version_cmd", R"({})", R"("1.0.0")"},
        CommandCase{"debug_socket_reply_cmd", R"({"id":"a","payload":"b"})", "null"},
        CommandCase{"debug_socket_reply_cmd", R"({})",
                    "error: invalid args `id` for command `debug_socket_reply_cmd`: command debug_socket_reply_cmd "
                    "missing required key id"},
        CommandCase{"get_author_project_root_cmd", R"({})",
                    "error: Author project root is only available in debug builds"},
        CommandCase{"resolve_author_path_cmd", R"({"root":"/","relative":""})",
                    "error: Author path resolution is only available in debug builds"},
        CommandCase{"resolve_author_path_cmd", R"({"root":"","relative":"../x"})",
                    "error: Author path resolution is only available in debug builds"},
        CommandCase{"resolve_author_path_cmd", R"({"relative":"x"})",
                    "error: invalid args `root` for command `resolve_author_path_cmd`: command "
                    "resolve_author_path_cmd missing required key root"},
        CommandCase{"reload_main_window_cmd", R"({})", "error: Reload main window is only available in debug builds"},
        CommandCase{"open_author_window_cmd", R"({})", "error: Content author is only available in debug builds"},
        CommandCase{"invalidate_derived_for_property_cmd", R"({"workspacePath":"/nowhere","propertyId":"p"})", "[]"},
        CommandCase{"invalidate_derived_for_property_cmd", R"({"workspacePath":"/w"})",
                    "error: invalid args `propertyId` for command `invalidate_derived_for_property_cmd`: command "
                    "invalidate_derived_for_property_cmd missing required key propertyId"},
        CommandCase{"invalidate_derived_for_property_cmd", R"({"workspacePath":5})",
                    "error: invalid args `workspacePath` for command `invalidate_derived_for_property_cmd`: invalid "
                    "type: integer `5`, expected a string"},
        CommandCase{"invalidate_rollups_for_property_cmd", R"({"workspacePath":"/","propertyId":""})", "[]"},
        CommandCase{"invalidate_rollups_for_property_cmd", R"({"propertyId":"p"})",
                    "error: invalid args `workspacePath` for command `invalidate_rollups_for_property_cmd`: command "
                    "invalidate_rollups_for_property_cmd missing required key workspacePath"}));

// Paths are queued through a free function that is given no app and read back through a command on
// one, so the queue is reached from outside the app. Nothing else in this test empties it; the
// command itself has to.
TEST(CommandTable, PendingOpensAreTakenOnce) {
  TestApp app;
  // The list holds a repeat, a space and a relative path, so removing duplicates, splitting on
  // spaces or making paths absolute would each change the answer. Order is checked as well.
  pending_opens::queue_pending_os_open_paths({"/a b/c.md", "/a b/c.md", "rel"});
  EXPECT_EQ(shown(app.call_json("take_pending_os_open_cmd", "{}")), R"(["/a b/c.md","/a b/c.md","rel"])");
  // The first call emptied the queue, so a second caller gets an empty list and does not open the
  // same paths again.
  EXPECT_EQ(shown(app.call_json("take_pending_os_open_cmd", "{}")), "[]");
}

// Points fontconfig at a folder of its own for one test.
class FontFolder {
 public:
  // The config names a single font directory that starts empty, so fonts installed on the machine
  // stay out of sight until add copies one in. setenv acts on the whole process, so an object of
  // this class has to exist before the code under test loads its font configuration. The cache
  // directory is only named in the config, not created here.
  FontFolder() {
    std::filesystem::create_directories(dir_.path() / "fonts");
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before FONTCONFIG_FILE points at it. The paths go into the XML unescaped, which requires a
    // temporary directory whose path has no & or < in it.
    std::ofstream(dir_.path() / "fonts.conf") << "<?xml version=\"1.0\"?><fontconfig><dir>" << (dir_.path() / "fonts").string()
                                              << "</dir><cachedir>" << (dir_.path() / "cache").string()
                                              << "</cachedir></fontconfig>";
    // The value is copied into saved_ before setenv runs, because the pointer from getenv may stop
    // being valid once the variable is changed.
    const char* old = std::getenv("FONTCONFIG_FILE");
    if (old != nullptr) saved_ = old;
    ::setenv("FONTCONFIG_FILE", (dir_.path() / "fonts.conf").c_str(), 1);
  }
  // Puts the variable back as it was, removing it if it was not set before. The destructor body
  // runs before the members are destroyed, so the variable stops naming fonts.conf while dir_
  // still exists.
  ~FontFolder() {
    if (saved_) {
      ::setenv("FONTCONFIG_FILE", saved_->c_str(), 1);
    } else {
      ::unsetenv("FONTCONFIG_FILE");
    }
  }
  // Copies the font under its own file name and returns false when that fails, without throwing:
  // the error_code overload reports a missing source that way. A second font with the same file
  // name also gives false, because copy_file does not overwrite by default.
  bool add(const std::filesystem::path& font) {
    std::error_code error;
    return std::filesystem::copy_file(font, dir_.path() / "fonts" / font.filename(), error);
  }

 private:
  // Holds fonts.conf and the fonts directory. It is declared first, so it is ready when the
  // constructor body writes into it.
  testing::TempDir dir_;
  // Empty means that the variable was not set. That is kept apart from a variable set to an empty
  // string, which the destructor restores as such.
  std::optional<std::string> saved_;
};

// The font folder is created before the app, so the app starts with FONTCONFIG_FILE already
// pointing at the private configuration.
TEST(CommandTable, SystemFontsAreTheInstalledFamiliesSortedByName) {
  FontFolder fonts;
  TestApp app;
  // With no font in the private folder the answer must be an empty list. This also makes the later
  // call meaningful: a command that kept its first answer would still return the empty list after
  // the fonts are added.
  EXPECT_EQ(shown(app.call_json("get_system_fonts_cmd", "{}")), "[]");
  const std::filesystem::path dejavu = "/usr/share/fonts/truetype/dejavu";
  // Fonts are added as Serif, Sans Mono, Sans, the reverse of the expected answer, so the order of
  // adding cannot pass for sorting. The first copy that fails ends the chain and the test is
  // skipped, though the check for an empty list above has already counted.
  if (!fonts.add(dejavu / "DejaVuSerif.ttf") || !fonts.add(dejavu / "DejaVuSansMono.ttf") ||
      !fonts.add(dejavu / "DejaVuSans.ttf")) {
    GTEST_SKIP() << "the DejaVu fonts are not installed in " << dejavu;
  }
  // DejaVu Sans sorts before DejaVu Sans Mono because it is a prefix of it, and both come before
  // DejaVu Serif since a is less than e.
  EXPECT_EQ(shown(app.call_json("get_system_fonts_cmd", "{}")), R"(["DejaVu Sans","DejaVu Sans Mono","DejaVu Serif"])");
}

// The thread a command's answer came from; the default id when it never answered.
std::thread::id answering_thread(TestApp& app, const std::string& name, shell::RequestBody body) {
  // Carries the id from whichever thread sends the reply back to the thread that waits here.
  std::promise<std::thread::id> answered;
  auto future = answered.get_future();
  // The request is put together by hand because the caller needs to see where the reply callback
  // runs, and not only what the answer says.
  shell::CommandRequest request;
  request.name = name;
  request.body = std::move(body);
  request.sender = shell::Sender{&app.app(), "main"};
  // Runs on the thread that sends the reply and records that thread. The content of the reply is
  // dropped, so an error answer serves as well as a success.
  request.reply = shell::ReplyChannel([&answered](shell::Reply) { answered.set_value(std::this_thread::get_id()); });
  // A handler that replies before it returns leaves the future ready at once, holding the caller's
  // own id, and that is the very case the test below looks for. When the request is not taken up
  // there is no reply to wait for.
  if (!invoke_handler(std::move(request))) return {};
  // The limit keeps a command that does not reply from hanging the whole run; the default id
  // returned here then fails the first check in the test.
  if (future.wait_for(std::chrono::seconds(10)) != std::future_status::ready) return {};
  return future.get();
}

TEST(CommandTable, CommandsThatTouchTheDiskNeverRunOnTheThreadThatDeliveredThem) {
  // Declared before the app, so it is destroyed after it and the test's home stays in place while
  // the app is torn down.
  testing::HomeEnv env;
  TestApp app;
  // A raw body stops each at its first JSON argument; the others run, on a fresh home.
  const shell::Bytes bytes{'x'};
  // The byte block is const, so each round copies it into a new request body and the move inside
  // answering_thread leaves it whole for the next command. A command that takes a JSON argument
  // answers with an error about the body, and that error too must come from another thread, so the
  // switch of threads has to happen before the arguments are read.
  for (const char* name :
       {"write_binary_file_cmd", "write_text_file_cmd", "write_plugin_binary_file_cmd", "delete_file_cmd",
        "delete_files_cmd", "flatten_directory_cmd", "bulk_rename_paths_cmd", "validate_bulk_rename_paths_cmd",
        "rename_path_cmd", "create_directory_cmd", "check_conflicts_cmd", "backup_app_database_cmd",
        "commit_layout_cmd", "get_dock_arrangement_cmd", "set_dock_arrangement_cmd", "get_layout_snapshot_cmd",
        "list_work_environment_catalog_cmd", "watch_directory_cmd", "unwatch_directory_cmd",
        "resolve_explorer_directory_cmd", "get_config_cmd", "get_config_path_cmd", "set_config_cmd",
        "get_system_fonts_cmd", "get_system_paths_cmd", "get_state_file_path_cmd", "backup_session_state_cmd",
        "get_plugins_db_path_cmd", "get_drag_icon_path_cmd", "take_pending_capture_open_cmd", "register_capture_host_cmd",
        "record_completed_startup_updates_cmd", "apply_window_transparency_cmd", "get_archive_preview_cmd",
        "archive_needs_password_cmd", "extract_archive_cmd", "compress_cmd", "uninstall_macos_app_cmd",
        "mount_dmg_cmd", "get_dmg_thumbnail_cmd"}) {
    const auto thread = answering_thread(app, name, bytes);
    // This check has to stand beside the next one. The default id also differs from the current
    // thread, so a command without an answer would pass the second check alone.
    EXPECT_NE(thread, std::thread::id{}) << name << " never answered";
    EXPECT_NE(thread, std::this_thread::get_id()) << name;
  }
}

struct NulCase {
  std::string name;
  std::string body;  // "{dir}" is a folder holding the file "x" and the folder "d"
  std::string expected;
};

// gtest builds a new fixture for each row, so every case gets its own home, folder and app, and a
// command that did touch something could not spoil the next row.
class NulInPathArguments : public ::testing::TestWithParam<NulCase> {
 protected:
  // Builds the files first and then hands the app the states it manages, all before the test body
  // takes its first snapshot. Nothing done here can therefore show up as a change.
  void SetUp() override {
    std::ofstream(dir.path() / "x") << "x";
    // This write is the only thing that brings d into being, so d exists as a folder with one file
    // in it. Rows that cut to {dir}/d would then have a real folder to act on.
    testing::write_text(dir.path() / "d" / "f", "f");
    // The store is opened in the home of env and not in dir, which keeps its files out of the tree
    // that the test compares.
    auto opened = folder_store::open_folder_store(env.home());
    // A fatal failure in SetUp makes gtest skip the test body, so opened is not dereferenced below
    // without a store in it. The error is only read when the check fails.
    ASSERT_TRUE(opened) << opened.error().message();
    // Moves the store out of opened into shared ownership, so opened must not be used after this
    // line.
    app.app().manage(std::make_shared<folder_store::FolderStore>(std::move(*opened)));
    // The host is made from the same app that will hold the state. That works because app is a
    // member and is fully built by the time SetUp runs.
    app.app().manage(std::make_shared<directory_runtime::DirectoryRuntimeState>(directory_runtime_host(app.app())));
    app.app().manage(std::make_shared<terminal::TerminalState>());
    app.app().manage(std::make_shared<services::SearchCancelState>());
  }

  static std::string filled(std::string text, const std::string& dir) {
    // The search starts again from the front after each replacement, so the folder path must not
    // contain {dir} itself or the loop would not end. The 5 is the length of the placeholder.
    for (auto at = text.find("{dir}"); at != std::string::npos; at = text.find("{dir}")) text.replace(at, 5, dir);
    for (auto at = text.find("{nul}"); at != std::string::npos; at = text.find("{nul}")) {
      // The string is built with a count of one because the literal "\0" would convert to an empty
      // string and drop the byte.
      text.replace(at, 5, std::string(1, '\0'));
    }
    return text;
  }

  // Members are destroyed in reverse order: the app first, then the folder, then the home, so the
  // app goes away while both places it works in still exist.
  testing::HomeEnv env;
  testing::TempDir dir;
  TestApp app;
};

// The text before the NUL names something that exists, so a command that cut the path there
// would act on it.
TEST_P(NulInPathArguments, AreRefusedAndTouchNothing) {
  // Taken after SetUp and before the call, so the difference to the later snapshot is what the
  // command did.
  const auto before = testing::tree_snapshot(dir.path());
  // The expected text is filled in the same way as the body, so a row can have the NUL repeated in
  // its message. For kNul, which has no placeholder, this changes nothing.
  EXPECT_EQ(shown(app.call_json(GetParam().name, filled(GetParam().body, dir.path().string()))),
            filled(GetParam().expected, dir.path().string()));
  // The right error text is not enough: a command could act first and refuse afterwards. Comparing
  // the trees catches a file that was renamed, deleted or created before the refusal was given.
  EXPECT_EQ(testing::tree_snapshot(dir.path()), before);
}

// Has to be defined above kNulCases, which copies it into its rows. Within one source file such
// objects are initialized in order of definition, so the other way round the rows would read a
// string that is not yet built.
const std::string kNul = "error: Path contains a NUL byte";

// Each row puts the NUL into one argument, so a command with several path or name arguments has a
// row for each of them, as copy_files_cmd has for sources and destDir. The remaining arguments are
// well formed, so the refusal can be traced to that one. In the delete_files_cmd row the first
// path, d/f, is a real file and only the second is bad: the whole list must be checked before
// anything is deleted, or the snapshot would show d/f missing.
const std::vector<NulCase> kNulCases{
    {"rename_path_cmd", R"({"path":"{dir}/x\u0000y","newName":"z"})", kNul},
    {"rename_path_cmd", R"({"path":"{dir}/x","newName":"z\u0000y"})", kNul},
    {"delete_file_cmd", R"({"path":"{dir}/x\u0000y"})", kNul},
    {"delete_files_cmd", R"({"paths":["{dir}/d/f","{dir}/x\u0000y"]})", kNul},
    {"copy_files_cmd", R"({"sources":["{dir}/x\u0000y"],"destDir":"{dir}/d","conflictResolution":"keepBoth"})", kNul},
    {"copy_files_cmd", R"({"sources":["{dir}/x"],"destDir":"{dir}/d\u0000e","conflictResolution":"keepBoth"})", kNul},
    {"move_files_cmd", R"({"sources":["{dir}/x\u0000y"],"destDir":"{dir}/d","conflictResolution":"keepBoth"})", kNul},
    {"move_files_cmd", R"({"sources":["{dir}/x"],"destDir":"{dir}/d\u0000e","conflictResolution":"keepBoth"})", kNul},
    {"symlink_files_cmd", R"({"sources":["{dir}/x\u0000y"],"destDir":"{dir}/d","conflictResolution":"keepBoth"})",
     kNul},
    {"flatten_directory_cmd", R"({"path":"{dir}/d\u0000e"})", kNul},
    {"validate_bulk_rename_paths_cmd", R"({"paths":[{"source":"{dir}/x\u0000y","destination":"{dir}/z"}]})", kNul},
    {"bulk_rename_paths_cmd", R"({"paths":[{"source":"{dir}/x\u0000y","destination":"{dir}/z"}]})", kNul},
    {"get_folder_counts_cmd", R"({"path":"{dir}/d\u0000e"})", kNul},
    {"get_folder_stats_cmd", R"({"path":"{dir}/d\u0000e"})", kNul},
    {"read_directory", R"({"path":"{dir}/d\u0000e"})", kNul},
    {"read_directory", R"({"path":"{dir}/d","activeWorkspaceRoot":"{dir}/d\u0000e"})", kNul},
    {"read_plugin_directory_cmd", R"({"path":"{dir}/d\u0000e"})", kNul},
    {"check_plugin_path_cmd", R"({"path":"{dir}/d\u0000e"})", kNul},
    {"get_path_entry_cmd", R"({"path":"{dir}/x\u0000y"})", kNul},
    {"read_directory_recursive_cmd", R"({"path":"{dir}/d\u0000e"})", kNul},
    {"list_directories_recursive_cmd", R"({"path":"{dir}/d\u0000e","stopPaths":[]})", kNul},
    {"list_directories_recursive_cmd", R"({"path":"{dir}/d","stopPaths":["{dir}/d\u0000e"]})", kNul},
    {"resolve_explorer_directory_cmd", R"({"path":"{dir}/d\u0000e"})", kNul},
    {"stat_file_cmd", R"({"path":"{dir}/x\u0000y"})", kNul},
    {"get_paths_link_info_cmd", R"({"paths":["{dir}/x\u0000y"]})", kNul},
    {"open_directory_cmd", R"({"path":"{dir}/d\u0000e"})", kNul},
    {"release_directory_cmd", R"({"path":"{dir}/d\u0000e"})", kNul},
    {"watch_directory_cmd", R"({"path":"{dir}/d\u0000e"})", kNul},
    {"unwatch_directory_cmd", R"({"path":"{dir}/d\u0000e"})", kNul},
    {"get_state_file_path_cmd", R"({"name":"x\u0000y"})", kNul},
    {"download_external_image_cmd", R"({"destDir":"{dir}/d\u0000e","url":"http://127.0.0.1:9/a.png"})", kNul},
    {"save_external_image_bytes_cmd", R"({"destDir":"{dir}/d","suggestedFilename":"a\u0000b.png","content":[1]})",
     kNul},
    {"eject_volume_cmd", R"({"path":"{dir}/d\u0000e"})", kNul},
    {"resolve_author_path_cmd", R"({"root":"{dir}","relative":"x\u0000y"})", kNul},
    // The file-content commands read their paths as every path argument does.
    {"read_text_file_cmd", R"({"path":"{dir}/x\u0000y"})", kNul},
    {"check_plugin_path_cmd", R"({"path":"{dir}/x\u0000y"})", kNul},
    {"transform_image_cmd", R"({"path":"{dir}/x\u0000y","steps":[],"outputPath":"{dir}/o.png","format":"png"})", kNul},
    {"get_image_thumbnails_cmd", R"({"requests":[{"path":"{dir}/x\u0000y","size":64,"format":"webp","quality":80}]})", kNul},
    {"read_binary_file_cmd", R"({"path":"{dir}/x\u0000y"})", kNul},
    {"read_markdown_file_cmd", R"({"path":"{dir}/x\u0000y"})", kNul},
    {"read_plugin_text_file_cmd", R"({"path":"{dir}/x\u0000y"})", kNul},
    {"read_plugin_binary_file_cmd", R"({"path":"{dir}/x\u0000y"})", kNul},
    {"read_text_thumbnail_prefix_cmd", R"({"path":"{dir}/x\u0000y"})", kNul},
    {"read_binary_thumbnail_prefix_cmd", R"({"path":"{dir}/x\u0000y"})", kNul},
    {"write_text_file_cmd", R"({"path":"{dir}/x\u0000y","content":"new"})", kNul},
    {"write_plugin_text_file_cmd", R"({"path":"{dir}/x\u0000y","content":"new"})", kNul},
    {"autosave_markdown_file_cmd", R"({"path":"{dir}/x\u0000y","content":"new","expectedRevision":""})", kNul},
    {"create_directory_cmd", R"({"path":"{dir}/x\u0000y"})", kNul},
    {"check_plugin_path_cmd", R"({"path":"{dir}/x\u0000y"})", kNul},
    {"read_plugin_file_cmd", R"({"pluginId":"acme.tool","filename":"main.js\u0000x"})", kNul},
    // Plug-in ids meet the store's own rules, which no NUL passes.
    {"read_plugin_manifest_cmd", R"({"pluginId":"acme.tool\u0000x"})",
     "error: Plugin manifest not found: Invalid plugin id format: acme.tool{nul}x"},
    {"set_plugin_enabled_cmd", R"({"pluginId":"acme.tool\u0000x","enabled":true})",
     "error: Invalid plugin id format: acme.tool{nul}x"},
    {"install_plugin_files_cmd", R"({"pluginId":"acme.tool","files":[{"filename":"themes/a\u0000/theme.css","content":""}]})",
     "error: Invalid theme slug characters: a{nul}"},
    {"finalize_plugin_install_cmd", R"({"pluginId":"acme.tool\u0000x"})", "error: Invalid plugin id format: acme.tool{nul}x"},
    {"rollback_plugin_install_cmd", R"({"pluginId":"acme.tool\u0000x"})", "error: Invalid plugin id format: acme.tool{nul}x"},
    {"prepare_plugin_uninstall_cmd", R"({"pluginId":"acme.tool\u0000x"})",
     "error: Invalid plugin id format: acme.tool{nul}x"},
    {"finalize_plugin_uninstall_cmd", R"({"pluginId":"acme.tool\u0000x"})",
     "error: Invalid plugin id format: acme.tool{nul}x"},
    {"rollback_plugin_uninstall_cmd", R"({"pluginId":"acme.tool\u0000x"})",
     "error: Invalid plugin id format: acme.tool{nul}x"},
    {"uninstall_plugin_cmd", R"({"pluginId":"acme.tool\u0000x"})", "error: Invalid plugin id format: acme.tool{nul}x"},
    {"get_open_with_handlers_cmd", R"({"path":"{dir}/x\u0000y"})", kNul},
    {"open_path_with_handler_cmd", R"({"filePath":"{dir}/x\u0000y","appBundlePath":"{dir}/x"})", kNul},
    {"open_path_with_handler_cmd", R"({"filePath":"{dir}/x","appBundlePath":"{dir}/x\u0000y"})", kNul},
    {"ensure_open_with_probe_cmd", R"({"extension":"png\u0000x"})", "error: Invalid extension"},
    {"disconnect_network_share_cmd", R"({"mountPath":"{dir}/d\u0000e"})", kNul},
    // Media: nothing is read, generated or written for a path cut at its NUL.
    {"get_image_thumbnail_cmd", R"({"path":"{dir}/x\u0000y","size":64,"format":"jpg","quality":80})", kNul},
    {"get_video_thumbnail_cmd", R"({"path":"{dir}/x\u0000y","size":64,"format":"jpg","quality":80})", kNul},
    {"try_resolve_pdf_thumbnail_cmd", R"({"path":"{dir}/x\u0000y","size":64,"quality":80})", kNul},
    {"get_app_icon_cmd", R"({"path":"{dir}/x\u0000y","size":48})", kNul},
    {"sqlite_preview_list_tables_cmd", R"({"path":"{dir}/x\u0000y"})", kNul},
    {"sqlite_preview_query_table_cmd", R"({"path":"{dir}/x\u0000y","table":"t","limit":1,"offset":0})", kNul},
    {"get_folder_thumbnail_cmd", R"({"path":"{dir}/d\u0000e","size":64,"format":"jpg","quality":80})", kNul},
    {"get_embedded_audio_cover_cmd", R"({"path":"{dir}/x\u0000y.mp3"})", kNul},
    {"get_file_metadata_cmd", R"({"path":"{dir}/x\u0000y.jpg"})", kNul},
    {"write_audio_tags_cmd", R"({"input":{"path":"{dir}/x\u0000y.mp3","fields":{"title":"t"}}})", kNul},
    {"get_or_create_raw_proxy_cmd", R"({"path":"{dir}/x\u0000y.nef"})", kNul},
    {"get_audio_playback_proxy_cmd", R"({"path":"{dir}/x\u0000y.m4a"})", kNul},
    {"get_media_stream_kind_cmd", R"({"path":"{dir}/x\u0000y.ogg"})", kNul},
    {"decode_dds_cmd", R"({"path":"{dir}/x\u0000y"})", kNul},
    {"resize_image_cmd", R"({"path":"{dir}/x\u0000y","width":1,"height":1,"outputPath":"{dir}/z.png"})", kNul},
    {"resize_image_cmd", R"({"path":"{dir}/x","width":1,"height":1,"outputPath":"{dir}/x\u0000.png"})", kNul},
    {"crop_image_cmd", R"({"path":"{dir}/x\u0000y","x":0,"y":0,"width":1,"height":1,"outputPath":"{dir}/z.png"})",
     kNul},
    {"crop_image_cmd", R"({"path":"{dir}/x","x":0,"y":0,"width":1,"height":1,"outputPath":"{dir}/x\u0000.png"})",
     kNul},
    {"convert_image_cmd", R"({"path":"{dir}/x\u0000y","format":"png","outputPath":"{dir}/z.png"})", kNul},
    {"convert_image_cmd", R"({"path":"{dir}/x","format":"png","outputPath":"{dir}/x\u0000.png"})", kNul},
    {"save_edited_image_cmd",
     R"({"imageData":"","width":1,"height":1,"outputPath":"{dir}/x\u0000.png","format":"png"})", kNul},
    // A shell never starts in the folder before the NUL.
    {"spawn_terminal_cmd", R"({"cwd":"{dir}/d\u0000e","cols":80,"rows":24})", kNul},
    {"get_archive_preview_cmd", R"({"archivePath":"{dir}/x\u0000y"})", kNul},
    {"archive_needs_password_cmd", R"({"archivePath":"{dir}/x\u0000y.zip"})", kNul},
    {"extract_archive_cmd", R"({"archivePath":"{dir}/x\u0000y.zip"})", kNul},
    {"extract_archive_cmd", R"({"archivePath":"{dir}/x.zip","destPath":"{dir}/d\u0000e"})", kNul},
    {"compress_cmd", R"({"paths":["{dir}/x\u0000y"],"outputPath":"{dir}/o.zip","format":"zip"})", kNul},
    {"compress_cmd", R"({"paths":["{dir}/x"],"outputPath":"{dir}/d\u0000.zip","format":"zip"})", kNul},
    {"uninstall_macos_app_cmd", R"({"paths":["{dir}/x\u0000y"]})", kNul},
    // The disk-image and bundle commands refuse every path and touch none.
    {"mount_dmg_cmd", R"({"dmgPath":"{dir}/x\u0000y"})", kNul},
    {"unmount_dmg_cmd", R"({"mountPoint":"{dir}/d\u0000e"})", kNul},
    {"get_dmg_app_info_cmd", R"({"dmgPath":"{dir}/x\u0000y"})", kNul},
    {"install_dmg_app_cmd", R"({"dmgPath":"{dir}/x\u0000y"})", kNul},
    {"get_dmg_thumbnail_cmd", R"({"dmgPath":"{dir}/x\u0000y","size":64})", kNul},
    {"get_macos_app_metadata_cmd", R"({"appPath":"{dir}/d\u0000e"})", kNul},
    {"get_macos_app_related_files_cmd", R"({"appPath":"{dir}/d\u0000e"})", kNul},
    {"check_conflicts_cmd", R"({"sources":["{dir}/x"],"destDir":"{dir}\u0000/d"})", kNul},
    {"check_conflicts_cmd", R"({"sources":["{dir}/x\u0000y"],"destDir":"{dir}/d"})", kNul},
    {"invalidate_derived_for_property_cmd", R"({"workspacePath":"{dir}/x\u0000y","propertyId":"p"})", kNul},
    {"invalidate_rollups_for_property_cmd", R"({"workspacePath":"{dir}/x\u0000y","propertyId":"p"})", kNul},
    // Nothing is inspected or moved for a path cut at its NUL.
    {"inspect_portable_workspace_cmd", R"({"path":"{dir}/d\u0000e"})", kNul},
    {"relocate_folder_path_cmd", R"({"oldPath":"{dir}/d\u0000e","newPath":"{dir}/d"})", kNul},
    {"relocate_folder_path_cmd", R"({"oldPath":"{dir}/d","newPath":"{dir}/d\u0000e"})", kNul},
    // A reconcile cut at the NUL would reach another folder.
    {"reconcile_workspace_cmd", R"({"path":"{dir}/d\u0000e","allowHashRecovery":false})", kNul},
    {"queue_workspace_reconcile_cmd", R"({"path":"{dir}/d\u0000e"})", kNul},
    {"inspect_folder_presentation_cmd", R"({"path":"{dir}/d\u0000e"})", kNul},
    {"set_folder_header_hidden_cmd", R"({"path":"{dir}/d\u0000e","expectedRevision":0,"mode":"file","hidden":true})",
     kNul},
    {"get_scope_saved_views_cmd", R"({"scopePath":"{dir}/d\u0000e"})", kNul},
    {"set_scope_saved_views_cmd", R"({"scopePath":"{dir}/d\u0000e","viewsJson":"[]"})", kNul},
    {"upsert_scope_saved_view_cmd", R"({"scopePath":"{dir}/d\u0000e","viewJson":"{\"id\":\"a\"}"})", kNul},
    {"delete_scope_saved_view_cmd", R"({"scopePath":"{dir}/d\u0000e","viewId":"a"})", kNul},
    {"get_directory_column_layout_cmd", R"({"directoryPath":"{dir}/d\u0000e"})", kNul},
    {"set_directory_column_layout_cmd", R"({"directoryPath":"{dir}/d\u0000e","columnConfigJson":"[1]"})", kNul},
    {"search_files_cmd",
     R"({"generation":1,"query":{"text":"x","target":"filename","mode":"simple","caseSensitive":false,)"
     R"("scope":{"kind":"path","path":"{dir}/d\u0000e","recursive":true},"includeHidden":false,)"
     R"("includeSystem":false,"respectGitignore":true,"maxResults":0}})",
     kNul},
    // No workspace is opened or written for a path cut at its NUL.
    {"get_file_note_autosave_cmd", R"({"workspacePath":"{dir}/d\u0000e","filePath":"{dir}/x"})", kNul},
    {"get_file_note_autosave_cmd", R"({"workspacePath":"{dir}/d","filePath":"{dir}/x\u0000y"})", kNul},
    {"autosave_file_note_cmd",
     R"({"workspacePath":"{dir}/d\u0000e","filePath":"{dir}/x","content":"","expectedRevision":"","force":true})",
     kNul},
    {"autosave_file_note_cmd",
     R"({"workspacePath":"{dir}/d","filePath":"{dir}/x\u0000y","content":"","expectedRevision":"","force":true})",
     kNul},
    {"get_workspace_open_snapshot_cmd", R"({"selector":{"path":"{dir}/d\u0000e"}})", kNul},
    {"is_workspace_cmd", R"({"path":"{dir}/d\u0000e"})", kNul},
    {"open_workspace_as_copy_cmd", R"({"path":"{dir}/d\u0000e"})", kNul},
    {"locate_missing_workspace_cmd", R"({"workspaceId":"w","rootPath":"{dir}/d\u0000e"})", kNul},
    {"store_workspace_in_home_cmd", R"({"path":"{dir}/d\u0000e"})", kNul},
    {"make_workspace_portable_cmd", R"({"path":"{dir}/d\u0000e"})", kNul},
    // Workspace creation and identity: no folder before the NUL is made or looked up.
    {"init_workspace_cmd", R"({"path":"{dir}/d\u0000e"})", kNul},
    {"get_workspace_id_cmd", R"({"path":"{dir}/d\u0000e"})", kNul},
    {"get_workspace_storage_mode_cmd", R"({"path":"{dir}/d\u0000e"})", kNul},
    {"resolve_workspace_nav_context_cmd", R"({"path":"{dir}/d\u0000e"})", kNul},
    // Property and Relation commands: no runtime is opened for a folder cut at its NUL.
    {"get_properties_cmd", R"({"workspacePath":"{dir}/d\u0000e"})", kNul},
    {"create_property_cmd", R"({"workspacePath":"{dir}/d\u0000e","name":"n","displayName":"N","propertyType":"text"})", kNul},
    {"update_property_cmd", R"({"workspacePath":"{dir}/d\u0000e","propertyId":"p"})", kNul},
    {"delete_property_cmd", R"({"workspacePath":"{dir}/d\u0000e","propertyId":"p"})", kNul},
    {"reorder_properties_cmd", R"({"workspacePath":"{dir}/d\u0000e","propertyIds":[]})", kNul},
    {"add_property_option_cmd", R"({"workspacePath":"{dir}/d\u0000e","propertyId":"p","value":"v"})", kNul},
    {"update_property_option_cmd", R"({"workspacePath":"{dir}/d\u0000e","optionId":"o","value":"v"})", kNul},
    {"delete_property_option_cmd", R"({"workspacePath":"{dir}/d\u0000e","optionId":"o"})", kNul},
    {"reorder_property_options_cmd", R"({"workspacePath":"{dir}/d\u0000e","propertyId":"p","optionIds":[]})", kNul},
    {"update_formula_property_cmd", R"({"workspacePath":"{dir}/d\u0000e","propertyId":"p","formulaConfigs":{}})", kNul},
    {"set_file_relations_cmd",
     R"({"workspacePath":"{dir}/d\u0000e","filePath":"{dir}/d/f","filename":"f","propertyId":"p","targets":[]})", kNul},
    {"set_file_relations_cmd",
     R"({"workspacePath":"{dir}/d","filePath":"{dir}/d/f\u0000","filename":"f","propertyId":"p","targets":[]})", kNul},
    {"set_file_relations_cmd",
     R"({"workspacePath":"{dir}/d","filePath":"{dir}/d/f","filename":"f\u0000","propertyId":"p","targets":[]})", kNul},
    {"get_file_relations_cmd", R"({"workspacePath":"{dir}/d\u0000e","filePath":"{dir}/d/f","propertyId":"p"})", kNul},
    {"get_file_relations_cmd", R"({"workspacePath":"{dir}/d","filePath":"{dir}/d/f\u0000","propertyId":"p"})", kNul},
    {"get_all_file_relations_cmd", R"({"workspacePath":"{dir}/d\u0000e"})", kNul},
    {"create_relation_property_cmd",
     R"({"workspacePath":"{dir}/d\u0000e","targetWorkspacePath":"{dir}/d","displayName":"N","direction":"one-way"})",
     kNul},
    {"create_relation_property_cmd",
     R"({"workspacePath":"{dir}/d","targetWorkspacePath":"{dir}/d\u0000e","displayName":"N","direction":"one-way"})",
     kNul},
    {"convert_relation_to_two_way_cmd",
     R"({"workspacePath":"{dir}/d\u0000e","propertyId":"p","counterpartDisplayName":"C"})", kNul},
    {"change_two_way_relation_cmd", R"({"workspacePath":"{dir}/d\u0000e","propertyId":"p","keep":"none"})", kNul},
    // Workspace store commands: no workspace is opened or written for a path cut at its NUL.
    {"get_all_property_values_cmd", R"({"workspacePath":"{dir}/d\u0000e"})", kNul},
    {"get_file_property_value_cmd", R"({"workspacePath":"{dir}/d","filePath":"{dir}/d/f\u0000g","propertyId":"tags"})", kNul},
    {"get_all_file_property_values_cmd", R"({"workspacePath":"{dir}/d","filePath":"{dir}/d/f\u0000g"})", kNul},
    {"get_workspace_property_values_batch_cmd", R"({"workspacePath":"{dir}/d","filePaths":["{dir}/d/f\u0000g"],"propertyIds":[]})", kNul},
    {"set_file_property_value_cmd", R"({"workspacePath":"{dir}/d","filePath":"{dir}/d/f\u0000g","filename":"f","propertyId":"p","value":{}})", kNul},
    {"set_file_property_value_cmd", R"({"workspacePath":"{dir}/d","filePath":"{dir}/d/f","filename":"f\u0000g","propertyId":"p","value":{}})", kNul},
    {"clear_file_property_value_cmd", R"({"workspacePath":"{dir}/d\u0000e","filePath":"{dir}/d/f","propertyId":"p"})", kNul},
    {"set_file_property_values_atomic_cmd", R"({"workspacePath":"{dir}/d","filePath":"{dir}/d/f\u0000g","filename":"f","mutations":[]})", kNul},
    {"set_workspace_folder_tags_cmd", R"({"workspacePath":"{dir}/d","filePath":"{dir}/d/f\u0000g","filename":"f","tags":[]})", kNul},
    {"get_workspace_schema_cmd", R"({"path":"{dir}/d\u0000e"})", kNul},
    {"get_saved_views_cmd", R"({"path":"{dir}/d\u0000e"})", kNul},
    {"save_workspace_schema_cmd", R"({"path":"{dir}/d\u0000e","schema":{"version":15,"properties":[],"savedViews":[]}})", kNul},
    {"save_workspace_view_cmd", R"({"path":"{dir}/d\u0000e","view":{"id":"v","name":"V","viewMode":"list"}})", kNul},
    {"reorder_saved_views_cmd", R"({"path":"{dir}/d\u0000e","viewIds":[]})", kNul},
    {"delete_workspace_view_cmd", R"({"path":"{dir}/d\u0000e","viewId":"v"})", kNul},
    {"update_workspace_page_config_cmd", R"({"path":"{dir}/d\u0000e","page":{}})", kNul},
    {"get_file_note_cmd", R"({"workspacePath":"{dir}/d","filePath":"{dir}/d/f\u0000g"})", kNul},
    {"set_file_note_cmd", R"({"workspacePath":"{dir}/d","filePath":"{dir}/d/f\u0000g","content":"n"})", kNul},
    {"get_noted_file_ids_cmd", R"({"workspacePath":"{dir}/d\u0000e"})", kNul},
    {"get_backlinks_cmd", R"({"workspacePath":"{dir}/d","targetCollection":"{dir}/d\u0000e","targetFileId":"x"})", kNul},
    {"get_workspace_files_cmd", R"({"path":"{dir}/d\u0000e"})", kNul},
    {"get_workspace_files_brief_cmd", R"({"path":"{dir}/d\u0000e"})", kNul},
    {"get_workspace_files_for_dir_cmd", R"({"workspacePath":"{dir}/d","dirPath":"{dir}/d\u0000e"})", kNul},
    {"add_file_to_workspace_cmd", R"({"workspacePath":"{dir}/d","filePath":"{dir}/d/f\u0000g","filename":"f"})", kNul},
    {"get_package_info_cmd", R"({"path":"{dir}/d\u0000e"})", kNul},
    {"get_git_info_cmd", R"({"path":"{dir}/d\u0000e"})", kNul},
    {"get_steam_game_preview_cmd", R"({"installPath":"{dir}/d\u0000e"})", kNul},
    {"get_repo_languages_cmd", R"({"path":"{dir}/d\u0000e"})", kNul},
};

// No name generator is given, so gtest numbers the cases by their position, starting at 0 with the
// first rename_path_cmd row. A row inserted in the middle shifts the numbers of those after it,
// which matters when one case is run by its name.
INSTANTIATE_TEST_SUITE_P(EveryCommand, NulInPathArguments, ::testing::ValuesIn(kNulCases));

// The raw-body writes read their path from `X-Quorex-Path` and are tested with the raw bodies.
const std::set<std::string_view> kWithoutPathArguments{
    "greet", "is_linux_cmd", "is_macos_cmd", "get_app_version_cmd", "get_full_disk_access_status_cmd",
    "get_migration_diagnostics_cmd", "has_main_window_cmd", "get_supported_plugin_api_version_cmd",
    "debug_socket_reply_cmd", "take_pending_os_open_cmd", "get_author_project_root_cmd", "reload_main_window_cmd",
    "open_author_window_cmd", "get_system_fonts_cmd", "get_system_paths_cmd", "get_drag_icon_path_cmd",
    "reveal_quorex_home_cmd", "backup_session_state_cmd", "apply_window_transparency_cmd", "run_startup_updates_cmd",
    "record_completed_startup_updates_cmd", "reset_user_data_cmd", "backup_app_database_cmd", "commit_layout_cmd",
    "get_layout_snapshot_cmd", "list_work_environment_catalog_cmd", "get_dock_arrangement_cmd",
    "set_dock_arrangement_cmd", "get_plugins_db_path_cmd", "get_config_cmd", "get_config_path_cmd", "set_config_cmd",
    "reveal_config_file_cmd", "take_pending_capture_open_cmd", "register_capture_host_cmd", "debug_emit_drives_changed_cmd", "get_drives_cmd",
    "get_cloud_locations_cmd", "cancel_folder_scan_cmd", "create_new_window_cmd", "open_settings_window_cmd", "take_settings_navigation_cmd",
    "write_binary_file_cmd", "write_plugin_binary_file_cmd", "get_plugins_dir_cmd", "list_installed_plugins_cmd",
    "get_plugins_state_cmd", "get_plugin_trust_state_cmd", "set_plugin_trust_state_cmd", "write_terminal_cmd",
    "resize_terminal_cmd", "kill_terminal_cmd", "mount_network_share_cmd",
    "save_pdf_thumbnail_cmd", "clear_thumbnails_cache_cmd", "prepare_image_thumbnails_cmd", "ffmpeg_available_cmd", "get_ffmpeg_status_cmd",
    "exiftool_available_cmd", "get_exiftool_status_cmd", "open_ffmpeg_legal_notices_cmd",
    "open_exiftool_legal_notices_cmd", "get_metadata_lane_metrics_cmd", "clear_metadata_disk_cache_cmd",
    "list_network_bookmarks_cmd", "upsert_network_bookmark_cmd", "rename_network_bookmark_cmd",
    "delete_network_bookmark_cmd", "list_global_tags_cmd", "upsert_global_tag_cmd", "retire_global_tag_cmd",
    "set_workspace_developer_hidden_cmd",
    // Search and discovery.
    "search_cancel_cmd", "discover_workspaces_under_home_cmd",
    // Workspace health.
    "preview_missing_workspace_cleanup_cmd",
    // Plug-in databases, the debug report, web-browser views and link previews.
    "plugin_database_host_token_cmd", "plugin_database_begin_cmd", "plugin_database_finish_cmd", "plugin_database_execute_cmd",
    "plugin_database_select_cmd", "report_plugin_database_migration_cmd", "get_debug_info_cmd",
    "create_web_browser_webview_cmd", "set_web_browser_webview_bounds_cmd", "navigate_web_browser_webview_cmd",
    "web_browser_go_back_cmd", "web_browser_go_forward_cmd", "web_browser_reload_cmd",
    "destroy_web_browser_webview_cmd", "fetch_link_preview_cmd", "fetch_remote_image_cmd",
    // Workspace data: cells, observation, lifecycle, the property browser and the searches.
    "get_workspace_cells_cmd", "list_workspace_folder_summaries_cmd", "observe_folder_cmd",
    "release_folder_observe_cmd", "mark_workspace_missing_cmd", "forget_missing_portable_workspace_cmd",
    "remove_workspace_cmd", "get_property_browser_projection_cmd", "search_wiki_links_cmd",
    "resolve_wiki_link_cmd", "search_relation_targets_cmd", "cleanup_missing_workspaces_cmd"};

// Makes a newly bound command fail until someone decides whether it takes a path or name. One that
// does belongs in kNulCases, one that does not in kWithoutPathArguments. Coverage is counted by
// command name, so a single row satisfies this test even for a command with two path arguments;
// the second row is up to whoever adds the command.
TEST(NulInPathArgumentsTable, CoversEveryCommandWithAPathOrName) {
  // Starts as a copy of the exempt names, and the names from the rows are added to it. Repeated
  // names collapse in the set, so several rows for one command do no harm.
  std::set<std::string_view> covered(kWithoutPathArguments);
  // The set stores views and not copies of the names. They stay valid because kNulCases is
  // constant and lives as long as the program.
  for (const auto& c : kNulCases) covered.insert(c.name);
  // The check goes from the command table to the lists and not back, so a name left in
  // kWithoutPathArguments after its command is gone does not fail here. A leftover row in
  // kNulCases fails in its own case, where the answer would be not found.
  for (const auto& entry : command_table()) {
    EXPECT_TRUE(covered.contains(entry.name)) << entry.name << ": add its path and name arguments to kNulCases";
  }
}

}  // namespace
}  // namespace quorex::commands
