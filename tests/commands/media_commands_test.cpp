/*
 * Asks for thumbnails, previews and cache clearing, mostly through the command channel and partly
 * straight from media::, then checks the replies, the published files and the ffmpeg processes
 * that ran. PATH is narrowed to the fixture's bin folder, so a test chooses the tools by writing
 * fake scripts there, and without an ffmpeg script images fall to the in-process decoders.
 * Recording scripts leave their arguments in bin/runs, which recorded_runs() reads back. SetUp
 * activates the cache and hands it to the app before a command is called.
 */
#include "commands/media_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>
#include <utime.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>
#include <tuple>

#include <fmt/format.h>

#include "artifact_cache/artifact_cache.h"
#include "json/read.h"
#include "services/media/ffmpeg_pool.h"
#include "services/media/ffmpeg_thumbnail.h"
#include "services/media/image_edit.h"
#include "services/media/image_thumbnail.h"
#include "services/media/media_fixture.h"
#include "services/media/thumbnail_cache.h"
#include "support/home_env.h"
#include "support/temp_dir.h"
#include "support/test_app.h"

namespace quorex::commands {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::shown;

// The result carries its own quotes, so the format strings below put none around it.
std::string json_text(const std::string& text) { return json::to_json(text).value(); }

// An error reply is not a JSON string and gives an empty text, which the ASSERT_FALSE(...empty())
// checks then catch.
std::string unquoted(const std::string& reply) {
  auto parsed = json::parse(reply);
  return parsed && parsed->is_string() ? parsed->get<std::string>() : "";
}

void set_mtime(const fs::path& path, std::time_t seconds) {
  struct utimbuf times{seconds, seconds};
  ::utime(path.c_str(), &times);
}

// With the error_code a missing folder gives an empty list and no exception, so runs can be
// counted before the first one has made its record.
std::vector<fs::path> files_in(const fs::path& dir) {
  std::vector<fs::path> found;
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(dir, ignored)) found.push_back(entry.path());
  return found;
}

// A killed process whose parent died first may stay a zombie until its new parent reaps it.
bool gone_or_zombie(int pid) {
  // Polls for up to a second, 50 times 20 ms, since a kill takes effect a little later.
  for (int i = 0; i < 50; ++i) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The process name stands in parentheses and may hold blanks or a ')' itself, so the state
    // letter is sought after the last one. In "12 (sh) Z 1" that is at 6 and the letter at 8.
    const auto close = text.rfind(')');
    // An empty text means the stat file could not be read: the process is gone.
    if (text.empty() || (close != std::string::npos && text.substr(close + 2, 1) == "Z")) return true;
    std::this_thread::sleep_for(20ms);
  }
  return false;
}

// Gives each test its own home, cache, picture folder and PATH. Helpers send a request and answer
// its reply as text, so errors and paths are compared alike.
class MediaCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(bin());
    // The cache is shared: the app holds it for the commands, the fixture for tests that call
    // media:: directly.
    auto activated = artifact_cache::activate_artifact_cache(env.cache());
    ASSERT_TRUE(activated) << activated.error();
    cache = *activated;
    app.app().manage(cache);
    // This is what the fake ffmpeg delivers as its output. A thumbnail with exactly these bytes
    // therefore came from ffmpeg and not from a decoder.
    testing::write_picture(dir.path() / "frame.jpg", 32, 16);
  }
  // The limits are reached through a reference that outlives the fixture, so a test that shortens
  // them would otherwise shorten them for the tests after it.
  void TearDown() override { media::ffmpeg_time_limits() = {}; }

  fs::path bin() const { return dir.path() / "bin"; }
  std::string call(const std::string& name, const std::string& body) { return shown(app.call_json(name, body)); }
  std::string thumbnail_request(const std::string& name, const fs::path& path, int size = 64,
                                const std::string& format = "jpg", int quality = 80) {
    return call(name, fmt::format(R"({{"path":{},"size":{},"format":"{}","quality":{}}})",
                                  json_text(path.string()), size, format, quality));
  }
  // The runs come in no set order, because a directory iterator promises none. Look a run up by a
  // path it contains, not by its index.
  std::vector<std::string> recorded_runs() const {
    std::vector<std::string> runs;
    for (const auto& file : files_in(bin() / "runs")) runs.push_back(testing::file_bytes(file));
    return runs;
  }

  // Members are built in this order and destroyed in reverse. path_env needs dir's path, and app
  // must come up after home and PATH have been replaced and go before they are restored.
  testing::HomeEnv env;
  testing::TempDir dir;
  testing::ScopedEnv path_env{"PATH", (dir.path() / "bin").string()};
  testing::TestApp app;
  std::shared_ptr<artifact_cache::ArtifactCache> cache;
};

