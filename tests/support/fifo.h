#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <stdexcept>

namespace quorex::testing {

// A named pipe that nobody writes to: a reader that opens it blocking waits for ever.
class Fifo {
 public:
  explicit Fifo(std::filesystem::path path) : path_(std::move(path)) {
    if (::mkfifo(path_.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
  }
  ~Fifo() { release_readers(); }
  Fifo(const Fifo&) = delete;
  Fifo& operator=(const Fifo&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // Lets a reader stuck in it go: a writer comes and leaves, so the reader sees the end.
  void release_readers() const {
    int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) ::close(fd);
  }

 private:
  std::filesystem::path path_;
};

// Runs `read` and waits at most `limit` for it; a read still stuck is let go through the
// pipe, so a failing test ends instead of hanging. Answers whether it finished in time.
template <class Read>
bool finishes_within(const Fifo& fifo, Read read, std::chrono::milliseconds limit) {
  auto running = std::async(std::launch::async, std::move(read));
  const bool finished = running.wait_for(limit) == std::future_status::ready;
  while (running.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) fifo.release_readers();
  return finished;
}

}  // namespace quorex::testing
