/*
 * Sends JSON calls to the metadata commands in a test app and compares the reply text, the lane
 * counters and the timing events caught by a recording sink. The fixture connects the sink before
 * each test, but every test sets up the service itself, so the state before activation can be
 * tested too. The external tool is played by a shell script whose log shows when its runs began
 * and ended. Counters and events add up over a test, so many checks depend on the order of the
 * requests before them.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <future>
#include <thread>

#include "artifact_cache/artifact_cache.h"
#include "commands/metadata_commands.h"
#include "json/read.h"
#include "services/files/file_stat.h"
#include "services/metadata/audio_metadata.h"
#include "services/metadata/exiftool_metadata.h"
#include "services/metadata/file_system_metadata.h"
#include "services/metadata/image_metadata.h"
#include "services/metadata/metadata_service.h"
#include "services/metadata/video_metadata.h"
#include "support/recording_sink.h"
#include "support/temp_dir.h"
#include "support/test_app.h"

namespace quorex::commands {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::shown;

// Binary mode keeps the file exactly as long as `bytes`, which the `fileSize` checks count on. The
// stream closes on return, so a command called next reads the whole content.
void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

std::string read_text(const fs::path& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A stand-in ExifTool: logs each run's start and end to `runs.log`, takes `delay` seconds.
fs::path fake_exiftool(const fs::path& bin, const std::string& delay) {
  fs::create_directories(bin);
  const auto path = bin / "exiftool";
  // A call with `-ver` answers at once and logs nothing, so a version query never counts as a run.
  // In other calls the fifth argument is taken as the file's path: it goes into both log lines and
  // into `SourceFile`. The script needs its execute bit, set below, to be started as a program.
  write_file(path, "#!/bin/sh\n"
                   "if [ \"$1\" = -ver ]; then echo 12.76; exit 0; fi\n"
                   "echo \"start $5\" >> \"" + (bin / "runs.log").string() + "\"\n"
                   "sleep " + delay + "\n"
                   "echo \"end $5\" >> \"" + (bin / "runs.log").string() + "\"\n"
                   "printf '[{\"SourceFile\":\"%s\",\"Model\":\"Fake EOS\",\"ImageWidth\":6000}]' \"$5\"\n");
  ::chmod(path.c_str(), 0755);
  return path;
}

class FileMetadataCommands : public ::testing::Test {
 protected:
  void SetUp() override { app_.app().set_events(&sink_); }

  // Builds the registry by hand instead of searching for tools, so ExifTool takes part just when a
  // test passes a path. `limit` bounds an ExifTool run; the default of 15s is far above the 0.3s
  // one test lets the fake sleep. A failed ASSERT_TRUE leaves this helper, not the test that
  // called it.
  void activate(std::optional<fs::path> exiftool = std::nullopt, std::chrono::milliseconds limit = 15s) {
    auto registry = std::make_shared<metadata::MetadataExtractorRegistry>();
    registry->extractors.push_back(metadata::make_video_extractor(std::nullopt));
    registry->extractors.push_back(metadata::make_exiftool_extractor(exiftool, limit));
    registry->extractors.push_back(metadata::make_image_extractor());
    registry->extractors.push_back(metadata::make_audio_extractor());
    registry->extractors.push_back(metadata::make_file_system_extractor());
    ASSERT_TRUE(app_.app().manage(metadata::new_metadata_service_state({}, registry)));
    ASSERT_TRUE(app_.app().manage(*artifact_cache::activate_artifact_cache(dir_.path() / "cache")));
  }

  // The service as start-up builds it, with the tools found on `search_path` alone.
  void activate_from_path(const fs::path& search_path) {
    metadata::ToolSearch search;
    search.search_path = search_path.string();
    auto tools = metadata::discover_metadata_tools(search);
    // Checked before `tools` is moved into the state below, as its content can't be relied on
    // afterwards.
    ASSERT_TRUE(tools.exiftool);
    ASSERT_TRUE(app_.app().manage(metadata::new_metadata_service_state(std::move(tools))));
    ASSERT_TRUE(app_.app().manage(*artifact_cache::activate_artifact_cache(dir_.path() / "cache")));
  }

  // `extra` is pasted in before the closing brace, so it must be empty or begin with a comma, as
  // `,"expectedSize":5` does. The path goes through the JSON writer, which escapes quotes and
  // backslashes.
  std::string request(const fs::path& path, const std::string& extra = "") {
    auto body = json::to_json(path.string()).value();
    return shown(app_.call_json("get_file_metadata_cmd", R"({"path":)" + body + R"(,"traceMetrics":true)" + extra + "}"));
  }

  // Takes a fresh snapshot on each call, so a test must call it again to see what a later request
  // changed.
  json::Value metrics() { return *json::parse(shown(app_.call_json("get_metadata_lane_metrics_cmd", "{}"))); }

  // The payloads of the timing events, in the order they came.
  std::vector<json::Value> events() {
    std::vector<json::Value> found;
    for (const auto& event : sink_.events()) {
      const std::string prefix = "metadata-extraction-metric ";
      // With position 0, `rfind` can match at the start alone, so an event that merely contains
      // the prefix further on is left out.
      if (event.rfind(prefix, 0) == 0) found.push_back(*json::parse(event.substr(prefix.size())));
    }
    return found;
  }

  testing::TempDir dir_;
  testing::TestApp app_;
  testing::RecordingSink sink_;
};

TEST_F(FileMetadataCommands, BeforeActivationEveryMetadataCommandNamesTheMissingState) {
  write_file(dir_.path() / "a.rs", "x\n");
  for (const auto* command : {"get_file_metadata_cmd", "get_embedded_audio_cover_cmd", "get_metadata_lane_metrics_cmd"}) {
    // All three commands get this body, even the metrics command, which is called with no
    // arguments elsewhere; the missing state is what each must report.
    const auto body = R"({"path":)" + json::to_json((dir_.path() / "a.rs").string()).value() + "}";
    EXPECT_EQ(shown(app_.call_json(command, body)),
              std::string("error: state not managed for field `state` on command `") + command +
                  "`. You must call `.manage()` before using this command");
  }
  EXPECT_EQ(shown(app_.call_json("clear_metadata_disk_cache_cmd", "{}")), "error: Artifact Cache is not active");
}

TEST_F(FileMetadataCommands, ARepeatedRequestIsAWarmDiskCacheHit) {
  activate();
  const auto file = dir_.path() / "main.rs";
  write_file(file, "fn main() {\n}\n");
  // Comparing the whole text pins the names and the order of the fields, besides showing that
  // every counter starts at zero.
  EXPECT_EQ(shown(app_.call_json("get_metadata_lane_metrics_cmd", "{}")),
            R"({"native":{"queued":0,"active":0,"peakActive":0,"completed":0},)"
            R"("external":{"queued":0,"active":0,"peakActive":0,"completed":0},)"
            R"("cacheHits":0,"inFlightReuses":0,"timeouts":0,"staleRejections":0,"errors":0})");
  // The two newlines in the file give 2, and the number comes back as text.
  EXPECT_EQ(request(file), R"({"LineCount":"2"})");
  EXPECT_EQ(request(file), R"({"LineCount":"2"})");
  auto m = metrics();
  EXPECT_EQ(m["cacheHits"], 1);
  EXPECT_EQ(m["native"]["completed"], 1);  // the hit took no permit
  auto sent = events();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0]["extractor"], "code");
  EXPECT_EQ(sent[0]["lane"], "native");
  EXPECT_EQ(sent[0]["cacheHit"], false);
  EXPECT_EQ(sent[0]["outcome"], "success");
  // `fn main() {` and its newline are 12 bytes, the closing brace and its newline 2 more.
  EXPECT_EQ(sent[0]["fileSize"], 14);
  EXPECT_EQ(sent[1]["cacheHit"], true);
  // A hit spends no time extracting, so the figure is exactly zero, not just small.
  EXPECT_EQ(sent[1]["extractionMs"], 0.0);
  EXPECT_EQ(sent[1]["outcome"], "success");
  // Clearing the cache makes the next request extract again.
  EXPECT_EQ(shown(app_.call_json("clear_metadata_disk_cache_cmd", "{}")), "null");
  EXPECT_EQ(request(file), R"({"LineCount":"2"})");
  // Still 1, as the request after the clearing was a miss.
  EXPECT_EQ(metrics()["cacheHits"], 1);
}

// One refused request: the path under the test folder, what is pasted into its arguments, and then
// the expected reply, event outcome and the counter that must go up by one.
struct FailureCase {
  std::string name;
  std::string extra;  // further arguments
  std::string reply;
  std::string outcome;
  std::string counter;
};

TEST_F(FileMetadataCommands, IdentityAndPathFailuresAreCountedAndReported) {
  activate();
  const auto file = dir_.path() / "main.rs";
  write_file(file, "abc\n");
  // Read from the real file so that a case can miss it by exactly one: the size is 4, and the
  // first case expects 5.
  const auto identity = *files::stat_size_and_modified(file.string());
  fs::create_directories(dir_.path() / "Photos.app");
  // A folder with a source file's extension: the name alone must not get it treated as a file.
  fs::create_directories(dir_.path() / "folder.rs");
  const std::string stale = "error: Metadata request content identity changed";
  const std::vector<FailureCase> cases = {
      {"main.rs", R"(,"expectedSize":)" + std::to_string(identity.size + 1), stale, "stale", "staleRejections"},
      {"main.rs", R"(,"expectedModified":)" + std::to_string(identity.modified - 1), stale, "stale", "staleRejections"},
      {"missing.rs", "", "error: File does not exist", "error", "errors"},
      {"folder.rs", "", "error: Path is not a file", "error", "errors"},
  };
  for (const auto& c : cases) {
    // Counters run on from case to case, so each is compared with its own value just before. The
    // two stale cases take `staleRejections` from 0 to 1 and from 1 to 2.
    const auto before = metrics()[c.counter].get<int>();
    EXPECT_EQ(request(dir_.path() / c.name, c.extra), c.reply) << c.name << c.extra;
    EXPECT_EQ(metrics()[c.counter], before + 1) << c.name << c.extra;
    // Requests here run one after another, so the last event belongs to this case.
    EXPECT_EQ(events().back()["outcome"], c.outcome) << c.name << c.extra;
  }
  // For a stale request the event gives the size the caller expected, 5, not the 4 bytes on disk.
  EXPECT_EQ(events()[0]["fileSize"], identity.size + 1);
  // The exact identity passes; a bundle folder answers one field; unclaimed files answer null.
  EXPECT_EQ(request(file, R"(,"expectedSize":)" + std::to_string(identity.size) + R"(,"expectedModified":)" +
                              std::to_string(identity.modified)),
            R"({"LineCount":"1"})");
  EXPECT_EQ(request(dir_.path() / "Photos.app"), R"({"File Type":"macOS Application Bundle"})");
  write_file(dir_.path() / "notes.txt", "x");
  EXPECT_EQ(request(dir_.path() / "notes.txt"), "null");
  EXPECT_EQ(events().back()["outcome"], "empty");
  EXPECT_EQ(events().back()["extractor"], "none");
  EXPECT_EQ(shown(app_.call_json("get_file_metadata_cmd", R"({"path":"main.rs"})")),
            "error: Path is not absolute: main.rs");
  // A negative size is refused while the arguments are read, so it makes no difference that the
  // path may not exist. Just the start of the message is compared.
  EXPECT_EQ(shown(app_.call_json("get_file_metadata_cmd", R"({"path":"/x.rs","expectedSize":-1})")).rfind(
                "error: invalid args `expectedSize` for command `get_file_metadata_cmd`", 0),
            0u);
}

TEST_F(FileMetadataCommands, WithoutTraceMetricsNoEventIsSentButCountersMove) {
  activate();
  // Leaves out `traceMetrics` and names a file that was never written, so the request fails
  // without an event.
  const auto body = R"({"path":)" + json::to_json((dir_.path() / "gone.rs").string()).value() + "}";
  EXPECT_EQ(shown(app_.call_json("get_file_metadata_cmd", body)), "error: File does not exist");
  EXPECT_TRUE(events().empty());
  EXPECT_EQ(metrics()["errors"], 1);
}

TEST_F(FileMetadataCommands, TwoSimultaneousRequestsRunOneExtraction) {
  const auto bin = dir_.path() / "bin";
  fake_exiftool(bin, "0.5");
  activate_from_path(bin);
  const auto raw = dir_.path() / "shot.cr2";
  write_file(raw, "raw bytes");
  // A request blocks until it is answered, so both need threads of their own to overlap.
  auto first = std::async(std::launch::async, [&] { return request(raw); });
  // The second request is made once the first one's tool is running, however loaded the machine.
  for (auto deadline = std::chrono::steady_clock::now() + 10s;
       !fs::exists(bin / "runs.log") && std::chrono::steady_clock::now() < deadline;) {
    // The script writes its `start` line before it sleeps, so the log's appearance means the run
    // is under way with about half a second left. The deadline keeps the loop from waiting
    // forever.
    std::this_thread::sleep_for(10ms);
  }
  auto second = std::async(std::launch::async, [&] { return request(raw); });
  const auto a = first.get();
  EXPECT_EQ(a, second.get());
  // `ImageWidth` is also given as `Width`, the number 6000 becomes text, and `SourceFile` is
  // dropped.
  EXPECT_EQ(a, R"({"ImageWidth":"6000","Model":"Fake EOS","Width":"6000"})");
  // A single start and end pair shows that one run served both replies.
  EXPECT_EQ(read_text(bin / "runs.log"), "start " + raw.string() + "\nend " + raw.string() + "\n");
  auto m = metrics();
  EXPECT_EQ(m["inFlightReuses"], 1);
  EXPECT_EQ(m["external"]["completed"], 1);
  auto sent = events();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0]["inFlightReuse"], true);  // the follower answers first
  EXPECT_EQ(sent[0]["extractionMs"], 0.0);
  EXPECT_EQ(sent[1]["lane"], "external");
  EXPECT_EQ(sent[1]["extractor"], "camera-raw");
  // The script sleeps for 500 ms, so the leader's time must show it; 400 leaves some slack.
  EXPECT_GT(sent[1]["extractionMs"].get<double>(), 400.0);
}

TEST_F(FileMetadataCommands, TwoRawFilesTakeTheExternalLaneInTurn) {
  const auto bin = dir_.path() / "bin";
  activate(fake_exiftool(bin, "0.3"));
  // Two different files, so neither request can share the other's run and both need the lane.
  write_file(dir_.path() / "a.nef", "a");
  write_file(dir_.path() / "b.nef", "b");
  auto a = std::async(std::launch::async, [&] { return request(dir_.path() / "a.nef"); });
  auto b = std::async(std::launch::async, [&] { return request(dir_.path() / "b.nef"); });
  EXPECT_NE(a.get().find("Fake EOS"), std::string::npos);
  EXPECT_NE(b.get().find("Fake EOS"), std::string::npos);
  const auto log = read_text(bin / "runs.log");
  // Each run ends before the next starts.
  std::istringstream lines(log);
  std::vector<std::string> kinds;
  // Keeps the word before the first space and drops the path, since either file may go first.
  for (std::string line; std::getline(lines, line);) kinds.push_back(line.substr(0, line.find(' ')));
  EXPECT_EQ(kinds, (std::vector<std::string>{"start", "end", "start", "end"})) << log;
  auto m = metrics();
  EXPECT_EQ(m["external"]["peakActive"], 1);
  EXPECT_EQ(m["external"]["completed"], 2);
  EXPECT_EQ(m["native"]["completed"], 0);
}

TEST_F(FileMetadataCommands, AHungExifToolEndsAtItsLimitAsATimeout) {
  const auto bin = dir_.path() / "bin";
  activate(fake_exiftool(bin, "30"), 300ms);
  write_file(dir_.path() / "slow.arw", "x");
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(request(dir_.path() / "slow.arw"), "{}");
  // The script would sleep for 30s, so an answer within 5s shows that the limit of 300 ms was
  // kept.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
  EXPECT_EQ(metrics()["timeouts"], 1);
  auto sent = events();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["timedOut"], true);
  EXPECT_EQ(sent[0]["outcome"], "timeout");
  // An empty map is never cached: the next request runs the tool again.
  EXPECT_EQ(request(dir_.path() / "slow.arw"), "{}");
  EXPECT_EQ(metrics()["timeouts"], 2);
}

TEST_F(FileMetadataCommands, TheCoverCommandTakesANativePermitAndSendsItsEvent) {
  activate();
  write_file(dir_.path() / "silent.mp3", std::string(64, '\0'));
  const auto body = R"({"path":)" + json::to_json((dir_.path() / "silent.mp3").string()).value() +
                    R"(,"traceMetrics":true})";
  const auto reply = shown(app_.call_json("get_embedded_audio_cover_cmd", body));
  auto m = metrics();
  EXPECT_EQ(m["native"]["completed"], 1);
  auto sent = events();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["extractor"], "audio-cover");
  EXPECT_EQ(sent[0]["lane"], "native");
  EXPECT_EQ(sent[0]["fileSize"], 64);
  // Either result is accepted for these 64 zero bytes; the event only has to agree with the reply.
  EXPECT_EQ(sent[0]["outcome"], reply == "null" ? "empty" : "error") << reply;
  const auto folder = R"({"path":)" + json::to_json(dir_.path().string()).value() + R"(,"traceMetrics":true})";
  EXPECT_EQ(shown(app_.call_json("get_embedded_audio_cover_cmd", folder)), "error: Path is not a file");
  // Here a folder is refused before an event is sent, even with tracing on, unlike in
  // `get_file_metadata_cmd`, which reports its failure.
  EXPECT_EQ(events().size(), 1u);
}

}  // namespace
}  // namespace quorex::commands