TEST_F(MediaCommands, ThumbnailsAskedTogetherAreAnsweredInOneCallInTheOrderAsked) {
  testing::write_fake_ffmpeg(bin(), dir.path() / "frame.jpg");
  testing::write_picture(dir.path() / "s0.jpg", 64, 48);
  testing::write_picture(dir.path() / "s1.png", 64, 48);
  // Doubled braces are how fmt writes a literal brace; json_text() adds the quotes around the
  // path.
  const auto request = [&](const std::string& name, const char* format) {
    return fmt::format(R"({{"path":{},"size":32,"format":"{}","quality":80}})", json_text((dir.path() / name).string()),
                       format);
  };
  const auto reply = json::parse(call("get_image_thumbnails_cmd", R"({"requests":[)" + request("s0.jpg", "jpg") + "," +
                                                                      request("gone.jpg", "jpg") + "," +
                                                                      request("s1.png", "png") + "]}"));
  // Each request has its answer at its own index. The missing file in the middle fills its place
  // with an error and costs neither neighbour its thumbnail.
  ASSERT_TRUE(reply && reply->is_array() && reply->size() == 3) << (reply ? reply->dump() : "no JSON");
  const auto& answers = *reply;
  EXPECT_EQ(testing::file_bytes(answers[0].at("path").get<std::string>()), testing::file_bytes(dir.path() / "frame.jpg"));
  // Each made thumbnail comes with its bytes, so the page draws it without asking for the file.
  for (const std::size_t made : {0u, 2u}) {
    EXPECT_EQ(media::decode_base64_strict(answers[made].at("picture").get<std::string>()).value_or("undecodable"),
              testing::file_bytes(answers[made].at("path").get<std::string>()));
  }
  EXPECT_EQ(answers[1].at("error"), "File does not exist");
  EXPECT_TRUE(answers[1].at("picture").is_null());
  // The PNG is made from its own source and not by the fake: 64 x 48 fitted into 32 gives 32 x 24,
  // where frame.jpg is 32 x 16.
  EXPECT_EQ(testing::picture_size(answers[2].at("path").get<std::string>()), (media::PixelSize{32, 24}));
  // A tile's own call finds what the call made.
  EXPECT_EQ(unquoted(thumbnail_request("get_image_thumbnail_cmd", dir.path() / "s0.jpg", 32)),
            answers[0].at("path").get<std::string>());

  // 65 is one past the limit. The whole call is refused; it is not cut down to the first 64.
  std::string many;
  for (int i = 0; i < 65; ++i) many += std::string(i ? "," : "") + R"({"path":"/x.jpg","size":32,"format":"jpg","quality":80})";
  EXPECT_EQ(call("get_image_thumbnails_cmd", R"({"requests":[)" + many + "]}"),
            "error: Too many thumbnail requests: 65 (at most 64)");
  // A relative path also fails the whole call, unlike the missing file above, which fails only its
  // own entry.
  EXPECT_EQ(call("get_image_thumbnails_cmd", R"({"requests":[{"path":"x.jpg","size":32,"format":"jpg","quality":80}]})")
                .rfind("error: ", 0),
            0u);
}

// An "ffmpeg" that writes into each output the input it maps from, so each thumbnail names
// its source. SKIP=n leaves the n-th output unwritten; `body` runs first, with $inputs the
// number of pictures in the run.
void write_mapping_ffmpeg(const fs::path& bin, const std::string& body = "") {
  // Both folders must exist before the script runs, as it only redirects into them. Making them
  // again does no harm when a test writes a second script.
  fs::create_directories(bin / "runs");
  fs::create_directories(bin / "inputs");
  // Run files are named by the shell's process id, so parallel runs do not overwrite each other. A
  // run reading from pipe:0 exits before it is recorded. The n-th -i value is saved as
  // inputs/$$.n, and the m-th argument holding ".tmp." receives the m-th of these: with inputs
  // file:a and file:b the second output contains "file:b". This needs each input to stand before
  // its output. PATH is set anew because the inherited one lacks grep and cp.
  testing::write_executable(
      bin / "ffmpeg",
      "#!/bin/sh\nPATH=/usr/bin:/bin\n"
      "if [ \"$1\" = -version ]; then echo 'ffmpeg version 6.0-fake'; exit 0; fi\n"
      "for a; do [ \"$a\" = pipe:0 ] && exit 1; done\n"
      "printf '%s\\n' \"$@\" > '" + (bin / "runs").string() + "'/$$\n"
      "inputs=$(printf '%s\\n' \"$@\" | grep -c '^-i$')\n" + body +
      "\nn=0; m=0; prev=''\n"
      "for a; do\n"
      "  if [ \"$prev\" = -i ]; then n=$((n+1)); printf '%s' \"$a\" > '" + (bin / "inputs").string() + "'/$$.$n; fi\n"
      "  case \"$a\" in *.tmp.*) m=$((m+1)); [ \"$m\" = \"${SKIP:-0}\" ] || cp '" + (bin / "inputs").string() +
      "'/$$.$m \"$a\";; esac\n"
      "  prev=$a\n"
      "done\n");
}

TEST_F(MediaCommands, StartedJpegThumbnailsShareOneFfmpegRunAGroup) {
  write_mapping_ffmpeg(bin());
  std::string requests;
  std::vector<fs::path> photos;
  for (int i = 0; i < 9; ++i) {
    photos.push_back(dir.path() / fmt::format("IMG_{}.jpg", i));
    testing::write_picture(photos.back(), 64, 48);
    requests += fmt::format(R"({}{{"path":{},"size":32,"format":"jpg","quality":80}})", i ? "," : "",
                            json_text(photos.back().string()));
  }
  const auto reply = json::parse(call("get_image_thumbnails_cmd", R"({"requests":[)" + requests + "]}"));
  ASSERT_TRUE(reply && reply->is_array() && reply->size() == photos.size());
  // The size of a group depends on the gate's passes, so the expectation uses the same function
  // and rounds up: nine pictures at four a run make (9 + 3) / 4 = 3 runs.
  const auto per_run = media::thumbnails_per_ffmpeg_run(9, media::ThumbnailGenerationGate::passes());
  const auto runs = recorded_runs();
  EXPECT_EQ(runs.size(), (9 + per_run - 1) / per_run);
  // Each picture's thumbnail is made from that picture, and a tile's call finds it made.
  for (std::size_t i = 0; i < photos.size(); ++i) {
    const auto thumbnail = unquoted(thumbnail_request("get_image_thumbnail_cmd", photos[i], 32));
    EXPECT_EQ(thumbnail, (*reply)[i].at("path").get<std::string>());
    EXPECT_EQ(testing::file_bytes(thumbnail), "file:" + photos[i].string()) << photos[i];
  }
  // The nine single calls above were cache hits, so the number of runs has not grown.
  EXPECT_EQ(recorded_runs().size(), runs.size());
  // Each input keeps its own options, and each output takes its own input's picture.
  const auto& run = *std::ranges::find_if(runs, [&](const auto& r) { return r.find(photos[0].string()) != std::string::npos; });
  // At -lowres 1 the JPEG is decoded at half size, 32 x 24, which is just enough for a thumbnail
  // of 32.
  EXPECT_NE(run.find("-protocol_whitelist\nfile\n-threads\n1\n-lowres\n1\n-i\nfile:" + photos[1].string() + "\n"),
            std::string::npos);
  // ffmpeg counts inputs from 0, so 1:v:0 is the video stream of the second picture. Without the
  // -map each output would choose among all inputs by itself.
  EXPECT_NE(run.find("-map\n1:v:0\n-vf\nscale='min(iw,32)':'min(ih,32)':force_original_aspect_ratio=decrease\n"
                     "-frames:v\n1\n-q:v\n8\n-threads\n1\n"),
            std::string::npos);

  // The pictures are shared out over the passes and rounded up, with at least four a run: 16 over
  // 15 would be 2 and becomes 4, 16 over 3 is 6, 64 over 3 is 22. With no passes one run takes all
  // 16.
  for (const auto& [count, passes, expected] : std::vector<std::tuple<std::size_t, int, std::size_t>>{
           {1, 15, 4}, {16, 15, 4}, {16, 3, 6}, {64, 3, 22}, {16, 0, 16}}) {
    EXPECT_EQ(media::thumbnails_per_ffmpeg_run(count, passes), expected) << count << " " << passes;
  }
  // Processes of the ffmpeg pool already started take one picture each, when there are enough.
  EXPECT_EQ(media::thumbnails_per_ffmpeg_run(12, 15, 12), 1u);
  // Eleven waiting processes are one short of twelve pictures, so grouping applies again, with its
  // least size of four.
  EXPECT_EQ(media::thumbnails_per_ffmpeg_run(12, 15, 11), 4u);
}

