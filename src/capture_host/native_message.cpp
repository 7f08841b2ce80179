/*
 * Reads length-prefixed requests from a byte source and writes replies framed the same way.
 * Reading goes through NativeInput, whose buffer outlives a single frame, so the same object must
 * serve all the messages of one stream. A clean end of input comes back as an empty optional,
 * apart from errors.
 */
#include "capture_host/native_message.h"

#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstring>
#include <new>

#include <fmt/format.h>

#include "core/io_error.h"
#include "core/write_all.h"

namespace quorex::capture_host {

// The prefix is copied to and from an integer with memcpy and no byte swap, which gives the right
// length only on such a target.
static_assert(std::endian::native == std::endian::little, "the frame length is native and little-endian");

namespace {

// A body starts this large and at most doubles per step, so memory follows the bytes that
// arrived rather than the length announced.
constexpr std::size_t kFirstBodyStep = 64 * 1024;

}  // namespace

NativeInput NativeInput::from_fd(int fd) {
  return NativeInput([fd](char* data, std::size_t size) -> ssize_t {
    for (;;) {
      ssize_t n = ::read(fd, data, size);
      if (n >= 0 || errno != EINTR) return n;
    }
  });
}

Result<std::size_t> NativeInput::read_up_to(char* out, std::size_t size) {
  std::size_t copied = 0;
  while (copied < size) {
    // Equal positions mean that every buffered byte has been handed out, so a refill overwrites
    // nothing unread.
    if (start_ == end_) {
      ssize_t n = read_(buffer_.data(), buffer_.size());
      if (n < 0) return fail(io_error_text(errno));
      if (n == 0) break;
      start_ = 0;
      end_ = static_cast<std::size_t>(n);
    }
    // With 10 bytes buffered and 4 wanted, 4 are taken and 6 stay for the body.
    std::size_t take = std::min(size - copied, end_ - start_);
    std::memcpy(out + copied, buffer_.data() + start_, take);
    start_ += take;
    copied += take;
  }
  return copied;
}

Result<std::optional<std::string>> read_native_frame(NativeInput& input) {
  unsigned char prefix[4];
  auto got = input.read_up_to(reinterpret_cast<char*>(prefix), sizeof prefix);
  if (!got) return fail("failed to read native message length: " + got.error());
  // A prefix cut off after 1 to 3 bytes counts as the end of input too, not as an error.
  if (*got < sizeof prefix) return std::optional<std::string>{};
  std::uint32_t length = 0;
  std::memcpy(&length, prefix, sizeof length);
  if (length == 0 || length > kNativeRequestLimit) return fail(fmt::format("native message length {} is invalid", length));

  std::string body;
  try {
    while (body.size() < length) {
      const std::size_t before = body.size();
      // A length of 200,000 grows the body to 65,536, then 131,072, then 200,000 bytes, and each
      // step is filled before the next is reserved.
      body.resize(before + std::min<std::size_t>(std::max(kFirstBodyStep, before), length - before));
      auto n = input.read_up_to(body.data() + before, body.size() - before);
      if (!n) return fail("failed to read native message: " + n.error());
      if (*n < body.size() - before) {
        return fail(fmt::format("failed to read native message: input ended after {} of {} bytes", before + *n,
                                length));
      }
    }
  } catch (const std::bad_alloc&) {
    return fail("failed to read native message: out of memory");
  }
  return std::optional<std::string>(std::move(body));
}

Result<std::optional<CaptureRequest>> read_native_message(NativeInput& input) {
  auto body = QX_TRY(read_native_frame(input));
  if (!body) return std::optional<CaptureRequest>{};
  auto request = parse_capture_request(*body);
  if (!request) return fail("native message is not valid JSON: " + request.error());
  return std::optional<CaptureRequest>(std::move(*request));
}

Result<std::string> native_reply_frame(const CaptureResponse& response) {
  auto body = encode_capture_response(response);
  if (!body) return fail("failed to serialize native response: " + body.error());
  // The limit applies to the body without its 4-byte prefix, and a body of exactly the limit
  // passes. It also keeps the size within 32 bits for the cast below.
  if (body->size() > kNativeResponseLimit) {
    return fail(fmt::format("native response is {} bytes; host\u2192extension limit is {}", body->size(),
                            kNativeResponseLimit));
  }
  const auto length = static_cast<std::uint32_t>(body->size());
  std::string frame(sizeof length, '\0');
  std::memcpy(frame.data(), &length, sizeof length);
  frame += *body;
  return frame;
}

Status write_native_message(int fd, const CaptureResponse& response) {
  // The frame is complete before the first byte goes out, so a reply that cannot be encoded or is
  // too large writes nothing to `fd`.
  const std::string frame = QX_TRY(native_reply_frame(response));
  if (int error = write_all(fd, frame); error != 0) {
    return fail("failed to write native response: " + io_error_text(error));
  }
  return {};
}

}  // namespace quorex::capture_host
