#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/thread_pool.hpp>

#include "core/blake3_hash.h"
#include "platform/staged_file.h"
#include "shell/request.h"

namespace quorex::shell {

// A raw request body written to a staged file as it arrives, so that a large write is never
// held in memory. Its file operations block: they belong on the blocking pool. The file is
// removed when the body goes, unless a command published it.
class SpooledBody {
 public:
  // Why the bytes are not all in the file; `error` is the errno.
  struct Failure {
    enum class Step { Create, Write };
    Step step;
    int error;
  };

  // Creates the staged file; an empty folder stands for a target that has no temporary.
  SpooledBody(SpoolPlace place, boost::asio::thread_pool& cleanup);
  ~SpooledBody();
  SpooledBody(const SpooledBody&) = delete;
  SpooledBody& operator=(const SpooledBody&) = delete;

  // After a failure the bytes are only counted and hashed.
  void append(std::string_view bytes);

  // The staged file; it stays open until it is published or the body goes.
  platform::StagedFile& file() { return file_; }
  // A name that opens the staged file.
  std::string path() const { return file_ ? file_.path() : std::string(); }
  const std::optional<Failure>& failure() const { return failure_; }
  std::uint64_t size() const { return size_; }
  // The BLAKE3 of the bytes appended, in 64 hexadecimal digits.
  std::string revision() const { return hasher_.hex_digest(); }

 private:
  boost::asio::thread_pool& cleanup_;
  platform::StagedFile file_;
  std::optional<Failure> failure_;
  std::uint64_t size_ = 0;
  Blake3Hasher hasher_;
};

}  // namespace quorex::shell
