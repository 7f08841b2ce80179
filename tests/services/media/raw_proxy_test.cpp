/*
 * Tests how a camera RAW file becomes a cached JPEG proxy: the best embedded preview that ExifTool
 * yields, else a frame decoded by ffmpeg, then turned by the orientation ExifTool reports. Most
 * tests put shell scripts in place of both tools; these record their arguments under bin/runs and
 * answer from files in the answers folder, so a test sets up its answers, writes the scripts,
 * requests a proxy and then reads the result and the runs. Pictures with a red and a green
 * gradient show which way a proxy was turned. Time limits are shared by the whole process and are
 * reset after each test.
 */
#include "services/media/raw_proxy.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>

#include <fmt/format.h>

#include "platform/run_program.h"
#include "services/media/image_codec.h"
#include "services/media/media_fixture.h"
#include "services/metadata/tool_discovery.h"
#include "support/home_env.h"
#include "support/temp_dir.h"

namespace quorex::media {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A missing folder gives an empty list, since the error goes into the ignored code. Sorting is
// needed because directory order is unspecified.
std::vector<fs::path> proxy_files_in(const fs::path& dir) {
  std::vector<fs::path> found;
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(dir, ignored)) found.push_back(entry.path());
  std::sort(found.begin(), found.end());
  return found;
}

// A JPEG whose red rises from left to right and whose green rises from top to bottom, so
// every turn and mirror of it can be told apart.
void write_marked_picture(const fs::path& path, std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint8_t> rgb(std::size_t(width) * height * 3);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      auto* px = &rgb[(std::size_t(y) * width + x) * 3];
      px[0] = std::uint8_t(x * 255 / (width - 1));
      px[1] = std::uint8_t(y * 255 / (height - 1));
      px[2] = 64;
    }
  }
  EncodeOptions options;
  options.format = EncodeFormat::Jpeg;
  options.jpeg_quality = 90;
  std::ofstream(path, std::ios::binary) << encode_image(image_from_rgb(rgb, width, height).value(), options).value();
}

// "WxH red:<edge> green:<edge>": the size and the edge where each channel is brightest.
std::string marks_of(const fs::path& picture) {
  auto image = open_image_by_extension(picture.string()).value();
  const int w = image_width(image), h = image_height(image);
  const auto rgb = image_pixels(to_srgb8(image, true).value()).value();
  auto brightest = [&](int channel) {
    const std::vector<std::pair<std::string, std::pair<int, int>>> edges{
        {"left", {2, h / 2}}, {"right", {w - 3, h / 2}}, {"top", {w / 2, 2}}, {"bottom", {w / 2, h - 3}}};
    std::string best;
    int best_value = -1;
    for (const auto& [name, at] : edges) {
      const int value = rgb[(std::size_t(at.second) * w + at.first) * 3 + channel];
      // A tie keeps the earlier edge in the order left, right, top, bottom.
      if (value > best_value) {
        best_value = value;
        best = name;
      }
    }
    return best;
  };
  return fmt::format("{}x{} red:{} green:{}", w, h, brightest(0), brightest(1));
}

// Whole milliseconds with the rest cut off, the unit raw_proxy_cache_key takes; rounding up would
// give another key.
std::int64_t modified_ms(const fs::path& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return std::int64_t(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1'000'000;
}

// The RAW file is plain text with a RAW extension, so nothing real can be decoded from it: with
// the scripted tools, each picture comes from the answers folder or from frame.jpg.
class RawProxy : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(answers());
    auto activated = artifact_cache::activate_artifact_cache(env.cache());
    ASSERT_TRUE(activated) << activated.error();
    cache = *activated;
    std::ofstream(raw()) << "not really a raw file";
    testing::write_picture(dir.path() / "frame.jpg", 640, 480);
  }
  // raw_proxy_limits returns a reference to shared state, so a 300 ms limit set by one test would
  // otherwise hold for the next.
  void TearDown() override { raw_proxy_limits() = {}; }

  fs::path bin() const { return dir.path() / "bin"; }
  fs::path answers() const { return dir.path() / "answers"; }
  fs::path raw() const { return dir.path() / "shot.nef"; }
  fs::path exiftool() const { return bin() / "exiftool"; }
  fs::path ffmpeg() const { return bin() / "ffmpeg"; }

  // The arguments of each run of one tool, oldest first.
  std::vector<std::string> runs_of(std::string_view tool) const {
    std::vector<std::tuple<fs::file_time_type, std::string, std::string>> runs;
    for (const auto& file : proxy_files_in(bin() / "runs")) {
      // The fake ffmpeg names its files by process number alone, so whatever lacks the exiftool
      // prefix counts as an ffmpeg run.
      const bool exiftool_run = file.filename().string().starts_with("exiftool.");
      if (exiftool_run != (tool == "exiftool")) continue;
      runs.emplace_back(fs::last_write_time(file), file.filename().string(), testing::file_bytes(file));
    }
    // Time first, then the fake exiftool's arrival number for runs within one clock tick.
    std::sort(runs.begin(), runs.end());
    std::vector<std::string> texts;
    for (auto& run : runs) texts.push_back(std::get<2>(run));
    return texts;
  }

  // Leaving out a tool stands for a machine where it is not installed.
  Result<std::string> proxy(std::optional<fs::path> with_exiftool, std::optional<fs::path> with_ffmpeg) {
    return get_or_create_raw_proxy(*cache, raw().string(), with_exiftool, with_ffmpeg);
  }

  testing::HomeEnv env;
  testing::TempDir dir;
  std::shared_ptr<artifact_cache::ArtifactCache> cache;
};

