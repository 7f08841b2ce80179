#pragma once

// What the metadata and cover requests share: clocks, the pool hand-over, identity checks and
// failure counting.

#include <algorithm>
#include <chrono>
#include <exception>
#include <optional>
#include <string>

#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>

#include "core/result.h"
#include "services/files/file_stat.h"
#include "services/metadata/metadata_admission.h"
#include "services/metadata/metadata_disk_cache.h"
#include "services/metadata/metadata_extractor.h"

namespace quorex::metadata::request_support {
using Clock = std::chrono::steady_clock;

inline double ms(std::chrono::nanoseconds span) { return std::max<double>(0.0, static_cast<double>(span.count()) / 1e6); }
inline std::chrono::nanoseconds since(Clock::time_point start) { return Clock::now() - start; }

inline bool external_kind(MetadataKind kind) { return kind == MetadataKind::video || kind == MetadataKind::camera_raw; }

inline std::string abnormal_end() {
  try {
    throw;
  } catch (const std::exception& e) {
    return std::string("task panicked: ") + e.what();
  } catch (...) {
    return "task panicked";
  }
}

inline void count_failure(MetadataServiceCounters& stats, const std::string& message) {
  if (message == kIdentityChanged) {
    stats.stale_rejections.fetch_add(1);
  } else {
    stats.errors.fetch_add(1);
  }
}

inline Status same_identity(const std::string& path, std::uint64_t size, std::int64_t modified) {
  const auto now = QX_TRY(files::stat_size_and_modified(path));
  if (now.size != size || now.modified != modified) return fail(std::string(kIdentityChanged));
  return {};
}

// Runs `step` as one pool job and hands `then` its value, or no value and the run time's
// text when the step ended by an exception.
template <class Step, class Then>
void on_pool(boost::asio::thread_pool& pool, Step step, Then then) {
  boost::asio::post(pool, [step = std::move(step), then = std::move(then)]() mutable {
    std::optional<decltype(step())> value;
    std::string failure;
    try {
      value.emplace(step());
    } catch (...) {
      failure = abnormal_end();
    }
    then(std::move(value), std::move(failure));
  });
}

}  // namespace quorex::metadata::request_support
