/*
 * Exercises the commands that read, write and autosave files, list name conflicts and create
 * folders, using real files in a temporary folder. Requests go through the fixture's TestApp and
 * the replies are compared as text, with errors prefixed "error: " and raw replies "bytes: ".
 * Reads hand out a revision, the BLAKE3 hex of the content, and checked writes take it back to
 * detect a file changed in between. After failed or refused writes the tests also look at the
 * disk, for the old content and for leftover autosave temporaries.
 */
#include "commands/file_content_commands.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "core/blake3_hash.h"
#include "support/fifo.h"
#include "support/file_size_limit.h"
#include "support/temp_dir.h"
#include "support/test_app.h"

namespace quorex::commands {
namespace {

namespace fs = std::filesystem;
using testing::shown;
using testing::TempDir;
using testing::TestApp;

// Gives an empty string for a file that cannot be opened too, so an empty result alone does not
// prove that the file exists.
std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Replaces old content. The unnamed stream closes at the end of the statement, so the bytes are
// written out before a command looks at the file.
void put(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Quotes and escapes text for request bodies and expected replies alike, so a path or content with
// special characters needs no handling by hand.
std::string json_text(const std::string& text) {
  std::string out;
  json::append_quoted(out, text);
  return out;
}

// The revision is computed from the content that was sent, so saved("v1") also checks that the
// command hashed exactly those bytes.
std::string saved(const std::string& content) {
  return R"({"status":"saved","revision":")" + blake3_hex(content) + "\"}";
}
// Takes the content found on disk, not the content that was offered: a refused "v2" over a file
// holding "v1" expects the revision of "v1".
std::string conflict(const std::string& on_disk) {
  return R"({"status":"conflict","actual_revision":")" + blake3_hex(on_disk) + "\"}";
}
// A conflict without a file on disk carries null in place of a revision.
const std::string kConflictNoFile = R"({"status":"conflict","actual_revision":null})";

// Looks for the marker anywhere in the name, among the direct entries of the folder; subfolders
// are not searched.
bool holds_autosave_temporary(const fs::path& folder) {
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().filename().string().find(".quorex-autosave-") != std::string::npos) return true;
  }
  return false;
}

// Each test gets its own folder and app. The folder is declared first, so the app is destroyed
// before it.
class FileContentCommands : public ::testing::Test {
 protected:
  std::string at(const std::string& name) const { return (dir_.path() / name).string(); }
  std::string path_body(const std::string& path) const { return "{\"path\":" + json_text(path) + "}"; }
  std::string read(const std::string& command, const std::string& path) {
    return shown(app_.call_json(command, path_body(path)));
  }

  TempDir dir_;
  TestApp app_;
};

TEST_F(FileContentCommands, ReadsAnswerTextSnapshotsAndRawBytes) {
  // A byte order mark, a CRLF and a two-byte character: the replies must return them unchanged,
  // with no stripping or newline conversion.
  const std::string content = "\xEF\xBB\xBFtitle\r\nbody \xC3\xA9\n";
  put(at("doc.md"), content);
  const std::string revision = blake3_hex(content);
  const std::string snapshot = "{\"content\":" + json_text(content) + ",\"revision\":\"" + revision + "\"}";

  EXPECT_EQ(read("read_text_file_cmd", at("doc.md")), json_text(content));
  EXPECT_EQ(read("read_markdown_file_cmd", at("doc.md")), snapshot);
  EXPECT_EQ(read("read_plugin_text_file_cmd", at("doc.md")), snapshot);
  EXPECT_EQ(read("read_binary_file_cmd", at("doc.md")), "bytes: " + content);
  // The revision comes first and the file bytes follow with no separator, so an empty file yields
  // the revision alone.
  EXPECT_EQ(read("read_plugin_binary_file_cmd", at("doc.md")), "bytes: " + revision + content);
  EXPECT_EQ(read("read_text_thumbnail_prefix_cmd", at("doc.md")), json_text(content));
  EXPECT_EQ(read("read_binary_thumbnail_prefix_cmd", at("doc.md")), "bytes: " + content);

  // One added byte changes both the content and the revision in the snapshot.
  put(at("doc.md"), content + "!");
  EXPECT_NE(read("read_markdown_file_cmd", at("doc.md")), snapshot);
}