// One bad picture must not cost the others their thumbnails, nor a good one its ffmpeg run.
TEST_F(MediaCommands, AFailedSharedRunFallsBackPictureByPicture) {
  // Short enough that the hanging case ends soon, instead of after the script's 30 seconds.
  media::ffmpeg_time_limits().image = 500ms;
  struct Case {
    const char* name;
    std::string body;
    const char* skip;
    std::size_t runs;        // ffmpeg runs in all
    std::size_t from_ffmpeg;  // thumbnails that name their source, of three
  };
  // The body runs after the script has recorded itself, so failed runs are counted too: one shared
  // run and three single ones make 4. $inputs is above 1 only in the shared run. When that run
  // succeeds but leaves one output out, the picture goes to a decoder without a second run, hence
  // 1 run and 2 thumbnails from ffmpeg.
  const std::vector<Case> cases{
           {"the shared run fails: each picture runs alone", "[ \"$inputs\" -gt 1 ] && exit 1", "0", 4, 3},
           {"the shared run hangs: each picture runs alone", "[ \"$inputs\" -gt 1 ] && exec sleep 30", "0", 4, 3},
           {"one picture is not written: it is decoded in process", "", "2", 1, 2},
           {"every run fails: the decoders make them all", "exit 1", "0", 4, 0},
  };
  for (std::size_t n = 0; n < cases.size(); ++n) {
    const auto& c = cases[n];
    // Runs of the case before must not be counted; write_mapping_ffmpeg makes the folder again.
    fs::remove_all(bin() / "runs");
    write_mapping_ffmpeg(bin(), c.body);
    // The script inherits this from the environment. Outputs are counted from 1, so "0" skips
    // none.
    testing::ScopedEnv skip("SKIP", c.skip);
    std::vector<media::ImageThumbnailRequest> requests;
    for (int i = 0; i < 3; ++i) {
      // The case number in the name gives each case new sources, so no thumbnail is found in the
      // cache from an earlier case.
      const auto photo = dir.path() / fmt::format("case{}-{}.jpg", n, i);
      testing::write_picture(photo, 80, 40);
      requests.push_back({photo.string(), 40, "jpg", 80});
    }
    const auto answers = media::image_thumbnails(*cache, requests, bin() / "ffmpeg", std::nullopt);
    ASSERT_EQ(answers.size(), 3u) << c.name;
    std::size_t from_ffmpeg = 0;
    for (std::size_t i = 0; i < 3; ++i) {
      ASSERT_TRUE(answers[i]) << c.name << ": " << answers[i].error();
      const auto bytes = testing::file_bytes(*answers[i]);
      // The script writes its source's name, which is no picture. Any other content must be a real
      // picture from a decoder, and 80 x 40 fitted into 40 is 40 x 20.
      if (bytes == "file:" + requests[i].path) {
        ++from_ffmpeg;
      } else {
        EXPECT_EQ(testing::picture_size(*answers[i]), (media::PixelSize{40, 20})) << c.name;
      }
    }
    EXPECT_EQ(from_ffmpeg, c.from_ffmpeg) << c.name;
    EXPECT_EQ(recorded_runs().size(), c.runs) << c.name;
    // The published thumbnails share this folder. No temporary file may be left beside them,
    // however the run ended.
    for (const auto& file : files_in(fs::path(*answers[0]).parent_path())) {
      EXPECT_EQ(file.filename().string().find(".tmp."), std::string::npos) << c.name << ": " << file;
    }
  }
}

