/*
 * Shares one library scan among the requests that ask for the same path. join registers an answer
 * and hands a scan to the caller when the path has no run yet; expire takes out one waiter at its
 * deadline, and scan_until_answered gives the result to those still waiting. An answer is moved
 * out of the waiter map under mutex_ and called after the lock is released, so it runs at most
 * once and may itself call join.
 */
#include "services/steam/preview_runs.h"

namespace quorex::steam {

SteamPreviewRuns::SteamPreviewRuns(std::chrono::milliseconds deadline, Scan scan)
    : deadline_(deadline), scan_(std::move(scan)) {
  if (!scan_) {
    scan_ = [](const std::string& path, const std::atomic_bool& stop) {
      return scan_steam_library(path, default_steam_roots(), &stop);
    };
  }
}

SteamPreviewRuns::Joined SteamPreviewRuns::join(const std::string& path, Answer answer) {
  std::scoped_lock lock(mutex_);
  const auto waiter = ++next_waiter_;
  // A new path gets a null pointer here, which tells its first request apart from those that join
  // a running scan.
  auto& run = runs_[path];
  Joined joined{waiter, {}};
  if (!run) {
    run = std::make_shared<Run>();
    joined.run_scan = [this, path, run] { scan_until_answered(path, run); };
  }
  run->waiters.emplace(waiter, std::move(answer));
  return joined;
}

void SteamPreviewRuns::expire(const std::string& path, std::uint64_t waiter, const std::string& timed_out) {
  Answer answer;
  {
    std::scoped_lock lock(mutex_);
    auto found = runs_.find(path);
    if (found == runs_.end()) return;
    auto& waiters = found->second->waiters;
    auto mine = waiters.find(waiter);
    if (mine == waiters.end()) return;
    answer = std::move(mine->second);
    waiters.erase(mine);
    // The run stays listed until its scan returns, so that no second scan of the path starts.
    if (waiters.empty()) found->second->stop->store(true);
  }
  answer(fail(timed_out));
}

void SteamPreviewRuns::scan_until_answered(const std::string& path, const std::shared_ptr<Run>& run) {
  while (true) {
    Result<SteamGameInfo> result = fail("Steam preview stopped");
    try {
      result = scan_(path, *run->stop);
    } catch (const std::exception& error) {
      result = fail(std::string("Steam preview task join error: ") + error.what());
    }
    std::map<std::uint64_t, Answer> waiters;
    {
      std::scoped_lock lock(mutex_);
      // A request that joined while the scan was stopping gets a scan of its own.
      if (!result && run->stop->load() && !run->waiters.empty()) {
        run->stop->store(false);
        continue;
      }
      // Unlisting the run and taking its waiters under one lock leaves no gap: a later join starts
      // a new run, and a later expire finds nothing to answer.
      runs_.erase(path);
      waiters = std::move(run->waiters);
    }
    for (auto& [waiter, answer] : waiters) answer(result);
    return;
  }
}

}  // namespace quorex::steam
