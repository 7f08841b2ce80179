/*
 * Checks which paths resolve_under_root accepts below the author project root, how
 * QUOREX_AUTHOR_ROOT moves that root, and when the main and author windows count as present. The
 * path tests share a small tree of real folders and symbolic links. The window tests attach a
 * recording connection to the event hub, because a connected page, not a created window, is what
 * decides.
 */
#include "commands/development/author_commands.h"

#include <fstream>

#include <gtest/gtest.h>

#include "shell/events.h"
#include "support/temp_dir.h"
#include "support/test_app.h"

namespace quorex::commands::development {
namespace {

namespace fs = std::filesystem;

constexpr const char* kOutside = "Path is outside the author project root";

// Keeps a copy of each message's text in order. The vector has no lock, so it suits messages sent
// on the test's own thread.
struct RecordingConnection final : shell::EventConnection {
  std::vector<std::string> frames;
  void send(std::shared_ptr<const std::string> message) override { frames.push_back(*message); }
};

class AuthorPaths : public ::testing::Test {
 protected:
  // Builds the root "ui" beside a folder "outside", with three links below src: "out" leaves the
  // root, "dangling.svelte" points outside to a file that does not exist, and "in" leads back to
  // src/authoring.
  AuthorPaths() : root_(dir_.path() / "ui") {
    fs::create_directories(root_ / "src/authoring");
    fs::create_directories(dir_.path() / "outside");
    std::ofstream(dir_.path() / "outside/secret.svelte") << "x";
    fs::create_directory_symlink(dir_.path() / "outside", root_ / "src/out");
    // fs::exists follows links and answers false here, just as it does for a new file, so a check
    // by existence alone could not tell the two apart.
    fs::create_symlink(dir_.path() / "outside/missing.svelte", root_ / "src/dangling.svelte");
    fs::create_directory_symlink(root_ / "src/authoring", root_ / "src/in");
  }
  Result<std::string> resolve(const std::string& relative) { return resolve_under_root(root_, root_.string(), relative); }

  // Must be declared before root_, whose initializer reads its path.
  testing::TempDir dir_;
  fs::path root_;
};

TEST_F(AuthorPaths, ResolvesPathsInsideTheRootIncludingLinksThatStayInside) {
  EXPECT_EQ(resolve("src/authoring/help-spots.json").value(), (root_ / "src/authoring/help-spots.json").string());
  // Neither "new" nor the file exists: a path may name something yet to be created. The "." and
  // the doubled slash disappear from the result.
  EXPECT_EQ(resolve("./src//new/file.svelte").value(), (root_ / "src/new/file.svelte").string());
  EXPECT_EQ(resolve("src/in/welcome.json").value(), (root_ / "src/authoring/welcome.json").string());
}

TEST_F(AuthorPaths, RefusesDotDotAbsolutePartsAndLinksOutOfTheRoot) {
  // "src/authoring/.." would still end inside the root, yet it is refused, so ".." is rejected for
  // itself and not for where it leads. "src/out/new.svelte" does not exist, so its parent link has
  // to be followed to see that it leaves.
  for (const auto* relative : {"../outside/secret.svelte", "src/../../outside/secret.svelte", "src/authoring/..",
                               "/etc/passwd", "src/out/secret.svelte", "src/out/new.svelte",
                               "src/dangling.svelte"}) {
    auto resolved = resolve(relative);
    ASSERT_FALSE(resolved) << relative << " gave " << resolved.value();
    EXPECT_EQ(resolved.error(), kOutside) << relative;
  }
}

TEST_F(AuthorPaths, TheRootGivenMustBeTheProjectRoot) {
  EXPECT_EQ(resolve_under_root(root_, (dir_.path() / "outside").string(), "secret.svelte").error(),
            "Not the author project root: " + (dir_.path() / "outside").string());
  // The root's last component is not enough; the caller has to give the full path.
  EXPECT_EQ(resolve_under_root(root_, "ui", "src").error(), "Not the author project root: ui");
  EXPECT_EQ(resolve("").error(), "Author path is empty");
}

TEST_F(AuthorPaths, TheEnvironmentMovesTheProjectRoot) {
  ::setenv("QUOREX_AUTHOR_ROOT", root_.c_str(), 1);
  // The variable belongs to the whole process. These are expectations, not assertions, so a
  // mismatch does not skip the unsetenv below, which the final check needs.
  EXPECT_EQ(author_project_root().value(), fs::canonical(root_).string());
  EXPECT_EQ(resolve_author_path(root_.string(), "src/out/secret.svelte").error(), kOutside);
  ::setenv("QUOREX_AUTHOR_ROOT", "relative/ui", 1);
  EXPECT_EQ(author_project_root().error(), "The author project root must be an absolute path: relative/ui");
  ::unsetenv("QUOREX_AUTHOR_ROOT");
  // The checkout's interface folder.
  EXPECT_TRUE(fs::exists(fs::path(author_project_root().value()) / "src/authoring/help-spots.json"));
}

TEST(AuthorWindow, BrowserServedMainWindowIsItsConnectedPageAndReloadsByEvent) {
  testing::TestApp test;
  auto& app = test.app();
  auto& hub = dynamic_cast<shell::EventHub&>(app.events());
  (void)test.windows().create({.label = "main"});
  // The window has been created, but no page is connected under its label yet.
  EXPECT_FALSE(has_main_window(app));
  auto page = std::make_shared<RecordingConnection>();
  hub.attach("main", page);
  EXPECT_TRUE(has_main_window(app));
  ASSERT_TRUE(reload_main_window(app));
  EXPECT_EQ(page->frames, (std::vector<std::string>{R"({"event":"quorex-reload-main-window","payload":null})"}));
}

TEST(AuthorWindow, OpensAtAuthorAndReplacesATabWhosePageIsGone) {
  testing::TestApp test;
  auto& app = test.app();
  auto& hub = dynamic_cast<shell::EventHub&>(app.events());
  std::vector<std::string> opened;
  // Records one line per created window, so a call that only focuses an existing one adds nothing
  // to opened.
  test.windows().set_hooks({.created = [&](const shell::WindowOptions& o) { opened.push_back(o.label + " " + o.url); }});
  ASSERT_TRUE(open_author_window(app));
  ASSERT_TRUE(open_author_window(app));  // never connected: a new address
  auto page = std::make_shared<RecordingConnection>();
  hub.attach(kAuthorWindowLabel, page);
  ASSERT_TRUE(open_author_window(app));  // connected: focused only
  // Three calls give two creations: the third finds the page attached.
  EXPECT_EQ(opened, (std::vector<std::string>{"quorex-author /author", "quorex-author /author"}));
  EXPECT_EQ(test.windows().title(kAuthorWindowLabel).value(), "Quorex Content Author");
}

}  // namespace
}  // namespace quorex::commands::development
