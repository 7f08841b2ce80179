/*
 * Registers the capture host in a temporary home and checks the launcher script and browser
 * manifests that this leaves behind. Registration writes a shell launcher for the given program,
 * keeps one manifest per browser family in the state folder, and copies them to browsers whose own
 * folder exists. The tests compare these files byte for byte, run the launcher through a real
 * shell, and check the form of the extension ids that go into the manifests.
 */
#include "capture_host/capture_host_registration.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

#include "core/read_file.h"
#include "support/home_env.h"

namespace quorex::capture_host {
namespace {

namespace fs = std::filesystem;

class CaptureHostRegistration : public ::testing::Test {
 protected:
  // The user home is replaced as well, since registration writes into browser folders beneath it
  // and must not touch the real ones.
  void SetUp() override { user_home = env.use_temporary_user_home(); }

  std::string read(const fs::path& path) {
    auto bytes = read_whole_file(path);
    EXPECT_TRUE(bytes) << path;
    return bytes ? *bytes : std::string();
  }

  testing::HomeEnv env;
  fs::path user_home;
};

TEST_F(CaptureHostRegistration, WritesTheLauncherAndManifestsByteForByteEveryTime) {
  // These two folders stand for installed browsers. They must exist before registration, because
  // it does not create a browser's folder itself.
  fs::create_directories(env.root() / "config" / "chromium");
  fs::create_directories(user_home / ".mozilla");
  const fs::path exe = "/opt/my apps/quo'rex";
  ASSERT_TRUE(register_capture_host_for(exe));

  const fs::path launcher = env.home() / "bin" / "quorex-capture-host";
  // A single quote cannot appear inside a single-quoted shell string, so quo'rex becomes
  // quo'\''rex: close, escaped quote, reopen. With exec the program takes the place of the shell
  // and inherits its standard input and output, over which the browser talks to the host.
  EXPECT_EQ(read(launcher), "#!/bin/sh\nexec '/opt/my apps/quo'\\''rex' --capture-host \"$@\"\n");
  struct stat st{};
  ASSERT_EQ(::stat(launcher.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0755u);

  const auto extensions = capture_host_extensions();
  ASSERT_TRUE(extensions) << extensions.error();
  ASSERT_EQ(extensions->chrome_ids.size(), 2u);
  // Chrome lists origins, with scheme and final slash, while Firefox lists bare extension ids
  // under another key. The rest of the two manifests is the same.
  const std::string chrome = "{\n  \"allowed_origins\": [\n    \"chrome-extension://" + extensions->chrome_ids[0] +
                             "/\",\n    \"chrome-extension://" + extensions->chrome_ids[1] +
                             "/\"\n  ],\n  \"description\": \"Quorex Capture host\",\n  \"name\": "
                             "\"com.quorex.capture\",\n  \"path\": \"" +
                             launcher.string() + "\",\n  \"type\": \"stdio\"\n}";
  const std::string firefox = "{\n  \"allowed_extensions\": [\n    \"" + extensions->firefox_id +
                              "\"\n  ],\n  \"description\": \"Quorex Capture host\",\n  \"name\": "
                              "\"com.quorex.capture\",\n  \"path\": \"" +
                              launcher.string() + "\",\n  \"type\": \"stdio\"\n}";
  EXPECT_EQ(read(env.home() / "state" / "com.quorex.capture.chrome.json"), chrome);
  EXPECT_EQ(read(env.home() / "state" / "com.quorex.capture.firefox.json"), firefox);
  EXPECT_EQ(read(env.root() / "config" / "chromium" / "NativeMessagingHosts" / "com.quorex.capture.json"), chrome);
  EXPECT_EQ(read(user_home / ".mozilla" / "native-messaging-hosts" / "com.quorex.capture.json"), firefox);
  // No browser folder of its own, no copy.
  EXPECT_FALSE(fs::exists(env.root() / "config" / "google-chrome"));

  // A second registration must give the same bytes and leave no additional files in the state
  // folder. The names are sorted because directory iteration has no fixed order.
  ASSERT_TRUE(register_capture_host_for(exe));
  EXPECT_EQ(read(env.home() / "state" / "com.quorex.capture.chrome.json"), chrome);
  EXPECT_EQ(read(launcher), "#!/bin/sh\nexec '/opt/my apps/quo'\\''rex' --capture-host \"$@\"\n");
  std::vector<std::string> state;
  for (const auto& entry : fs::directory_iterator(env.home() / "state")) state.push_back(entry.path().filename());
  std::sort(state.begin(), state.end());
  EXPECT_EQ(state, (std::vector<std::string>{"com.quorex.capture.chrome.json", "com.quorex.capture.firefox.json"}));
}

TEST_F(CaptureHostRegistration, TheLauncherStartsTheProgramAtAPathWithASpaceAndAQuote) {
  const fs::path folder = env.root() / "my app's";
  fs::create_directories(folder);
  const fs::path program = folder / "quorex";
  const fs::path seen = env.root() / "seen";
  std::ofstream(program) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << seen.string() << "'\n";
  fs::permissions(program, fs::perms::owner_all);
  ASSERT_TRUE(register_capture_host_for(program));

  const fs::path launcher = env.home() / "bin" / "quorex-capture-host";
  const std::string command = "'" + launcher.string() + "' 'chrome-extension://id/' 'a b' </dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  // The flag comes before the browser's own arguments, and 'a b' stays on one line, which shows
  // that "$@" kept it as one argument.
  EXPECT_EQ(read(seen), "--capture-host\nchrome-extension://id/\na b\n");
}

// Chrome extension ids are 32 letters from a to p, and native messaging manifests take no wildcard
// for them.
TEST_F(CaptureHostRegistration, AllowedIdsAreExactAndWithoutWildcards) {
  auto extensions = capture_host_extensions();
  ASSERT_TRUE(extensions) << extensions.error();
  for (const auto& id : extensions->chrome_ids) {
    EXPECT_EQ(id.size(), 32u);
    EXPECT_EQ(id.find_first_not_of("abcdefghijklmnop"), std::string::npos) << id;
  }
  EXPECT_NE(extensions->firefox_id.find('@'), std::string::npos);
  EXPECT_EQ(extensions->firefox_id.find('*'), std::string::npos);
}

}  // namespace
}  // namespace quorex::capture_host