TEST_F(RawProxy, AnEmbeddedPreviewWithOrientationSixBecomesAnUprightProxyOnce) {
  write_marked_picture(answers() / "PreviewImage", 800, 600);
  std::ofstream(answers() / "orientation") << "6\n";
  testing::write_fake_exiftool(bin(), answers());

  const auto made = proxy(exiftool(), std::nullopt);
  ASSERT_TRUE(made) << made.error();
  // The key covers the path and the modification time, and the file lies at
  // media-proxies/raw-proxy/2/<key>.jpg. A raised proxy version changes the folder checked next.
  EXPECT_EQ(fs::path(*made).filename(), raw_proxy_cache_key(raw().string(), modified_ms(raw())) + ".jpg");
  EXPECT_EQ(fs::path(*made).parent_path().filename(), "2");
  EXPECT_EQ(fs::path(*made).parent_path().parent_path().filename(), "raw-proxy");
  EXPECT_EQ(fs::path(*made).parent_path().parent_path().parent_path().filename(), "media-proxies");
  // Turned a quarter clockwise: the left edge is now the top, the bottom edge the left.
  EXPECT_EQ(marks_of(*made), "600x800 red:bottom green:left");

  // Four tags, then the orientation, all with the file's absolute path.
  const auto runs = runs_of("exiftool");
  // All four tags are asked for although the first already gives a usable picture, because a later
  // tag may hold a larger one.
  ASSERT_EQ(runs.size(), 5u);
  EXPECT_EQ(runs[0], "-b\n-PreviewImage\n" + raw().string() + "\n");
  EXPECT_EQ(runs[3], "-b\n-ThumbnailImage\n" + raw().string() + "\n");
  EXPECT_EQ(runs[4], "-Orientation\n-n\n-s\n-s\n-s\n" + raw().string() + "\n");

  // A second request answers the published file and starts nothing.
  EXPECT_EQ(proxy(exiftool(), std::nullopt).value(), *made);
  EXPECT_EQ(runs_of("exiftool").size(), 5u);
  EXPECT_EQ(proxy_files_in(fs::path(*made).parent_path()).size(), 1u);
}

// A width of 999 is a marker: the test then writes that preview as PNG instead of JPEG.
struct PreviewCase {
  std::string name;
  std::vector<std::tuple<std::string, std::uint32_t, std::uint32_t>> previews;  // tag, width, height
  bool with_ffmpeg;
  std::string expected;  // the tag whose bytes become the proxy, "ffmpeg", or an error
};

// Takes its setup from RawProxy, so each case starts with its own folders and a fresh cache.
class EmbeddedPreviews : public RawProxy, public ::testing::WithParamInterface<PreviewCase> {};

