/*
 * Tests a single-slot mailbox kept as one JSON file in the state folder of a temporary home. A
 * write replaces whatever waits there, and a take hands it out and removes it, so a second take
 * finds nothing. Some tests fill the slot through the real writer and others plant raw bytes, then
 * check both the answer and what is left in the folder.
 */
#include "capture_host/pending_capture_open.h"

#include <fstream>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/read_file.h"
#include "support/home_env.h"

namespace quorex::capture_host {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// A new fixture object is made for each test, so each one starts with its own HomeEnv.
class PendingCaptureOpen : public ::testing::Test {
 protected:
  fs::path state() const { return env_.home() / "state"; }
  fs::path file() const { return state() / "pending-capture-open.json"; }
  // Bypasses the writer so that malformed documents can be planted. The folder comes first because
  // ofstream does not create one, and the temporary stream closes at the end of its statement,
  // before a take can look.
  void put(const std::string& bytes) {
    fs::create_directories(state());
    std::ofstream(file(), std::ios::binary) << bytes;
  }
  // The state folder must exist, or directory_iterator throws. Its order is unspecified, so the
  // callers compare against one name or none.
  std::vector<std::string> state_entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(state())) names.push_back(entry.path().filename().string());
    return names;
  }

  testing::HomeEnv env_;
};

// The quotes in the path make the writer escape and the reader unescape.
const OpenPayload kNote{"0a5e4f8e-1d2b-4c3a-9f00-5b6c7d8e9f10", "m-42", "/home/ada/Notes/Page \"one\".md"};

TEST_F(PendingCaptureOpen, NothingWaitingIsNullAndCreatesNothing) {
  auto taken = take_pending_capture_open();
  ASSERT_TRUE(taken) << taken.error();
  EXPECT_EQ(*taken, std::nullopt);
  // Looking for a waiting payload must not lay out the home folder as a side effect.
  EXPECT_FALSE(fs::exists(env_.home()));
}

TEST_F(PendingCaptureOpen, WriteLaysOutTheHomeAndLeavesOnlyTheIndentedDocument) {
  ASSERT_TRUE(write_pending_capture_open(kNote));
  // Pins the exact text: two-space indent, this key order and no newline at the end.
  EXPECT_EQ(*read_whole_file(file()),
            "{\n"
            "  \"folderId\": \"0a5e4f8e-1d2b-4c3a-9f00-5b6c7d8e9f10\",\n"
            "  \"memberId\": \"m-42\",\n"
            "  \"path\": \"/home/ada/Notes/Page \\\"one\\\".md\"\n"
            "}");
  // A temporary file left behind by the write would show up here as a second entry.
  EXPECT_EQ(state_entries(), std::vector<std::string>{"pending-capture-open.json"});
  EXPECT_TRUE(fs::is_directory(env_.home() / "workspaces"));
}

TEST_F(PendingCaptureOpen, ATakeReturnsTheLatestWriteOnce) {
  ASSERT_TRUE(write_pending_capture_open({"f1", "", "/first"}));
  // The second write replaces the first instead of queueing behind it, so the take after kNote
  // finds nothing.
  ASSERT_TRUE(write_pending_capture_open(kNote));
  EXPECT_EQ(*take_pending_capture_open(), kNote);
  EXPECT_EQ(*take_pending_capture_open(), std::nullopt);
  EXPECT_TRUE(state_entries().empty());
}

TEST_F(PendingCaptureOpen, ConcurrentTakesHandOutOnePayloadOnce) {
  ASSERT_TRUE(write_pending_capture_open(kNote));
  std::atomic<int> payloads = 0, nulls = 0, failures = 0;
  std::vector<std::thread> takers;
  for (int i = 0; i < 8; ++i) {
    // The lambdas hold the counters by reference, so all threads are joined before the counts are
    // read or go out of scope.
    takers.emplace_back([&] {
      auto taken = take_pending_capture_open();
      if (!taken) {
        ++failures;
      } else if (*taken) {
        ++payloads;
      } else {
        ++nulls;
      }
    });
  }
  for (auto& t : takers) t.join();
  EXPECT_EQ(payloads, 1);
  // The seven takers that lose the race must see an empty slot, not a failure because the file
  // vanished under them.
  EXPECT_EQ(nulls, 7);
  EXPECT_EQ(failures, 0);
}

