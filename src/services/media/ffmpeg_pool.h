#pragma once

// ffmpeg processes started ahead for JPEG thumbnails. Most of a short ffmpeg run is its own
// start (the loader binding its many libraries); a process of the pool has done that and waits
// on its standard input for a picture's bytes, so a request pays only for the picture.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "core/result.h"
#include "platform/run_program.h"

namespace quorex::media {

// What a waiting process is set to make: its arguments are fixed when it starts.
struct PooledThumbnailKind {
  std::filesystem::path ffmpeg;
  std::uint32_t size = 0;
  std::uint8_t quality = 0;
  int lowres = 0;
  bool operator==(const PooledThumbnailKind&) const = default;
};

class FfmpegPool {
 public:
  // Waiting processes end once the pool has not been asked for `idle_limit`.
  explicit FfmpegPool(std::chrono::milliseconds idle_limit);
  ~FfmpegPool();
  FfmpegPool(const FfmpegPool&) = delete;
  FfmpegPool& operator=(const FfmpegPool&) = delete;

  // Keeps at least `count` processes of `kind` waiting (never fewer than asked before, until the
  // pool goes idle); processes of another kind end. Started on the pool's own thread, which they
  // die with, and replaced there as they are taken. An ffmpeg one of whose processes ended before
  // it was given a picture is not started again.
  void prepare(const PooledThumbnailKind& kind, std::size_t count);

  // The thumbnail of the JPEG `input` written to `output` by a waiting process of `kind` within
  // `limit`; none when no process of that kind waits. A failure says only that this way failed:
  // the caller's own run gives the failure its message.
  std::optional<Status> run(const PooledThumbnailKind& kind, const std::filesystem::path& input,
                            const std::filesystem::path& output, std::chrono::milliseconds limit);

  // The kind last prepared.
  std::optional<PooledThumbnailKind> kind() const;

  // Processes waiting now, of any kind.
  std::size_t waiting() const;
  std::vector<pid_t> waiting_pids() const;

  // Ends every process and the pool's thread; the pool then starts nothing more.
  void stop();

 private:
  void keep();
  void end_waiting(std::unique_lock<std::mutex>& lock);

  const std::chrono::milliseconds idle_limit_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<PooledThumbnailKind> kind_;
  std::size_t wanted_ = 0;
  std::vector<platform::WaitingProgram> waiting_;
  std::vector<std::filesystem::path> given_up_;
  std::chrono::steady_clock::time_point last_asked_;
  std::chrono::steady_clock::time_point last_taken_;
  std::size_t in_use_ = 0;  // processes taken whose runs are under way
  bool stopping_ = false;
  std::thread thread_;
};

// The process-wide pool the thumbnail commands use; the core stops it as it ends.
FfmpegPool& ffmpeg_pool();

}  // namespace quorex::media