TEST_P(EmbeddedPreviews, TheLargestUsablePreviewWinsElseFfmpegDecodes) {
  for (const auto& [tag, width, height] : GetParam().previews) {
    // A PNG under a JPEG name decodes from its bytes but fails the proxy's JPEG check.
    const fs::path file = answers() / (tag + (width == 999 ? ".png" : ".jpg"));
    // The extension chooses the encoding, so the picture is written with one and then renamed to
    // the bare tag name under which the fake ExifTool looks it up.
    testing::write_picture(file, width, height);
    fs::rename(file, answers() / tag);
  }
  testing::write_fake_exiftool(bin(), answers());
  testing::write_fake_ffmpeg(bin(), dir.path() / "frame.jpg");
  const auto made = proxy(exiftool(), GetParam().with_ffmpeg ? std::optional(ffmpeg()) : std::nullopt);
  if (GetParam().expected.starts_with("error: ")) {
    ASSERT_FALSE(made);
    EXPECT_EQ("error: " + made.error(), GetParam().expected);
    // Temporary files also end in .jpg, so this search covers unfinished output as well as a
    // published proxy.
    for (const auto& entry : fs::recursive_directory_iterator(cache->root())) {
      EXPECT_FALSE(entry.path().string().ends_with(".jpg")) << entry.path();
    }
    return;
  }
  ASSERT_TRUE(made) << made.error();
  const fs::path source = GetParam().expected == "ffmpeg" ? dir.path() / "frame.jpg" : answers() / GetParam().expected;
  // No orientation file exists here, so the chosen picture must arrive byte for byte, not encoded
  // again. Comparing inside EXPECT_TRUE keeps a mismatch from printing both pictures.
  EXPECT_TRUE(testing::file_bytes(*made) == testing::file_bytes(source));
  // ffmpeg may start only when no preview is usable, even though most cases have it at hand.
  EXPECT_EQ(runs_of("ffmpeg").size(), GetParam().expected == "ffmpeg" ? 1u : 0u);
  for (const auto& file : proxy_files_in(fs::path(*made).parent_path())) {
    EXPECT_EQ(file.filename().string().find(".tmp."), std::string::npos) << file;
  }
}

// The 160x120 thumbnail is too small to use, so it gives way to ffmpeg or, without one, to an
// error. In the equal case both previews are 800 wide and the tag asked for first is kept.
// GoogleTest needs the case names to be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    RawProxy, EmbeddedPreviews,
    ::testing::Values(
        PreviewCase{"LargerLaterTagWins", {{"PreviewImage", 1600, 1000}, {"JpgFromRaw", 2400, 1600}}, true,
                    "JpgFromRaw"},
        PreviewCase{"EqualSizesKeepTheEarlierTag", {{"PreviewImage", 800, 600}, {"OtherImage", 800, 400}}, true,
                    "PreviewImage"},
        PreviewCase{"OnlyASmallThumbnailGoesToFfmpeg", {{"ThumbnailImage", 160, 120}}, true, "ffmpeg"},
        PreviewCase{"OnlyASmallThumbnailWithoutFfmpeg",
                    {{"ThumbnailImage", 160, 120}},
                    false,
                    "error: No tooling available to decode RAW preview"},
        PreviewCase{"NoPreviewWithoutFfmpeg", {}, false, "error: No tooling available to decode RAW preview"},
        PreviewCase{"APngPreviewFailsTheJpegCheck", {{"PreviewImage", 999, 700}}, true, "ffmpeg"}),
    [](const auto& info) { return info.param.name; });

struct OrientationCase {
  std::string name;
  std::string answer;  // what ExifTool prints
  std::string exit;    // its exit code
  std::string expected;  // "unchanged", "error: ...", or the marks of the rewritten proxy
};

// Separate from EmbeddedPreviews because a fixture class is tied to one parameter type.
class Orientations : public RawProxy, public ::testing::WithParamInterface<OrientationCase> {};

TEST_P(Orientations, TurnTheProxyOrLeaveItsBytes) {
  write_marked_picture(answers() / "PreviewImage", 800, 600);
  std::ofstream(answers() / "orientation") << GetParam().answer;
  // The snippet runs before the script's own answers, which end with exit code 0, so it is what
  // lets a case choose the exit code. Tag requests pass through it untouched.
  testing::write_fake_exiftool(bin(), answers(),
                               "if [ \"$1\" = -Orientation ]; then cat '" + (answers() / "orientation").string() +
                                   "'; exit " + GetParam().exit + "; fi");
  const auto made = proxy(exiftool(), std::nullopt);
  if (GetParam().expected.starts_with("error: ")) {
    ASSERT_FALSE(made);
    EXPECT_EQ("error: " + made.error(), GetParam().expected);
    // No final file, no temporary: the next request tries again.
    const auto folder = cache->root();
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      EXPECT_FALSE(entry.path().string().ends_with(".jpg")) << entry.path();
    }
    return;
  }
  ASSERT_TRUE(made) << made.error();
  // Equal bytes prove that the picture was not encoded again, which a check of its marks alone
  // would miss.
  if (GetParam().expected == "unchanged") {
    EXPECT_TRUE(testing::file_bytes(*made) == testing::file_bytes(answers() / "PreviewImage"));
    return;
  }
  EXPECT_EQ(marks_of(*made), GetParam().expected);
}