TEST_F(FileContentCommands, AnEmptyFileReadsAsNothingWithTheEmptyRevision) {
  put(at("empty"), "");
  const std::string empty = blake3_hex("");
  EXPECT_EQ(read("read_text_file_cmd", at("empty")), "\"\"");
  EXPECT_EQ(read("read_markdown_file_cmd", at("empty")), "{\"content\":\"\",\"revision\":\"" + empty + "\"}");
  EXPECT_EQ(read("read_plugin_binary_file_cmd", at("empty")), "bytes: " + empty);
  EXPECT_EQ(read("read_binary_thumbnail_prefix_cmd", at("empty")), "bytes: ");
  EXPECT_EQ(read("read_text_thumbnail_prefix_cmd", at("empty")), "\"\"");
}

TEST_F(FileContentCommands, BytesThatAreNotUtf8FailOnlyTheTextReads) {
  // The byte E9 announces a three-byte UTF-8 sequence, but a newline follows. The fault is thus
  // one byte long and sits at index 3, after "caf".
  put(at("latin1.txt"), "caf\xE9\n");
  const std::string path = at("latin1.txt");
  EXPECT_EQ(read("read_text_file_cmd", path),
            "error: Failed to read file '" + path + "': stream did not contain valid UTF-8");
  EXPECT_EQ(read("read_markdown_file_cmd", path),
            "error: File '" + path + "' is not valid UTF-8: invalid utf-8 sequence of 1 bytes from index 3");
  EXPECT_EQ(read("read_text_thumbnail_prefix_cmd", path),
            "error: Text thumbnail source '" + path + "' is not valid UTF-8");
  EXPECT_EQ(read("read_binary_thumbnail_prefix_cmd", path), "bytes: caf\xE9\n");
  EXPECT_EQ(read("read_binary_file_cmd", path), "bytes: caf\xE9\n");
}

TEST_F(FileContentCommands, ReadFailuresNameThePathAndTheCause) {
  const std::string folder = dir_.path().string();
  const std::string missing = at("missing.txt");
  const std::string is_dir = "Is a directory (os error 21)";
  const std::string no_file = "No such file or directory (os error 2)";
  for (const char* command : {"read_text_file_cmd", "read_binary_file_cmd", "read_markdown_file_cmd",
                              "read_plugin_text_file_cmd", "read_plugin_binary_file_cmd"}) {
    EXPECT_EQ(read(command, folder), "error: Failed to read file '" + folder + "': " + is_dir) << command;
    EXPECT_EQ(read(command, missing), "error: Failed to read file '" + missing + "': " + no_file) << command;
  }
  // The thumbnail reads word the two failures differently: a folder fails at the read step, a
  // missing file at the open step.
  for (const char* command : {"read_text_thumbnail_prefix_cmd", "read_binary_thumbnail_prefix_cmd"}) {
    EXPECT_EQ(read(command, folder), "error: Failed to read text thumbnail source '" + folder + "': " + is_dir);
    EXPECT_EQ(read(command, missing), "error: Failed to open text thumbnail source '" + missing + "': " + no_file);
  }
  EXPECT_EQ(shown(app_.call_json("read_text_file_cmd", "{}")),
            "error: invalid args `path` for command `read_text_file_cmd`: command read_text_file_cmd missing "
            "required key path");
}

