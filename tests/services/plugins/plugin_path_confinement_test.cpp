#include "services/plugins/plugin_path_confinement.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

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
  const std::string h = fs::canonical(home()).string();
  const std::string o = fs::canonical(out()).string();
  const int held = ::open(h.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  const std::string inside = "refused: Plugins cannot reach inside Quorex Home: ";
  struct Case {
    std::string path;
    ResolveMode mode;
    std::string expected;
  };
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
  auto file = open_confined(*confined, root_);
  ASSERT_TRUE(file) << file.error();

  // The folder becomes a link into Quorex Home that holds a file of the same name.
  write_confined_fixture(home() / "state" / "a.txt", "secret");
  fs::rename(out() / "notes", out() / "notes-old");
  fs::create_symlink(home() / "state", out() / "notes");

  EXPECT_EQ(read_through(descriptor_path(file->get())), "mine");
  EXPECT_FALSE(parent_unchanged(*confined));
}

TEST_F(PluginPathConfinement, ALinkSwappedInAtTheLastStepIsNotOpened) {
  const std::string o = fs::canonical(out()).string();
  auto confined = confine_path(o + "/notes/a.txt", root_, ResolveMode::Target);
  ASSERT_TRUE(confined) << confined.error();
  fs::remove(out() / "notes" / "a.txt");
  fs::create_symlink(home() / "state" / "plugin-data.json", out() / "notes" / "a.txt");

  auto file = open_confined(*confined, root_);
  ASSERT_FALSE(file);
  EXPECT_EQ(file.error(), "Failed to resolve " + o + "/notes/a.txt: Too many levels of symbolic links (os error 40)");
  EXPECT_TRUE(parent_unchanged(*confined));
}

}  // namespace
}  // namespace quorex::services::plugins
