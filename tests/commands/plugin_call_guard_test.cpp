/*
 * Sends commands the way a plug-in's calls arrive and compares the answer, word for word in most
 * cases, and then the disk. The fixture builds a Quorex Home and a folder outside it, saves
 * approved permissions for three plug-in ids, and sends each command through the test app with the
 * plug-in's id in a header. Two tests run a thread that keeps swapping a folder for a link into
 * the home while calls go on. The ordering test hands requests straight to the guard with hold as
 * the next step, so they gather in file-wide state until answered. Staging of streamed bytes and
 * the shell plug-in route are asked directly, without the fixture's call helper.
 */
#include "commands/plugin_call_guard.h"
#include "commands/raw_body.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>

#include "core/blake3_hash.h"
#include "core/quorex_home.h"
#include "folder_store/folder_store.h"
#include "json/read.h"
#include "services/plugins/plugin_state.h"
#include "support/home_env.h"
#include "support/temp_dir.h"
#include "support/test_app.h"

namespace quorex::commands {
namespace {

namespace fs = std::filesystem;
using testing::shown;

// A file that cannot be opened reads as an empty string, because the stream is not checked.
// Comparing with non-empty text therefore also proves that the file exists.
std::string read_guarded(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Makes missing parent folders, then creates or truncates the file. The stream is a temporary, so
// it is closed at the end of the statement and the bytes can be read by the next step.
void put_guarded(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// Calls the guard passed on, kept unanswered until the test answers them.
std::mutex held_mutex;
// Signalled after each push; waiters look at the size again under held_mutex.
std::condition_variable held_changed;
// Shared pointers let a test keep one request and answer it later, while further pushes may move
// the vector's elements.
std::vector<std::shared_ptr<shell::CommandRequest>> held;

// Takes the place of the step that would run the command. It keeps the request with its reply
// channel and returns without answering, so for the guard the command is still under way. The push
// is locked because the guard may call this from another thread.
void hold(shell::CommandRequest&& request) {
  std::lock_guard lock(held_mutex);
  held.push_back(std::make_shared<shell::CommandRequest>(std::move(request)));
  held_changed.notify_all();
}

// Waits for a running total, since nothing is taken out of held when a request is answered. After
// 10 seconds it returns false, so a call that is never passed on fails the test instead of hanging
// it.
bool held_count_reaches(std::size_t count) {
  std::unique_lock lock(held_mutex);
  return held_changed.wait_for(lock, std::chrono::seconds(10), [&] { return held.size() >= count; });
}

// A snapshot for checking that nothing more has arrived; to wait for an arrival use
// held_count_reaches.
std::size_t held_count() {
  std::lock_guard lock(held_mutex);
  return held.size();
}

// Three ids have an entry in the trust state: acme.reader, acme.writer and acme.plain. Tests use
// acme.other as the id without one, so granting it anything here would break them.
class PluginCallGuard : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(home::ensure_quorex_home_layout());
    // Both roots are kept in canonical form because answers are compared with them as text; a
    // temporary folder behind a link would otherwise never match. fs::canonical throws on a
    // missing path, so the layout has to be created first.
    home_ = fs::canonical(*home::resolve_quorex_home()).string();
    out_ = fs::canonical(outside_.path()).string();
    // The content is a marker: tests read it again at their end to show that the home was left
    // alone.
    put_guarded(home_ + "/state/plugin-data.json", "{\"secret\":1}");
    put_guarded(out_ + "/notes/a.txt", "mine");
    grant("acme.reader", {"filesystem.read"});
    grant("acme.writer", {"filesystem.write"});
    // An empty list is still an entry. acme.plain is a known plug-in without permissions, which
    // gets another refusal than an id that has no entry at all.
    grant("acme.plain", {});
    services::plugins::PluginTrustState trust;
    trust.approved_permissions = approved_;
    // Grants take effect here, when they are saved. Calling grant after SetUp would change
    // approved_ and nothing else.
    ASSERT_TRUE(services::plugins::save_plugin_trust_state(trust));
  }
  // Renames and trashes tell the Folder Store.
  void open_folder_store() {
    // Kept out of SetUp: the tests whose renames or trashes are meant to succeed call it
    // themselves. The refusals expected elsewhere must come without any store being managed.
    auto opened = folder_store::open_folder_store(env_.home());
    ASSERT_TRUE(opened) << opened.error().message();
    auto store = std::make_shared<folder_store::FolderStore>(std::move(*opened));
    folder_store::mark_folder_store_ready(*store);
    app_.app().manage(std::move(store));
  }
  // A second grant for the same id replaces the first list rather than adding to it.
  void grant(const std::string& id, std::vector<std::string> permissions) { approved_[id] = std::move(permissions); }

  // The header is what marks the call as a plug-in's. The reply is flattened into one string, with
  // failures starting with "error: ", so a single comparison covers both outcome and content.
  std::string call(const std::string& plugin, const std::string& command, json::Value args) {
    shell::Headers headers;
    headers.add(std::string(kPluginHeader), plugin);
    return shown(app_.call(command, std::move(args), nullptr, std::move(headers)));
  }

  // Members are built in this order and destroyed in reverse, so the environment and the outside
  // folder exist before the app is built and outlast it.
  testing::HomeEnv env_;
  testing::TempDir outside_;
  testing::TestApp app_;
  std::string home_;
  std::string out_;
  std::map<std::string, std::vector<std::string>> approved_;
};

// Permission is decided command by command, not by a general idea of reading and writing:
// acme.writer may run read_plugin_text_file_cmd with filesystem.write alone, yet
// read_binary_file_cmd is refused to it.
TEST_F(PluginCallGuard, OnlyTheCommandsThePluginsApprovedPermissionsAllowRun) {
  const std::string a = out_ + "/notes/a.txt";
  // The revision in an answer is the BLAKE3 hash of the content, so the expected text is computed
  // from the same four bytes the fixture wrote.
  const std::string snapshot = R"({"content":"mine","revision":")" + blake3_hex("mine") + "\"}";
  const auto denied = [](const std::string& c) {
    return "error: Permission denied: command \"" + c +
           "\" is not allowed. This plugin may need additional permissions.";
  };
  EXPECT_EQ(call("acme.reader", "read_plugin_text_file_cmd", {{"path", a}}), snapshot);
  EXPECT_EQ(call("acme.writer", "read_plugin_text_file_cmd", {{"path", a}}), snapshot);
  EXPECT_EQ(call("acme.plain", "read_plugin_text_file_cmd", {{"path", a}}), denied("read_plugin_text_file_cmd"));
  EXPECT_EQ(call("acme.reader", "write_plugin_text_file_cmd", {{"path", a}, {"content", "x"}, {"overwrite", true}}),
            denied("write_plugin_text_file_cmd"));
  EXPECT_EQ(call("acme.reader", "delete_file_cmd", {{"path", a}}), denied("delete_file_cmd"));
  EXPECT_EQ(call("acme.writer", "read_binary_file_cmd", {{"path", a}}), denied("read_binary_file_cmd"));
  EXPECT_EQ(call("acme.writer", "set_plugin_trust_state_cmd", json::Value::object()),
            denied("set_plugin_trust_state_cmd"));
  EXPECT_EQ(call("acme.writer", "spawn_terminal_cmd", json::Value::object()), denied("spawn_terminal_cmd"));
  // This command needs no permission, so the next two refusals of the same command can only come
  // from the plug-in id.
  EXPECT_EQ(call("acme.plain", "is_macos_cmd", json::Value::object()), "false");
  EXPECT_EQ(call("acme.other", "is_macos_cmd", json::Value::object()),
            "error: Plugin acme.other has no approved permissions");
  // Bad.Id has no approvals either, yet the answer speaks of its format: the shape of the id is
  // checked before the trust state is looked up.
  EXPECT_EQ(call("Bad.Id", "is_macos_cmd", json::Value::object()), "error: Invalid plugin id format: Bad.Id");
  // The refused write and the refused delete both aimed at this file, so its old content shows
  // that neither ran.
  EXPECT_EQ(read_guarded(a), "mine");
}

// None of the paths in the table begins with the text of home_, though all of them lead there. A
// check that compared the given string with the home as a prefix would let the whole table
// through.
TEST_F(PluginCallGuard, NothingInsideQuorexHomeIsReadWrittenOrListed) {
  // On Linux /proc/self/root is a link to the process's own root directory, so this is a second
  // name for the home.
  const std::string via_root = "/proc/self/root" + home_;
  fs::create_symlink(home_, out_ + "/home-link");
  const std::string inside = "error: Plugins cannot reach inside Quorex Home: ";
  struct Case {
    std::string plugin, command;
    json::Value args;
    std::string refused_path;  // as the plug-in gave it
  };
  // Each command is paired with a plug-in whose permission it accepts. A wrong pairing would end
  // in "Permission denied" and leave the path check untested.
  const Case cases[] = {
      {"acme.reader",
       "read_plugin_text_file_cmd",
       {{"path", via_root + "/state/plugin-data.json"}},
       via_root + "/state/plugin-data.json"},
      {"acme.reader",
       "read_text_file_cmd",
       {{"path", out_ + "/home-link/state/plugin-data.json"}},
       out_ + "/home-link/state/plugin-data.json"},
      {"acme.reader",
       "read_plugin_binary_file_cmd",
       {{"path", "/proc/self/root" + home_ + "/data/../state/plugin-data.json"}},
       "/proc/self/root" + home_ + "/data/../state/plugin-data.json"},
      {"acme.reader", "read_plugin_directory_cmd", {{"path", via_root + "/state"}}, via_root + "/state"},
      {"acme.reader", "read_directory", {{"path", out_ + "/home-link"}}, out_ + "/home-link"},
      {"acme.reader",
       "get_path_entry_cmd",
       {{"path", via_root + "/state/plugin-data.json"}},
       via_root + "/state/plugin-data.json"},
      {"acme.reader",
       "get_file_metadata_cmd",
       {{"path", via_root + "/state/plugin-data.json"}},
       via_root + "/state/plugin-data.json"},
      {"acme.writer",
       "write_plugin_text_file_cmd",
       {{"path", via_root + "/plugins/evil.txt"}, {"content", "x"}, {"overwrite", true}},
       via_root + "/plugins/evil.txt"},
      {"acme.writer",
       "create_directory_cmd",
       {{"path", via_root + "/plugins/acme.evil"}},
       via_root + "/plugins/acme.evil"},
      {"acme.writer",
       "delete_file_cmd",
       {{"path", via_root + "/state/plugin-data.json"}},
       via_root + "/state/plugin-data.json"},
      {"acme.writer",
       "rename_path_cmd",
       {{"path", via_root + "/state/plugin-data.json"}, {"newName", "x.json"}},
       via_root + "/state/plugin-data.json"},
  };
  for (const auto& c : cases) {
    const auto answer = call(c.plugin, c.command, c.args);
    EXPECT_EQ(answer, inside + c.refused_path) << c.command;
  }
  // An answer alone would not reveal a change made before the refusal, so the disk is checked too:
  // the marker file is intact and none of the new names exists.
  EXPECT_EQ(read_guarded(home_ + "/state/plugin-data.json"), "{\"secret\":1}");
  EXPECT_FALSE(fs::exists(home_ + "/plugins/evil.txt"));
  EXPECT_FALSE(fs::exists(home_ + "/plugins/acme.evil"));
  EXPECT_FALSE(fs::exists(home_ + "/state/x.json"));
}

TEST_F(PluginCallGuard, PathsOutsideHomeWorkAsTheyDoUnrelayed) {
  const std::string notes = out_ + "/notes";
  // b.txt does not exist yet, so a write with a null expected revision and overwrite off goes
  // through and answers with the hash of the new bytes.
  EXPECT_EQ(call("acme.writer", "write_plugin_text_file_cmd",
                 {{"path", notes + "/b.txt"}, {"content", "new"}, {"expectedRevision", nullptr}, {"overwrite", false}}),
            R"({"status":"saved","revision":")" + blake3_hex("new") + "\"}");
  EXPECT_EQ(read_guarded(notes + "/b.txt"), "new");
  // A new name with a folder step in it would turn the rename into a move out of notes. The
  // refusal quotes the name, not the path.
  EXPECT_EQ(call("acme.writer", "rename_path_cmd", {{"path", notes + "/b.txt"}, {"newName", "../c.txt"}}),
            "error: Plugins rename within one folder: ../c.txt");
  EXPECT_EQ(call("acme.writer", "create_directory_cmd", {{"path", notes + "/sub"}}), "null");
  EXPECT_TRUE(fs::is_directory(notes + "/sub"));
  // In a binary answer the content's hash stands in front of the raw bytes.
  EXPECT_EQ(call("acme.reader", "read_plugin_binary_file_cmd", {{"path", notes + "/a.txt"}}),
            "bytes: " + blake3_hex("mine") + "mine");
  // The two failures come from different steps. A missing path already fails to resolve (error 2),
  // while a folder resolves and fails only when it is read as a file (error 21). Both messages
  // carry the path as it was given.
  EXPECT_EQ(call("acme.reader", "read_plugin_text_file_cmd", {{"path", notes + "/missing.txt"}}),
            "error: Failed to resolve " + notes + "/missing.txt: No such file or directory (os error 2)");
  EXPECT_EQ(call("acme.reader", "read_plugin_text_file_cmd", {{"path", notes + "/sub"}}),
            "error: Failed to read file '" + notes + "/sub': Is a directory (os error 21)");
  // The folder is asked for through /proc/self/root, yet its entries must come back under the real
  // path.
  const auto listing = call("acme.reader", "read_plugin_directory_cmd", {{"path", "/proc/self/root" + notes}});
  EXPECT_NE(listing.find("\"path\":\"" + notes + "/a.txt\""), std::string::npos) << listing;
}

