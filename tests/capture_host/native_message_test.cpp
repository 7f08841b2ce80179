/*
 * Feeds hand-built frames to read_native_message and checks the frames that replies are turned
 * into, in memory and through real pipes. A frame is four length bytes, lowest byte first in the
 * literals used here, followed by a JSON body of that length. Input arrives in chosen chunks, and
 * the three outcomes of a read (a request, a clean end, an error) are flattened into one string
 * that tables can compare. Reads on the same input continue where the last one stopped, so
 * repeated calls walk through successive frames.
 */
#include "capture_host/native_message.h"
#include "support/native_frame.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <gtest/gtest.h>

namespace quorex::capture_host {
namespace {

using testing::native_frame;

// Copies the integer in the machine's own byte order, so 42 gives 2A 00 00 00 on a little-endian
// host.
std::string length_bytes(std::uint32_t length) {
  std::string out(4, '\0');
  std::memcpy(out.data(), &length, 4);
  return out;
}

// Input handed out in pieces cut at the given offsets.
NativeInput pieces(std::string bytes, std::vector<std::size_t> cuts = {}) {
  struct State {
    std::string bytes;
    std::vector<std::size_t> cuts;
    std::size_t at = 0;
  };
  // The cursor sits behind a shared_ptr, so a copy of the lambda would go on from the same place
  // instead of starting again.
  auto state = std::make_shared<State>(State{std::move(bytes), std::move(cuts), 0});
  return NativeInput([state](char* out, std::size_t size) -> ssize_t {
    std::size_t end = state->bytes.size();
    // The cuts must be in ascending order, because the first one past the cursor ends this read.
    // With 10 bytes and a cut at 3, the reads yield at most 3 bytes and then at most 7.
    for (std::size_t cut : state->cuts) {
      if (cut > state->at) {
        end = std::min(end, cut);
        break;
      }
    }
    // Once all bytes are handed out n is 0, which the reader takes as end of input, as with
    // read(2).
    std::size_t n = std::min(size, end - state->at);
    std::memcpy(out, state->bytes.data() + state->at, n);
    state->at += n;
    return static_cast<ssize_t>(n);
  });
}

std::string outcome(NativeInput& input) {
  auto read = read_native_message(input);
  if (!read) return read.error();
  // Success with an empty optional means the input ended, which is not an error.
  if (!*read) return "end";
  return "request " + (*read)->id;
}

TEST(NativeMessageRead, LengthsAreCheckedBeforeAnyBodyIsRead) {
  struct Case {
    std::string input;
    std::string result;
  };
  // The trailing spaces bring the body to 42 bytes, which is 0x2A, the length the hand-written
  // prefixes announce.
  const std::string ping42 = R"({"v":1,"id":"forty-two","op":"ping"}      )";
  ASSERT_EQ(ping42.size(), 42u);
  // Input that stops within the first four bytes counts as a clean end, while a complete length
  // with a short body is an error. The prefix 00 00 00 2A is read lowest byte first as 0x2A000000,
  // hence 704643072. The largest accepted length is 67108864, and one more is refused.
  const std::vector<Case> cases = {
      {"", "end"},
      {"\x2A", "end"},
      {std::string("\x2A\x00", 2), "end"},
      {std::string("\x2A\x00\x00", 3), "end"},
      {std::string("\x2A\x00\x00\x00", 4) + ping42, "request forty-two"},
      {std::string("\x00\x00\x00\x2A", 4) + ping42, "native message length 704643072 is invalid"},
      {length_bytes(0), "native message length 0 is invalid"},
      {length_bytes(67'108'865), "native message length 67108865 is invalid"},
      // Accepted: the read goes on to the body, which is not there.
      {length_bytes(67'108'864) + "{}", "failed to read native message: input ended after 2 of 67108864 bytes"},
      {native_frame(R"({"v":1,"id":"a","op":"ping"})").substr(0, 10),
       "failed to read native message: input ended after 6 of 28 bytes"},
      {native_frame(" \t\r\n{\"v\":1,\"id\":\"ws\",\"op\":\"ping\"}\n "), "request ws"},
      {native_frame(R"({"v":1,"id":"a","op":"ping"}x)"),
       "native message is not valid JSON: trailing characters at line 1 column 29"},
  };
  for (const auto& c : cases) {
    auto input = pieces(c.input);
    EXPECT_EQ(outcome(input), c.result) << ::testing::PrintToString(c.input.substr(0, 12));
  }
}

TEST(NativeMessageRead, TwoFramesSplitAtEveryByteAreReadInOrder) {
  const std::string bytes = native_frame(R"({"v":1,"id":"first","op":"ping"})") +
                            native_frame(R"([1,"second","listDestinations",{"x":[1,2]}])");
  // The cut moves through both prefixes and both bodies, so a short read falls inside a length,
  // inside a body and exactly between the frames.
  for (std::size_t cut = 1; cut < bytes.size(); ++cut) {
    auto input = pieces(bytes, {cut});
    ASSERT_EQ(outcome(input), "request first") << cut;
    ASSERT_EQ(outcome(input), "request second") << cut;
    ASSERT_EQ(outcome(input), "end") << cut;
  }
  // One byte per read.
  std::vector<std::size_t> every;
  for (std::size_t i = 1; i < bytes.size(); ++i) every.push_back(i);
  auto input = pieces(bytes, every);
  EXPECT_EQ(outcome(input), "request first");
  EXPECT_EQ(outcome(input), "request second");
}

TEST(NativeMessageRead, AReadFailureIsReportedWithItsCause) {
  NativeInput input([](char*, std::size_t) -> ssize_t {
    errno = EIO;
    return -1;
  });
  auto read = read_native_message(input);
  ASSERT_FALSE(read);
  // Comparing rfind(text, 0) with 0 is a prefix test, so whatever follows the system's message may
  // vary.
  EXPECT_EQ(read.error().rfind("failed to read native message length: Input/output error", 0), 0u) << read.error();
}

// A reply whose body is exactly `size` bytes: the data is a string padded to fit.
CaptureResponse reply_of(std::size_t size) {
  // The envelope takes 36 bytes, so a reply of 1048576 carries 1048540 letters. The subtraction is
  // unsigned, so size must not be below the overhead.
  const std::size_t overhead = std::string(R"({"v":1,"id":"r","ok":true,"data":""})").size();
  return capture_success("r", json::Value(std::string(size - overhead, 'x')));
}

TEST(NativeMessageWrite, RepliesUpToTheLimitAreFramedAndOneByteMoreIsRefused) {
  auto exact = native_reply_frame(reply_of(1'048'576));
  ASSERT_TRUE(exact) << exact.error();
  ASSERT_EQ(exact->size(), 4u + 1'048'576u);
  // 1048576 is 0x00100000, which is 00 00 10 00 with the lowest byte first.
  EXPECT_EQ(exact->substr(0, 4), std::string("\x00\x00\x10\x00", 4));

  auto over = native_reply_frame(reply_of(1'048'577));
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error(), "native response is 1048577 bytes; host\u2192extension limit is 1048576");

  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // A refused reply must put nothing in the pipe, since the single read below would find those
  // bytes ahead of the second reply.
  ASSERT_FALSE(write_native_message(fds[1], reply_of(1'048'577)));
  ASSERT_TRUE(write_native_message(fds[1], capture_success("a", json::Value{{"b", 1}, {"a", "/x\u00e9\n"}})));
  ::close(fds[1]);
  std::string written(256, '\0');
  written.resize(static_cast<std::size_t>(::read(fds[0], written.data(), written.size())));
  ::close(fds[0]);
  // The keys come out sorted although "b" was given first. The slash and the accented letter stay
  // as they are, and the newline is escaped.
  EXPECT_EQ(written, native_frame("{\"v\":1,\"id\":\"a\",\"ok\":true,\"data\":{\"a\":\"/x\u00e9\\n\",\"b\":1}}"));
}

TEST(NativeMessageWrite, AClosedPipeIsAWriteError) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[0]);
  // By default SIGPIPE would end the test process. Ignoring it lets the write fail with an error
  // that can be reported.
  auto previous = ::signal(SIGPIPE, SIG_IGN);
  auto written = write_native_message(fds[1], capture_success("a", json::Value(1)));
  ::signal(SIGPIPE, previous);
  ::close(fds[1]);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().rfind("failed to write native response: Broken pipe", 0), 0u) << written.error();
}

}  // namespace
}  // namespace quorex::capture_host