TEST_F(MediaCommands, AnImageThumbnailIsMadeOnceAndThenAnsweredFromTheCache) {
  testing::write_picture(dir.path() / "a.png", 128, 64);
  // No ffmpeg has been written into bin, so a decoder makes this JPEG. 128 x 64 fitted into 64 is
  // 64 x 32.
  const auto first = unquoted(thumbnail_request("get_image_thumbnail_cmd", dir.path() / "a.png"));
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(testing::picture_size(first), (media::PixelSize{64, 32}));
  EXPECT_EQ(fs::path(first).parent_path().filename(), "1");
  EXPECT_EQ(fs::path(first).parent_path().parent_path().filename(), "image-thumb");

  // A hit answers the published file as it is, without making it again.
  std::ofstream(first, std::ios::binary) << "marker";
  EXPECT_EQ(unquoted(thumbnail_request("get_image_thumbnail_cmd", dir.path() / "a.png")), first);
  // Had the thumbnail been made again, a real picture would have replaced this text.
  EXPECT_EQ(testing::file_bytes(first), "marker");

  // A touched source has a new key.
  set_mtime(dir.path() / "a.png", 1'700'000'000);
  const auto touched = unquoted(thumbnail_request("get_image_thumbnail_cmd", dir.path() / "a.png"));
  EXPECT_NE(touched, first);
  EXPECT_EQ(testing::picture_size(touched), (media::PixelSize{64, 32}));
}

TEST_F(MediaCommands, ThumbnailRequestsRefuseWhatIsNoFile) {
  EXPECT_EQ(thumbnail_request("get_image_thumbnail_cmd", dir.path()), "error: Path is not a file");
  EXPECT_EQ(thumbnail_request("get_image_thumbnail_cmd", dir.path() / "gone.png"),
            "error: Failed to stat file: No such file or directory (os error 2)");
  // The renames leave the file written as real.png under a .jpg name. Such a file is refused: the
  // decoder does not fall back to looking at its contents.
  testing::write_picture(dir.path() / "png-named.jpg", 8, 8);
  fs::rename(dir.path() / "png-named.jpg", dir.path() / "tmp");
  testing::write_picture(dir.path() / "real.png", 8, 8);
  fs::rename(dir.path() / "real.png", dir.path() / "png-named.jpg");
  EXPECT_TRUE(thumbnail_request("get_image_thumbnail_cmd", dir.path() / "png-named.jpg")
                  .starts_with("error: Failed to decode image: "));
  // bin holds no exiftool here, so nothing can take a preview out of the RAW file.
  std::ofstream(dir.path() / "shot.nef") << "raw";
  EXPECT_EQ(thumbnail_request("get_image_thumbnail_cmd", dir.path() / "shot.nef"),
            "error: No tooling available to decode RAW preview");
  // A negative size is refused as an argument. The 46 characters compared reach just into the
  // command's name.
  EXPECT_EQ(call("get_image_thumbnail_cmd", R"({"path":"/x","size":-1,"format":"jpg","quality":80})")
                .substr(0, 46),
            "error: invalid args `size` for command `get_im");
}

// A 4×4 picture asked for at 16383 pixels once took 2.5 GB, and an unknown format answered a JPEG.
TEST_F(MediaCommands, AThumbnailIsNeverLargerThanItsSourceAndItsSizeAndFormatAreChecked) {
  testing::write_picture(dir.path() / "tiny.png", 4, 4);
  testing::write_picture(dir.path() / "wide.png", 1000, 10);
  // A size is an upper bound. The 4 x 4 picture stays as it is at 512; 1000 x 10 at 512 gives a
  // height of 5.12, taken as 5; at 1 the height would be 0.01 and is held at one pixel.
  for (const auto& [name, size, expected] : std::vector<std::tuple<std::string, int, media::PixelSize>>{
           {"tiny.png", 512, {4, 4}}, {"tiny.png", 2, {2, 2}}, {"wide.png", 512, {512, 5}}, {"wide.png", 1, {1, 1}}}) {
    const auto path = unquoted(thumbnail_request("get_image_thumbnail_cmd", dir.path() / name, size, "png"));
    EXPECT_EQ(testing::picture_size(path), expected) << name << " " << size;
  }
  const std::string too_large = "error: Thumbnail size must be between 1 and 512 pixels, not 16383";
  const std::string unknown = "error: Unknown thumbnail format: it must be jpg, jpeg, png or webp";
  fs::create_directories(dir.path() / "album");
  testing::write_picture(dir.path() / "album" / "a.png", 4, 4);
  struct Case {
    fs::path path;
    int size;
    std::string format;
    std::string error;
  };
  // 0 and 513 lie just outside the allowed 1 to 512. An empty format counts as unknown and does
  // not stand for a default.
  for (const auto& c : std::vector<Case>{
           {dir.path() / "tiny.png", 16383, "png", too_large},
           {dir.path() / "tiny.png", 513, "jpg", "error: Thumbnail size must be between 1 and 512 pixels, not 513"},
           {dir.path() / "tiny.png", 0, "png", "error: Thumbnail size must be between 1 and 512 pixels, not 0"},
           {dir.path() / "tiny.png", 64, "gif", unknown},
           {dir.path() / "tiny.png", 64, "", unknown},
           {dir.path() / "frame.jpg", 64, "bmp", unknown},
       }) {
    EXPECT_EQ(thumbnail_request("get_image_thumbnail_cmd", c.path, c.size, c.format), c.error)
        << c.size << " " << c.format;
    // The folder command must refuse with the very same texts, even though the album holds a
    // picture it could use.
    EXPECT_EQ(thumbnail_request("get_folder_thumbnail_cmd", dir.path() / "album", c.size, c.format), c.error)
        << c.size << " " << c.format;
  }
}

TEST_F(MediaCommands, ARawFileIsThumbnailedThroughItsProxy) {
  fs::create_directories(dir.path() / "answers");
  // The fake exiftool takes its answers from files named after the tag. This one is the preview
  // inside the RAW file, 1200 x 800, so a thumbnail of 96 is 96 x 64.
  testing::write_picture(dir.path() / "answers" / "PreviewImage", 1200, 800);
  testing::write_fake_exiftool(bin(), dir.path() / "answers");
  std::ofstream(dir.path() / "DSC_0001.NEF") << "raw";
  const auto thumbnail =
      unquoted(thumbnail_request("get_image_thumbnail_cmd", dir.path() / "DSC_0001.NEF", 96, "png"));
  ASSERT_FALSE(thumbnail.empty());
  EXPECT_EQ(testing::picture_size(thumbnail), (media::PixelSize{96, 64}));
  EXPECT_EQ(fs::path(thumbnail).parent_path().parent_path().filename(), "image-thumb");
  // The proxy stays in the media-proxies namespace for the next size.
  const auto proxies = files_in(fs::path(thumbnail).parent_path().parent_path().parent_path().parent_path() /
                                "media-proxies" / "raw-proxy" / "2");
  ASSERT_EQ(proxies.size(), 1u);
  // The proxy is the embedded preview byte for byte; it is not encoded a second time.
  EXPECT_TRUE(testing::file_bytes(proxies[0]) == testing::file_bytes(dir.path() / "answers" / "PreviewImage"));
  EXPECT_EQ(testing::picture_size(
                unquoted(thumbnail_request("get_image_thumbnail_cmd", dir.path() / "DSC_0001.NEF", 48, "png"))),
            (media::PixelSize{48, 32}));
}

TEST_F(MediaCommands, FormatsChooseTheExtensionAndWebPFindsItsJpegFallback) {
  testing::write_picture(dir.path() / "a.png", 40, 40);
  // Format names are read without regard to case, and both spellings of JPEG publish a .jpg file.
  for (const auto& [format, ext] : std::vector<std::pair<std::string, std::string>>{
           {"PNG", ".png"}, {"webp", ".webp"}, {"WebP", ".webp"}, {"jpeg", ".jpg"}, {"JPG", ".jpg"}}) {
    const auto path = unquoted(thumbnail_request("get_image_thumbnail_cmd", dir.path() / "a.png", 32, format));
    EXPECT_EQ(fs::path(path).extension(), ext) << format;
  }
  // A WebP request whose .webp is missing takes the key's .jpg.
  const auto webp = unquoted(thumbnail_request("get_image_thumbnail_cmd", dir.path() / "a.png", 48, "webp"));
  const fs::path jpg = fs::path(webp).replace_extension(".jpg");
  fs::rename(webp, jpg);
  // The answered path is the .jpg itself, which shows that the fallback is looked up under the
  // same key and that no new .webp was made.
  EXPECT_EQ(unquoted(thumbnail_request("get_image_thumbnail_cmd", dir.path() / "a.png", 48, "webp")), jpg.string());
}

TEST_F(MediaCommands, FfmpegMakesJpegThumbnailsWithOnlyTheFileProtocol) {
  testing::write_fake_ffmpeg(bin(), dir.path() / "frame.jpg");
  // The name looks like an option, so it must reach ffmpeg only behind "file:" and a full path.
  testing::write_picture(dir.path() / "-i.png", 100, 100);
  const auto path = unquoted(thumbnail_request("get_image_thumbnail_cmd", dir.path() / "-i.png", 256, "jpg", 80));
  ASSERT_FALSE(path.empty());
  EXPECT_TRUE(testing::file_bytes(path) == testing::file_bytes(dir.path() / "frame.jpg"));
  const auto runs = recorded_runs();
  ASSERT_EQ(runs.size(), 1u);
  // The arguments, one a line and in order. Options before -i belong to the input, those after it
  // to the output, so the first -threads limits the decoder and the second the encoder. The
  // whitelist lets the input open nothing but files, min(iw,256) prevents enlarging, and a PNG
  // gets no -lowres.
  const std::string prefix = "-hide_banner\n-loglevel\nerror\n-nostdin\n-y\n-filter_threads\n1\n"
                             "-protocol_whitelist\nfile\n-threads\n1\n-i\nfile:" +
                             (dir.path() / "-i.png").string() +
                             "\n-vf\nscale='min(iw,256)':'min(ih,256)':force_original_aspect_ratio=decrease\n-frames:v\n1\n"
                             "-q:v\n8\n-threads\n1\n";
  EXPECT_EQ(runs[0].substr(0, prefix.size()), prefix);
  // ffmpeg writes under a temporary name and not under the one that is published, so a broken run
  // leaves no half-written thumbnail there.
  EXPECT_NE(runs[0].find(".tmp."), std::string::npos);

  // PNG output never asks ffmpeg.
  unquoted(thumbnail_request("get_image_thumbnail_cmd", dir.path() / "-i.png", 256, "png", 80));
  EXPECT_EQ(recorded_runs().size(), 1u);

  // A JPEG is decoded at the smallest reduced size that holds the thumbnail.
  struct Case {
    std::uint32_t width, height, size;
    const char* lowres;
  };
  // Each -lowres step halves both sides, up to 1/8. 4000 x 3000 at 1/8 is 500 x 375 and holds 256
  // x 192. 1000 x 800 stops at 1/2, since 1/4 is only 250 wide. 1024 x 200 at 1/4 is exactly 256
  // wide. 300 x 3000 goes by its height, 375 at 1/8. 500 x 400 would fall to 250 at 1/2 and is
  // decoded whole.
  for (const auto& c : {Case{4000, 3000, 256, "3"}, Case{1000, 800, 256, "1"}, Case{1024, 200, 256, "2"},
                        Case{300, 3000, 256, "3"}, Case{500, 400, 256, ""}}) {
    const auto jpeg = dir.path() / fmt::format("p{}x{}.jpg", c.width, c.height);
    testing::write_picture(jpeg, c.width, c.height);
    unquoted(thumbnail_request("get_image_thumbnail_cmd", jpeg, c.size, "jpg", 80));
    std::string run;
    // Runs of earlier pictures are recorded too, so this picture's run is found by its path.
    for (const auto& each : recorded_runs()) {
      if (each.find(jpeg.string()) != std::string::npos) run = each;
    }
    // Without a reduction, -i must follow -threads directly; this catches a -lowres that should
    // not be there.
    const std::string expected = *c.lowres == 0 ? "-threads\n1\n-i\n"
                                                : std::string("-threads\n1\n-lowres\n") + c.lowres + "\n-i\n";
    EXPECT_NE(run.find(expected), std::string::npos) << c.width << "x" << c.height << ": " << run;
  }
}

TEST_F(MediaCommands, AFailingOrHangingFfmpegFallsBackToTheDecoders) {
  testing::write_picture(dir.path() / "a.png", 100, 50);
  // The script fails after it has started, so the answer must come from a decoder: 50 x 25 from
  // the source, not the 32 x 16 of frame.jpg.
  testing::write_fake_ffmpeg(bin(), dir.path() / "frame.jpg", "exit 3");
  auto path = unquoted(thumbnail_request("get_image_thumbnail_cmd", dir.path() / "a.png", 50));
  EXPECT_EQ(testing::picture_size(path), (media::PixelSize{50, 25}));

  media::ffmpeg_time_limits().image = 300ms;
  // The script starts a child, writes down its process id and waits for it. Killing only the shell
  // would leave that child running.
  testing::write_fake_ffmpeg(bin(), dir.path() / "frame.jpg",
                             "sleep 30 & echo $! > '" + (dir.path() / "child.pid").string() + "'; wait");
  const auto started = std::chrono::steady_clock::now();
  // Size 40 is a new key; 50 would be answered from the cache without starting ffmpeg.
  path = unquoted(thumbnail_request("get_image_thumbnail_cmd", dir.path() / "a.png", 40));
  // The bound is far above the 300 ms limit and far below the 30 seconds the script would sleep.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
  EXPECT_EQ(testing::picture_size(path), (media::PixelSize{40, 20}));
  // The whole process group went with it: nothing it started outlives the limit.
  const int child = std::stoi(testing::file_bytes(dir.path() / "child.pid"));
  EXPECT_TRUE(gone_or_zombie(child));
}

TEST_F(MediaCommands, VideoThumbnailsNeedFfmpegUnlessCached) {
  // This is no real video. The fake ffmpeg copies its frame, so the contents do not matter.
  std::ofstream(dir.path() / "clip.mp4") << "video";
  EXPECT_EQ(thumbnail_request("get_video_thumbnail_cmd", dir.path() / "clip.mp4"),
            "error: FFmpeg is not available. Please download it from Settings.");
  testing::write_fake_ffmpeg(bin(), dir.path() / "frame.jpg");
  const auto path = unquoted(thumbnail_request("get_video_thumbnail_cmd", dir.path() / "clip.mp4"));
  EXPECT_EQ(fs::path(path).parent_path().parent_path().filename(), "video-thumb");
  // With ffmpeg gone the thumbnail is still answered, so the cache is asked before the tool is
  // required.
  fs::remove(bin() / "ffmpeg");
  EXPECT_EQ(unquoted(thumbnail_request("get_video_thumbnail_cmd", dir.path() / "clip.mp4")), path);

  media::ffmpeg_time_limits().video = 200ms;
  testing::write_fake_ffmpeg(bin(), dir.path() / "frame.jpg", "exec sleep 30");
  // A second source is needed, as clip.mp4 would be a hit.
  std::ofstream(dir.path() / "other.mp4") << "video";
  // A video has no decoder to fall back on, so the failure of ffmpeg is itself the answer.
  EXPECT_EQ(thumbnail_request("get_video_thumbnail_cmd", dir.path() / "other.mp4"),
            "error: ffmpeg thumbnail generation timed out");
  // The script kills itself, which must be reported as a signal and not as an exit code. The same
  // video is asked for again here and below: a failure is not stored, and each call starts a new
  // run.
  testing::write_fake_ffmpeg(bin(), dir.path() / "frame.jpg", "kill -9 $$");
  EXPECT_EQ(thumbnail_request("get_video_thumbnail_cmd", dir.path() / "other.mp4"),
            "error: ffmpeg exited with status: signal: 9");
  testing::write_fake_ffmpeg(bin(), dir.path() / "frame.jpg", "exit 1");
  EXPECT_EQ(thumbnail_request("get_video_thumbnail_cmd", dir.path() / "other.mp4"),
            "error: ffmpeg exited with status: exit code: 1");
  // The timed-out, killed and failed runs must not leave temporary files beside the published one.
  for (const auto& file : files_in(fs::path(path).parent_path())) {
    EXPECT_EQ(file.filename().string().find(".tmp."), std::string::npos) << file;
  }
}

TEST_F(MediaCommands, AnFfmpegRunPastOneACoreWaitsForAPass) {
  const fs::path release = dir.path() / "release";
  // Each run stays busy, and keeps its pass, until the test creates the release file.
  testing::write_fake_ffmpeg(bin(), dir.path() / "frame.jpg",
                             "while [ ! -e '" + release.string() + "' ]; do sleep 0.02; done");
  const auto passes = std::size_t(media::ThumbnailGenerationGate::passes());
  std::vector<std::future<Result<std::string>>> runs;
  // The bound is inclusive, so one run more than there are passes is started. Each has its own
  // video, since requests for one key would share a run.
  for (std::size_t i = 0; i <= passes; ++i) {
    const auto video = dir.path() / fmt::format("v{}.mp4", i);
    std::ofstream(video) << i;
    runs.push_back(std::async(std::launch::async, [this, video] {
      return media::video_thumbnail(*cache, video.string(), 64, "jpg", 80, bin() / "ffmpeg");
    }));
  }
  // Waits up to 5 seconds for the passes to fill. The pause after it gives a surplus run time to
  // show itself, as its absence could not be seen at once.
  for (int i = 0; i < 500 && recorded_runs().size() < passes; ++i) std::this_thread::sleep_for(10ms);
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(recorded_runs().size(), passes);
  EXPECT_EQ(media::thumbnail_generation_gate().passes_out(), int(passes));
  // Checks before this line must not leave the test early: a future from std::async waits when
  // destroyed, and the scripts are waiting for this file.
  std::ofstream(release) << "go";
  for (auto& run : runs) EXPECT_TRUE(run.get()) << "a run failed";
  // The surplus run started once a pass came back, and at the end no pass may be left out.
  EXPECT_EQ(recorded_runs().size(), passes + 1);
  EXPECT_EQ(media::thumbnail_generation_gate().passes_out(), 0);
}

TEST_F(MediaCommands, TwoRequestsForOneKeyPublishOneWholeFile) {
  // The pause keeps the first run going while the second request arrives, so the two really
  // overlap.
  testing::write_fake_ffmpeg(bin(), dir.path() / "frame.jpg", "sleep 0.3");
  testing::write_picture(dir.path() / "a.jpg", 64, 64);
  auto generate = [this] {
    return media::image_thumbnail(*cache, (dir.path() / "a.jpg").string(), 32, "jpg", 80, bin() / "ffmpeg",
                                  std::nullopt);
  };
  auto first = std::async(std::launch::async, generate);
  auto second = std::async(std::launch::async, generate);
  const auto a = first.get(), b = second.get();
  ASSERT_TRUE(a && b);
  EXPECT_EQ(*a, *b);
  // One recorded run for two equal answers: the second request did not start its own.
  EXPECT_EQ(recorded_runs().size(), 1u);
  EXPECT_TRUE(testing::file_bytes(*a) == testing::file_bytes(dir.path() / "frame.jpg"));
  // A single file in the folder means neither a temporary file nor a second copy was left.
  EXPECT_EQ(files_in(fs::path(*a).parent_path()).size(), 1u);
}

TEST_F(MediaCommands, PdfFirstPagesAreStoredOnceAndFoundByTheirKey) {
  std::ofstream(dir.path() / "doc.pdf") << "%PDF-1.4";
  const std::string jpeg = testing::file_bytes(dir.path() / "frame.jpg");
  // The body is the raw JPEG, so path, size and quality travel as headers. The path is
  // percent-encoded; here its leading slash becomes %2F and substr(1) drops the plain one.
  auto save = [&](const std::string& bytes, const std::string& quality) {
    shell::Headers headers;
    headers.add("X-Quorex-Path", "%2F" + (dir.path() / "doc.pdf").string().substr(1));
    headers.add("X-Quorex-Size", "256");
    headers.add("X-Quorex-Quality", quality);
    return shown(app.call("save_pdf_thumbnail_cmd", shell::Bytes(bytes.begin(), bytes.end()), nullptr, headers));
  };
  auto resolve = [&](int size, int quality) {
    return call("try_resolve_pdf_thumbnail_cmd", fmt::format(R"({{"path":{},"size":{},"quality":{}}})",
                                                             json_text((dir.path() / "doc.pdf").string()), size,
                                                             quality));
  };
  // Looking a page up does not make it: before the first save the answer is null, not an error.
  EXPECT_EQ(resolve(256, 80), "null");
  EXPECT_EQ(save("", "80"), "error: PDF thumbnail bytes are empty");
  EXPECT_EQ(save("<html>", "80"), "error: PDF thumbnail bytes are not a JPEG image");
  // The bytes are good here, so it is the quality of 300 that is refused.
  EXPECT_TRUE(save(jpeg, "300").starts_with("error: "));
  const auto stored = unquoted(save(jpeg, "80"));
  ASSERT_FALSE(stored.empty());
  EXPECT_TRUE(testing::file_bytes(stored) == jpeg);
  EXPECT_EQ(unquoted(resolve(256, 80)), stored);
  // Size and quality both belong to the key, so a stored page is not given out for another size or
  // quality.
  EXPECT_EQ(resolve(512, 80), "null");
  EXPECT_EQ(resolve(256, 90), "null");
  // A second save keeps the first file.
  EXPECT_EQ(unquoted(save(jpeg.substr(0, 3) + "other", "80")), stored);
  // The second save's bytes began like the JPEG and were not refused, yet the file still holds
  // those of the first.
  EXPECT_TRUE(testing::file_bytes(stored) == jpeg);
  EXPECT_EQ(call("try_resolve_pdf_thumbnail_cmd", fmt::format(R"({{"path":{},"size":1,"quality":1}})",
                                                              json_text(dir.path().string()))),
            "error: Path is not a file");
}

TEST_F(MediaCommands, FolderThumbnailsPreferACoverAndElseComposeAMosaic) {
  const auto folder = dir.path() / "album";
  fs::create_directories(folder);
  auto request = [&](int size) {
    return call("get_folder_thumbnail_cmd", fmt::format(R"({{"path":{},"size":{},"format":"png","quality":80}})",
                                                        json_text(folder.string()), size));
  };
  std::ofstream(folder / "notes.txt") << "x";
  // A folder without pictures is no error: the path is empty and the kind is still "mosaic".
  EXPECT_EQ(request(64), R"({"path":"","kind":"mosaic"})");
  testing::write_picture(folder / "b.png", 20, 10);
  testing::write_picture(folder / "A.jpg", 10, 20);
  const auto mosaic = json::parse(request(64)).value();
  EXPECT_EQ(mosaic["kind"], "mosaic");
  const std::string mosaic_path = mosaic["path"].get<std::string>();
  EXPECT_TRUE(mosaic_path.ends_with(".folder.png"));
  // The mosaic fills the whole square asked for, although its two pictures are only 20 x 10 and 10
  // x 20.
  EXPECT_EQ(testing::picture_size(mosaic_path), (media::PixelSize{64, 64}));
  EXPECT_EQ(json::parse(request(64)).value()["path"], mosaic_path);

  // The cover is found whatever the case of its name, and it wins even though a mosaic for this
  // folder and size is already stored.
  testing::write_picture(folder / "Cover.JPG", 30, 30);
  const auto cover = json::parse(request(64)).value();
  EXPECT_EQ(cover["kind"], "folder-image");
  // A cover is answered as an ordinary image thumbnail, so it lies in that namespace and not among
  // the mosaics.
  EXPECT_EQ(fs::path(cover["path"].get<std::string>()).parent_path().parent_path().filename(), "image-thumb");
  EXPECT_EQ(call("get_folder_thumbnail_cmd", fmt::format(R"({{"path":{},"size":1,"format":"png","quality":1}})",
                                                         json_text((folder / "b.png").string()))),
            "error: Path is not a directory");
}

TEST_F(MediaCommands, ClearingTheCacheEmptiesEveryNamespace) {
  testing::write_picture(dir.path() / "a.png", 16, 16);
  const auto before = unquoted(thumbnail_request("get_image_thumbnail_cmd", dir.path() / "a.png"));
  ASSERT_TRUE(fs::exists(before));
  EXPECT_EQ(call("clear_thumbnails_cache_cmd", "{}"), "null");
  EXPECT_FALSE(fs::exists(before));
  const auto after = unquoted(thumbnail_request("get_image_thumbnail_cmd", dir.path() / "a.png"));
  // Source and request are unchanged, yet the path differs, so a path remembered from before the
  // clearing does not name the new file.
  EXPECT_NE(after, before);
  EXPECT_TRUE(fs::exists(after));
  EXPECT_EQ(call("clear_thumbnails_cache_cmd", "{}"), "null");
  // Two clearings leave one generation folder: the earlier ones are removed and do not pile up.
  EXPECT_EQ(files_in(env.cache() / "artifact-cache" / "generations").size(), 1u);
}

// A 4 × 2 texture of B8G8R8A8 pixels without a DX10 header: blue, green, red, alpha.
void write_dds(const fs::path& path) {
  // The four magic bytes and the 124-byte header make 128. Fields that are not put below stay
  // zero.
  std::string file(128, '\0');
  // Copies the number in the machine's own byte order; DDS wants little-endian, so this fits a
  // little-endian machine.
  auto put = [&](std::size_t at, std::uint32_t v) { std::memcpy(&file[at], &v, 4); };
  std::memcpy(file.data(), "DDS ", 4);
  put(4, 124);
  put(12, 2);
  put(16, 4);
  put(76, 32);
  put(80, 0x41);
  put(88, 32);
  put(92, 0xff0000);
  put(96, 0xff00);
  put(100, 0xff);
  put(104, 0xff000000);
  // Eight equal pixels for 4 x 2. The length is given explicitly, so the string does not depend on
  // a terminator.
  for (int i = 0; i < 8; ++i) file += std::string("\x10\x20\xf0\xff", 4);
  std::ofstream(path, std::ios::binary) << file;
}

TEST_F(MediaCommands, DdsTexturesGetAFullSizePngAndThumbnails) {
  // The upper-case extension must be recognised as well.
  write_dds(dir.path() / "wall.DDS");
  const auto body = fmt::format(R"({{"path":{}}})", json_text((dir.path() / "wall.DDS").string()));
  const auto png = unquoted(call("decode_dds_cmd", body));
  ASSERT_FALSE(png.empty());
  EXPECT_EQ(testing::picture_size(png), (media::PixelSize{4, 2}));
  EXPECT_EQ(fs::path(png).parent_path().parent_path().filename(), "dds-preview");
  const auto pixels = media::image_pixels(*media::open_image_by_extension(png)).value();
  // The texture stores blue first and the decoded picture red first, so 10 20 f0 ff must come out
  // as f0 20 10 ff.
  EXPECT_EQ(std::vector<int>(pixels.begin(), pixels.begin() + 4), (std::vector<int>{0xf0, 0x20, 0x10, 0xff}));
  std::ofstream(png, std::ios::binary) << "marker";
  EXPECT_EQ(unquoted(call("decode_dds_cmd", body)), png);

  const auto thumbnail = unquoted(thumbnail_request("get_image_thumbnail_cmd", dir.path() / "wall.DDS", 2, "png"));
  EXPECT_EQ(testing::picture_size(thumbnail), (media::PixelSize{2, 1}));
  std::ofstream(dir.path() / "bad.dds") << "not a texture";
  EXPECT_TRUE(call("decode_dds_cmd", fmt::format(R"({{"path":{}}})", json_text((dir.path() / "bad.dds").string())))
                  .starts_with("error: Invalid DDS: "));
}

// This app is never given a cache. The arguments are well formed, so each command must report the
// missing cache and not anything about the path /x.
TEST(MediaCommandsWithoutCache, AnswerThatTheCacheIsNotActive) {
  testing::TestApp app;
  for (const auto& [name, body] : std::vector<std::pair<std::string, std::string>>{
           {"get_image_thumbnail_cmd", R"({"path":"/x","size":1,"format":"jpg","quality":1})"},
           {"get_video_thumbnail_cmd", R"({"path":"/x","size":1,"format":"jpg","quality":1})"},
           {"try_resolve_pdf_thumbnail_cmd", R"({"path":"/x","size":1,"quality":1})"},
           {"get_app_icon_cmd", R"({"path":"/x","size":1})"},
           {"get_folder_thumbnail_cmd", R"({"path":"/x","size":1,"format":"jpg","quality":1})"},
           {"decode_dds_cmd", R"({"path":"/x"})"},
           {"clear_thumbnails_cache_cmd", "{}"}}) {
    EXPECT_EQ(shown(app.call_json(name, body)), "error: Artifact Cache is not active") << name;
  }
}

// A tile view's call starts ffmpeg processes for the configured thumbnails, two a pass, which
// then wait; with thumbnails off it starts none.
TEST_F(MediaCommands, PreparingThumbnailsStartsWaitingFfmpegsOfTheConfiguredKind) {
  // After the version check the script only reads its standard input, so it stays alive as a
  // waiting process until that input is closed.
  testing::write_executable(bin() / "ffmpeg",
                            "#!/bin/sh\nPATH=/usr/bin:/bin\n"
                            "if [ \"$1\" = -version ]; then echo 'ffmpeg version 6.0-fake'; exit 0; fi\n"
                            "exec cat >/dev/null\n");
  auto& pool = media::ffmpeg_pool();
  // The processes may come up after the command has answered, so their number is polled for up to
  // 5 seconds.
  const auto waiting_for = [&](std::size_t count) {
    for (int i = 0; i < 500 && pool.waiting() != count; ++i) std::this_thread::sleep_for(10ms);
    return pool.waiting() == count;
  };
  fs::create_directories(env.home());
  std::ofstream(env.home() / "config.toml") << "[thumbnails]\nenabled = false\n";
  EXPECT_EQ(call("prepare_image_thumbnails_cmd", "{}"), "null");
  std::this_thread::sleep_for(100ms);
  // The pool outlives the fixture and may have no kind or one from an earlier test. Comparing with
  // this test's own ffmpeg path tells whether this call started anything.
  EXPECT_FALSE(pool.kind() && pool.kind()->ffmpeg == bin() / "ffmpeg");

  // The file is replaced while the app runs, and the next call must follow it, so the settings are
  // not fixed at start.
  std::ofstream(env.home() / "config.toml") << "[thumbnails]\nsize = 320\nquality = 70\n";
  EXPECT_EQ(call("prepare_image_thumbnails_cmd", "{}"), "null");
  ASSERT_TRUE(pool.kind());
  // A camera photo of 4000 x 3000 read at 1/8 still holds 320 pixels.
  EXPECT_EQ(*pool.kind(), (media::PooledThumbnailKind{bin() / "ffmpeg", 320, 70, 3}));
  EXPECT_TRUE(waiting_for(2 * std::size_t(media::ThumbnailGenerationGate::passes()))) << pool.waiting();
}


}  // namespace
}  // namespace quorex::commands
