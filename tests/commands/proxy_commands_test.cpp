/*
 * Checks the commands that turn RAW pictures and audio files into playable or viewable proxies,
 * with fake tools standing in for exiftool and ffmpeg. PATH points at a bin folder inside the
 * test's temporary directory, so a test decides when a tool appears or vanishes by writing or
 * removing it there. Requests are repeated as the setup grows, moving from each refusal to a proxy
 * whose bytes match the prepared answer.
 */
#include "commands/proxy_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <fmt/format.h>

#include "artifact_cache/artifact_cache.h"
#include "json/read.h"
#include "services/media/media_fixture.h"
#include "support/home_env.h"
#include "support/temp_dir.h"
#include "support/test_app.h"

namespace quorex::commands {
namespace {

namespace fs = std::filesystem;
using testing::shown;

// An error reply is not a JSON string and becomes "", so callers can detect failure by checking
// for an empty path.
std::string unquoted(const std::string& reply) {
  auto parsed = json::parse(reply);
  return parsed && parsed->is_string() ? parsed->get<std::string>() : "";
}

class ProxyCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(bin());
    fs::create_directories(answers());
    testing::write_picture(dir.path() / "frame.jpg", 64, 48);
    std::ofstream(dir.path() / "converted.wav", std::ios::binary) << "RIFF" << std::string(60, 'w');
  }

  fs::path bin() const { return dir.path() / "bin"; }
  fs::path answers() const { return dir.path() / "answers"; }
  // The path is JSON-encoded before it goes into the body, so quotes or backslashes in it cannot
  // break the request.
  std::string request(const std::string& name, const fs::path& path) {
    return shown(app.call_json(name, fmt::format(R"({{"path":{}}})", json::to_json(path.string()).value())));
  }
  // A failed ASSERT here returns from this helper alone; the calling test carries on.
  void activate_cache() {
    auto activated = artifact_cache::activate_artifact_cache(env.cache() / "quorex-test");
    ASSERT_TRUE(activated) << activated.error();
    app.app().manage(*activated);
  }

  testing::HomeEnv env;
  testing::TempDir dir;
  // Its initializer reads dir, so dir must stay declared above it. The bin folder need not exist
  // yet, as SetUp creates it.
  testing::ScopedEnv path_env{"PATH", (dir.path() / "bin").string()};
  testing::TestApp app;
};

TEST_F(ProxyCommands, ARawProxyComesFromTheExiftoolOnThePath) {
  std::ofstream(dir.path() / "IMG_1.CR2") << "raw";
  // The cache is asked for before any tool, so this error comes first although exiftool is absent
  // too.
  EXPECT_EQ(request("get_or_create_raw_proxy_cmd", dir.path() / "IMG_1.CR2"), "error: Artifact Cache is not active");
  activate_cache();
  EXPECT_EQ(request("get_or_create_raw_proxy_cmd", dir.path() / "IMG_1.CR2"),
            "error: No tooling available to decode RAW preview");

  testing::write_picture(answers() / "JpgFromRaw", 1024, 768);
  std::ofstream(answers() / "orientation") << "1";
  testing::write_fake_exiftool(bin(), answers());
  const auto proxy = unquoted(request("get_or_create_raw_proxy_cmd", dir.path() / "IMG_1.CR2"));
  ASSERT_FALSE(proxy.empty());
  EXPECT_TRUE(proxy.starts_with((env.cache() / "quorex-test" / "artifact-cache").string())) << proxy;
  // The source holds just the text "raw", so matching bytes show that the proxy is the preview the
  // fake exiftool supplied, passed on unchanged.
  EXPECT_TRUE(testing::file_bytes(proxy) == testing::file_bytes(answers() / "JpgFromRaw"));
  EXPECT_EQ(request("get_or_create_raw_proxy_cmd", dir.path() / "a.jpg"), "error: File does not exist");
}

TEST_F(ProxyCommands, AnAudioProxyNeedsFfmpegAndLivesInTheCacheFolder) {
  std::ofstream(dir.path() / "song.m4a") << "alac";
  EXPECT_EQ(request("get_audio_playback_proxy_cmd", dir.path() / "song.m4a"),
            "error: No FFmpeg available to create audio playback proxy");
  testing::write_fake_ffmpeg(bin(), dir.path() / "converted.wav");
  const auto proxy = unquoted(request("get_audio_playback_proxy_cmd", dir.path() / "song.m4a"));
  // No cache was activated in this test, so audio proxies do not depend on it; they go in a folder
  // named after the app's identifier.
  EXPECT_EQ(fs::path(proxy).parent_path(),
            env.cache() / app.app().context().identity.identifier / "audio-playback-proxies");
  EXPECT_TRUE(testing::file_bytes(proxy) == testing::file_bytes(dir.path() / "converted.wav"));
  // Asking again for the same song gives the same path.
  EXPECT_EQ(unquoted(request("get_audio_playback_proxy_cmd", dir.path() / "song.m4a")), proxy);

  // Without ffmpeg even an existing proxy is not answered.
  fs::remove(bin() / "ffmpeg");
  EXPECT_EQ(request("get_audio_playback_proxy_cmd", dir.path() / "song.m4a"),
            "error: No FFmpeg available to create audio playback proxy");
  // The refusal must not delete the proxy made earlier.
  EXPECT_TRUE(fs::exists(proxy));
}

}  // namespace
}  // namespace quorex::commands
