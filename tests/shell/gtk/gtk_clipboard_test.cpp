/*
 * Tests the desktop clipboard for file lists against other programs, in both directions. The
 * test's own thread runs GTK, so clipboard requests are answered and callbacks arrive while
 * pump_until turns the main loop; the helpers start something and then pump until it is done.
 * owner_changes counts the reports that the clipboard has a new owner. write() and xclip_in() note
 * its value beforehand and wait for it to rise, so that the next step starts with the ownership
 * settled.
 */
#include "shell/gtk/gtk_clipboard.h"

#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <thread>

#include "shell/gtk/gtk_windows.h"
#include "support/gtk_display.h"
#include "support/temp_dir.h"

namespace quorex::shell {
namespace {

using namespace std::chrono_literals;

// Another program's side of the clipboard is xclip (and, for lists that need two targets from
// one owner, the offer tool); run under xvfb-run, else the tests are skipped.
class GtkClipboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::gtk_display_open()) GTEST_SKIP() << "no display: run under xvfb-run to test the desktop clipboard";
    if (std::system("command -v xclip >/dev/null 2>&1") != 0) GTEST_SKIP() << "xclip is not installed";
    clipboard = std::make_unique<GtkFileClipboard>([this] { ++owner_changes; });
  }
  void TearDown() override {
    // A skipped SetUp still leads here, with no clipboard made.
    if (!clipboard) return;
    // Taking the clipboard back ends any xclip or offer tool still serving it.
    (void)write({{"/"}, FileClipboardOperation::Copy});
    gtk_clipboard_clear(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
    clipboard.reset();
    // The condition is never met, so this simply runs the loop for 50 ms and lets GTK deal with
    // what the clearing set off.
    pump_until([] { return false; }, 50ms);
  }

  template <class Done>
  static bool pump_until(Done done, std::chrono::milliseconds limit = 10s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      if (done()) return true;
      while (g_main_context_iteration(nullptr, FALSE)) {
      }
      std::this_thread::sleep_for(2ms);
    }
    return done();
  }

  // A command's standard output; the GTK loop keeps serving the clipboard meanwhile.
  std::string run(const std::string& command) {
    // The command runs on a thread of its own because xclip may ask this very process for the
    // data. If the test thread sat in fread, nothing would answer the request, and both sides
    // would wait for each other.
    auto output = std::async(std::launch::async, [command] {
      std::string out;
      FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
      if (pipe == nullptr) return out;
      char buffer[4096];
      while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
      ::pclose(pipe);
      return out;
    });
    EXPECT_TRUE(pump_until([&] { return output.wait_for(0ms) == std::future_status::ready; })) << command;
    return output.get();
  }

  std::string xclip_out(const std::string& target) { return run("xclip -o -selection clipboard -t " + target); }

  // xclip stays behind as the owner until the clipboard is taken from it.
  void xclip_in(const std::string& target, const std::string& text) {
    const auto file = dir.path() / "offer";
    // The unnamed stream is closed at the end of this statement, so the text is in the file before
    // xclip opens it.
    std::ofstream(file, std::ios::binary) << text;
    const int before = owner_changes;
    ASSERT_EQ(std::system(("xclip -i -selection clipboard -t " + target + " <'" + file.string() + "' >/dev/null 2>&1")
                              .c_str()),
              0);
    ASSERT_TRUE(pump_until([&] { return owner_changes > before; })) << "no owner change after xclip -i";
  }

  void offer_tool(const std::vector<std::string>& offers) {
    std::string command = QUOREX_CLIPBOARD_OFFER_TOOL;
    // Each offer has the form target=text. The single quotes carry its line breaks through the
    // shell, so an offer must not hold a single quote itself.
    for (const auto& offer : offers) command += " '" + offer + "'";
    // The tool keeps running in the background; its first line says it owns the clipboard.
    const auto ready = dir.path() / "ready";
    ASSERT_EQ(std::system((command + " >'" + ready.string() + "' 2>/dev/null &").c_str()), 0);
    ASSERT_TRUE(pump_until([&] {
      std::ifstream in(ready);
      std::string line;
      return std::getline(in, line) && line == "ready";
    }));
  }

  // Also waits for the report of our own ownership: arriving late, it would pass for the next
  // program's (xclip_in would then read before that program owns the clipboard).
  Status write(ClipboardFileList list) {
    std::optional<Status> result;
    const int before = owner_changes;
    clipboard->write(std::move(list), [&](Status status) { result = std::move(status); });
    pump_until([&] { return result.has_value(); });
    // Only a successful write is expected to bring an owner change; waiting after a failed one
    // would cost the full ten seconds.
    if (result && *result) EXPECT_TRUE(pump_until([&] { return owner_changes > before; })) << "no owner change after our write";
    return result.value_or(fail("no answer"));
  }

  ClipboardContents read() {
    std::optional<ClipboardContents> result;
    clipboard->read([&](ClipboardContents contents) { result = std::move(contents); });
    EXPECT_TRUE(pump_until([&] { return result.has_value(); }));
    return result.value_or(ClipboardContents{});
  }
  ClipboardContents theirs(std::optional<ClipboardFileList> list) { return {std::move(list), false}; }

  testing::TempDir dir;
  std::unique_ptr<GtkFileClipboard> clipboard;
  int owner_changes = 0;
};

