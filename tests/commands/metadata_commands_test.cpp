/*
 * Runs the tool status and SQLite preview commands through a TestApp and compares the text of
 * their answers, then calls the ffmpeg search for thumbnails directly. The tool tests write small
 * shell scripts into a temporary folder and point PATH at it, so the result does not depend on
 * what the machine has installed. PATH belongs to the whole process, so a PathEnv has to stay
 * alive as long as the calls that rely on it.
 */
#include "commands/metadata_commands.h"

#include "commands/media_commands.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <optional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/fifo.h"
#include "support/temp_dir.h"
#include "support/test_app.h"

namespace quorex::commands {
namespace {

namespace fs = std::filesystem;
using testing::shown;

// Points PATH at one folder for a test and puts the old value back afterwards.
class PathEnv {
 public:
  // The old value is copied into a string before setenv runs, because the pointer from getenv may
  // not outlive the change.
  explicit PathEnv(const fs::path& folder) {
    if (const char* old = std::getenv("PATH")) old_ = old;
    ::setenv("PATH", folder.c_str(), 1);
  }
  ~PathEnv() {
    if (old_) {
      ::setenv("PATH", old_->c_str(), 1);
    } else {
      ::unsetenv("PATH");
    }
  }

 private:
  // Empty when PATH was not set at all, which the destructor answers with unsetenv; a PATH set to
  // "" is written back as "".
  std::optional<std::string> old_;
};

// The text becomes the format of a single-quoted shell printf, so a quote or a percent sign in it
// would change the script. The two characters \n reach printf as they are, and printf makes the
// newline.
void write_tool(const fs::path& path, const std::string& output) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << "#!/bin/sh\nprintf '" << output << "'\n";
  fs::permissions(path, fs::perms::owner_all);
}

class MetadataCommands : public ::testing::Test {
 protected:
  testing::TempDir dir;
  testing::TestApp app;
};

TEST_F(MetadataCommands, StatusCommandsAnswerTheStatusRecordAndItsAvailability) {
  {
    // Nothing creates this folder, so the search meets no tool. The block puts PATH back before
    // the test sets it again.
    PathEnv path(dir.path() / "empty");
    EXPECT_EQ(shown(app.call_json("get_ffmpeg_status_cmd", "{}")),
              R"({"available":false,"path":null,"version":null,"bundled":false})");
    EXPECT_EQ(shown(app.call_json("get_exiftool_status_cmd", "{}")),
              R"({"available":false,"path":null,"version":null,"bundled":false})");
    EXPECT_EQ(shown(app.call_json("ffmpeg_available_cmd", "{}")), "false");
    EXPECT_EQ(shown(app.call_json("exiftool_available_cmd", "{}")), "false");
  }
  const auto bin = dir.path() / "bin";
  write_tool(bin / "ffmpeg", "ffmpeg version 6.1\\nline two\\n");
  write_tool(bin / "exiftool", "12.76\\n");
  PathEnv path(bin);
  // The ffmpeg version keeps both lines and the last newline; the exiftool version below loses its
  // newline.
  EXPECT_EQ(shown(app.call_json("get_ffmpeg_status_cmd", "{}")),
            R"({"available":true,"path":")" + (bin / "ffmpeg").string() +
                R"(","version":"ffmpeg version 6.1\nline two\n","bundled":false})");
  EXPECT_EQ(shown(app.call_json("get_exiftool_status_cmd", "{}")),
            R"({"available":true,"path":")" + (bin / "exiftool").string() + R"(","version":"12.76","bundled":false})");
  EXPECT_EQ(shown(app.call_json("ffmpeg_available_cmd", "{}")), "true");
  EXPECT_EQ(shown(app.call_json("exiftool_available_cmd", "{}")), "true");
}