// Moving a parent folder would carry the home away without naming any path inside it, so these
// calls have a refusal of their own.
TEST_F(PluginCallGuard, TheFoldersHoldingQuorexHomeAreNeverRenamedOrTrashed) {
  const std::string holder = fs::path(home_).parent_path().string();
  const std::string refused = "error: Plugins cannot rename, move or delete Quorex Home or a folder that holds it: ";
  struct Case {
    std::string command;
    json::Value args;
    std::string path;
  };
  // The rows spell the holder in several ways. If the home were /tmp/h/quorex and the outside
  // folder /tmp/o, the row with the .. step would give /tmp/o/../h, which is /tmp/h again. The
  // root folder counts as a holder too.
  const Case cases[] = {
      {"rename_path_cmd", {{"path", holder}, {"newName", "moved"}}, holder},
      {"rename_path_cmd", {{"path", holder + "/"}, {"newName", "moved"}}, holder + "/"},
      {"delete_file_cmd", {{"path", holder}}, holder},
      {"delete_file_cmd", {{"path", "/proc/self/root" + holder}}, "/proc/self/root" + holder},
      {"delete_file_cmd", {{"path", out_ + "/../" + fs::path(holder).filename().string()}},
       out_ + "/../" + fs::path(holder).filename().string()},
      {"delete_file_cmd", {{"path", "/"}}, "/"},
  };
  for (const auto& c : cases) {
    // The call is made before a row may be skipped, so even a row whose answer is not compared has
    // to leave the home in place for the check after the loop.
    const auto answer = call("acme.writer", c.command, c.args);
    // A holder reached through its parent's parent may sit elsewhere: then it is no holder.
    if (c.path.find("/../") != std::string::npos && fs::canonical(out_ + "/..") != fs::path(holder).parent_path()) continue;
    EXPECT_EQ(answer, refused + c.path) << c.command << " " << c.path;
  }
  EXPECT_EQ(read_guarded(home_ + "/state/plugin-data.json"), "{\"secret\":1}");
}

