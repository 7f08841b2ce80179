/*
 * Checks how much of a text file is read for a thumbnail: up to 32 lines or 32,768 bytes,
 * whichever ends first. Each parameter case writes one file and reads it twice, once as raw bytes
 * and once as text that must be valid UTF-8. Plain tests then cover paths that can't be opened or
 * read, and pipes and devices.
 */
#include "services/filesystem/text_thumbnail_source.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/fifo.h"
#include "support/temp_dir.h"

namespace quorex::services {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// Repeats the line as given; the caller supplies the line ending.
std::string lines(int count, const std::string& line) {
  std::string out;
  for (int i = 0; i < count; ++i) out += line;
  return out;
}

// "\xE2\x82\xAC" (three bytes) straddling byte 32,768: 32,767 ASCII bytes, then the euro sign.
const std::string kCutCharacter = std::string(32767, 'a') + "\xE2\x82\xAC" + "tail";

struct PrefixCase {
  std::string name;
  std::string content;
  std::string binary;  // the raw prefix
  std::string text;    // the text prefix, or "error"
};

// The instances run under Cases/ThumbnailPrefix, so the plain tests of the same name further down
// form a suite of their own.
class ThumbnailPrefix : public ::testing::TestWithParam<PrefixCase> {};

TEST_P(ThumbnailPrefix, StopsAtThirtyTwoLinesOrTheByteLimit) {
  TempDir dir;
  const auto path = (dir.path() / "source.txt").string();
  // The temporary stream closes at the end of this statement, so the content is on file before the
  // reads below.
  std::ofstream(path, std::ios::binary) << GetParam().content;

  auto bytes = read_text_thumbnail_source(path);
  ASSERT_TRUE(bytes) << bytes.error();
  EXPECT_EQ(std::string(bytes->begin(), bytes->end()), GetParam().binary);

  auto text = read_text_thumbnail_prefix(path);
  // A sentinel, so no case can expect the literal text "error" as its prefix.
  if (GetParam().text == "error") {
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error(), "Text thumbnail source '" + path + "' is not valid UTF-8");
  } else {
    ASSERT_TRUE(text) << text.error();
    EXPECT_EQ(*text, GetParam().text);
  }
}

// Three lines of 9,001 bytes make 27,003, which leaves 5,765 bytes of the fourth line before the
// limit. A character cut by the limit keeps its first byte in the raw prefix and is dropped from
// the text, whereas a stray byte inside the prefix is an error. One that follows the 32nd line
// feed is never judged.
INSTANTIATE_TEST_SUITE_P(
    Cases, ThumbnailPrefix,
    ::testing::Values(
        PrefixCase{"Empty", "", "", ""},
        PrefixCase{"FortyShortLines", lines(40, "line\n"), lines(32, "line\n"), lines(32, "line\n")},
        PrefixCase{"CarriageReturnsStay", lines(33, "a\r\n"), lines(32, "a\r\n"), lines(32, "a\r\n")},
        PrefixCase{"NoFinalLineFeed", "one\ntwo", "one\ntwo", "one\ntwo"},
        PrefixCase{"OneLongLine", std::string(100000, 'x'), std::string(32768, 'x'), std::string(32768, 'x')},
        PrefixCase{"LinesLongerThanTheBuffer", lines(5, std::string(9000, 'y') + "\n"),
                   (lines(3, std::string(9000, 'y') + "\n") + std::string(32768 - 27003, 'y')),
                   (lines(3, std::string(9000, 'y') + "\n") + std::string(32768 - 27003, 'y'))},
        PrefixCase{"CharacterCutAtTheLimit", kCutCharacter, kCutCharacter.substr(0, 32768),
                   std::string(32767, 'a')},
        PrefixCase{"StrayByteInsideTheLines", "caf\xE9 au lait\nmore\n", "caf\xE9 au lait\nmore\n", "error"},
        PrefixCase{"StrayByteAfterTheLines", lines(32, "ok\n") + "\xFF", lines(32, "ok\n"), lines(32, "ok\n")}),
    [](const auto& info) { return info.param.name; });

TEST(ThumbnailPrefix, OpenAndReadFailuresNameThePath) {
  TempDir dir;
  const auto missing = (dir.path() / "missing.nfo").string();
  EXPECT_EQ(read_text_thumbnail_source(missing).error(),
            "Failed to open text thumbnail source '" + missing + "': No such file or directory (os error 2)");
  // A directory can be opened for reading on Linux and fails at the first read, hence the other
  // message.
  const auto folder = dir.path().string();
  EXPECT_EQ(read_text_thumbnail_prefix(folder).error(),
            "Failed to read text thumbnail source '" + folder + "': Is a directory (os error 21)");
}

TEST(ThumbnailPrefix, PipesAndDevicesAreRefusedWithoutWaiting) {
  using namespace std::chrono_literals;
  TempDir dir;
  testing::Fifo fifo(dir.path() / "pipe.txt");
  const std::string pipe = fifo.path().string();
  std::string refused;
  // Opening a pipe for reading normally blocks until a writer appears, so the call runs under a
  // time limit in place of hanging the suite.
  EXPECT_TRUE(testing::finishes_within(fifo, [&] { refused = read_text_thumbnail_source(pipe).error(); }, 5s));
  EXPECT_EQ(refused, "Failed to open text thumbnail source '" + pipe + "': not a regular file (a named pipe)");
  // This device never reports an end, so it is turned away by its type before any read.
  EXPECT_EQ(read_text_thumbnail_prefix("/dev/zero").error(),
            "Failed to open text thumbnail source '/dev/zero': not a regular file (a character device)");
}

}  // namespace
}  // namespace quorex::services
