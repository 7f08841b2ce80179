/*
 * Cuts the written bytes into blocks, compresses them on worker threads and writes the results to
 * the descriptor in their original order. The calling thread fills a block, submits it and later
 * writes it out; a worker takes it from the queue, compresses it and marks it done. The mutex
 * guards the queue, the stop flag and the blocks' results, while the lists of pending and spare
 * blocks belong to the calling thread. The stream is complete only after finish has succeeded.
 */
#include "services/archive/lzma2_blocks.h"

#include <lzma.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <system_error>

#include "core/io_error.h"
#include "core/write_all.h"

namespace quorex::services::archive {

namespace {

std::string lzma_error_text(lzma_ret status) {
  switch (status) {
    case LZMA_MEM_ERROR: return "LZMA2 compression failed: out of memory";
    case LZMA_OPTIONS_ERROR: return "LZMA2 compression failed: unsupported options";
    case LZMA_BUF_ERROR: return "LZMA2 compression failed: output buffer too small";
    default: return "LZMA2 compression failed: liblzma error " + std::to_string(static_cast<int>(status));
  }
}

// Room for a block's LZMA2 data: what does not compress is stored in chunks of at most
// 64 KiB, each with a 3-byte header, and the stream ends with one byte.
std::size_t output_bound(std::size_t input) {
  // For 8 MiB the second figure leaves 2048 + 4096 bytes to spare, while 128 stored chunks need
  // 384 bytes of headers and one end byte. It also covers the case where liblzma's bound answers 0
  // for a size it can't handle.
  return std::max(lzma_stream_buffer_bound(input), input + (input >> 12) + 4096);
}

}  // namespace

Status write_fully(int fd, const void* data, std::size_t size) {
  if (int error = write_all(fd, {static_cast<const char*>(data), size}); error != 0) return fail(io_error_text(error));
  return {};
}

// From submit until done is set, a block belongs to the worker that takes it; the calling thread
// must not touch its buffers in between.
struct Lzma2Blocks::Block {
  std::vector<std::uint8_t> input;
  std::size_t used = 0;
  std::vector<std::uint8_t> output;
  std::size_t output_size = 0;
  lzma_ret status = LZMA_OK;
  bool done = false;
};

Lzma2Blocks::Lzma2Blocks(int fd, std::uint32_t preset) : fd_(fd), preset_(preset) {
  lzma_options_lzma options{};
  // A true answer means liblzma refused the preset. The default dictionary still gives the blocks
  // a size, and the refusal surfaces later as the options error a worker records.
  if (lzma_lzma_preset(&options, preset_)) options.dict_size = LZMA_DICT_SIZE_DEFAULT;
  dictionary_size_ = options.dict_size;
  // The hardware count may be 0 when unknown, which the clamp turns into one thread.
  most_threads_ = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 4);
}

// Blocks still queued are dropped, not compressed. The workers must be joined before the blocks
// are destroyed, because they hold plain pointers to them.
Lzma2Blocks::~Lzma2Blocks() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    queue_.clear();
  }
  work_ready_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

std::uint8_t Lzma2Blocks::dictionary_property() const {
  // The size the byte p stands for is (2 | (p & 1)) << (p / 2 + 11); 40 is 4 GiB - 1.
  for (std::uint8_t p = 0; p < 40; ++p) {
    // For a dictionary of 8 MiB, p = 21 gives 6 MiB and is too small, so the answer is 22, which
    // gives exactly 8 MiB.
    if ((std::uint64_t{2} | (p & 1u)) << (p / 2 + 11) >= dictionary_size_) return p;
  }
  return 40;
}

Status Lzma2Blocks::write(const char* data, std::size_t size) {
  while (size > 0) {
    if (!filling_) {
      // A block already written out is used again, which saves allocating its two buffers.
      if (!spare_.empty()) {
        filling_ = std::move(spare_.back());
        spare_.pop_back();
      } else {
        filling_ = std::make_unique<Block>();
        filling_->input.resize(dictionary_size_);
      }
      filling_->used = 0;
    }
    const std::size_t n = std::min(size, filling_->input.size() - filling_->used);
    std::memcpy(filling_->input.data() + filling_->used, data, n);
    filling_->used += n;
    data += n;
    size -= n;
    // A full block is handed on at once, so the next turn starts with a new one and has room to
    // copy into.
    if (filling_->used == filling_->input.size()) QX_TRY_VOID(submit());
  }
  return {};
}