// Neither link's target exists at first, so resolving the full path fails as it does for a missing
// file. Opening such a link for creation would still make the target, which for the first link
// lies inside the home.
TEST_F(PluginCallGuard, AWriteThroughADanglingLinkLandsOnlyWhereItWasChecked) {
  const std::string notes = out_ + "/notes";
  fs::create_symlink(home_ + "/state/planted.txt", notes + "/notes-link.txt");
  // A relative target is resolved from the folder that holds the link, so this one points to
  // notes/fresh.txt whatever the working directory is.
  fs::create_symlink("fresh.txt", notes + "/fresh-link.txt");
  const auto write = [&](const std::string& path) {
    return call("acme.writer", "write_plugin_text_file_cmd",
                {{"path", path}, {"content", "x"}, {"expectedRevision", nullptr}, {"overwrite", false}});
  };
  EXPECT_EQ(write(notes + "/notes-link.txt"), "error: Plugins cannot reach inside Quorex Home: " + notes + "/notes-link.txt");
  EXPECT_FALSE(fs::exists(home_ + "/state/planted.txt"));
  // A dangling link to the person's own files is written where it points, and stays a link.
  EXPECT_EQ(write(notes + "/fresh-link.txt"), R"({"status":"saved","revision":")" + blake3_hex("x") + "\"}");
  EXPECT_EQ(read_guarded(notes + "/fresh.txt"), "x");
  EXPECT_TRUE(fs::is_symlink(notes + "/fresh-link.txt"));
}