TEST_F(MetadataCommands, SqlitePreviewCommandsReadTheirArgumentsAndAnswerRecords) {
  const auto db_path = (dir.path() / "a.db").string();
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(db_path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE t (x INTEGER PRIMARY KEY); INSERT INTO t VALUES (1), (2);", nullptr,
                         nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  const std::string path_json = json::to_json(db_path).value();

  EXPECT_EQ(shown(app.call_json("sqlite_preview_list_tables_cmd", R"({"path":)" + path_json + "}")),
            R"({"path":)" + path_json +
                R"(,"tables":[{"name":"t","rowCount":2,"columns":[{"name":"x","typeAffinity":"INTEGER","notnull":false,"pk":true}],"error":null}]})");
  // Offset 1 skips the row 1, so the page holds just 2, while totalCount still counts both rows of
  // the table.
  EXPECT_EQ(shown(app.call_json("sqlite_preview_query_table_cmd",
                                R"({"path":)" + path_json + R"(,"table":"t","limit":1,"offset":1})")),
            R"({"columns":["x"],"rows":[[2]],"totalCount":2,"offset":1,"limit":1})");
  EXPECT_EQ(shown(app.call_json("sqlite_preview_query_table_cmd",
                                R"({"path":)" + path_json + R"(,"table":"nope","limit":1,"offset":0})")),
            "error: Unknown table: nope");
  // The command layer refuses a fraction and a missing argument before the command runs.
  for (const std::string body : {R"(,"table":"t","limit":1.5,"offset":0})", R"(,"table":"t","limit":1})"}) {
    const auto answer = shown(app.call_json("sqlite_preview_query_table_cmd", R"({"path":)" + path_json + body));
    EXPECT_TRUE(answer.starts_with("error: invalid args")) << answer;
  }
}

// Eight such previews once held every blocking thread until something wrote to the pipe.
TEST_F(MetadataCommands, APreviewOfAPipeOrADeviceIsRefusedAtOnceWhileFileCommandsGoOn) {
  using namespace std::chrono_literals;
  testing::Fifo fifo(dir.path() / "pipe.db");
  // Should a preview hang, the pipe gives way to a plain file and its waiting readers are let
  // go, so that the test ends.
  struct LetGo {
    const testing::Fifo& fifo;
    ~LetGo() {
      const auto spare = fifo.path().string() + ".spare";
      ::link(fifo.path().c_str(), spare.c_str());
      std::ofstream(fifo.path().string() + ".plain") << "";
      ::rename((fifo.path().string() + ".plain").c_str(), fifo.path().c_str());
      for (int idle = 0; idle < 5; std::this_thread::sleep_for(std::chrono::milliseconds(20))) {
        // With O_NONBLOCK, opening a pipe for writing fails at once when no reader has it open.
        // Each success sets the count back to 0, so the loop ends after five failures in a row.
        const int writer = ::open(spare.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        idle = writer < 0 ? idle + 1 : 0;
        if (writer >= 0) ::close(writer);
      }
    }
  } let_go{fifo};
  const auto path_json = [](const std::string& path) { return json::to_json(path).value(); };
  std::vector<std::future<std::string>> previews;
  for (int i = 0; i < 8; ++i) {
    // Each call gets its own thread, and i is captured by value because the loop changes it while
    // the threads run. Even numbers list tables, odd ones query.
    previews.push_back(std::async(std::launch::async, [&, i] {
      const auto path = path_json(fifo.path().string());
      return i % 2 == 0 ? shown(app.call_json("sqlite_preview_list_tables_cmd", R"({"path":)" + path + "}"))
                        : shown(app.call_json("sqlite_preview_query_table_cmd",
                                              R"({"path":)" + path + R"(,"table":"t","limit":1,"offset":0})"));
    }));
  }
  for (auto& preview : previews) {
    // The wait comes before get(), which has no time limit of its own.
    ASSERT_EQ(preview.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(preview.get(), "error: Failed to open database: not a regular file (a named pipe)");
  }
  std::ofstream(dir.path() / "plain.txt") << "x";
  // Ten characters reach just past the size member; the rest of the record is not compared.
  EXPECT_EQ(shown(app.call_json("stat_file_cmd", R"({"path":)" + path_json((dir.path() / "plain.txt").string()) + "}"))
                .substr(0, 10),
            R"({"size":1,)");
  struct Case {
    std::string path;
    std::string error;
  };
  for (const auto& c : std::vector<Case>{{"/dev/zero", "not a regular file (a character device)"},
                                         {dir.path().string(), "not a regular file"}}) {
    EXPECT_EQ(shown(app.call_json("sqlite_preview_list_tables_cmd", R"({"path":)" + path_json(c.path) + "}")),
              "error: Failed to open database: " + c.error);
  }
}

// A missing file counts as 0 lines, since the first getline fails.
int lines_in(const fs::path& file) {
  std::ifstream in(file);
  int lines = 0;
  for (std::string line; std::getline(in, line);) ++lines;
  return lines;
}

TEST_F(MetadataCommands, ThumbnailsKeepTheFfmpegPathUntilItsFileChangesOrVanishes) {
  const auto bin = dir.path() / "bin";
  const auto log = dir.path() / "runs.log";
  // Every run of this script adds a line to the log, so the line count tells how often ffmpeg was
  // started. The extra text changes the file and can also slow the run.
  auto write_ffmpeg = [&](const std::string& extra) {
    fs::create_directories(bin);
    std::ofstream(bin / "ffmpeg") << "#!/bin/sh\necho run >> '" << log.string() << "'\n" << extra << "exit 0\n";
    fs::permissions(bin / "ffmpeg", fs::perms::owner_all);
  };
  write_ffmpeg("");
  PathEnv path(bin);
  EXPECT_EQ(find_ffmpeg_for_thumbnails(), bin / "ffmpeg");
  // One search may start ffmpeg more than once, so the later checks compare with this count and
  // not with 1.
  const int first = lines_in(log);
  EXPECT_GT(first, 0);
  EXPECT_EQ(find_ffmpeg_for_thumbnails(), bin / "ffmpeg");
  EXPECT_EQ(lines_in(log), first) << "a kept path starts no probe";

  write_ffmpeg("# a different build\n");
  EXPECT_EQ(find_ffmpeg_for_thumbnails(), bin / "ffmpeg");
  EXPECT_GT(lines_in(log), first) << "a changed file is probed again";

  // A screen of thumbnails asks at once: one search probes, the others take its answer.
  write_ffmpeg("sleep 0.3\n");
  // The sleep keeps the first probe running while the other searches arrive. If all eight probed,
  // the log would grow by eight times the first count.
  const int before = lines_in(log);
  std::vector<std::future<std::optional<fs::path>>> finds;
  for (int i = 0; i < 8; ++i) finds.push_back(std::async(std::launch::async, [] { return find_ffmpeg_for_thumbnails(); }));
  for (auto& found : finds) EXPECT_EQ(found.get(), bin / "ffmpeg");
  EXPECT_EQ(lines_in(log) - before, first);

  // PATH still names the folder, so a path kept from before must be dropped for the answer to be
  // empty.
  fs::remove(bin / "ffmpeg");
  EXPECT_EQ(find_ffmpeg_for_thumbnails(), std::nullopt);
}

}  // namespace
}  // namespace quorex::commands