// The marked picture starts as red:right green:bottom. For 6, a quarter turn clockwise takes right
// to bottom and bottom to left, giving 600x800 red:bottom green:left. Values outside 1 to 8 are
// drawn to the nearer end: 0 acts as 1 and 9 as 8. A blank answer or a failed query leaves the
// picture alone, but an answer that does not parse as a number fails the whole request.
INSTANTIATE_TEST_SUITE_P(
    RawProxy, Orientations,
    ::testing::Values(
        OrientationCase{"One", "1\n", "0", "unchanged"},
        OrientationCase{"NoAnswer", "  \n", "0", "unchanged"},
        OrientationCase{"FailedQuery", "6\n", "1", "unchanged"},
        OrientationCase{"ZeroCountsAsOne", "0", "0", "unchanged"},
        OrientationCase{"MirroredWithPlus", "+2\n", "0", "800x600 red:left green:bottom"},
        OrientationCase{"HalfTurn", "3", "0", "800x600 red:left green:top"},
        OrientationCase{"Flipped", "4", "0", "800x600 red:right green:top"},
        OrientationCase{"Transposed", "5", "0", "600x800 red:bottom green:right"},
        OrientationCase{"QuarterClockwise", "6", "0", "600x800 red:bottom green:left"},
        OrientationCase{"Transverse", "7", "0", "600x800 red:top green:left"},
        OrientationCase{"QuarterAnticlockwise", "8", "0", "600x800 red:top green:right"},
        OrientationCase{"NineCountsAsEight", "9\n", "0", "600x800 red:top green:right"},
        OrientationCase{"NotANumber", "Rotate 90 CW\n", "0",
                        "error: Invalid Orientation value Rotate 90 CW: invalid digit found in string"},
        OrientationCase{"TooLarge", "99999999999", "0",
                        "error: Invalid Orientation value 99999999999: number too large to fit in target type"}),
    [](const auto& info) { return info.param.name; });

TEST_F(RawProxy, FfmpegDecodesWithOnlyTheFileProtocolAndAutoRotationOffWhenExiftoolTurns) {
  testing::write_fake_ffmpeg(bin(), dir.path() / "frame.jpg");
  const auto made = proxy(std::nullopt, ffmpeg());
  ASSERT_TRUE(made) << made.error();
  const auto runs = runs_of("ffmpeg");
  ASSERT_EQ(runs.size(), 1u);
  // ExifTool is absent here, so -noautorotate must be missing and ffmpeg does the turning itself.
  // The file: prefix makes ffmpeg take the rest as a path, even if it contains a colon. The output
  // name follows the compared part and is checked just for its temporary mark.
  const std::string expected_prefix = "-hide_banner\n-loglevel\nerror\n-nostdin\n-y\n-protocol_whitelist\nfile\n-i\nfile:" +
                                      raw().string() +
                                      "\n-vf\nscale=4096:4096:force_original_aspect_ratio=decrease\n-frames:v\n1\n-q:v\n6\n";
  EXPECT_EQ(runs[0].substr(0, expected_prefix.size()), expected_prefix);
  EXPECT_NE(runs[0].find(".tmp."), std::string::npos);

  // With ExifTool known, ffmpeg must not turn the picture a second time.
  EXPECT_EQ(ffmpeg_raw_proxy_arguments("/a/-i.nef", "/o.jpg", true),
            (std::vector<std::string>{"-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-noautorotate",
                                      "-protocol_whitelist", "file", "-i", "file:/a/-i.nef", "-vf",
                                      "scale=4096:4096:force_original_aspect_ratio=decrease", "-frames:v", "1",
                                      "-q:v", "6", "/o.jpg"}));
}

