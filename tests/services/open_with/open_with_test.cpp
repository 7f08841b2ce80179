/*
 * Checks against the real GIO how the handlers of a file are listed, when a launch is refused, how
 * a file is handed over, and how probe files are named. The fixture builds a private home with its
 * own MIME types, desktop entries and association list, so the expected lists come from known
 * entries. Those entries run a small script that records its arguments, and the tests read that
 * record, or its absence, to tell what was started. The folder variables must be set before GLib
 * first reads them, and both caches built before the first listing.
 */
#include "services/open_with/open_with.h"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "commands/open_with_commands.h"
#include "support/home_env.h"
#include "support/temp_dir.h"

namespace quorex::open_with {
namespace {

namespace fs = std::filesystem;

void write_file(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Private desktop folders: a MIME database of two types, desktop entries whose Exec is a
// recorder that writes its arguments to a file, and a mimeapps.list with an added and a
// removed association. GLib reads these folders once per process, so the first use of
// GIO in the process must come after them (CTest runs every test in its own process).
class OpenWith : public ::testing::Test {
 protected:
  // A skip or a failed ASSERT in here returns at once, and GoogleTest then leaves out the test
  // body, so the tests can rely on a complete setup.
  void SetUp() override {
    for (const char* tool : {"/usr/bin/update-mime-database", "/usr/bin/update-desktop-database"}) {
      if (::access(tool, X_OK) != 0) GTEST_SKIP() << tool << " is not installed";
    }
    // Both search paths are replaced, not extended; otherwise applications installed on the
    // machine could turn up in the expected lists.
    const fs::path sys = env_.root() / "sysdata";
    ::setenv("XDG_DATA_DIRS", sys.c_str(), 1);
    ::setenv("XDG_CONFIG_DIRS", (env_.root() / "sysconfig").c_str(), 1);
    // GLib keeps the first answer it computes, so a different folder here means the process used
    // GLib earlier and would go on reading the wrong entries.
    if (g_get_user_data_dir() != env_.data().string()) {
      GTEST_SKIP() << "GLib read its folders before this test set them; run it alone, as CTest does";
    }
    write_file(sys / "mime/packages/quorex-test.xml", R"(<?xml version="1.0"?>
<mime-info xmlns="http://www.freedesktop.org/standards/shared-mime-info">
  <mime-type type="application/x-qx-doc"><glob pattern="*.qxdoc"/></mime-type>
  <mime-type type="application/x-qx-other"><glob pattern="*.qxother"/></mime-type>
</mime-info>
)");
    // GLib reads the compiled database, not the XML package, so without this step *.qxdoc would
    // have no type of its own.
    ASSERT_EQ(std::system(("update-mime-database " + (sys / "mime").string()).c_str()), 0);
    recorder_ = env_.root() / "bin/recorder";
    // The script writes the argument count, then one argument per line. It writes to a .tmp name
    // and renames it, so a reader that sees record.txt finds it complete.
    write_file(recorder_, "#!/bin/sh\nout=\"$QX_RECORD\"\nprintf '%s\\n' \"$#\" \"$@\" > \"$out.tmp\" && mv \"$out.tmp\" \"$out\"\n");
    fs::permissions(recorder_, fs::perms::owner_all);
    record_ = env_.root() / "record.txt";
    ::setenv("QX_RECORD", record_.c_str(), 1);

    entry("beta.desktop", "Name=beta\nMimeType=application/x-qx-doc;\n");
    entry("Alpha.desktop", "Name=Alpha\nMimeType=application/x-qx-doc;\n");
    entry("alpha-tool.desktop", "Name=alpha tool\nMimeType=application/x-qx-doc;\n");
    entry("hidden.desktop", "Name=Hidden\nNoDisplay=true\nMimeType=application/x-qx-doc;\n");
    entry("removed.desktop", "Name=Removed\nMimeType=application/x-qx-doc;\n");
    // With no MimeType line, this entry is tied to the type by mimeapps.list alone. The removed
    // entry is the reverse: it claims the type and the list takes it away.
    entry("added.desktop", "Name=Added\n");
    entry("nameless.desktop", "MimeType=application/x-qx-doc;\n");
    entry("other.desktop", "Name=Other\nMimeType=application/x-qx-other;\n");
    // A second desktop id for the same entry, which a listing has to fold into one.
    fs::create_symlink(apps() / "beta.desktop", apps() / "beta-again.desktop");
    // GLib finds MimeType lines through the cache that update-desktop-database writes.
    ASSERT_EQ(std::system(("update-desktop-database " + apps().string()).c_str()), 0);
    write_file(env_.root() / "config/mimeapps.list",
               "[Added Associations]\napplication/x-qx-doc=added.desktop;\n"
               "[Removed Associations]\napplication/x-qx-doc=removed.desktop;\n");
    write_file(files_ / "report.qxdoc", "x");
    write_file(files_ / "my report.qxdoc", "x");
    // A trailing dot leaves an empty extension, and README has none, so both must give an empty
    // handler list.
    write_file(files_ / "archive.", "x");
    write_file(files_ / "README", "x");
    // The name matches the type but it is a folder, so a refusal can't come from the extension.
    fs::create_directories(files_ / "folder.qxdoc");
  }

  fs::path apps() const { return env_.data() / "applications"; }

  // Puts the shared head in front of `body`, so `body` holds just the lines that differ. recorder_
  // must be set first, as its path goes into Exec; %f stands for a single file.
  void entry(const std::string& name, const std::string& body) {
    write_file(apps() / name, "[Desktop Entry]\nType=Application\nExec=" + recorder_.string() + " %f\n" + body);
  }

  std::vector<std::string> names(const std::string& file) {
    std::vector<std::string> out;
    for (const auto& handler : list_open_with_handlers((files_ / file).string())) out.push_back(handler.displayName);
    return out;
  }

  // Polls up to 100 times at 50 ms, about five seconds, because the launched program runs on its
  // own and may write after the command has returned. nullopt means that nothing was recorded in
  // that time.
  std::optional<std::string> wait_for_record() {
    for (int i = 0; i < 100; ++i) {
      if (fs::exists(record_)) return read_file(record_);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return std::nullopt;
  }

  // Declared first because members are initialised in this order and files_ is built from its
  // root.
  testing::HomeEnv env_;
  fs::path files_ = env_.root() / "files";
  fs::path recorder_;
  fs::path record_;
};

TEST_F(OpenWith, HandlerListsFollowTheDesktopsAssociations) {
  struct Case {
    std::string file;
    std::vector<std::string> expected;
  };
  // Alpha, alpha tool, beta by lower-cased name; the hidden and the removed entry left out;
  // the added one in; the link to beta.desktop once; the nameless entry by its file name.
  const std::vector<std::string> doc{"Added", "Alpha", "alpha tool", "beta", "nameless"};
  const std::vector<Case> cases{
      {"report.qxdoc", doc},
      {"my report.qxdoc", doc},
      {"README", {}},
      {"archive.", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(names(c.file), c.expected) << c.file;

  // A probe and a real file of one extension get one list: only the name is looked at.
  auto probe = ensure_open_with_probe(env_.home(), "qxdoc");
  ASSERT_TRUE(probe) << probe.error();
  EXPECT_EQ(list_open_with_handlers(*probe), list_open_with_handlers((files_ / "report.qxdoc").string()));

  const auto listed = list_open_with_handlers((files_ / "report.qxdoc").string());
  // Index 3 is beta. Its path may be the entry or the link to it, so it is resolved before the
  // comparison.
  EXPECT_EQ(fs::canonical(listed[3].appBundlePath), apps() / "beta.desktop");
  EXPECT_EQ(listed[4].appBundlePath, (apps() / "nameless.desktop").string());
}

TEST_F(OpenWith, CommandsRefuseBeforeStartingAnything) {
  const std::string doc = (files_ / "report.qxdoc").string();
  const std::string alpha = (apps() / "Alpha.desktop").string();
  struct Case {
    std::string file;
    std::string app;
    std::string expected;
  };
  // The cases separate three refusals: a bad file, an application path that isn't an existing
  // file, and an existing file that is not among the handlers. The hidden entry claims the type
  // and is still refused, and so is the recorder, which is executable but no desktop entry.
  const std::vector<Case> cases{
      {(files_ / "folder.qxdoc").string(), alpha, "Path is not a file"},
      {(files_ / "gone.qxdoc").string(), alpha, "Invalid file path: No such file or directory (os error 2)"},
      {doc, (apps() / "missing.desktop").string(), "Application not found"},
      {doc, apps().string(), "Application not found"},
      {doc, (apps() / "other.desktop").string(), "Application is not a handler for this file"},
      {doc, (apps() / "hidden.desktop").string(), "Application is not a handler for this file"},
      {doc, recorder_.string(), "Application is not a handler for this file"},
  };
  for (const auto& c : cases) {
    auto status = commands::open_path_with_handler_cmd(c.file, c.app);
    ASSERT_FALSE(status) << c.file << " " << c.app;
    EXPECT_EQ(status.error(), c.expected) << c.file << " " << c.app;
  }
  auto listed = commands::get_open_with_handlers_cmd((files_ / "folder.qxdoc").string());
  ASSERT_FALSE(listed);
  EXPECT_EQ(listed.error(), "Path is not a file");
  // A launch made by mistake would write its record a little later, so the check waits before it
  // trusts the absence.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(fs::exists(record_));
}

// The recorder gets the path as one argument, however many spaces it holds, and is not left
// as a zombie of this process.
TEST_F(OpenWith, LaunchHandsTheFileAsOneArgument) {
  const std::string file = (files_ / "my report.qxdoc").string();
  // The link's path is accepted although the listing shows beta just once.
  auto status = commands::open_path_with_handler_cmd(file, (apps() / "beta-again.desktop").string());
  ASSERT_TRUE(status) << status.error();
  // The leading 1 is the argument count. Had the path been split at its space, the record would
  // start with 2 and hold two lines.
  EXPECT_EQ(wait_for_record(), "1\n" + file + "\n");

  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  for (const auto& proc : fs::directory_iterator("/proc")) {
    std::ifstream stat(proc.path() / "stat");
    std::string line;
    // Entries that aren't processes have no such file, and a process may end during the walk; both
    // are passed over.
    if (!std::getline(stat, line)) continue;
    // The line reads like "42 (name) Z 7 ...", and the name may itself hold spaces or brackets, so
    // the fields are counted from the last bracket. Adding 2 steps over the bracket and the space,
    // which leaves "Z 7 ..." for state and parent.
    const auto close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 2));
    char state = 0;
    long parent = 0;
    rest >> state >> parent;
    EXPECT_FALSE(parent == ::getpid() && state == 'Z') << "zombie child " << proc.path();
  }
}

TEST(OpenWithProbe, NamesAndRefusals) {
  testing::HomeEnv env;
  struct Case {
    std::string extension;
    std::string expected;  // the probe's file name, or the error
  };
  // Outer spaces and leading dots are dropped and letters lower-cased, so " .PNG " becomes png. An
  // inner dot, a slash of either kind, a NUL or an empty rest is refused. The NUL case passes its
  // length, since a plain literal would end at "a".
  const std::vector<Case> cases{
      {" .PNG ", "probe.png"}, {"..Tar", "probe.tar"}, {"tar.gz", "Invalid extension"}, {"a/b", "Invalid extension"},
      {"a\\b", "Invalid extension"}, {"", "Invalid extension"}, {" . ", "Invalid extension"},
      {std::string("a\0b", 3), "Invalid extension"},
  };
  for (const auto& c : cases) {
    auto probe = ensure_open_with_probe(env.home(), c.extension);
    // One comparison serves both outcomes: the file name on success, the message on failure.
    EXPECT_EQ(probe ? fs::path(*probe).filename().string() : probe.error(), c.expected) << c.extension;
  }
  // Twice: the same path, the file still empty.
  auto first = commands::ensure_open_with_probe_cmd("png");
  ASSERT_TRUE(first) << first.error();
  auto second = commands::ensure_open_with_probe_cmd(".png");
  ASSERT_TRUE(second);
  // The two spellings come down to one extension, so the second call must find the first call's
  // file again.
  EXPECT_EQ(*first, *second);
  EXPECT_EQ(*first, (env.home() / "open-with-probes/probe.png").string());
  EXPECT_EQ(fs::file_size(*second), 0u);
}

}  // namespace
}  // namespace quorex::open_with
