/*
 * Checks the path from an ffprobe report to video metadata fields. The first tests feed JSON text
 * straight to the parser and the field mapping. The fixture then installs shell scripts in place
 * of ffprobe, to check exit codes, arguments, working directory and the time limit without the
 * real tool. The last test runs real ffmpeg and ffprobe and is skipped when they are missing. In
 * the extractor's results a failed probe shows as an empty map, not as an error.
 */
#include "services/metadata/ffprobe.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "services/metadata/tool_discovery.h"
#include "services/metadata/video_metadata.h"
#include "support/record_reads.h"
#include "support/temp_dir.h"

namespace quorex::metadata {
namespace {

namespace fs = std::filesystem;

// Flattens the map into one string in its own order, so that a single comparison covers keys,
// values and the absence of others, and a failure prints the whole map.
std::string joined(const MetadataMap& fields) {
  std::string out;
  for (const auto& [key, value] : fields) out += (out.empty() ? "" : "; ") + key + "=" + value;
  return out;
}

// Parses and maps in one step. A refused report gives a text beginning with "refused: ", so it
// cannot pass for a report that has no fields, which gives an empty string.
std::string fields_of(std::string_view report) {
  auto output = parse_ffprobe_output(report);
  if (!output) return "refused: " + output.error().display();
  return joined(ffprobe_fields(*output));
}

TEST(FfprobeOutputForm, KeepsTheKnownKeysAndRefusesOtherTypes) {
  struct Case {
    const char* json;
    const char* expected;  // "ok" or the displayed error
  };
  // The messages are compared word for word, with their positions. For a value of the wrong type
  // the column is that of its last character: in {"streams":[{"width":"1920"}]} the text before
  // the value takes 21 characters and the value 6, hence 27. A struct may also be given as an
  // array of its fields in order, so [null,null] is accepted. Widths go up to 4294967295, the
  // largest 32-bit number, and one more is refused. Unknown keys are skipped, whatever they hold.
  const Case cases[] = {
      {"{}", "ok"},
      {R"({"streams":null,"format":null})", "ok"},
      {"", "EOF while parsing a value at line 1 column 0"},
      {"[null,null]", "ok"},
      {"[null]", "invalid length 1, expected struct FfprobeOutput with 2 elements at line 1 column 6"},
      {"[null,null,null]", "trailing characters at line 1 column 12"},
      {"{}\n", "ok"},
      {"{} {}", "trailing characters at line 1 column 4"},
      {"7", "invalid type: integer `7`, expected struct FfprobeOutput at line 1 column 1"},
      {R"({"streams":[{"width":1920,"height":1080}]})", "ok"},
      {R"({"streams":[{"width":"1920"}]})",
       "invalid type: string \"1920\", expected u32 at line 1 column 27"},
      {R"({"streams":[{"width":1920.0}]})",
       "invalid type: floating point `1920.0`, expected u32 at line 1 column 27"},
      {R"({"streams":[{"width":-0}]})", "invalid type: floating point `-0.0`, expected u32 at line 1 column 23"},
      {R"({"streams":[{"width":-1}]})", "invalid value: integer `-1`, expected u32 at line 1 column 23"},
      {R"({"streams":[{"width":4294967295}]})", "ok"},
      {R"({"streams":[{"width":4294967296}]})",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 31"},
      {R"({"format":{"duration":"12.5"}})", "ok"},
      {R"({"format":{"duration":12.5}})",
       "invalid type: floating point `12.5`, expected a string at line 1 column 26"},
      {R"({"format":{"tags":{"title":7}}})", "invalid type: integer `7`, expected a string at line 1 column 28"},
      {R"({"format":{"tags":null}})", "ok"},
      {R"({"streams":{}})", "invalid type: map, expected a sequence at line 1 column 11"},
      {R"({"streams":[null]})", "invalid type: null, expected struct FfprobeStream at line 1 column 16"},
      {R"({"streams":[{"codec_name":"h264","codec_name":"h264"}]})",
       "duplicate field `codec_name` at line 1 column 45"},
      {R"({"streams":[[null,null,null,null,null,null,null]]})", "ok"},
      {R"({"streams":[[null,null]]})",
       "invalid length 2, expected struct FfprobeStream with 7 elements at line 1 column 23"},
      {R"({"format":["1","2",null,null]})", "trailing characters at line 1 column 25"},
      {R"({"format":{"probe_score":100,"x":[{"y":[true,null,"z"]}],"tags":{}},"streams":[{"disposition":{"a":1},)"
       R"("index":0,"codec_type":"video"}],"chapters":[]})",
       "ok"},
  };
  for (const auto& c : cases) EXPECT_EQ(testing::text_result<FfprobeOutput>(c.json), c.expected) << c.json;
}

TEST(FfprobeOutputForm, KeepsStreamOrderAndTheLaterOfTwoEqualTags) {
  auto output = parse_ffprobe_output(
      R"({"streams":[{"codec_type":"video","width":1920,"height":1080,"tags":{"title":"a","title":"b"}},)"
      R"({"codec_name":"x"},{"codec_type":"video","codec_name":"second"}],"format":{"duration":"12.5"}})");
  // The lines below dereference the output, so the test has to stop here if the report was
  // refused.
  ASSERT_TRUE(output) << output.error().display();
  ASSERT_EQ(output->streams->size(), 3u);
  const auto& first = (*output->streams)[0];
  EXPECT_EQ(first.width, 1920u);
  EXPECT_EQ(first.height, 1080u);
  // Tags form a map in which the later of two equal keys wins, whereas a repeated struct field
  // such as codec_name is refused.
  EXPECT_EQ(first.tags->at("title"), "b");
  // A key missing from the report stays empty as an optional and does not become an empty string.
  EXPECT_EQ((*output->streams)[1].codec_type, std::nullopt);
  EXPECT_EQ((*output->streams)[2].codec_name, "second");
  EXPECT_EQ(output->format->duration, "12.5");
}

TEST(FfprobeFields, FrameRatesHaveThreeDecimalsAndBadRatesGiveNone) {
  struct Case {
    const char* rate;
    const char* expected;  // "" for none
  };
  // The quotient is rounded to three decimals: 30000/1001 is 29.97003 and gives "29.970". A lone
  // number counts as the rate itself. Zero, negative and non-finite results give none, including
  // 1e308/1e-308, where both parts are finite but the quotient overflows.
  const Case cases[] = {
      {"30000/1001", "29.970"}, {"25/1", "25.000"}, {"24", "24.000"},   {"1e1/2", "5.000"},
      {" 50 / 2 ", "25.000"},   {"+30/1", "30.000"}, {"0/0", ""},       {"N/A", ""},
      {"", ""},                 {"0/1", ""},         {"1/0", ""},       {"-25/1", ""},
      {"25/-1", ""},            {"0", ""},           {"abc", ""},       {"25/1/2", ""},
      {"inf", ""},              {"nan", ""},         {"1e308/1e-308", ""}, {"25fps", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(frame_rate_text(c.rate).value_or(""), c.expected) << c.rate;
}

TEST(FfprobeFields, MapsTheFirstVideoAndAudioStreamsAndTheFormat) {
  struct Case {
    const char* report;
    const char* expected;
  };
  // The first stream of each type counts, wherever it stands: audio comes before video in the
  // first case, and the later mjpeg and mp3 streams are ignored. An average rate of 0/0 falls back
  // to r_frame_rate, 24/1. Width appears only together with height, so 640 alone gives neither.
  // Stream types match by exact case, while tag names do not: "Comment" and "TITLE" are both
  // found.
  const Case cases[] = {
      {R"({"streams":[{"codec_type":"audio","codec_name":"aac","tags":{"title":"from audio"}},)"
       R"({"codec_type":"video","codec_name":" h264 ","width":1920,"height":1080,"avg_frame_rate":"0/0",)"
       R"("r_frame_rate":"24/1"},{"codec_type":"video","codec_name":"mjpeg"},{"codec_type":"audio","codec_name":"mp3"}],)"
       R"("format":{"duration":" 12.500000 ","bit_rate":"1500000"}})",
       "AudioCodec=aac; Bitrate=1500000; Duration=12.500000; FrameRate=24.000; Height=1080; VideoCodec=h264; "
       "Width=1920"},
      // Only audio: no video fields, and the audio stream's tags are not read.
      {R"({"streams":[{"codec_type":"audio","codec_name":"flac","tags":{"title":"t"}}],)"
       R"("format":{"duration":"3.0","bit_rate":"900"}})",
       "AudioCodec=flac; Bitrate=900; Duration=3.0"},
      {R"({"streams":[{"codec_type":"video","width":640,"avg_frame_rate":"30000/1001"}]})", "FrameRate=29.970"},
      {R"({"streams":[{"codec_type":"Video","codec_name":"h264"}]})", ""},
      {R"({"streams":[{"codec_type":"video","codec_name":"  ","avg_frame_rate":"N/A","r_frame_rate":"0/0"}],)"
       R"("format":{"duration":"","bit_rate":"  "}})",
       ""},
      // Format tags first, then the video stream's; a blank value leaves the field free.
      {R"({"streams":[{"codec_type":"video","tags":{"description":"from video","TITLE":"video title",)"
       R"("ENCODER":"Lavc","handler_name":"x"}}],"format":{"tags":{"Comment":"from format","title":"   ",)"
       R"("creation_time":"2024-01-02T03:04:05.000000Z"}}})",
       "CreationTime=2024-01-02T03:04:05.000000Z; Description=from format; Encoder=Lavc; Title=video title"},
      {R"({"format":{"tags":{"date":"2020","synopsis":"s","encoded_by":"e"}}})",
       "CreationTime=2020; Description=s; Encoder=e"},
      {R"({"format":{"tags":{"encoding_tool":" tool "}}})", "Encoder=tool"},
      {"{}", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(fields_of(c.report), c.expected) << c.report;
}

// A fake ffprobe on a temporary PATH: the script's body decides what it prints.
class FakeFfprobe : public ::testing::Test {
 protected:
  // Writes the script and returns the path that the search finds for it. A second call in the same
  // test replaces the first script.
  fs::path install(const std::string& body) {
    const fs::path bin = dir_.path() / "bin";
    fs::create_directories(bin);
    // The stream is a temporary, closed at the end of the statement. Linux refuses to execute a
    // file that is still open for writing.
    std::ofstream(bin / "ffprobe") << "#!/bin/sh\n" << body << "\n";
    fs::permissions(bin / "ffprobe", fs::perms::owner_all);
    auto found = find_on_search_path(bin.string(), "ffprobe");
    EXPECT_TRUE(found);
    return found.value_or(fs::path{});
  }
  // Stores a report for a script to print with cat, which keeps its quotes and odd bytes out of
  // the shell command.
  fs::path report(const std::string& name, const std::string& text) {
    const fs::path file = dir_.path() / name;
    std::ofstream(file, std::ios::binary) << text;
    return file;
  }
  fs::path dir() const { return dir_.path(); }

 private:
  testing::TempDir dir_;
};

TEST_F(FakeFfprobe, AnyFailedRunGivesAnEmptyMapAndOnlyTheLimitSetsTimedOut) {
  struct Case {
    const char* name;
    std::string body;
    std::string expected;
  };
  const std::string good = report("good.json", R"({"streams":[{"codec_type":"video","codec_name":"vp9"}]})").string();
  const std::string bad_utf8 = report("bad.json", std::string("{\"format\":{\"tags\":{\"title\":\"\xff\"}}}")).string();
  // The second and third scripts print a complete, valid report before they fail, so the way the
  // tool ended must outweigh its output. A single mistyped width loses the whole report, including
  // the codec name that was correct.
  const Case cases[] = {
      {"report", "cat '" + good + "'", "VideoCodec=vp9"},
      {"exit code 1", "cat '" + good + "'; exit 1", ""},
      {"killed by a signal", "cat '" + good + "'; kill -9 $$", ""},
      {"not UTF-8", "cat '" + bad_utf8 + "'", ""},
      {"width as text", R"(echo '{"streams":[{"codec_type":"video","codec_name":"vp9","width":"1"}]}')", ""},
      {"nothing printed", "true", ""},
  };
  for (const auto& c : cases) {
    const auto ffprobe = install(c.body);
    auto result = make_video_extractor(ffprobe)->extract_with_timeout(dir() / "clip.mp4");
    // A failed run still counts as a successful extraction, one that found no fields.
    ASSERT_TRUE(result) << c.name;
    EXPECT_EQ(joined(result->fields), c.expected) << c.name;
    EXPECT_FALSE(result->timed_out) << c.name;
  }
}

TEST_F(FakeFfprobe, PassesItsArgumentsAndAnAbsoluteFilePath) {
  const fs::path args = dir() / "args.txt";
  // The script appends each argument on a line of its own and then prints an empty object, so that
  // the run itself succeeds.
  const auto ffprobe = install("for a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + args.string() + "'; done\necho '{}'");
  const auto old_cwd = fs::current_path();
  // The working directory belongs to the whole process. It is changed just for the call and put
  // back before the checks, so that a failed one cannot leave it changed for later tests.
  fs::current_path(dir());
  auto result = run_ffprobe(ffprobe, "-clip.mp4");
  fs::current_path(old_cwd);
  EXPECT_FALSE(result.timed_out);
  std::ifstream in(args);
  std::string line, all;
  while (std::getline(in, line)) all += line + "|";
  // A name with a leading dash would be read as an option. Made absolute, it begins with a slash.
  EXPECT_EQ(all, "-v|quiet|-print_format|json|-show_format|-show_streams|" + (dir() / "-clip.mp4").string() + "|");

  // A relative program path is never run.
  fs::remove(args);
  // Moves to the directory that holds the script, where the bare name would resolve if it were
  // tried. The missing argument file then proves that nothing ran.
  fs::current_path(ffprobe.parent_path());
  result = run_ffprobe("ffprobe", dir() / "clip.mp4");
  fs::current_path(old_cwd);
  EXPECT_TRUE(result.fields.empty());
  EXPECT_FALSE(fs::exists(args));
}

TEST_F(FakeFfprobe, AHungProbeIsKilledAtItsLimitAndReportsTimedOut) {
  // The script writes the id of its background sleep here, as the test has no other way to find
  // that process.
  const fs::path child_pid = dir() / "child.pid";
  // The probe's own child must die with it.
  const auto ffprobe = install("sleep 30 & echo $! > '" + child_pid.string() + "'\nwait");
  const auto start = std::chrono::steady_clock::now();
  auto result = run_ffprobe(ffprobe, dir() / "clip.mp4", std::chrono::milliseconds(300));
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_TRUE(result.timed_out);
  EXPECT_TRUE(result.fields.empty());
  // The lower bound shows that the probe got its full time. The upper one lies far below the 30 s
  // sleep, so it fails if the call waits for the child to finish.
  EXPECT_GE(took, std::chrono::milliseconds(300));
  EXPECT_LT(took, std::chrono::seconds(5));
  std::string pid;
  std::ifstream(child_pid) >> pid;
  ASSERT_FALSE(pid.empty());
  // A missing status file means that the process is gone. A zombie, state Z, counts as dead too:
  // it has ended and is just waiting for its new parent to collect it.
  auto alive = [&] {
    std::ifstream status("/proc/" + pid + "/status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.starts_with("State:")) return line.find('Z') == std::string::npos;
    }
    return false;
  };
  // A killed process may take a moment to vanish, so this looks up to 100 times, 20 ms apart, for
  // about two seconds in all.
  for (int i = 0; i < 100 && alive(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const bool gone = !alive();
  EXPECT_TRUE(gone) << "the probe's child outlived the limit";
}

TEST(VideoExtractor, WithoutFfprobeGivesAnEmptyMap) {
  // The clip does not exist either, and the call must still succeed: with no tool there is nothing
  // to run.
  auto result = make_video_extractor(std::nullopt)->extract_with_timeout("/nonexistent/clip.mp4");
  ASSERT_TRUE(result);
  EXPECT_TRUE(result->fields.empty());
  EXPECT_FALSE(result->timed_out);
}

TEST(VideoExtractor, RealFfprobeReadsAClipThatFfmpegMade) {
  // getenv returns null for an unset variable, and a string cannot be built from null, so an empty
  // path list takes its place.
  auto ffprobe = find_on_search_path(std::getenv("PATH") ? std::getenv("PATH") : "", "ffprobe");
  if (!ffprobe || !find_on_search_path(std::getenv("PATH"), "ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
  testing::TempDir dir;
  const fs::path clip = dir.path() / "clip.mp4";
  // Size, rate and codecs are fixed here because the checks below expect them exactly. The comment
  // tag is expected back as Description.
  const std::string command =
      "ffmpeg -v error -y -f lavfi -i testsrc=size=320x240:rate=25:duration=1 -f lavfi -i "
      "sine=frequency=440:duration=1 -c:v mpeg4 -c:a aac -shortest -metadata title='A clip' "
      "-metadata comment='Made for a test' '" + clip.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  auto result = make_video_extractor(*ffprobe)->extract_with_timeout(clip);
  ASSERT_TRUE(result);
  EXPECT_FALSE(result->timed_out);
  const auto& f = result->fields;
  // Looks before reading, since at() throws on a missing key. An absent field then fails as an
  // empty string and the remaining checks still run.
  EXPECT_EQ(f.count("Width") ? f.at("Width") : "", "320");
  EXPECT_EQ(f.count("Height") ? f.at("Height") : "", "240");
  EXPECT_EQ(f.count("VideoCodec") ? f.at("VideoCodec") : "", "mpeg4");
  EXPECT_EQ(f.count("AudioCodec") ? f.at("AudioCodec") : "", "aac");
  EXPECT_EQ(f.count("FrameRate") ? f.at("FrameRate") : "", "25.000");
  EXPECT_EQ(f.count("Title") ? f.at("Title") : "", "A clip");
  EXPECT_EQ(f.count("Description") ? f.at("Description") : "", "Made for a test");
  EXPECT_TRUE(f.count("Encoder")) << joined(f);
  ASSERT_TRUE(f.count("Duration")) << joined(f);
  // Sound is encoded in frames of fixed size that need not end at exactly one second, so the
  // duration is compared with a margin.
  EXPECT_NEAR(std::stod(f.at("Duration")), 1.0, 0.1);
  // The encoder decides the exact bitrate, so only its presence is checked.
  EXPECT_TRUE(f.count("Bitrate")) << joined(f);
}

}  // namespace
}  // namespace quorex::metadata
