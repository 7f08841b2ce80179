#pragma once

// One LZMA2 stream written to a file: the bytes are cut into blocks of the dictionary size,
// each compressed on its own (it begins with a dictionary reset) on a few threads, and the
// blocks are written in order as they finish.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/result.h"

namespace quorex::services::archive {

// All of `data` at `fd`'s position, however many writes it takes.
Status write_fully(int fd, const void* data, std::size_t size);

class Lzma2Blocks {
 public:
  // Writes at `fd`'s position; `preset` as xz's levels.
  explicit Lzma2Blocks(int fd, std::uint32_t preset = 5);
  ~Lzma2Blocks();
  Lzma2Blocks(const Lzma2Blocks&) = delete;
  Lzma2Blocks& operator=(const Lzma2Blocks&) = delete;

  Status write(const char* data, std::size_t size);
  // Compresses and writes what is left and ends the stream; answers the bytes written.
  Result<std::uint64_t> finish();

  // The coder's property byte: the dictionary size.
  std::uint8_t dictionary_property() const;

 private:
  struct Block;
  Status submit();
  Status write_finished(std::size_t keep_at_most);
  Status write_out(const Block& block);
  void work();

  int fd_;
  std::uint32_t preset_;
  std::uint32_t dictionary_size_ = 0;
  std::size_t most_threads_ = 1;
  std::unique_ptr<Block> filling_;
  std::vector<std::unique_ptr<Block>> spare_;
  std::deque<std::unique_ptr<Block>> pending_;  // submitted, in stream order, not yet written
  std::uint64_t written_ = 0;

  std::mutex mutex_;
  std::condition_variable work_ready_;
  std::condition_variable block_done_;
  std::deque<Block*> queue_;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace quorex::services::archive
