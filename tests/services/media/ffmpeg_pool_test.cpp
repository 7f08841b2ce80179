#include "services/media/ffmpeg_pool.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <fmt/format.h>

#include "services/media/ffmpeg_thumbnail.h"
#include "services/media/image_thumbnail.h"
#include "services/media/media_fixture.h"
#include "services/metadata/tool_discovery.h"
#include "support/home_env.h"
#include "support/temp_dir.h"

namespace quorex::media {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

template <class Done>
bool eventually(Done done, std::chrono::milliseconds limit = 10s) {
  for (const auto until = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < until;) {
    if (done()) return true;
    std::this_thread::sleep_for(10ms);
  }
  // One last look after the deadline, so a condition that came true during the final sleep still
  // counts.
  return done();
}

// Signal 0 delivers nothing and only tests that the process exists. An exited child that has not
// been reaped still exists, so this also requires that the pool has collected it.
bool gone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

// Blocked reading its standard input: the process is past its start and waits for a picture.
bool reading_standard_input(pid_t pid) {
  std::ifstream in(fmt::format("/proc/{}/syscall", pid));
  std::string number, fd;
  in >> number >> fd;
  // The file lists the number of the blocking system call and then its arguments in hex. On x86-64
  // call 0 is read, and the first argument is the descriptor. If the process has vanished, both
  // strings stay empty and the answer is false.
  return number == "0" && fd == "0x0";
}

class FfmpegPoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    installed = metadata::find_on_search_path("/usr/bin", "ffmpeg");
    // Skipping here also keeps the test body from running, which matters because kind()
    // dereferences installed.
    if (!installed) GTEST_SKIP() << "ffmpeg is not installed";
    testing::write_picture(photo(), 640, 480);
    fs::create_directories(bin());
  }

  // The space and the option-like text in the name would break a command line that was split at
  // spaces.
  fs::path photo() const { return dir.path() / "photo -i.jpg"; }
  fs::path bin() const { return dir.path() / "bin"; }
  PooledThumbnailKind kind(std::uint32_t size = 64) const {
    return {*installed, size, 80, jpeg_lowres_for(640, 480, size)};
  }

  testing::TempDir dir;
  std::optional<fs::path> installed;
};

TEST_F(FfmpegPoolTest, AWaitingProcessMakesTheColdRunsPictureAndIsReplaced) {
  FfmpegPool pool(30s);
  pool.prepare(kind(), 2);
  ASSERT_TRUE(eventually([&] { return pool.waiting() == 2; }));
  for (const auto pid : pool.waiting_pids()) {
    // The waiting count alone does not show that a process has got as far as its read.
    EXPECT_TRUE(eventually([&] { return reading_standard_input(pid); })) << "process " << pid << " never waited";
  }

  const auto pooled = dir.path() / "pooled.jpg";
  const auto ran = pool.run(kind(), photo(), pooled, 10s);
  // The result has two layers: an empty outer value means no process of this kind was waiting,
  // while the inner one tells whether the run succeeded.
  ASSERT_TRUE(ran && *ran) << (ran ? ran->error() : "no process waited");
  const auto cold = dir.path() / "cold.jpg";
  ASSERT_TRUE(run_ffmpeg_thumbnail(*installed, photo(), cold, 64, 80, 10s, kind().lowres));
  EXPECT_EQ(testing::picture_size(pooled), (PixelSize{64, 48}));
  EXPECT_TRUE(testing::file_bytes(pooled) == testing::file_bytes(cold));
  EXPECT_TRUE(eventually([&] { return pool.waiting() == 2; })) << "the process taken was not replaced";

  // A process is set to its picture's size and quality: another kind finds none and replaces them.
  const auto before = pool.waiting_pids();
  EXPECT_FALSE(pool.run(kind(128), photo(), pooled, 10s));
  pool.prepare(kind(128), 1);
  for (const auto pid : before) EXPECT_TRUE(eventually([&] { return gone(pid); })) << pid;
  ASSERT_TRUE(eventually([&] { return pool.waiting() >= 1; }));
  const auto larger = pool.run(kind(128), photo(), pooled, 10s);
  ASSERT_TRUE(larger && *larger);
  EXPECT_EQ(testing::picture_size(pooled), (PixelSize{128, 96}));
}

TEST_F(FfmpegPoolTest, NoProcessOutlivesTheIdleLimitOrTheStop) {
  FfmpegPool pool(300ms);
  pool.prepare(kind(), 3);
  ASSERT_TRUE(eventually([&] { return pool.waiting() == 3; }));
  auto pids = pool.waiting_pids();
  EXPECT_TRUE(eventually([&] { return pool.waiting() == 0; }, 5s)) << "idle processes stayed";
  for (const auto pid : pids) EXPECT_TRUE(eventually([&] { return gone(pid); })) << pid;

  pool.prepare(kind(), 3);
  ASSERT_TRUE(eventually([&] { return pool.waiting() == 3; }));
  pids = pool.waiting_pids();
  pool.stop();
  // Checked once without polling: by the time stop returns, its processes must have ended and been
  // reaped.
  for (const auto pid : pids) EXPECT_TRUE(gone(pid)) << pid;
  pool.prepare(kind(), 3);
  // Leaves time for a process to appear, since a start after the stop might otherwise go unseen.
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(pool.waiting(), 0u);
  EXPECT_FALSE(pool.run(kind(), photo(), dir.path() / "after.jpg", 1s));
}