TEST_F(RawProxy, FfmpegFailuresAreTheAnswerAndLeaveNoFile) {
  raw_proxy_limits().ffmpeg = 300ms;
  // The snippets run before the fake copies its frame. The first outlasts the limit, the second
  // fails, and the third reports success without writing a file, so the exit code alone cannot
  // count as success. The exec puts sleep in the shell's own process, so ending that process ends
  // the sleep.
  for (const auto& [body, expected] : std::vector<std::pair<std::string, std::string>>{
           {"exec sleep 30", "ffmpeg RAW proxy generation timed out"},
           {"exit 2", "ffmpeg exited with status: exit code: 2"},
           {"exit 0", "FFmpeg did not produce a RAW proxy"}}) {
    testing::write_fake_ffmpeg(bin(), dir.path() / "frame.jpg", body);
    const auto started = std::chrono::steady_clock::now();
    const auto made = proxy(std::nullopt, ffmpeg());
    // Far below the 30 seconds of the sleep, so passing shows that the limit ended the run, with
    // slack for a slow machine.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
    ASSERT_FALSE(made) << body;
    EXPECT_EQ(made.error(), expected);
  }
  // Checked once after all three failures, since none of them may leave a proxy or a temporary
  // behind.
  for (const auto& entry : fs::recursive_directory_iterator(cache->root())) {
    EXPECT_FALSE(entry.path().string().ends_with(".jpg")) << entry.path();
  }
}

TEST_F(RawProxy, AHungExiftoolEndsAtItsLimitAndFfmpegTakesOver) {
  raw_proxy_limits().exiftool = 300ms;
  write_marked_picture(answers() / "PreviewImage", 800, 600);
  // The sleep starts before any answer is printed, so the preview written above never reaches the
  // proxy.
  testing::write_fake_exiftool(bin(), answers(), "exec sleep 30");
  testing::write_fake_ffmpeg(bin(), dir.path() / "frame.jpg");
  const auto started = std::chrono::steady_clock::now();
  const auto made = proxy(exiftool(), ffmpeg());
  // One limit for the previews and one for the orientation query, not five.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
  ASSERT_TRUE(made) << made.error();
  // The orientation query hangs as well. It then counts as no answer, and the frame keeps its
  // bytes.
  EXPECT_TRUE(testing::file_bytes(*made) == testing::file_bytes(dir.path() / "frame.jpg"));
}

TEST_F(RawProxy, TwoSimultaneousRequestsMakeOneProxy) {
  write_marked_picture(answers() / "PreviewImage", 800, 600);
  // The five runs take at least a second together, which gives the second request time to arrive
  // while the first is still at work.
  testing::write_fake_exiftool(bin(), answers(), "sleep 0.2");
  // A temporary file left by an interrupted run of this key goes first.
  const auto leftover_dir = artifact_cache::artifact_namespace_dir(*cache, artifact_cache::ArtifactNamespace::MediaProxies,
                                                                   kRawProxyProvider, kRawProxyVersion)
                                .value();
  fs::create_directories(leftover_dir);
  const auto key = raw_proxy_cache_key(raw().string(), modified_ms(raw()));
  // Uses the key of the coming proxy, because the cleanup under test concerns leftovers of that
  // same key.
  std::ofstream(leftover_dir / (key + ".tmp.jpg")) << "half";

  auto request = [this] { return proxy(exiftool(), std::nullopt); };
  auto first = std::async(std::launch::async, request);
  auto second = std::async(std::launch::async, request);
  const auto a = first.get(), b = second.get();
  // Both results must hold a value before they are dereferenced below.
  ASSERT_TRUE(a && b);
  EXPECT_EQ(*a, *b);
  // Five is the count for a single proxy, four tags and one orientation. Two independent requests
  // would have made ten.
  EXPECT_EQ(runs_of("exiftool").size(), 5u);
  EXPECT_TRUE(testing::file_bytes(*a) == testing::file_bytes(answers() / "PreviewImage"));
  // The folder holds the published file alone, so the planted leftover and the temporary of this
  // run are both gone.
  EXPECT_EQ(proxy_files_in(leftover_dir), std::vector<fs::path>{fs::path(*a)});
}

TEST_F(RawProxy, ANewProxyHoldsTheCacheToItsBudget) {
  write_marked_picture(answers() / "PreviewImage", 800, 600);
  testing::write_fake_exiftool(bin(), answers());
  const auto old = artifact_cache::artifact_file_path(*cache, artifact_cache::ArtifactNamespace::Thumbnails,
                                                      "image-thumb", 1, std::string(64, 'a'), "jpg")
                       .value();
  std::ofstream(old, std::ios::binary) << std::string(4096, 'o');
  // An old modification time marks this thumbnail as the one to give up first.
  struct utimbuf long_ago{1'000'000'000, 1'000'000'000};
  ::utime(old.c_str(), &long_ago);
  // Room for the proxy, not for the proxy and the old thumbnail.
  artifact_cache::ArtifactCache small(cache->root(), fs::file_size(answers() / "PreviewImage") + 1024);
  const auto made = get_or_create_raw_proxy(small, raw().string(), exiftool(), std::nullopt);
  ASSERT_TRUE(made) << made.error();
  EXPECT_TRUE(fs::exists(*made));
  EXPECT_FALSE(fs::exists(old));
}

