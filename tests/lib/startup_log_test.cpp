/*
 * Exercises the record of completed start-up jobs: reading, merging, encoding, and refusing a log
 * that cannot be understood. A write starts from what the file already holds, adds the new ids and
 * publishes the result, so a read error is also a write error. The last test parses the epoch
 * document, a separate small format.
 */
#include "lib/startup_log.h"

#include <gtest/gtest.h>

#include <fstream>

#include "core/read_file.h"
#include "support/temp_dir.h"

namespace quorex::lib {
namespace {

namespace fs = std::filesystem;

TEST(StartupLog, MergesIdsOnceAndKeepsTheVersion) {
  testing::TempDir dir;
  const auto path = dir.path() / "app" / "startup-log.json";
  // Neither the file nor its app folder exists yet: reading gives an empty log, and the write
  // below creates the folder.
  auto empty = read_startup_log(path);
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->completed_job_ids.empty());

  auto written = write_startup_log(path, {"a", "b", "a"}, std::string("0.1.12"));
  ASSERT_TRUE(written) << written.error();
  EXPECT_EQ(*read_whole_file(path),
            "{\n  \"formatVersion\": 1,\n  \"lastAppVersion\": \"0.1.12\",\n  \"completedJobIds\": [\n    \"a\",\n"
            "    \"b\"\n  ]\n}\n");
  // The file holds a and b, so adding b and c gives a, b, c; passing no version keeps 0.1.12
  // instead of clearing it.
  auto again = write_startup_log(path, {"b", "c"}, std::nullopt);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->completed_job_ids, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(again->last_app_version, "0.1.12");

  std::ofstream(dir.path() / "none.json") << R"({"formatVersion":1,"completedJobIds":[]})";
  EXPECT_EQ(encode_startup_log(*read_startup_log(dir.path() / "none.json")),
            "{\n  \"formatVersion\": 1,\n  \"lastAppVersion\": null,\n  \"completedJobIds\": []\n}\n");
}

TEST(StartupLog, RefusesWhatItCannotRead) {
  testing::TempDir dir;
  struct Case {
    std::string content, message;
  };
  // The positions count characters from one: column 19 is the closing brace of the 19-character
  // object, column 9 the closing bracket of the array.
  for (const auto& c : std::vector<Case>{
           {R"({"formatVersion":2,"completedJobIds":[]})", "Startup log format 2 is not supported"},
           {R"({"formatVersion":1})", "Failed to parse startup log: missing field `completedJobIds` at line 1 column 19"},
           {"", "Failed to parse startup log: EOF while parsing a value at line 1 column 0"},
           {R"([1, null])", "Failed to parse startup log: invalid length 2, expected struct StartupLog with 3 elements "
                            "at line 1 column 9"},
       }) {
    const auto path = dir.path() / "startup-log.json";
    std::ofstream(path, std::ios::trunc) << c.content;
    auto read = read_startup_log(path);
    ASSERT_FALSE(read) << c.content;
    EXPECT_EQ(read.error(), c.message);
    // Overwriting an unreadable log would lose the ids in it, so the write returns the read's
    // message and leaves the bytes alone.
    EXPECT_EQ(write_startup_log(path, {"x"}, std::nullopt).error(), c.message);
    EXPECT_EQ(*read_whole_file(path), c.content);
  }
  // The fields may also come as an array, by position: format version, last version, ids.
  auto array_form = parse_startup_log(R"([1, null, ["a"]])");
  ASSERT_TRUE(array_form);
  EXPECT_EQ(array_form->completed_job_ids, std::vector<std::string>{"a"});
}

TEST(StartupLog, AFolderInTheWayFailsAtThePublishAndLeavesNoTemporary) {
  testing::TempDir dir;
  const auto path = dir.path() / "startup-log.json";
  fs::create_directories(path / "inside");
  // A folder at the path reads as an empty log, so the failure first shows when publishing.
  auto read = read_startup_log(path);
  ASSERT_TRUE(read);
  auto written = write_startup_log(path, {"a"}, std::nullopt);
  ASSERT_FALSE(written);
  EXPECT_TRUE(written.error().starts_with("Failed to publish startup log: ")) << written.error();
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    EXPECT_FALSE(entry.path().filename().string().starts_with(".startup-log-"));
  }
}

TEST(EpochDocument, ReadsTheEpochAndSkipsOtherKeys) {
  EXPECT_EQ(parse_epoch_document("{\n  \"documentVersion\": 1,\n  \"profileEpoch\": 2\n}\n")->profile_epoch, 2u);
  // The epoch must be present and must be a number; a quoted 2 is refused.
  EXPECT_FALSE(parse_epoch_document(R"({"profileEpoch":"2"})"));
  EXPECT_FALSE(parse_epoch_document("{}"));
  EXPECT_EQ(parse_epoch_document("[]").error().message, "invalid length 0, expected struct EpochDocument with 1 element");
}

}  // namespace
}  // namespace quorex::lib
