/*
 * Checks create_audio_playback_proxy, which converts an audio file to a WAV in a proxy directory
 * and reuses it while the source's size and modification time stay the same. Most of the checks
 * run a fake ffmpeg script that hands over a prepared WAV and leaves a record of its arguments, so
 * the number of records is the number of conversions. A test can give the script another body to
 * make it fail, hang or run slowly. The last test uses the installed ffmpeg and inspects the
 * header of its output.
 */
#include "services/media/audio_playback_proxy.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>

#include "platform/run_program.h"
#include "services/media/media_fixture.h"
#include "services/metadata/tool_discovery.h"
#include "support/temp_dir.h"

namespace quorex::media {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Passing an error_code makes a missing directory read as empty instead of throwing, so callers
// can ask about runs or proxies before the first conversion has created the directory.
std::vector<fs::path> files_in(const fs::path& dir) {
  std::vector<fs::path> found;
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(dir, ignored)) found.push_back(entry.path());
  return found;
}

class AudioPlaybackProxy : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(song()) << "alac in m4a";
    // 4 + 60 = 64 bytes, more than the 44 of a WAV header, so a copy of this counts as a finished
    // proxy.
    std::ofstream(wav(), std::ios::binary) << "RIFF" << std::string(60, 'w');
    testing::write_fake_ffmpeg(bin(), wav());
  }
  // The limit is changed through a reference and outlives the test, so the 300 ms set by the
  // failure test must be undone or later conversions could time out.
  void TearDown() override { audio_playback_proxy_limit() = std::chrono::milliseconds(300'000); }

  fs::path bin() const { return dir.path() / "bin"; }
  fs::path song() const { return dir.path() / "song.m4a"; }
  fs::path wav() const { return dir.path() / "converted.wav"; }
  fs::path proxies() const { return dir.path() / "cache" / "audio-playback-proxies"; }
  // The fake leaves one file in this directory per run, holding its arguments one to a line.
  std::size_t runs() const { return files_in(bin() / "runs").size(); }
  Result<std::string> request(const fs::path& path) {
    return create_audio_playback_proxy(bin() / "ffmpeg", path.string(), proxies());
  }

  testing::TempDir dir;
};

TEST_F(AudioPlaybackProxy, AProxyIsMadeOnceAndAnEmptyOneIsRemade) {
  const auto made = request(song());
  ASSERT_TRUE(made) << made.error();
  EXPECT_EQ(fs::path(*made).parent_path(), proxies());
  EXPECT_EQ(fs::path(*made).extension(), ".wav");
  EXPECT_TRUE(testing::file_bytes(*made) == testing::file_bytes(wav()));
  const auto arguments = testing::file_bytes(files_in(bin() / "runs").front());
  const std::string expected = "-hide_banner\n-loglevel\nerror\n-nostdin\n-y\n-protocol_whitelist\nfile\n-i\nfile:" +
                               song().string() + "\n-map\n0:a:0\n-vn\n-c:a\npcm_s16le\n-f\nwav\n";
  // Only the fixed arguments are compared, because the output path that follows them is a
  // temporary name.
  EXPECT_EQ(arguments.substr(0, expected.size()), expected);
  EXPECT_NE(arguments.find(".tmp."), std::string::npos);
  EXPECT_EQ(runs(), 1u);

  // The same file state answers the same proxy without ffmpeg.
  EXPECT_EQ(request(song()).value(), *made);
  EXPECT_EQ(runs(), 1u);

  // An empty proxy, or one shorter than a WAV header, is made again.
  for (const std::string& cut : {std::string(), std::string(43, 'x')}) {
    // 0 and 43 bytes are both short of the 44 byte header. The two cuts add a run apiece to the
    // first conversion, giving 3, and the remade proxy keeps its name, so one file remains.
    std::ofstream(*made, std::ios::binary | std::ios::trunc) << cut;
    EXPECT_EQ(request(song()).value(), *made);
    EXPECT_TRUE(testing::file_bytes(*made) == testing::file_bytes(wav()));
  }
  EXPECT_EQ(runs(), 3u);
  EXPECT_EQ(files_in(proxies()).size(), 1u);
}

TEST_F(AudioPlaybackProxy, ANewSizeOrTimeMakesANewProxyBesideTheOld) {
  const auto first = request(song()).value();
  // Setting the same time again after the append leaves the size as the one difference between the
  // touched and the grown state.
  struct utimbuf times{1'600'000'000, 1'600'000'000};
  ::utime(song().c_str(), &times);
  const auto touched = request(song()).value();
  std::ofstream(song(), std::ios::app) << "more";
  ::utime(song().c_str(), &times);
  const auto grown = request(song()).value();
  EXPECT_NE(first, touched);
  EXPECT_NE(touched, grown);
  // The key takes the size at the time of the request, before the 4 bytes of "more" were added,
  // and the time in milliseconds: 1,600,000,000 s becomes 1,600,000,000,000.
  EXPECT_EQ(fs::path(touched).filename(),
            audio_playback_proxy_key(song().string(), fs::file_size(song()) - 4, 1'600'000'000'000) + ".wav");
  EXPECT_EQ(files_in(proxies()).size(), 3u);
}

TEST_F(AudioPlaybackProxy, FailuresAreAnsweredAndLeaveNoProxyOrTemporary) {
  audio_playback_proxy_limit() = 300ms;
  fs::create_directories(dir.path() / "album.m4a");
  struct Case {
    fs::path path;
    std::string ffmpeg_body;
    std::string expected;
  };
  // The first two cases are refused by the path itself. A script that exits with 0 still fails if
  // it wrote nothing, or wrote 4 bytes where a header needs 44. With exec the sleep takes the
  // place of the shell, so the started process is the one that hangs.
  for (const auto& c : std::vector<Case>{
           {dir.path() / "album.m4a", "", "Path is not a file"},
           {dir.path() / "gone.m4a", "", "File does not exist"},
           {song(), "exit 1", "ffmpeg exited with status: exit code: 1"},
           {song(), "kill -9 $$", "ffmpeg exited with status: signal: 9"},
           {song(), "exit 0", "FFmpeg did not produce an audio playback proxy"},
           {song(), "printf RIFF > \"$out\"; exit 0", "FFmpeg did not produce an audio playback proxy"},
           {song(), "exec sleep 30", "ffmpeg audio playback proxy generation timed out"}}) {
    testing::write_fake_ffmpeg(bin(), wav(), c.ffmpeg_body);
    const auto started = std::chrono::steady_clock::now();
    const auto made = request(c.path);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
    ASSERT_FALSE(made) << c.ffmpeg_body;
    EXPECT_EQ(made.error(), c.expected);
    // An absent proxy directory passes as well, since files_in reads it as empty.
    EXPECT_EQ(files_in(proxies()), std::vector<fs::path>{}) << c.ffmpeg_body;
  }
}

TEST_F(AudioPlaybackProxy, TwoSimultaneousRequestsRunOneConversion) {
  // The pause keeps the first conversion running while the second request arrives; without it the
  // second could simply find a finished proxy.
  testing::write_fake_ffmpeg(bin(), wav(), "sleep 0.3");
  // A temporary file of the key left by an interrupted run is removed first.
  fs::create_directories(proxies());
  const auto key = audio_playback_proxy_key(song().string(), fs::file_size(song()), [&] {
    struct stat info {};
    ::stat(song().c_str(), &info);
    // Nanoseconds are cut, not rounded, to milliseconds: 5 s and 1,999,999 ns give 5001. Any other
    // rounding would name a different key, and the stale file below would not belong to this
    // request.
    return std::int64_t(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1'000'000;
  }());
  std::ofstream(proxies() / (key + ".tmp.wav")) << "half";
  auto first = std::async(std::launch::async, [this] { return request(song()); });
  auto second = std::async(std::launch::async, [this] { return request(song()); });
  const auto a = first.get(), b = second.get();
  ASSERT_TRUE(a && b);
  EXPECT_EQ(*a, *b);
  EXPECT_EQ(fs::path(*a).filename(), key + ".wav");
  EXPECT_EQ(runs(), 1u);
  EXPECT_EQ(files_in(proxies()), std::vector<fs::path>{fs::path(*a)});
}

}  // namespace
}  // namespace quorex::media

