#pragma once

// The native-messaging channel: every message is a 4-byte length in native byte order (the
// browsers' rule, little-endian on our targets) followed by that many bytes of JSON.

#include <sys/types.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "capture_host/capture_request.h"
#include "core/result.h"

namespace quorex::capture_host {

inline constexpr std::uint32_t kNativeRequestLimit = 67'108'864;
inline constexpr std::uint32_t kNativeResponseLimit = 1'048'576;

// Standard input as the host reads it: one 8,192-byte buffer kept between messages, so bytes
// read ahead belong to the next frame.
class NativeInput {
 public:
  // Fills up to `size` bytes; 0 at the end of input, -1 with errno set on a failure.
  using ReadBytes = std::function<ssize_t(char* data, std::size_t size)>;

  explicit NativeInput(ReadBytes read) : read_(std::move(read)) {}
  // Reads the descriptor with read(2), retried on EINTR.
  static NativeInput from_fd(int fd);

  // Copies up to `size` bytes, refilling as needed; fewer only at the end of input.
  Result<std::size_t> read_up_to(char* out, std::size_t size);

 private:
  ReadBytes read_;
  std::array<char, 8192> buffer_{};
  std::size_t start_ = 0;
  std::size_t end_ = 0;
};

// One message body; none at the end of input before a complete length. Failures: "failed to
// read native message length: {}", "native message length {} is invalid", "failed to read
// native message: {}". The body grows as its bytes arrive, so a false length reserves nothing.
Result<std::optional<std::string>> read_native_frame(NativeInput& input);

// One request; none at the end of input. Adds "native message is not valid JSON: {}".
Result<std::optional<CaptureRequest>> read_native_message(NativeInput& input);

// The length and body of a reply in one buffer. Failures: "failed to serialize native
// response: {}", "native response is {} bytes; host→extension limit is {}".
Result<std::string> native_reply_frame(const CaptureResponse& response);

// Writes one reply frame to `fd` whole. Adds "failed to write native response: {}".
Status write_native_message(int fd, const CaptureResponse& response);

}  // namespace quorex::capture_host
