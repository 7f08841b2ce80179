/*
 * Checks that plug-in paths are resolved to a canonical path or refused when they lead into a
 * protected home folder. The tests build real folders and links in a temporary directory, with the
 * home and an outside folder side by side, and call confine_path, then open_confined or
 * hold_confined, on them. Between those steps some tests change the file system, to show that what
 * was checked is still what gets opened. The expected error texts rely on Linux error numbers and
 * on /proc.
 */
#include "services/plugins/plugin_path_confinement.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "support/temp_dir.h"

namespace quorex::services::plugins {
namespace {

namespace fs = std::filesystem;

void write_confined_fixture(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

std::string read_through(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class PluginPathConfinement : public ::testing::Test {
 protected:
  // Lays out a home with a secret file beside an outside folder with a plain one, plus three links
  // in the outside folder: to the home, to the secret and to the plain file. The home has to exist
  // before protected_root is asked about it.
  void SetUp() override {
    write_confined_fixture(home() / "state" / "plugin-data.json", "secret");
    write_confined_fixture(out() / "notes" / "a.txt", "mine");
    fs::create_symlink(home(), out() / "home-link");
    fs::create_symlink(home() / "state" / "plugin-data.json", out() / "data-link");
    fs::create_symlink(out() / "notes" / "a.txt", out() / "note-link");
    root_ = *protected_root(home().string());
  }
  fs::path home() const { return dir_.path() / "home"; }
  fs::path out() const { return dir_.path() / "out"; }

  // The canonical path, or "refused: <message>".
  std::string resolve(const std::string& path, ResolveMode mode = ResolveMode::Target) {
    auto confined = confine_path(path, root_, mode);
    return confined ? confined->path : "refused: " + confined.error();
  }

  testing::TempDir dir_;
  ProtectedRoot root_;
};

TEST_F(PluginPathConfinement, EverySpellingOfQuorexHomeIsRefused) {
  // Expected values are built from canonical names, because the temporary directory itself may be
  // reached through a link and the resolver answers with canonical paths.
  const std::string h = fs::canonical(home()).string();
  const std::string o = fs::canonical(out()).string();
  // An open descriptor gives the home another name, /proc/self/fd/N. It must stay open until the
  // table has run, or that name would lead nowhere.
  const int held = ::open(h.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  const std::string inside = "refused: Plugins cannot reach inside Quorex Home: ";
  struct Case {
    std::string path;
    ResolveMode mode;
    std::string expected;
  };
  // A refusal quotes the path as the caller spelled it, while an accepted path comes back
  // canonical. Target follows a link in the last step and Entry does not: data-link is refused as
  // a Target because it ends at the secret, yet as an Entry it gives its own path. A last name
  // that does not exist is accepted if its folder does, so notes/new.txt passes and
  // missing/new.txt fails with error 2.
  const Case cases[] = {
      {h, ResolveMode::Target, inside + h},
      {h + "/state/plugin-data.json", ResolveMode::Target, inside + h + "/state/plugin-data.json"},
      {"/proc/self/root" + h + "/state/plugin-data.json", ResolveMode::Target,
       inside + "/proc/self/root" + h + "/state/plugin-data.json"},
      {"/proc/self/root" + h, ResolveMode::Entry, inside + "/proc/self/root" + h},
      {"/proc/self/fd/" + std::to_string(held) + "/state", ResolveMode::Target,
       inside + "/proc/self/fd/" + std::to_string(held) + "/state"},
      {o + "/../home/state/x.json", ResolveMode::Target, inside + o + "/../home/state/x.json"},
      {o + "/notes/../../home/plugins", ResolveMode::Entry, inside + o + "/notes/../../home/plugins"},
      {o + "/home-link/state/plugin-data.json", ResolveMode::Target, inside + o + "/home-link/state/plugin-data.json"},
      {o + "/home-link/new.txt", ResolveMode::Target, inside + o + "/home-link/new.txt"},
      {o + "/home-link", ResolveMode::Target, inside + o + "/home-link"},
      {o + "/data-link", ResolveMode::Target, inside + o + "/data-link"},
      {h + "/state/..", ResolveMode::Entry, inside + h + "/state/.."},
      // The link itself lies outside: renaming or deleting it never touches what it points to.
      {o + "/data-link", ResolveMode::Entry, o + "/data-link"},
      {o + "/note-link", ResolveMode::Target, o + "/notes/a.txt"},
      {o + "/notes/./a.txt", ResolveMode::Target, o + "/notes/a.txt"},
      {o + "/notes/new.txt", ResolveMode::Target, o + "/notes/new.txt"},
      {o + "/notes/", ResolveMode::Target, o + "/notes"},
      {"/", ResolveMode::Target, "/"},
      {fs::canonical(dir_.path()).string(), ResolveMode::Target, fs::canonical(dir_.path()).string()},
      {o + "/missing/new.txt", ResolveMode::Target,
       "refused: Failed to resolve " + o + "/missing/new.txt: No such file or directory (os error 2)"},
      {"notes/a.txt", ResolveMode::Target, "refused: Plugin paths must be absolute: notes/a.txt"},
  };
  for (const auto& c : cases) EXPECT_EQ(resolve(c.path, c.mode), c.expected) << c.path;
  ::close(held);
}

TEST_F(PluginPathConfinement, AFolderSwappedForALinkAfterTheCheckIsNotFollowed) {
  const std::string o = fs::canonical(out()).string();
  auto confined = confine_path(o + "/notes/a.txt", root_, ResolveMode::Target);
  ASSERT_TRUE(confined) << confined.error();
  // The file is opened before the swap, so the descriptor is bound to the original file from here
  // on.
  auto file = open_confined(*confined, root_);
  ASSERT_TRUE(file) << file.error();

  // The folder becomes a link into Quorex Home that holds a file of the same name.
  write_confined_fixture(home() / "state" / "a.txt", "secret");
  // Renaming moves the folder but keeps its files, so the descriptor still reaches a.txt, now
  // under notes-old. The path notes/a.txt now leads to the secret of the same name.
  fs::rename(out() / "notes", out() / "notes-old");
  fs::create_symlink(home() / "state", out() / "notes");

  // Reading by descriptor gives "mine"; a second lookup by path would give "secret".
  EXPECT_EQ(read_through(descriptor_path(file->get())), "mine");
  // The name notes no longer leads to the folder that was checked, and this call is how a caller
  // can tell.
  EXPECT_FALSE(parent_unchanged(*confined));
}

TEST_F(PluginPathConfinement, ALinkSwappedInAtTheLastStepIsNotOpened) {
  const std::string o = fs::canonical(out()).string();
  auto confined = confine_path(o + "/notes/a.txt", root_, ResolveMode::Target);
  ASSERT_TRUE(confined) << confined.error();
  // Here the swap falls between the check and the open, and replaces only the last name. The new
  // link points at the secret, so following it would open a file inside the home.
  fs::remove(out() / "notes" / "a.txt");
  fs::create_symlink(home() / "state" / "plugin-data.json", out() / "notes" / "a.txt");

  auto file = open_confined(*confined, root_);
  ASSERT_FALSE(file);
  // The open meets a link where a plain name was checked and fails with error 40 (ELOOP) instead
  // of following it.
  EXPECT_EQ(file.error(), "Failed to resolve " + o + "/notes/a.txt: Too many levels of symbolic links (os error 40)");
  // Only an entry within the folder was replaced, the folder itself is the same one, so this check
  // alone would not reveal the swap.
  EXPECT_TRUE(parent_unchanged(*confined));
}

TEST_F(PluginPathConfinement, TheHomeAndEveryFolderHoldingItCannotBeRenamedOrDeleted) {
  const std::string holder_refused = "refused: Plugins cannot rename, move or delete Quorex Home or a folder that holds it: ";
  const std::string h = fs::canonical(home()).string();
  const std::string o = fs::canonical(out()).string();
  // Each folder above the home, by its canonical name and by a spelling through /proc/self/root.
  for (fs::path above = fs::path(h).parent_path();; above = above.parent_path()) {
    EXPECT_EQ(resolve(above.string(), ResolveMode::Change), holder_refused + above.string());
    const std::string spelled = "/proc/self/root" + above.string();
    // Only the start of the answer is compared, so this spelling may be refused with either
    // message.
    EXPECT_TRUE(resolve(spelled, ResolveMode::Change).starts_with("refused: ")) << spelled;
    // Reading them stays allowed.
    EXPECT_EQ(resolve(above.string(), ResolveMode::Entry), above.string());
    if (above == above.root_path()) break;
  }
  // The home itself is refused as an inside path, not as a holder, so the two messages tell the
  // cases apart.
  EXPECT_EQ(resolve(h, ResolveMode::Change), "refused: Plugins cannot reach inside Quorex Home: " + h);
  // Siblings of the home and links to it are the person's own.
  EXPECT_EQ(resolve(o, ResolveMode::Change), o);
  // root_ was made from the home's real path, so changing this link leaves the home and its name
  // intact. The next test covers a home that was named through a link.
  EXPECT_EQ(resolve(o + "/home-link", ResolveMode::Change), o + "/home-link");
}

TEST_F(PluginPathConfinement, AFolderHoldingTheHomeThroughALinkCannotBeRenamed) {
  const std::string o = fs::canonical(out()).string();
  fs::create_symlink(home(), out() / "named-home");
  auto named = protected_root(o + "/named-home");
  ASSERT_TRUE(named) << named.error();
  // The protected path is the folder the link leads to, not the link.
  EXPECT_EQ(named->path, fs::canonical(home()).string());
  // The link is now part of the name the home is reached by, so moving it would cut that name off.
  // It is refused with the holder message although it lies outside the home, unlike home-link
  // under root_.
  auto link = confine_path(o + "/named-home", *named, ResolveMode::Change);
  ASSERT_FALSE(link);
  EXPECT_EQ(link.error(), "Plugins cannot rename, move or delete Quorex Home or a folder that holds it: " + o + "/named-home");
}

TEST_F(PluginPathConfinement, TheProgramsOwnProcessFoldersAreRefusedLikeTheHome) {
  const std::string pid = std::to_string(::getpid());
  // Linux also accepts a thread id directly under /proc, so the thread's number is one more way to
  // name this process. On the main thread it equals the process id.
  const std::string tid = std::to_string(::syscall(SYS_gettid));
  const std::string inside = "refused: Plugins cannot reach inside Quorex Home: ";
  // These reach the process by self, by thread-self, by number, by task and through its root link.
  // /proc/net belongs here because on Linux it is a link to self/net.
  const std::string refused[] = {
      "/proc/self",
      "/proc/self/environ",
      "/proc/self/maps",
      "/proc/self/fd",
      "/proc/self/fd/1",
      "/proc/self/cmdline",
      "/proc/thread-self",
      "/proc/thread-self/environ",
      "/proc/" + pid,
      "/proc/" + pid + "/environ",
      "/proc/" + pid + "/task/" + tid + "/environ",
      "/proc/" + tid + "/mem",
      "/proc/self/root/proc/self/environ",
      "/proc/self/root/proc/" + pid + "/fd",
      "/proc/self/task/" + tid + "/root/proc/self/environ",
      "/proc/net",
  };
  for (const auto& path : refused) {
    const auto got = resolve(path);
    // /proc/self/fd/1 may be a pipe or terminal that does not resolve: never a path to it.
    if (path == "/proc/self/fd/1" && got.starts_with("refused: Failed to resolve")) continue;
    EXPECT_EQ(got, inside + path) << path;
  }
  // Another process's folder is not the program's own.
  EXPECT_EQ(resolve("/proc/1"), "/proc/1");
  EXPECT_EQ(resolve("/proc/meminfo"), "/proc/meminfo");
}

TEST_F(PluginPathConfinement, ADanglingLinkLeadsWhereItPointsAndIsCheckedThere) {
  const std::string h = fs::canonical(home()).string();
  const std::string o = fs::canonical(out()).string();
  // The target does not exist but its folder inside the home does, so a write through this link
  // would create a file there. A resolver that treated a dangling link as a plain new name would
  // miss this.
  fs::create_symlink(h + "/state/planted.txt", out() / "planted-link");
  // A relative target is read from the link's own folder, so this one leads to notes/fresh.txt in
  // the outside folder.
  fs::create_symlink("notes/fresh.txt", out() / "fresh-link");
  // Two steps have to be followed here: chain-link to planted-link, then on into the home.
  fs::create_symlink("planted-link", out() / "chain-link");
  fs::create_symlink(o + "/missing/x.txt", out() / "nowhere-link");
  // The two links point at each other, so following them can never end and has to stop with error
  // 40.
  fs::create_symlink("loop-b", out() / "loop-a");
  fs::create_symlink("loop-a", out() / "loop-b");
  const std::string inside = "refused: Plugins cannot reach inside Quorex Home: ";
  struct Case {
    std::string path, expected;
  };
  const Case cases[] = {
      {o + "/planted-link", inside + o + "/planted-link"},
      {o + "/chain-link", inside + o + "/chain-link"},
      {"/proc/self/root" + o + "/planted-link", inside + "/proc/self/root" + o + "/planted-link"},
      {o + "/fresh-link", o + "/notes/fresh.txt"},
      {o + "/nowhere-link",
       "refused: Failed to resolve " + o + "/nowhere-link: No such file or directory (os error 2)"},
      {o + "/loop-a", "refused: Failed to resolve " + o + "/loop-a: Too many levels of symbolic links (os error 40)"},
  };
  for (const auto& c : cases) EXPECT_EQ(resolve(c.path), c.expected) << c.path;
  // As an entry the link stays itself.
  EXPECT_EQ(resolve(o + "/planted-link", ResolveMode::Entry), o + "/planted-link");
  // Resolving only looks: none of the calls above may have created the file the link points to.
  EXPECT_FALSE(fs::exists(h + "/state/planted.txt"));
}

// Lists what the held descriptor names, as the commands a plug-in reaches do.
std::vector<std::string> list_held(const std::string& path) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) return names;
  while (auto* entry = ::readdir(dir)) names.emplace_back(entry->d_name);
  ::closedir(dir);
  return names;
}

// Races the resolver against a thread that keeps exchanging a folder for a link into the home.
// Whatever the timing, a descriptor that was handed out must not list the home's files.
TEST_F(PluginPathConfinement, AFolderSwappedForALinkToTheHomeIsNeverListed) {
  const std::string o = fs::canonical(out()).string();
  fs::create_directories(out() / "swap");
  std::ofstream(out() / "swap" / "mine.txt") << "mine";
  std::atomic<bool> stop{false};
  std::thread swapper([&] {
    const fs::path place = out() / "swap";
    const fs::path aside = out() / "swap-real";
    // One pass takes the name from the real folder to nothing, to a link into the home, to
    // nothing, and back to the real folder. The error codes keep a failed step from throwing,
    // which would end the program from inside a thread.
    while (!stop) {
      std::error_code ignored;
      fs::rename(place, aside, ignored);
      fs::create_symlink(home() / "state", place, ignored);
      fs::remove(place, ignored);
      fs::rename(aside, place, ignored);
    }
  });
  int listed = 0;
  for (int round = 0; round < 3000; ++round) {
    auto confined = confine_path(o + "/swap", root_, ResolveMode::Target);
    // A refusal is a normal outcome here, since the name may be absent or a link at that moment.
    // The same holds for the step that takes the descriptor.
    if (!confined) continue;
    auto held = hold_confined(*confined, root_);
    if (!held) continue;
    const auto names = list_held(descriptor_path(held->get()));
    ASSERT_EQ(std::count(names.begin(), names.end(), "plugin-data.json"), 0) << "round " << round;
    if (std::count(names.begin(), names.end(), "mine.txt") == 1) ++listed;
  }
  stop = true;
  swapper.join();
  // Had each round been refused, the check in the loop would never have run on the real folder. At
  // least one successful listing shows that the test exercised the accepted path.
  EXPECT_GT(listed, 0);
}

}  // namespace
}  // namespace quorex::services::plugins
