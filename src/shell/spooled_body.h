#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/thread_pool.hpp>

#include "core/blake3_hash.h"
#include "platform/linux/unique_fd.h"

namespace quorex::shell {

// A raw request body written to a temporary file as it arrives, so that a large write is
// never held in memory. Its file operations block: they belong on the blocking pool. The
// file is removed when the body goes, unless a command moved it into place (`keep`).
class SpooledBody {
 public:
  // Why the bytes are not all in the file; `error` is the errno.
  struct Failure {
    enum class Step { Create, Write };
    Step step;
    int error;
  };

  // Creates `path` exclusively; an empty path stands for a target that has no temporary.
  SpooledBody(std::string path, boost::asio::thread_pool& cleanup);
  ~SpooledBody();
  SpooledBody(const SpooledBody&) = delete;
  SpooledBody& operator=(const SpooledBody&) = delete;

  // After a failure the bytes are only counted and hashed.
  void append(std::string_view bytes);
  // Closes the file; call once the last byte is in.
  void finish();

  const std::string& path() const { return path_; }
  const std::optional<Failure>& failure() const { return failure_; }
  std::uint64_t size() const { return size_; }
  // The BLAKE3 of the bytes appended, in 64 hexadecimal digits.
  std::string revision() const { return hasher_.hex_digest(); }
  // The file was moved into place: it is no longer ours to remove.
  void keep() { kept_ = true; }

 private:
  std::string path_;
  boost::asio::thread_pool& cleanup_;
  platform::UniqueFd fd_;
  std::optional<Failure> failure_;
  std::uint64_t size_ = 0;
  Blake3Hasher hasher_;
  bool kept_ = false;
};

}  // namespace quorex::shell
