#include "services/media/ffmpeg_pool.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include "core/io_error.h"
#include "core/write_all.h"
#include "services/media/ffmpeg_thumbnail.h"

namespace quorex::media {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Far above any thumbnail's JPEG; a process that writes more is stopped.
constexpr std::size_t kPooledPictureCap = 32u << 20;
constexpr std::chrono::seconds kPoolIdleLimit{20};
constexpr std::chrono::milliseconds kReplaceAfter{1000};

}  // namespace

FfmpegPool::FfmpegPool(std::chrono::milliseconds idle_limit) : idle_limit_(idle_limit) {}

FfmpegPool::~FfmpegPool() { stop(); }

void FfmpegPool::prepare(const PooledThumbnailKind& kind, std::size_t count) {
  std::vector<platform::WaitingProgram> ending;
  {
    std::lock_guard lock(mutex_);
    if (stopping_ || std::ranges::find(given_up_, kind.ffmpeg) != given_up_.end()) return;
    last_asked_ = Clock::now();
    if (kind_ != kind) {
      kind_ = kind;
      wanted_ = 0;
      ending = std::move(waiting_);
      waiting_.clear();
    }
    wanted_ = std::max(wanted_, count);
    if (!thread_.joinable()) thread_ = std::thread([this] { keep(); });
  }
  changed_.notify_all();
}

// Ends every waiting process (outside the lock: ending one waits for it) and wants none.
void FfmpegPool::end_waiting(std::unique_lock<std::mutex>& lock) {
  wanted_ = 0;
  auto ending = std::move(waiting_);
  waiting_.clear();
  lock.unlock();
  ending.clear();
  lock.lock();
}

// The pool's thread: starts what is wanted, drops what ended, ends everything once idle.
void FfmpegPool::keep() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (wanted_ > 0 && Clock::now() - last_asked_ >= idle_limit_) {
      end_waiting(lock);
      continue;
    }
    // An ffmpeg that ends before its input came cannot wait on a pipe: its runs are all its own.
    if (std::erase_if(waiting_, [](platform::WaitingProgram& program) { return !program.waiting(); }) > 0 && kind_) {
      given_up_.push_back(kind_->ffmpeg);
      end_waiting(lock);
      continue;
    }
    // Starting a process forks this one, holding up its other threads, and the start then takes a
    // core: a process taken is replaced once the runs under way have ended and none was taken for
    // a second, so a screen of tiles being made and drawn is not slowed.
    const auto quiet_from = last_taken_ + kReplaceAfter;
    const bool quiet = in_use_ == 0 && Clock::now() >= quiet_from;
    if (kind_ && waiting_.size() < wanted_ && !quiet) {
      // A run's end wakes this.
      changed_.wait_until(lock, in_use_ > 0 ? last_asked_ + idle_limit_ : std::min(quiet_from, last_asked_ + idle_limit_));
      continue;
    }
    if (kind_ && waiting_.size() < wanted_) {
      const auto kind = *kind_;
      lock.unlock();
      auto started =
          platform::WaitingProgram::start(kind.ffmpeg, ffmpeg_pipe_arguments(kind.size, kind.quality, kind.lowres));
      lock.lock();
      if (!started) {
        wanted_ = 0;  // asked again, it tries again
        continue;
      }
      if (stopping_ || kind_ != kind) {
        lock.unlock();
        { auto dropped = std::move(*started); }
        lock.lock();
        continue;
      }
      waiting_.push_back(std::move(*started));
      continue;
    }
    if (wanted_ == 0) {
      changed_.wait(lock);
    } else {
      changed_.wait_until(lock, last_asked_ + idle_limit_);
    }
  }
}

std::optional<Status> FfmpegPool::run(const PooledThumbnailKind& kind, const fs::path& input, const fs::path& output,
                                      std::chrono::milliseconds limit) {
  std::optional<platform::WaitingProgram> taken;
  {
    std::lock_guard lock(mutex_);
    if (stopping_ || kind_ != kind) return std::nullopt;
    last_asked_ = Clock::now();
    // The oldest first: the most surely past its start.
    while (!taken && !waiting_.empty()) {
      auto program = std::move(waiting_.front());
      waiting_.erase(waiting_.begin());
      if (program.waiting()) taken = std::move(program);
    }
    if (taken) {
      ++in_use_;
      last_taken_ = Clock::now();
    }
  }
  changed_.notify_all();
  if (!taken) return std::nullopt;

  auto ran = taken->feed(input, limit, kPooledPictureCap);
  {
    std::lock_guard lock(mutex_);
    --in_use_;
    last_taken_ = Clock::now();
  }
  changed_.notify_all();
  if (!ran) return fail("The waiting ffmpeg failed");
  if (ran->exit_code != 0 || ran->signal != 0) return fail("The waiting ffmpeg failed");
  if (ran->out.empty()) return fail("ffmpeg wrote no picture");
  const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return fail(io_error_text(errno));
  const int written = write_all(fd, ran->out);
  if (::close(fd) != 0 && written == 0) return fail(io_error_text(errno));
  if (written != 0) return fail(io_error_text(written));
  return Status{};
}

std::optional<PooledThumbnailKind> FfmpegPool::kind() const {
  std::lock_guard lock(mutex_);
  return kind_;
}

std::size_t FfmpegPool::waiting() const {
  std::lock_guard lock(mutex_);
  return waiting_.size();
}

std::vector<pid_t> FfmpegPool::waiting_pids() const {
  std::lock_guard lock(mutex_);
  std::vector<pid_t> pids;
  for (const auto& program : waiting_) pids.push_back(program.pid());
  return pids;
}

void FfmpegPool::stop() {
  std::vector<platform::WaitingProgram> ending;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    ending = std::move(waiting_);
    waiting_.clear();
  }
  changed_.notify_all();
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

FfmpegPool& ffmpeg_pool() {
  static FfmpegPool pool(kPoolIdleLimit);
  return pool;
}

}  // namespace quorex::media