TEST_F(GtkClipboardTest, OurCopyAndCutAreReadByOtherPrograms) {
  const std::vector<std::string> paths = {"/tmp/a b/\xc3\xbc.txt", "/tmp/c"};
  ASSERT_TRUE(write({paths, FileClipboardOperation::Copy}));
  // The GNOME form puts the operation on the first line and has no break at the end, while the URI
  // list ends each entry with CRLF. The text form is the bare paths, not encoded.
  EXPECT_EQ(xclip_out("x-special/gnome-copied-files"), "copy\nfile:///tmp/a%20b/%C3%BC.txt\nfile:///tmp/c");
  EXPECT_EQ(xclip_out("text/uri-list"), "file:///tmp/a%20b/%C3%BC.txt\r\nfile:///tmp/c\r\n");
  EXPECT_EQ(xclip_out("UTF8_STRING"), "/tmp/a b/\xc3\xbc.txt\n/tmp/c");
  // A missing KDE marker stands for a copy; the cut below offers it with the value 1.
  EXPECT_EQ(xclip_out("TARGETS").find("application/x-kde-cutselection"), std::string::npos);
  EXPECT_EQ(read(), (ClipboardContents{ClipboardFileList{paths, FileClipboardOperation::Copy}, true}));

  ASSERT_TRUE(write({{"/tmp/c"}, FileClipboardOperation::Cut}));
  EXPECT_EQ(xclip_out("x-special/gnome-copied-files"), "cut\nfile:///tmp/c");
  EXPECT_EQ(xclip_out("text/uri-list"), "file:///tmp/c\r\n");
  EXPECT_EQ(xclip_out("application/x-kde-cutselection"), "1");
  EXPECT_EQ(read(), (ClipboardContents{ClipboardFileList{{"/tmp/c"}, FileClipboardOperation::Cut}, true}));
}

TEST_F(GtkClipboardTest, OurListIsNoLongerOursOnceAnotherProgramPutsTheSameList) {
  ASSERT_TRUE(write({{"/tmp/c"}, FileClipboardOperation::Copy}));
  ASSERT_TRUE(read().ours);
  xclip_in("x-special/gnome-copied-files", "copy\nfile:///tmp/c");
  // The contents are equal, so ours depends on who owns the clipboard and not on comparing lists.
  EXPECT_EQ(read(), theirs(ClipboardFileList{{"/tmp/c"}, FileClipboardOperation::Copy}));
  ASSERT_TRUE(write({{"/tmp/c"}, FileClipboardOperation::Copy}));
  xclip_in("UTF8_STRING", "plain words");
  // Text from the new owner gives no list at all; the list written just before must not linger.
  EXPECT_EQ(read(), theirs(std::nullopt));
}

struct ForeignList {
  const char* name;
  std::string target;
  std::string text;
  std::optional<ClipboardFileList> read;
};

TEST_F(GtkClipboardTest, ListsOfOtherProgramsAreReadAsLocalFilesOnly) {
  using enum FileClipboardOperation;
  // When no local file is left the result is no list, not an empty one. A URI list alone says
  // nothing of moving, so it is read as a copy.
  const std::vector<ForeignList> cases = {
      {"GNOME cut", "x-special/gnome-copied-files", "cut\nfile:///x/a%20b\nfile:///x/c\n",
       ClipboardFileList{{"/x/a b", "/x/c"}, Cut}},
      {"GNOME copy, remote URIs left out", "x-special/gnome-copied-files",
       "copy\nsftp://host/a\nfile://otherhost/b\nfile:///x/local", ClipboardFileList{{"/x/local"}, Copy}},
      {"GNOME list of remote files only", "x-special/gnome-copied-files", "copy\nsmb://host/share/a", std::nullopt},
      {"URI list without the cut marker", "text/uri-list", "file:///x/a\r\nhttps://example.org/f\r\n",
       ClipboardFileList{{"/x/a"}, Copy}},
      {"paths as text are never files", "UTF8_STRING", "/x/a\n/x/b", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    xclip_in(c.target, c.text);
    EXPECT_EQ(read(), theirs(c.read));
  }
}

TEST_F(GtkClipboardTest, AKdeCutIsReadAsACut) {
  // Two targets from one owner: the first names the files, the second turns the copy into a cut.
  offer_tool({"text/uri-list=file:///x/moved\r\n", "application/x-kde-cutselection=1"});
  EXPECT_EQ(read(), theirs(ClipboardFileList{{"/x/moved"}, FileClipboardOperation::Cut}));
}

TEST_F(GtkClipboardTest, EveryNewOwnerIsReported) {
  const int before = owner_changes;
  ASSERT_TRUE(write({{"/a"}, FileClipboardOperation::Copy}));
  ASSERT_TRUE(pump_until([&] { return owner_changes > before; }));
  const int after_ours = owner_changes;
  xclip_in("UTF8_STRING", "text");  // fails unless another program's ownership is reported too
  EXPECT_GT(owner_changes, after_ours);
}

}  // namespace
}  // namespace quorex::shell