namespace quorex::media {
namespace {

TEST_F(AudioPlaybackProxy, TheInstalledFfmpegWritesA16BitWav) {
  const auto installed = metadata::find_on_search_path("/usr/bin", "ffmpeg");
  if (!installed) GTEST_SKIP() << "ffmpeg is not installed";
  // The space and the "-i" inside the name check that the path reaches ffmpeg as a single
  // argument.
  const fs::path source = dir.path() / "tone -i.m4a";
  ASSERT_TRUE(platform::run_program(*installed,
                                    {"-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                                     "sine=frequency=440:duration=0.2:sample_rate=22050", "-c:a", "aac",
                                     source.string()},
                                    std::chrono::milliseconds(30'000)));
  const auto made = create_audio_playback_proxy(*installed, source.string(), proxies());
  ASSERT_TRUE(made) << made.error();
  const auto bytes = testing::file_bytes(*made);
  ASSERT_GT(bytes.size(), kWavHeaderBytes);
  EXPECT_EQ(bytes.substr(0, 4), "RIFF");
  EXPECT_EQ(bytes.substr(8, 4), "WAVE");
  // Format tag 1 (PCM), one channel, 22050 Hz, 16 bits per sample.
  auto u16 = [&](std::size_t at) { return int(std::uint8_t(bytes[at])) | int(std::uint8_t(bytes[at + 1])) << 8; };
  EXPECT_EQ(u16(20), 1);
  EXPECT_EQ(u16(22), 1);
  EXPECT_EQ(u16(24), 22050);
  EXPECT_EQ(u16(34), 16);
}

}  // namespace
}  // namespace quorex::media