// Eight pipes once held every thread of the blocking pool for ever.
TEST_F(FileContentCommands, PipeReadsAreAnsweredWithAnErrorWhileOtherCommandsStillRun) {
  using namespace std::chrono_literals;
  put(at("plain.txt"), "plain");
  std::vector<std::unique_ptr<testing::Fifo>> fifos;
  for (int i = 0; i < 8; ++i) fifos.push_back(std::make_unique<testing::Fifo>(dir_.path() / ("pipe-" + std::to_string(i))));
  // One command for each pipe: the seven read commands, with the first used twice to make eight.
  const std::vector<const char*> commands = {"read_text_file_cmd",          "read_binary_file_cmd",
                                             "read_markdown_file_cmd",      "read_plugin_text_file_cmd",
                                             "read_plugin_binary_file_cmd", "read_text_thumbnail_prefix_cmd",
                                             "read_binary_thumbnail_prefix_cmd", "read_text_file_cmd"};
  std::vector<std::future<std::string>> reads;
  for (std::size_t i = 0; i < fifos.size(); ++i) {
    // The async policy gives each read a thread of its own; a deferred one would not start until
    // get(). The index is captured by value because the loop goes on changing it.
    reads.push_back(std::async(std::launch::async, [&, i] { return read(commands[i], fifos[i]->path().string()); }));
  }
  // Asked while the pipe reads are still outstanding, so it is answered only if they leave room
  // for other commands.
  const std::string plain = read("read_text_file_cmd", at("plain.txt"));
  // Must come before the get() calls below, since get() waits for its read to finish and would
  // hang on one still blocked on its pipe.
  for (const auto& fifo : fifos) fifo->release_readers();
  EXPECT_EQ(plain, "\"plain\"");

  for (std::size_t i = 0; i < reads.size(); ++i) {
    const std::string path = fifos[i]->path().string();
    const std::string why = "not a regular file (a named pipe)";
    // A pipe is turned away when the source is opened, so the thumbnail commands use their "open"
    // wording here, unlike for a folder.
    const bool thumbnail = std::string(commands[i]).find("thumbnail") != std::string::npos;
    const std::string expected = thumbnail ? "error: Failed to open text thumbnail source '" + path + "': " + why
                                           : "error: Failed to read file '" + path + "': " + why;
    EXPECT_EQ(reads[i].get(), expected) << commands[i];
  }
  // This device supplies bytes without end, so a read to the end of the file would not finish; it
  // has to be refused by its kind.
  EXPECT_EQ(read("read_binary_file_cmd", "/dev/zero"),
            "error: Failed to read file '/dev/zero': not a regular file (a character device)");
}

TEST_F(FileContentCommands, RelativePathsAndNulBytesAreRefused) {
  put(at("a.txt"), "secret");
  // Makes "a.txt" resolve to a file that exists, so the refusals below come from the path being
  // relative and not from a missing file.
  fs::current_path(dir_.path());
  // A C call that stops at the NUL would open a.txt although the name ends in .png. The NUL is
  // added as a one-character string because appending the literal "\0" would add nothing.
  const std::string nul = at("a.txt") + std::string(1, '\0') + ".png";
  struct Refusal {
    std::string command;
    std::string body;
    std::string expected;
  };
  // Refused as every path argument is, before the command runs.
  const std::vector<Refusal> refusals{
      {"read_text_file_cmd", R"({"path":"a.txt"})", "error: Path is not absolute: a.txt"},
      {"read_binary_file_cmd", path_body(nul), "error: Path contains a NUL byte"},
      {"read_binary_thumbnail_prefix_cmd", R"({"path":"a.txt"})",
       "error: Path is not absolute: a.txt"},
      {"write_text_file_cmd", R"({"path":"a.txt","content":"x"})",
       "error: Path is not absolute: a.txt"},
      {"write_plugin_text_file_cmd", R"({"path":"a.txt","content":"x","overwrite":true})",
       "error: Path is not absolute: a.txt"},
      {"autosave_markdown_file_cmd", R"({"path":"a.txt","content":"x","expectedRevision":"","force":true})",
       "error: Path is not absolute: a.txt"},
      {"create_directory_cmd", R"({"path":"sub"})", "error: Path is not absolute: sub"},
  };
  for (const auto& refusal : refusals) {
    EXPECT_EQ(shown(app_.call_json(refusal.command, refusal.body)), refusal.expected) << refusal.command;
  }
  // The working directory belongs to the whole process, so it is moved off this test's folder
  // before other tests run.
  fs::current_path("/");
  EXPECT_EQ(slurp(at("a.txt")), "secret");
  EXPECT_FALSE(fs::exists(at("sub")));
}