TEST_F(FfmpegPoolTest, AnFfmpegThatCannotWaitIsNotStartedAgain) {
  testing::write_executable(bin() / "ffmpeg", "#!/bin/sh\necho started >> '" + (bin() / "starts").string() + "'\nexit 1\n");
  FfmpegPool pool(30s);
  const PooledThumbnailKind failing{bin() / "ffmpeg", 64, 80, 0};
  pool.prepare(failing, 2);
  ASSERT_TRUE(eventually([&] { return !testing::file_bytes(bin() / "starts").empty(); }));
  EXPECT_TRUE(eventually([&] { return pool.waiting() == 0; }));
  // The script adds a line per start, so unchanged contents after the second prepare mean that
  // nothing was launched.
  const auto starts = testing::file_bytes(bin() / "starts");
  pool.prepare(failing, 2);
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(testing::file_bytes(bin() / "starts"), starts);
  EXPECT_FALSE(pool.run(failing, photo(), dir.path() / "out.jpg", 1s));
}

// A pooled run that fails in any way is followed by the usual run, which makes the picture.
TEST_F(FfmpegPoolTest, AFailedPooledRunFallsBackToTheUsualRun) {
  testing::HomeEnv env;
  auto activated = artifact_cache::activate_artifact_cache(env.cache());
  ASSERT_TRUE(activated) << activated.error();
  // The limits are shared by the whole process, and the last line of the test puts the defaults
  // back. One second cuts the hanging case short and still leaves room for the usual run within
  // the five seconds allowed below.
  ffmpeg_time_limits().image = 1s;
  struct Case {
    const char* name;
    const char* pooled;  // what the waiting process does once its input comes
  };
  int n = 0;
  for (const auto& c : {Case{"crashes", "kill -9 $$"}, Case{"fails", "exit 1"}, Case{"writes nothing", "exit 0"},
                        Case{"hangs", "exec sleep 30"}}) {
    // Each case an ffmpeg of its own: the pool keeps one kind at a time.
    const auto ffmpeg = bin() / fmt::format("ffmpeg{}", ++n);
    // An argument of pipe:0 marks the pooled start: the script blocks until one byte arrives,
    // leaves a .fed file as proof of use, then fails in the way of its case. Without that argument
    // it becomes the installed ffmpeg, so the usual run succeeds. With exec, sleep keeps the
    // script's process id and ends when that process is killed.
    testing::write_executable(ffmpeg, fmt::format("#!/bin/sh\nPATH=/usr/bin:/bin\n"
                                                  "for a; do if [ \"$a\" = pipe:0 ]; then head -c 1 >/dev/null; "
                                                  "echo fed > '{0}.fed'; {1}; fi; done\nexec '{2}' \"$@\"\n",
                                                  ffmpeg.string(), c.pooled, installed->string()));
    // A copy per case, so none asks for the thumbnail of a source that an earlier case has already
    // used.
    const auto source = dir.path() / fmt::format("{}.jpg", n);
    fs::copy_file(photo(), source);
    auto& pool = ffmpeg_pool();
    // Program, size, quality and lowres must equal what image_thumbnail will ask for, or the
    // waiting process would not be taken.
    pool.prepare({ffmpeg, 64, 80, kind().lowres}, 1);
    ASSERT_TRUE(eventually([&] { return pool.waiting() == 1; })) << c.name;

    const auto started = std::chrono::steady_clock::now();
    const auto made = image_thumbnail(**activated, source.string(), 64, "jpg", 80, ffmpeg, std::nullopt);
    ASSERT_TRUE(made) << c.name << ": " << made.error();
    EXPECT_TRUE(fs::exists(ffmpeg.string() + ".fed")) << c.name << ": the waiting process was not used";
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s) << c.name;
    const auto cold = dir.path() / fmt::format("cold{}.jpg", n);
    ASSERT_TRUE(run_ffmpeg_thumbnail(*installed, source, cold, 64, 80, 10s, kind().lowres));
    EXPECT_TRUE(testing::file_bytes(*made) == testing::file_bytes(cold)) << c.name;
    // A failed attempt must leave no temporary file beside the finished thumbnail.
    for (const auto& file : fs::directory_iterator(fs::path(*made).parent_path())) {
      EXPECT_EQ(file.path().filename().string().find(".tmp."), std::string::npos) << c.name << ": " << file.path();
    }
  }
  ffmpeg_time_limits() = {};
}

}  // namespace
}  // namespace quorex::media
