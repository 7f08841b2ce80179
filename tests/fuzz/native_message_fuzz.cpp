// Native message reading fed from a byte source: the frame reader, the request reader and
// the payload readers. Built as a libFuzzer target (QUOREX_LIBFUZZER) and, in the test
// suite, run over a fixed set of seeded inputs.

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "capture_host/capture_records.h"
#include "capture_host/native_message.h"
#include "support/native_frame.h"
#include "capture_host/open_payload.h"

#ifndef QUOREX_LIBFUZZER
#include <gtest/gtest.h>
#endif

namespace quorex::capture_host {
namespace {

// The first byte of an input picks where reads are cut; the rest is the stream.
NativeInput split_reads(std::string_view stream, std::uint8_t seed) {
  struct State {
    std::string bytes;
    std::minstd_rand cuts;
    std::size_t at = 0;
  };
  auto state = std::make_shared<State>(State{std::string(stream), std::minstd_rand(seed + 1u), 0});
  return NativeInput([state](char* out, std::size_t size) -> ssize_t {
    std::size_t left = state->bytes.size() - state->at;
    std::size_t n = std::min({size, left, static_cast<std::size_t>(state->cuts() % 97 + 1)});
    std::memcpy(out, state->bytes.data() + state->at, n);
    state->at += n;
    return static_cast<ssize_t>(n);
  });
}

bool fixed_text(const std::string& error) {
  for (std::string_view start :
       {"native message length ", "failed to read native message: ", "native message is not valid JSON: "}) {
    if (error.starts_with(start)) return true;
  }
  return false;
}

// Reads every request of the stream; each ends in a request, the end of input or a fixed
// text. Answers false for any other outcome.
bool read_all(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return true;
  auto input = split_reads(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1), data[0]);
  for (;;) {
    auto read = read_native_message(input);
    if (!read) return fixed_text(read.error());
    if (!*read) return true;
    const json::Value& payload = (*read)->payload;
    (void)read_payload<GetDestinationPayload>(payload);
    (void)read_payload<WritePayload>(payload);
    (void)read_payload<OpenPayload>(payload);
  }
}

}  // namespace
}  // namespace quorex::capture_host

#ifdef QUOREX_LIBFUZZER

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!quorex::capture_host::read_all(data, size)) __builtin_trap();
  return 0;
}

#else

namespace quorex::capture_host {
namespace {

using testing::native_frame;

const std::vector<std::string> kSeeds = {
    R"({"v":1,"id":"a","op":"ping"})",
    R"([1,"b","listDestinations",null])",
    R"({"v":1,"id":"c","op":"getDestination","payload":{"folderId":"f"}})",
    R"({"v":1,"id":"d","op":"write","payload":{"folderId":"f","title":"T","markdown":"# x","properties":[{"id":"p","value":{"type":"date","start":1,"end":null,"include_time":true}},{"id":"q","value":["options",["o"]]}]}})",
    R"({"v":1,"id":"e","op":{"open":null},"payload":["f","m","/w/x.md"]})",
    "{\"v\":1,\"id\":\"\\ud83d\\ude00\",\"op\":\"ping\",\"payload\":[[[{\"k\":\"\xc3\xa9\"}]]]}",
};

TEST(NativeMessageFuzz, SeededInputsEndInARequestTheEndOrAFixedText) {
  std::mt19937 random(20'251'217);
  const std::uint32_t limits[] = {0, 1, 67'108'864, 67'108'865, 0xFFFFFFFF};
  for (int i = 0; i < 20'000; ++i) {
    std::string stream;
    const int frames = 1 + static_cast<int>(random() % 3);
    for (int f = 0; f < frames; ++f) stream += native_frame(kSeeds[random() % kSeeds.size()]);
    switch (random() % 6) {
      case 0: break;
      case 1:  // a length at or past a limit
        std::memcpy(stream.data(), &limits[random() % std::size(limits)], 4);
        break;
      case 2:  // truncated anywhere
        stream.resize(random() % stream.size());
        break;
      default:  // bytes changed, inserted or removed
        for (int m = 1 + static_cast<int>(random() % 4); m > 0 && !stream.empty(); --m) {
          std::size_t at = random() % stream.size();
          switch (random() % 3) {
            case 0: stream[at] = static_cast<char>(random()); break;
            case 1: stream.insert(at, 1, static_cast<char>(random())); break;
            default: stream.erase(at, 1);
          }
        }
    }
    stream.insert(stream.begin(), static_cast<char>(random()));
    ASSERT_TRUE(read_all(reinterpret_cast<const std::uint8_t*>(stream.data()), stream.size())) << i;
  }
}

}  // namespace
}  // namespace quorex::capture_host

#endif