// Another program swapping `folder` for a link to `target` and back, until stopped.
class SwappedFolder {
 public:
  // One turn moves the folder aside, puts a link in its place, removes the link and moves the
  // folder back. For moments the name does not exist at all, so calls made meanwhile may also fail
  // with a plain error. Errors in a step are ignored and the next turn tries again.
  SwappedFolder(std::string folder, std::string target)
      : thread_([this, folder = std::move(folder), target = std::move(target)] {
          // The flag is read once per turn, so the thread ends after the step that puts the folder
          // back, not while the link stands.
          while (!stop_) {
            std::error_code ignored;
            fs::rename(folder, folder + "-real", ignored);
            fs::create_symlink(target, folder, ignored);
            // fs::remove deletes the link itself and does not follow it, so the target keeps its
            // files.
            fs::remove(folder, ignored);
            fs::rename(folder + "-real", folder, ignored);
          }
        }) {}
  // A failed ASSERT leaves the test early; without this the std::thread would be destroyed while
  // joinable, which ends the program.
  ~SwappedFolder() { stop(); }
  // May be called twice, by the test and then by the destructor: after the first join the thread
  // is no longer joinable.
  void stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }

 private:
  // Must stay above thread_. Members are initialised in declaration order, and the thread starts
  // reading this flag as soon as it is built.
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Each call may list the real folder or fail, depending on the moment it hits. What it may not do
// is name the home's plugin-data.json, in any of 400 rounds of two commands.
TEST_F(PluginCallGuard, AListingNeverShowsTheHomeWhileAnotherProgramSwapsTheFolder) {
  fs::create_directories(out_ + "/swap");
  put_guarded(out_ + "/swap/mine.txt", "mine");
  SwappedFolder swapper(out_ + "/swap", home_ + "/state");
  int listed = 0;
  for (int round = 0; round < 400; ++round) {
    for (const char* command : {"read_plugin_directory_cmd", "read_directory"}) {
      const auto answer = call("acme.reader", command, {{"path", out_ + "/swap"}});
      ASSERT_EQ(answer.find("plugin-data.json"), std::string::npos) << command << " round " << round << ": " << answer;
      ASSERT_EQ(answer.find("/proc/"), std::string::npos) << answer;
      if (answer.find("\"path\":\"" + out_ + "/swap/mine.txt\"") != std::string::npos) ++listed;
    }
  }
  swapper.stop();
  // Without this the test would also pass if every call had ended in an error.
  EXPECT_GT(listed, 0);
}