TEST_F(RawProxy, OnlyRegularFilesWithARawExtensionHaveProxies) {
  // A folder with a RAW extension, so the extension alone does not make a path acceptable.
  fs::create_directories(dir.path() / "x.dng");
  std::ofstream(dir.path() / "PHOTO.NEF") << "raw";
  std::ofstream(dir.path() / "photo.jpg") << "jpeg";
  std::ofstream(dir.path() / "nef") << "no extension";
  // With no tools given, a path that passes the checks ends at the tooling error. PHOTO.NEF gets
  // that far, which shows that the extension's case does not matter, while the other names are
  // refused earlier, each with its own message.
  for (const auto& [name, expected] : std::vector<std::pair<std::string, std::string>>{
           {"PHOTO.NEF", "No tooling available to decode RAW preview"},
           {"photo.jpg", "Not a camera RAW file"},
           {"nef", "Not a camera RAW file"},
           {"x.dng", "Path is not a file"},
           {"gone.cr2", "File does not exist"}}) {
    const auto made = get_or_create_raw_proxy(*cache, (dir.path() / name).string(), std::nullopt, std::nullopt);
    ASSERT_FALSE(made) << name;
    EXPECT_EQ(made.error(), expected) << name;
  }
}

TEST_F(RawProxy, ATouchedRawFileGetsANewProxy) {
  testing::write_fake_ffmpeg(bin(), dir.path() / "frame.jpg");
  const auto first = proxy(std::nullopt, ffmpeg()).value();
  // Any time other than the first one would do; a fixed one lets the expected key be computed
  // below, where 1'600'000'000 seconds become 1'600'000'000'000 milliseconds.
  struct utimbuf times{1'600'000'000, 1'600'000'000};
  ::utime(raw().c_str(), &times);
  const auto second = proxy(std::nullopt, ffmpeg()).value();
  EXPECT_NE(first, second);
  // The earlier proxy stays on disk: a new key adds a file and does not replace the old one.
  EXPECT_TRUE(fs::exists(first));
  EXPECT_EQ(fs::path(second).filename(), raw_proxy_cache_key(raw().string(), 1'600'000'000'000) + ".jpg");
}

}  // namespace
}  // namespace quorex::media

namespace quorex::media {
namespace {

// The installed tools, when the machine has them, on a JPEG with orientation 6 under a RAW name.
TEST_F(RawProxy, TheInstalledToolsMakeAnUprightProxy) {
  // Looks in /usr/bin alone, so tools installed elsewhere lead to a skip.
  const auto installed_ffmpeg = metadata::find_on_search_path("/usr/bin", "ffmpeg");
  const auto installed_exiftool = metadata::find_on_search_path("/usr/bin", "exiftool");
  if (!installed_ffmpeg || !installed_exiftool) GTEST_SKIP() << "ffmpeg or exiftool is not installed";
  // The 3:2 shape gives the expected size: fitted into the square it becomes 4096 wide and 4096 *
  // 600 / 900 = 2730.67, rounded to 2731, high; the quarter turn then swaps the sides.
  write_marked_picture(dir.path() / "source.jpg", 900, 600);
  // With -n the 6 is taken as the stored number, and -overwrite_original keeps ExifTool from
  // leaving a backup copy beside the picture.
  ASSERT_TRUE(platform::run_program(*installed_exiftool,
                                    {"-q", "-Orientation=6", "-n", "-overwrite_original", (dir.path() / "source.jpg").string()},
                                    std::chrono::milliseconds(15'000)));
  // Replaces the text file from SetUp. The proxy's key is made after this, from the new file's
  // time.
  fs::rename(dir.path() / "source.jpg", raw());
  const auto made = proxy(installed_exiftool, installed_ffmpeg);
  ASSERT_TRUE(made) << made.error();
  // No embedded preview: ffmpeg fits it into 4096 × 4096 without turning it, and the
  // orientation turns it once.
  EXPECT_EQ(marks_of(*made), "2731x4096 red:bottom green:left");
}

}  // namespace
}  // namespace quorex::media