TEST_F(PendingCaptureOpen, AFolderOfThatNameIsNotAPendingOpen) {
  fs::create_directories(file());
  EXPECT_EQ(*take_pending_capture_open(), std::nullopt);
  EXPECT_TRUE(fs::is_directory(file()));
}

TEST_F(PendingCaptureOpen, LenientAboutLayoutAndMemberId) {
  // Key order, unknown keys and surrounding whitespace do not matter, and a missing memberId
  // becomes an empty string. An array is accepted too, with its values in the order folderId,
  // memberId, path.
  for (const std::string text :
       {R"({"path":"/p","folderId":"f","extra":[1,2]})", "  {\"folderId\":\"f\",\"path\":\"/p\"}\n\t \r\n",
        R"(["f","","/p"])", R"(["f"  , "", "/p"] )"}) {
    put(text);
    auto taken = take_pending_capture_open();
    ASSERT_TRUE(taken) << text << ": " << taken.error();
    EXPECT_EQ(*taken, (OpenPayload{"f", "", "/p"})) << text;
  }
}

TEST_F(PendingCaptureOpen, AnInvalidDocumentIsReportedOnceAndGone) {
  struct Case {
    std::string bytes;
    std::string message;
  };
  // The leniency has limits: memberId may be absent but not null, and the array form needs all
  // three elements, so ["f","m"] fails on its length.
  for (const auto& c : std::vector<Case>{
           {"not json", "expected ident at line 1 column 2"},
           {R"({"folderId":"f","path":"/p"} x)", "trailing characters"},
           {R"({"folderId":"f"})", "missing field `path`"},
           {R"({"folderId":"f","memberId":null,"path":"/p"})", "invalid type: null, expected a string"},
           {"[1]", "invalid type: integer `1`, expected a string"},
           {R"(["f","m"])", "invalid length 2, expected struct OpenPayload with 3 elements"},
           {"\"text\"", "invalid type: string \"text\", expected struct OpenPayload"},
           {"{\"folderId\":\"f\xff\",\"path\":\"/p\"}", "invalid unicode code point"},
           {"", "EOF while parsing a value"},
       }) {
    put(c.bytes);
    auto taken = take_pending_capture_open();
    ASSERT_FALSE(taken) << c.bytes;
    EXPECT_THAT(taken.error(), StartsWith("pending capture open is invalid: ")) << c.bytes;
    EXPECT_THAT(taken.error(), HasSubstr(c.message)) << c.bytes;
    // The failed take has already removed the document, so the same error is not reported again.
    EXPECT_EQ(*take_pending_capture_open(), std::nullopt) << c.bytes;
    EXPECT_TRUE(state_entries().empty()) << c.bytes;
  }
}

TEST_F(PendingCaptureOpen, AnUnreadableFileStaysForALaterTake) {
  fs::create_directories(state());
  // Reading this process's memory from offset 0 fails, whoever the user is.
  fs::create_symlink("/proc/self/mem", file());
  auto taken = take_pending_capture_open();
  ASSERT_FALSE(taken);
  EXPECT_THAT(taken.error(), StartsWith("failed to read pending capture open: "));
  // Unlike a document that fails to parse, one that cannot be read keeps its place and its name.
  EXPECT_EQ(state_entries(), std::vector<std::string>{"pending-capture-open.json"});

  // The write has to replace the link itself, as the next take could not read the payload back
  // through it.
  ASSERT_TRUE(write_pending_capture_open(kNote));
  EXPECT_EQ(*take_pending_capture_open(), kNote);
}

}  // namespace
}  // namespace quorex::capture_host