TEST_F(PluginCallGuard, ARenameOrTrashNeverLandsInTheHomeWhileAnotherProgramSwapsTheFolder) {
  open_folder_store();
  fs::create_directories(out_ + "/swap");
  // The home holds files with the same names as the ones outside, so a call that followed the
  // swapped link would find something to move and be noticed.
  put_guarded(home_ + "/state/victim.txt", "home");
  put_guarded(home_ + "/state/victim2.txt", "home");
  // The folder itself, whatever its name at the moment: the test puts its files back through it.
  const int real = ::open((out_ + "/swap").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(real, 0);
  // Works relative to the open descriptor, so it reaches the folder under either name. O_CREAT
  // without O_TRUNC or O_EXCL leaves an existing file alone and makes an empty one if the last
  // round took it away.
  const auto ensure = [&](const char* name) { ::close(::openat(real, name, O_WRONLY | O_CREAT | O_CLOEXEC, 0600)); };
  SwappedFolder swapper(out_ + "/swap", home_ + "/state");
  // Both counters steer the loop: 300 rounds are always tried, then more while one of them is
  // still zero, up to 5000. If renames have worked but the first trash succeeds in round 450, the
  // loop ends before round 451.
  int renamed = 0;
  int trashed = 0;
  // Until each call has also worked at least once between swaps (a loaded machine can take long).
  for (int round = 0; round < 300 || ((renamed == 0 || trashed == 0) && round < 5000); ++round) {
    ensure("victim.txt");
    ensure("victim2.txt");
    const auto rename = call("acme.writer", "rename_path_cmd", {{"path", out_ + "/swap/victim.txt"}, {"newName", "renamed.txt"}});
    // Doubles as check and reset. Nothing else makes renamed.txt in the real folder, so moving it
    // back succeeds only if the plug-in's rename landed there.
    if (::renameat(real, "renamed.txt", real, "victim.txt") == 0) ++renamed;
    ASSERT_EQ(rename.find("/proc/"), std::string::npos) << rename;
    if (round % 3 == 0 && call("acme.writer", "delete_file_cmd", {{"path", out_ + "/swap/victim2.txt"}}) == "null") ++trashed;
    // Looked at in each round, so that a failure names the round in which a home file went
    // missing.
    ASSERT_TRUE(fs::exists(home_ + "/state/victim.txt")) << "round " << round;
    ASSERT_TRUE(fs::exists(home_ + "/state/victim2.txt")) << "round " << round;
    ASSERT_FALSE(fs::exists(home_ + "/state/renamed.txt")) << "round " << round;
  }
  swapper.stop();
  ::close(real);
  EXPECT_GT(renamed, 0);
  EXPECT_GT(trashed, 0);
  // The files made outside are empty, so the text "home" shows that this is still the original
  // file and not one moved in.
  EXPECT_EQ(read_guarded(home_ + "/state/victim.txt"), "home");
}

// The plug-in names both files through a link, while the rename's answer and the trash record must
// use the real folder, notes.
TEST_F(PluginCallGuard, ARenameAnswersTheFoldersOwnPathAndTheTrashRecordsIt) {
  open_folder_store();
  put_guarded(out_ + "/notes/b.txt", "b");
  fs::create_symlink(out_ + "/notes", out_ + "/notes-link");
  EXPECT_EQ(call("acme.writer", "rename_path_cmd", {{"path", out_ + "/notes-link/a.txt"}, {"newName", "c.txt"}}),
            "\"" + out_ + "/notes/c.txt\"");
  EXPECT_EQ(read_guarded(out_ + "/notes/c.txt"), "mine");
  EXPECT_EQ(call("acme.writer", "delete_file_cmd", {{"path", out_ + "/notes-link/b.txt"}}), "null");
  EXPECT_FALSE(fs::exists(out_ + "/notes/b.txt"));
  bool recorded = false;
  for (const auto& info : fs::directory_iterator(env_.data() / "Trash" / "info")) {
    // The trash keeps an info file per item, whose Path line says where it came from. The newline
    // in the searched text stops a longer name such as b.txt.old from matching.
    if (read_guarded(info.path()).find("Path=" + out_ + "/notes/b.txt\n") != std::string::npos) recorded = true;
  }
  EXPECT_TRUE(recorded);
}

TEST_F(PluginCallGuard, APluginsStreamedBytesAreStagedOnlyInAFolderItsPathWasCheckedToReach) {
  // Asks where the bytes would be staged without sending any. The plug-in header is the only
  // difference between a relayed call and one from the program's own page.
  const auto place = [&](const std::string& path, bool relayed) {
    shell::Headers headers;
    if (relayed) headers.add(std::string(kPluginHeader), "acme.writer");
    headers.add(std::string(kPathHeader), path);
    return raw_body_spool_path("write_plugin_binary_file_cmd", headers);
  };
  for (const std::string& refused : {home_ + "/state/x.bin", "/proc/self/root" + home_ + "/state/x.bin"}) {
    auto spool = place(refused, true);
    ASSERT_TRUE(spool);
    // A refused path still yields a value, but with an empty folder, so testing the optional alone
    // does not tell whether there is a place to stage.
    EXPECT_EQ(spool->folder, "") << refused;
  }
  auto spool = place(out_ + "/notes/new.bin", true);
  ASSERT_TRUE(spool && spool->holds);
  // Compared after resolving, because a relayed call's folder need not be spelled like the real
  // path. The page's folder is compared as plain text.
  EXPECT_EQ(fs::canonical(spool->folder).string(), out_ + "/notes");
  // The program's own page stages where its path names.
  EXPECT_EQ(place(out_ + "/notes/new.bin", false)->folder, out_ + "/notes");
}

TEST_F(PluginCallGuard, CommandsWorkFromTheHeldDescriptorAndAnswerWithCanonicalPaths) {
  const std::string notes = out_ + "/notes";
  fs::create_symlink(notes, out_ + "/notes-link");
  // An entry describes the link itself and keeps the link's name. The listings below go through
  // the link, so their children carry the path of notes.
  const auto link = call("acme.reader", "get_path_entry_cmd", {{"path", out_ + "/notes-link"}});
  EXPECT_NE(link.find("\"path\":\"" + out_ + "/notes-link\""), std::string::npos) << link;
  const auto entry = call("acme.reader", "get_path_entry_cmd", {{"path", notes + "/a.txt"}});
  EXPECT_NE(entry.find("\"path\":\"" + notes + "/a.txt\""), std::string::npos) << entry;
  const auto listing = call("acme.reader", "read_directory", {{"path", out_ + "/notes-link"}});
  EXPECT_NE(listing.find("\"path\":\"" + notes + "/a.txt\""), std::string::npos) << listing;
  const auto typed = call("acme.reader", "read_plugin_directory_cmd", {{"path", out_ + "/notes-link"}});
  EXPECT_NE(typed.find("\"path\":\"" + notes + "/a.txt\""), std::string::npos) << typed;
  EXPECT_EQ(typed.find("/proc/"), std::string::npos) << typed;
  // Nothing here makes notes a Git repository; the check is just that the command runs on the
  // folder without an error.
  EXPECT_EQ(call("acme.reader", "get_git_info_cmd", {{"path", notes}}).find("error:"), std::string::npos);
  EXPECT_EQ(call("acme.reader", "read_plugin_directory_cmd", {{"path", notes + "/missing"}}),
            "error: Failed to resolve " + notes + "/missing: No such file or directory (os error 2)");
}

TEST_F(PluginCallGuard, TheWindowAsksTheGuardAboutAPathAPluginHandsIt) {
  fs::create_symlink(home_ + "/state", out_ + "/state-link");
  fs::create_symlink(out_ + "/notes", out_ + "/notes-link");
  const std::string inside = "error: Plugins cannot reach inside Quorex Home: ";
  struct Case {
    std::string plugin, path, expected;
  };
  // acme.plain has no permissions, so this question needs nothing beyond an entry in the trust
  // state. An accepted path comes back resolved: notes-link/a.txt answers as notes/a.txt.
  // /proc/self/environ is not under the home, yet it gets the same refusal.
  const Case cases[] = {
      {"acme.plain", out_ + "/notes", R"({"path":")" + out_ + R"(/notes","isDir":true})"},
      {"acme.plain", out_ + "/notes-link/a.txt", R"({"path":")" + out_ + R"(/notes/a.txt","isDir":false})"},
      {"acme.plain", "/proc/self/root" + out_ + "/notes", R"({"path":")" + out_ + R"(/notes","isDir":true})"},
      {"acme.plain", home_ + "/state", inside + home_ + "/state"},
      {"acme.plain", out_ + "/state-link", inside + out_ + "/state-link"},
      {"acme.plain", "/proc/self/root" + home_, inside + "/proc/self/root" + home_},
      {"acme.plain", "/proc/self/environ", inside + "/proc/self/environ"},
      {"acme.plain", out_ + "/missing", "error: Failed to resolve " + out_ + "/missing: No such file or directory (os error 2)"},
      {"acme.plain", "notes", "error: Plugin paths must be absolute: notes"},
      {"acme.other", out_ + "/notes", "error: Plugin acme.other has no approved permissions"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(call(c.plugin, "check_plugin_path_cmd", {{"path", c.path}}), c.expected) << c.path;
  }
}

TEST_F(PluginCallGuard, AChangingCallStartsOnlyOnceTheChangeBeforeItIsAnswered) {
  // The list is file-wide and would keep requests from an earlier run of this test in the same
  // process, which would upset the counts below.
  held.clear();
  auto request = [&](const std::string& command, const std::string& path) {
    shell::CommandRequest r;
    r.name = command;
    r.body = json::Value{{"path", path}};
    r.headers.add(std::string(kPluginHeader), "acme.writer");
    r.sender = shell::Sender{&app_.app(), "main"};
    // The reply goes nowhere. Answering still matters, because it tells the guard that the change
    // is over.
    r.reply = shell::ReplyChannel([](shell::Reply) {});
    return r;
  };
  guard_plugin_call(request("create_directory_cmd", out_ + "/one"), &hold);
  guard_plugin_call(request("create_directory_cmd", out_ + "/two"), &hold);
  ASSERT_TRUE(held_count_reaches(1));
  // A read is not held back by the change under way.
  guard_plugin_call(request("read_plugin_directory_cmd", out_), &hold);
  // The total of two is the first create and the read; the second create must not be among them.
  ASSERT_TRUE(held_count_reaches(2));
  // That something does not happen cannot be waited for, so the second change gets time to start
  // wrongly. Too short a pause could hide a failure but not cause one.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(held_count(), 2u) << "the second change started before the first was answered";
  std::shared_ptr<shell::CommandRequest> first;
  {
    // The lock covers just the choice of the request. The answer below may make the guard call
    // hold, which takes the same mutex, so it must be sent after this block.
    std::lock_guard lock(held_mutex);
    first = held.front()->name == "create_directory_cmd" ? held.front() : held.back();
  }
  EXPECT_TRUE(std::get<json::Value>(first->body)["path"].get<std::string>().ends_with("/one"));
  first->reply.json("null");
  ASSERT_TRUE(held_count_reaches(3));
  std::lock_guard lock(held_mutex);
  EXPECT_TRUE(std::get<json::Value>(held.back()->body)["path"].get<std::string>().ends_with("/two"));
  // Answers what is left and skips the first create, which already has its reply. Doing so under
  // the lock works because no further change is queued that would call hold.
  for (auto& r : held) {
    if (!r->reply.answered()) r->reply.json("null");
  }
}

TEST_F(PluginCallGuard, NoShellPluginCommandRunsForAPlugin) {
  std::vector<std::string> dispatched;
  // The inner step records the name of whatever the route lets through, so an empty list later
  // proves that the refused commands never got here.
  auto route = shell_plugin_route([&](shell::CommandRequest&& r) {
    dispatched.push_back(r.name);
    r.reply.json("null");
  });
  auto send = [&](const std::string& name, std::optional<std::string> plugin) {
    shell::CommandRequest r;
    r.name = name;
    r.body = json::Value{{"path", out_ + "/notes/a.txt"}, {"url", "https://example.org"}};
    if (plugin) r.headers.add(std::string(kPluginHeader), *plugin);
    r.sender = shell::Sender{&app_.app(), "main"};
    std::string answer;
    r.reply = shell::ReplyChannel([&](shell::Reply reply) { answer = shown(reply); });
    route(std::move(r));
    // Read as soon as route returns, so the reply has to arrive during the call; otherwise the
    // answer would be empty.
    return answer;
  };
  // What each shell plug-in reaches: other programs, the clipboard, stored state, windows, the
  // process and its events.
  const std::string names[] = {"plugin:opener|open_path",        "plugin:opener|open_url",
                               "plugin:opener|reveal_item_in_dir", "plugin:clipboard|write_text",
                               "plugin:store|set",                "plugin:window|close",
                               "plugin:process|exit",             "plugin:event|emit",
                               "plugin:updater|install",          "plugin:dialog|open"};
  for (const auto& name : names) {
    // A plug-in with a permission, one with none and one without an entry all get the same text,
    // so this refusal does not depend on the trust state.
    for (const char* plugin : {"acme.writer", "acme.plain", "acme.other"}) {
      EXPECT_EQ(send(name, plugin),
                "error: Permission denied: command \"" + name +
                    "\" is not allowed. This plugin may need additional permissions.")
          << name << " for " << plugin;
    }
  }
  EXPECT_TRUE(dispatched.empty());
  // The same command without a plug-in header is the program's own and passes, which shows that
  // the header and not the name decides.
  EXPECT_EQ(send("plugin:opener|reveal_item_in_dir", std::nullopt), "null");
  EXPECT_EQ(dispatched, std::vector<std::string>{"plugin:opener|reveal_item_in_dir"});
}

}  // namespace
}  // namespace quorex::commands