Status Lzma2Blocks::submit() {
  // The plain pointer is taken before the move empties filling_; pending_ then owns the block and
  // queue_ only refers to it.
  Block* block = filling_.get();
  block->done = false;
  block->status = LZMA_OK;
  {
    std::lock_guard lock(mutex_);
    pending_.push_back(std::move(filling_));
    queue_.push_back(block);
  }
  work_ready_.notify_one();
  // Threads start as blocks pile up, so a stream of one block starts a single thread.
  if (workers_.size() < std::min(most_threads_, pending_.size())) {
    try {
      workers_.emplace_back([this] { work(); });
    } catch (const std::system_error& error) {
      // With at least one worker running the queue still drains, only more slowly, so the failure
      // matters just for the first.
      if (workers_.empty()) return fail("could not start a compression thread: " + std::string(error.what()));
    }
  }
  // At most one block per thread waits or compresses while the next one fills.
  return write_finished(most_threads_);
}

Status Lzma2Blocks::write_finished(std::size_t keep_at_most) {
  while (!pending_.empty()) {
    Block& front = *pending_.front();
    {
      std::unique_lock lock(mutex_);
      // Blocks leave from the front only, which keeps the stream in order. Finished ones are
      // written without waiting; an unfinished front is waited for only when too many are pending.
      // With a limit of 4, the fifth pending block forces the wait.
      if (!front.done && pending_.size() <= keep_at_most) return {};
      block_done_.wait(lock, [&] { return front.done; });
    }
    QX_TRY_VOID(write_out(front));
    spare_.push_back(std::move(pending_.front()));
    pending_.pop_front();
  }
  return {};
}

Status Lzma2Blocks::write_out(const Block& block) {
  if (block.status != LZMA_OK) return fail(lzma_error_text(block.status));
  // Every block ends the stream with a 0x00; all but the last lose it when finish writes one.
  if (block.output_size == 0 || block.output[block.output_size - 1] != 0x00) {
    return fail(std::string("LZMA2 compression failed: a block did not end its stream"));
  }
  QX_TRY_VOID(write_fully(fd_, block.output.data(), block.output_size - 1));
  written_ += block.output_size - 1;
  return {};
}

Result<std::uint64_t> Lzma2Blocks::finish() {
  // A partly filled block is sent too. With no input at all, just the end byte is written and the
  // answer is 1.
  if (filling_ && filling_->used > 0) QX_TRY_VOID(submit());
  QX_TRY_VOID(write_finished(0));
  const std::uint8_t end = 0x00;
  QX_TRY_VOID(write_fully(fd_, &end, 1));
  return ++written_;
}

namespace {

// Compresses all of `in` into `out` as one raw LZMA2 stream: `LZMA_OK` with `out_size` set, or the error.
lzma_ret encode_block(lzma_stream& stream, const lzma_filter* filters, const std::uint8_t* in, std::size_t in_size,
                      std::uint8_t* out, std::size_t out_capacity, std::size_t& out_size) {
  // Setting the coder up again on the same stream keeps its dictionary and match finder's memory.
  if (lzma_ret status = lzma_raw_encoder(&stream, filters); status != LZMA_OK) return status;
  stream.next_in = in;
  stream.avail_in = in_size;
  stream.next_out = out;
  stream.avail_out = out_capacity;
  lzma_ret status;
  do status = lzma_code(&stream, LZMA_FINISH);
  while (status == LZMA_OK && stream.avail_out > 0);
  // Still running with no output room left means the block did not fit.
  if (status == LZMA_OK) return LZMA_BUF_ERROR;
  if (status != LZMA_STREAM_END) return status;
  out_size = out_capacity - stream.avail_out;
  return LZMA_OK;
}

}  // namespace

void Lzma2Blocks::work() {
  // One coder per thread, reused for each of its blocks.
  lzma_stream stream = LZMA_STREAM_INIT;
  for (;;) {
    Block* block = nullptr;
    {
      std::unique_lock lock(mutex_);
      work_ready_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      // Stopping wins over queued work, so the destructor waits only for blocks already being
      // compressed.
      if (stopping_) break;
      block = queue_.front();
      queue_.pop_front();
    }
    lzma_options_lzma options{};
    lzma_ret status = LZMA_OPTIONS_ERROR;
    std::size_t output_size = 0;
    if (!lzma_lzma_preset(&options, preset_)) {
      options.dict_size = dictionary_size_;
      const lzma_filter filters[] = {{LZMA_FILTER_LZMA2, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
      try {
        const std::size_t bound = output_bound(block->used);
        if (block->output.size() < bound) block->output.resize(bound);
        status = encode_block(stream, filters, block->input.data(), block->used, block->output.data(),
                              block->output.size(), output_size);
      } catch (const std::bad_alloc&) {
        // An exception leaving a thread's function would end the program, so it becomes a status
        // for the calling thread to report.
        status = LZMA_MEM_ERROR;
      }
    }
    {
      // The status and size are set under the same lock as done, so whoever sees done also sees
      // them.
      std::lock_guard lock(mutex_);
      block->status = status;
      block->output_size = output_size;
      block->done = true;
    }
    block_done_.notify_all();
  }
  lzma_end(&stream);
}

}  // namespace quorex::services::archive
