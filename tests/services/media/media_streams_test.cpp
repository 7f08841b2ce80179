/*
 * Checks how a media file is classed as audio, video or unknown from its Ogg stream headers, at
 * three levels. Files encoded by the real ffmpeg go through media_stream_kind, hand-built pages go
 * straight to ogg_stream_kind, and the application command is called with a JSON path. The first
 * and last need an ffmpeg on the search path with the encoders they name.
 */
#include "services/media/media_streams.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/temp_dir.h"
#include "support/test_app.h"

namespace quorex::media {
namespace {

namespace fs = std::filesystem;

// Ogg files as ffmpeg writes them: the kind comes from their stream headers, not the name.
TEST(MediaStreams, OggFilesAreToldApartByTheirStreams) {
  testing::TempDir dir;
  struct Case {
    const char* name;
    const char* args;
    MediaStreamKind kind;
  };
  const Case cases[] = {
      {"vorbis.ogg", "-f lavfi -i sine=duration=0.3 -c:a libvorbis -metadata title=Song", MediaStreamKind::audio},
      {"opus.ogg", "-f lavfi -i sine=duration=0.3 -c:a libopus", MediaStreamKind::audio},
      {"flac.ogg", "-f lavfi -i sine=duration=0.3 -c:a flac", MediaStreamKind::audio},
      {"theora.ogg", "-f lavfi -i testsrc=size=32x32:duration=0.2 -c:v libtheora", MediaStreamKind::video},
      // The video stream's header follows the audio's.
      {"both.ogg",
       "-f lavfi -i sine=duration=0.3 -f lavfi -i testsrc=size=32x32:duration=0.2 -map 0 -map 1 -c:a libvorbis "
       "-c:v libtheora",
       MediaStreamKind::video},
  };
  // The shell runs each command, so the path is quoted. A missing encoder stops the test at the
  // ASSERT with the command shown.
  for (const auto& c : cases) {
    const auto file = dir.path() / c.name;
    const std::string command = std::string("ffmpeg -v error -y ") + c.args + " '" + file.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    auto kind = media_stream_kind(file);
    ASSERT_TRUE(kind) << kind.error();
    EXPECT_EQ(media_stream_kind_name(*kind), media_stream_kind_name(c.kind)) << c.name;
  }
}

TEST(MediaStreams, BytesThatAreNoWholeOggHeaderTellNothing) {
  using namespace std::string_literals;
  // A beginning-of-stream page holding one 8-byte packet.
  auto page = [](std::string packet) {
    // The s suffix keeps the zero byte in the literal. Byte 5 holds the beginning-of-stream flag,
    // byte 26 the segment count and byte 27 the packet length, so the packet starts at byte 28 and
    // must stay below 255 bytes to fit one segment. The checksum is left zero, and the page is
    // still accepted.
    std::string header = "OggS\0\x02"s + std::string(20, '\0') + "\x01"s + char(packet.size());
    return header + packet;
  };
  EXPECT_EQ(ogg_stream_kind(page("OpusHead")), MediaStreamKind::audio);
  EXPECT_EQ(ogg_stream_kind(""), MediaStreamKind::unknown);
  EXPECT_EQ(ogg_stream_kind("RIFF....WAVEfmt "), MediaStreamKind::unknown);
  // Cut inside the segment table or the packet.
  EXPECT_EQ(ogg_stream_kind(page("OpusHead").substr(0, 27)), MediaStreamKind::unknown);
  // 30 bytes leave the 28-byte header whole and 2 bytes of the 7-byte packet.
  EXPECT_EQ(ogg_stream_kind(page("\x80theora").substr(0, 30)), MediaStreamKind::unknown);
  // A skeleton stream alone names no media.
  EXPECT_EQ(ogg_stream_kind(page("fishead\0"s)), MediaStreamKind::unknown);
  // Headers after the first data page are not stream headers.
  auto data_page = page("\x80theora");
  // Clears the beginning-of-stream flag. With it set, the Theora header would count and the answer
  // would be video, as for both.ogg.
  data_page[5] = '\0';
  EXPECT_EQ(ogg_stream_kind(page("\x01vorbis") + data_page), MediaStreamKind::audio);
}

TEST(MediaStreams, CommandAnswersTheKindAndRefusesWhatItCannotRead) {
  testing::TempDir dir;
  testing::TestApp app;
  const auto file = dir.path() / "song.ogg";
  const std::string command = "ffmpeg -v error -y -f lavfi -i sine=duration=0.3 -c:a libvorbis '" + file.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  // The path goes into the JSON unescaped, so it must hold no quote or backslash. The answer is a
  // JSON string, hence the quotes around audio.
  EXPECT_EQ(testing::shown(app.call_json("get_media_stream_kind_cmd", R"({"path":")" + file.string() + R"("})")),
            R"("audio")");
  // The file is never created, so the command has to pass on the system's error together with the
  // path.
  const auto missing = (dir.path() / "gone.ogg").string();
  EXPECT_EQ(testing::shown(app.call_json("get_media_stream_kind_cmd", R"({"path":")" + missing + R"("})")),
            "error: Failed to read " + missing + ": No such file or directory (os error 2)");
}

}  // namespace
}  // namespace quorex::media
