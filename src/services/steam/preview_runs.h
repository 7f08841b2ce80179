#pragma once

// The running Steam previews: one scan per game folder at a time, answered to every request
// that waits on it, and stopped once the last of them has passed its deadline.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/result.h"
#include "services/steam/library_scan.h"

namespace quorex::steam {

inline constexpr std::chrono::milliseconds kSteamPreviewDeadline{20'000};

class SteamPreviewRuns {
 public:
  using Answer = std::function<void(const Result<SteamGameInfo>&)>;
  using Scan = std::function<Result<SteamGameInfo>(const std::string& path, const std::atomic_bool& stop)>;

  // `scan` is scan_steam_library over the client's own folders unless given.
  explicit SteamPreviewRuns(std::chrono::milliseconds deadline = kSteamPreviewDeadline, Scan scan = {});

  std::chrono::milliseconds deadline() const { return deadline_; }

  struct Joined {
    std::uint64_t waiter;
    // Set when no scan of the path ran: the caller runs `run_scan` on the blocking pool.
    std::function<void()> run_scan;
  };
  // Adds `answer` to the waiters of `path`'s scan.
  Joined join(const std::string& path, Answer answer);

  // `waiter`'s deadline passed: it is answered with `timed_out` and, when it was the last
  // waiter, the scan is told to stop. Nothing when it had been answered.
  void expire(const std::string& path, std::uint64_t waiter, const std::string& timed_out);

 private:
  struct Run {
    std::shared_ptr<std::atomic_bool> stop = std::make_shared<std::atomic_bool>(false);
    std::map<std::uint64_t, Answer> waiters;
  };
  void scan_until_answered(const std::string& path, const std::shared_ptr<Run>& run);

  std::chrono::milliseconds deadline_;
  Scan scan_;
  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<Run>> runs_;
  std::uint64_t next_waiter_ = 0;
};

}  // namespace quorex::steam