TEST_F(FileContentCommands, PluginTextWriteChecksTheRevisionItWasGiven) {
  const std::string path = at("plugin.json");
  auto write = [&](const std::string& content, const std::string& extra) {
    return shown(app_.call_json("write_plugin_text_file_cmd",
                                "{\"path\":" + json_text(path) + ",\"content\":" + json_text(content) + extra + "}"));
  };
  // A revision says that a file is expected, so a missing file is a conflict and is not created.
  EXPECT_EQ(write("v1", ",\"expectedRevision\":\"" + blake3_hex("v1") + "\""), kConflictNoFile);
  EXPECT_FALSE(fs::exists(path));
  EXPECT_EQ(write("v1", ""), saved("v1"));
  // A null revision does not mean "skip the check": it lets a new file be created, but an existing
  // one is a conflict.
  EXPECT_EQ(write("v2", ",\"expectedRevision\":null"), conflict("v1"));
  // The same digest in capitals is refused below, so revisions are compared as exact text and not
  // as hex values.
  const std::string upper = [] {
    std::string text = blake3_hex("v1");
    for (auto& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
  }();
  EXPECT_EQ(write("v2", ",\"expectedRevision\":\"" + upper + "\""), conflict("v1"));
  EXPECT_EQ(slurp(path), "v1");
  EXPECT_EQ(write("v2", ",\"expectedRevision\":\"" + blake3_hex("v1") + "\""), saved("v2"));
  // With overwrite the revision is not compared at all; "stale" is not even a digest.
  EXPECT_EQ(write("v3", ",\"expectedRevision\":\"stale\",\"overwrite\":true"), saved("v3"));
  EXPECT_EQ(slurp(path), "v3");
  fs::remove(path);
  EXPECT_EQ(write("v4", ",\"expectedRevision\":\"" + blake3_hex("v3") + "\""), kConflictNoFile);
  EXPECT_EQ(write("v4", ",\"overwrite\":true"), saved("v4"));
  EXPECT_FALSE(holds_autosave_temporary(dir_.path()));
}

TEST_F(FileContentCommands, AutosaveReportsMissingAndConflictAndLeavesTheFileAlone) {
  const std::string path = at("notes.md");
  auto autosave = [&](const std::string& content, const std::string& expected, const std::string& extra = "") {
    return shown(app_.call_json("autosave_markdown_file_cmd", "{\"path\":" + json_text(path) +
                                                                  ",\"content\":" + json_text(content) +
                                                                  ",\"expectedRevision\":" + expected + extra + "}"));
  };
  // Autosave has a status of its own for a file that is gone, where the plugin write reports a
  // conflict with null.
  EXPECT_EQ(autosave("draft", "\"" + blake3_hex("") + "\""), R"({"status":"missing"})");
  EXPECT_FALSE(fs::exists(path));
  // Force creates the missing file, and the empty expected revision is ignored.
  EXPECT_EQ(autosave("draft", "\"\"", ",\"force\":true"), saved("draft"));

  const std::string read_back = shown(app_.call_json("read_markdown_file_cmd", path_body(path)));
  EXPECT_EQ(read_back, "{\"content\":\"draft\",\"revision\":\"" + blake3_hex("draft") + "\"}");

  put(path, "edited elsewhere");
  // The caller still holds the revision of "draft". The reply carries the revision now on disk,
  // and sending that one back lets the next save through.
  EXPECT_EQ(autosave("mine", "\"" + blake3_hex("draft") + "\""), conflict("edited elsewhere"));
  EXPECT_EQ(slurp(path), "edited elsewhere");
  EXPECT_EQ(autosave("mine", "\"" + blake3_hex("edited elsewhere") + "\"", ",\"force\":null"), saved("mine"));

  // Null is accepted for the optional force flag above, but expectedRevision must be a string.
  EXPECT_EQ(autosave("never", "null"),
            "error: invalid args `expectedRevision` for command `autosave_markdown_file_cmd`: invalid type: null, "
            "expected a string");
  EXPECT_EQ(slurp(path), "mine");
}

TEST_F(FileContentCommands, FailedCheckedWritesLeaveNoTemporary) {
  const std::string path = at("big.md");
  put(path, "old");
  {
    // Applies to this block alone. The 4096 bytes run into the limit of 16 while the temporary is
    // being written, so the target keeps "old".
    testing::FileSizeLimit limit(16);
    EXPECT_EQ(shown(app_.call_json("autosave_markdown_file_cmd",
                                   "{\"path\":" + json_text(path) + ",\"content\":" + json_text(std::string(4096, 'x')) +
                                       ",\"expectedRevision\":\"" + blake3_hex("old") + "\"}")),
              "error: Failed to write autosave temp file: File too large (os error 27)");
  }
  fs::create_directory(at("folder"));
  // Without overwrite the current content is read first for the revision check, and that read is
  // what fails on a folder.
  EXPECT_EQ(shown(app_.call_json("write_plugin_text_file_cmd", "{\"path\":" + json_text(at("folder")) +
                                                                   ",\"content\":\"x\"}")),
            "error: Failed to read file '" + at("folder") + "' for revision check: Is a directory (os error 21)");
  // Overwrite skips that read, so the refusal comes from the save step and is worded differently.
  EXPECT_EQ(shown(app_.call_json("write_plugin_text_file_cmd", "{\"path\":" + json_text(at("folder")) +
                                                                   ",\"content\":\"x\",\"overwrite\":true}")),
            "error: Cannot save '" + at("folder") + "': it is a folder, not a regular file");
  EXPECT_EQ(slurp(path), "old");
  EXPECT_FALSE(holds_autosave_temporary(dir_.path()));
}

// Every save goes through the one writer, which refuses a target that exists and is not a
// regular file: a save must not put a regular file where a pipe, a device or a link was.
TEST_F(FileContentCommands, ASaveOverANonRegularTargetIsRefusedAndLeavesItAsItWas) {
  testing::Fifo pipe(dir_.path() / "pipe.md");
  // The link names itself, so following it leads to no file.
  fs::create_symlink("loop.md", at("loop.md"));
  // The cause names what the link leads to, a character device, and not the link.
  fs::create_symlink("/dev/null", at("null.md"));
  struct Target {
    std::string path;
    std::string cause;
  };
  const std::vector<Target> targets{
      {pipe.path().string(), "it is a named pipe, not a regular file"},
      {at("loop.md"), "it is a link loop, not a regular file"},
      {at("null.md"), "it is a character device, not a regular file"},
  };
  const auto body = [](const std::string& path, const std::string& rest) {
    return "{\"path\":" + json_text(path) + ",\"content\":\"x\"" + rest + "}";
  };
  for (const auto& target : targets) {
    // The same cause appears under two prefixes: the plain text and binary writes say "Failed to
    // write file", the revision-checked ones "Cannot save".
    const std::string expected = "error: Failed to write file '" + target.path + "': " + target.cause;
    const std::string autosaved = "error: Cannot save '" + target.path + "': " + target.cause;
    EXPECT_EQ(shown(app_.call_json("write_text_file_cmd", body(target.path, ""))), expected);
    EXPECT_EQ(shown(app_.call_json("write_plugin_text_file_cmd", body(target.path, ",\"overwrite\":true"))),
              autosaved);
    EXPECT_EQ(shown(app_.call_json("autosave_markdown_file_cmd",
                                   body(target.path, ",\"expectedRevision\":\"\",\"force\":true"))),
              autosaved);
    // The binary write takes its path from a header, since the body is the raw file content.
    shell::Headers headers;
    headers.set("X-Quorex-Path", target.path);
    EXPECT_EQ(shown(app_.call("write_binary_file_cmd", shell::RequestBody{shell::Bytes{'x'}}, nullptr,
                              headers)),
              expected);
  }
  // Checks the entries themselves: is_symlink and read_symlink do not follow the link, so one
  // replaced by a regular file would show.
  EXPECT_TRUE(fs::is_fifo(pipe.path()));
  EXPECT_TRUE(fs::is_symlink(at("loop.md")));
  EXPECT_EQ(fs::read_symlink(at("null.md")), "/dev/null");
  EXPECT_FALSE(holds_autosave_temporary(dir_.path()));
}

// Comparing the revision and replacing the file must act as one step. If two writers could both
// compare against "base" before either replaced it, both would report a save.
TEST_F(FileContentCommands, ConcurrentAutosavesFromOneRevisionSaveOnce) {
  const std::string path = at("shared.md");
  // Repeated because a race may not show in a single round.
  for (int round = 0; round < 10; ++round) {
    put(path, "base");
    const std::string expected = blake3_hex("base");
    constexpr int kWriters = 6;
    std::vector<std::string> answers(kWriters);
    std::vector<std::thread> writers;
    for (int i = 0; i < kWriters; ++i) {
      writers.emplace_back([&, i] {
        // Half of them reach the file through a link of their own.
        std::string target = path;
        if (i % 2 == 1) {
          target = at("link-" + std::to_string(i));
          std::error_code ignored;
          // The links remain from the first round, so in later rounds creation fails because they
          // exist, and that error is harmless.
          fs::create_symlink(path, target, ignored);
        }
        // Each thread writes its own element and the vector is not resized, so no lock is needed;
        // the answers are read after the joins.
        answers[i] = shown(app_.call_json(
            "autosave_markdown_file_cmd", "{\"path\":" + json_text(target) + ",\"content\":\"writer " +
                                              std::to_string(i) + "\",\"expectedRevision\":\"" + expected + "\"}"));
      });
    }
    for (auto& writer : writers) writer.join();
    int saves = 0;
    std::string winner;
    for (int i = 0; i < kWriters; ++i) {
      if (answers[i].find("\"saved\"") != std::string::npos) {
        ++saves;
        winner = "writer " + std::to_string(i);
      }
    }
    // Stops the test here, because the checks below need exactly one winner to compare with.
    ASSERT_EQ(saves, 1) << "round " << round;
    for (const auto& answer : answers) {
      // A losing writer must be told the revision of the winner's content. One for "base" would
      // mean that it was compared against stale data.
      if (answer.find("\"saved\"") == std::string::npos) EXPECT_EQ(answer, conflict(winner));
    }
    EXPECT_EQ(slurp(path), winner);
  }
}

TEST_F(FileContentCommands, WriteTextFileReplacesTheWholeFile) {
  auto write = [&](const std::string& path, const std::string& content) {
    return shown(app_.call_json("write_text_file_cmd",
                                "{\"path\":" + json_text(path) + ",\"content\":" + json_text(content) + "}"));
  };
  // Longer than the new content, so a write that did not cut the file would leave a tail behind.
  put(at("page.html"), "a much longer old content");
  ::chmod(at("page.html").c_str(), 0640);
  EXPECT_EQ(write(at("page.html"), "new"), "null");
  EXPECT_EQ(slurp(at("page.html")), "new");
  struct stat info {};
  ::stat(at("page.html").c_str(), &info);
  // The mask drops the file type and keeps the permission bits, which must survive the
  // replacement.
  EXPECT_EQ(info.st_mode & 07777, 0640u);

  // Saving through a link changes the file it points to and leaves the link in place. The empty
  // content also shows that a file can be emptied.
  fs::create_symlink("page.html", at("page-link.html"));
  EXPECT_EQ(write(at("page-link.html"), ""), "null");
  EXPECT_TRUE(fs::is_symlink(at("page-link.html")));
  EXPECT_EQ(slurp(at("page.html")), "");

  // The missing parent folder is reported and not created.
  const std::string nowhere = at("missing/new.txt");
  EXPECT_EQ(write(nowhere, "x"), "error: Failed to write file '" + nowhere + "': No such file or directory (os error 2)");
  {
    // Written before the limit starts, because its four bytes would already exceed a limit of 2.
    put(at("page.html"), "kept");
    testing::FileSizeLimit limit(2);
    EXPECT_EQ(write(at("page.html"), "too long"),
              "error: Failed to write file '" + at("page.html") + "': File too large (os error 27)");
  }
  EXPECT_EQ(slurp(at("page.html")), "kept");
  EXPECT_FALSE(holds_autosave_temporary(dir_.path()));
}

TEST_F(FileContentCommands, CheckConflictsListsTheNamesAlreadyInTheDestination) {
  fs::create_directory(at("dest"));
  put(at("dest/report.txt"), "");
  fs::create_directory(at("dest/photos"));
  // A link whose target does not exist, used below to show that such a name is not reported.
  fs::create_symlink("nowhere", at("dest/broken"));
  auto check = [&](const std::string& sources, const std::string& dest) {
    return shown(app_.call_json("check_conflicts_cmd", "{\"sources\":" + sources + ",\"destDir\":" + json_text(dest) + "}"));
  };
  // Only the last part of each source counts, and the sources need not exist. Two sources with the
  // same name give two entries, in the order they were sent.
  EXPECT_EQ(check(R"(["/a/report.txt","/b/report.txt","/c/new.txt"])", at("dest")), R"(["report.txt","report.txt"])");
  // A trailing slash or "/." still names photos. The root, the empty path and "/a/.." yield no
  // name and are passed over, and "broken" is left out because its link leads nowhere.
  EXPECT_EQ(check(R"(["/a/photos/","/a/photos/.","/","","/a/..","/x/broken"])", at("dest")), R"(["photos","photos"])");
  EXPECT_EQ(check("[]", at("dest")), "[]");
  // A destination that is absent or empty holds no names, so the answer is an empty list and not
  // an error.
  EXPECT_EQ(check(R"(["/a/report.txt"])", at("absent")), "[]");
  EXPECT_EQ(check(R"(["/a/report.txt"])", ""), "[]");
  EXPECT_EQ(check(R"(["/a/report.txt\u0000.png"])", at("dest")), "error: Path contains a NUL byte");
}

TEST_F(FileContentCommands, CreateDirectoryMakesOneFolder) {
  auto create = [&](const std::string& path) { return shown(app_.call_json("create_directory_cmd", path_body(path))); };
  EXPECT_EQ(create(at("new")), "null");
  EXPECT_TRUE(fs::is_directory(at("new")));
  // An existing path is an error even when it is already a folder, so a second identical call does
  // not succeed quietly.
  EXPECT_EQ(create(at("new")), "error: Path already exists: " + at("new"));
  put(at("file"), "");
  EXPECT_EQ(create(at("file")), "error: Path already exists: " + at("file"));
  // Parents are not created: "x" is missing, so "x/y" fails and "x" is still absent afterwards.
  EXPECT_EQ(create(at("x/y")),
            "error: Failed to create directory '" + at("x/y") + "': No such file or directory (os error 2)");
  EXPECT_FALSE(fs::exists(at("x")));
}

}  // namespace
}  // namespace quorex::commands
