/*
 * Hands span events to the one installed subscriber and numbers the spans. The subscriber is
 * guarded by a mutex, while the level is an atomic that callers can check without locking.
 */
#include "core/trace_span.h"

#include <mutex>

namespace quorex::trace {
namespace {

std::mutex subscriber_mutex;
std::shared_ptr<const Subscriber> installed;
// Starts at 1 because a Span with id 0 is an empty one.
std::atomic<std::uint64_t> next_id{1};

// Returns a shared copy, so the callback runs outside the lock and its subscriber outlives the
// call even if replaced meanwhile.
std::shared_ptr<const Subscriber> current() {
  std::scoped_lock lock(subscriber_mutex);
  return installed;
}

}  // namespace

namespace detail {

std::atomic<int> least_level{-1};

std::uint64_t open_span(std::string_view name, std::string_view target, Level level, const Fields& fields) {
  const auto id = next_id.fetch_add(1, std::memory_order_relaxed);
  if (auto subscriber = current()) (*subscriber)(SpanEvent{SpanEvent::Kind::open, id, name, target, level, &fields});
  return id;
}

void tell(SpanEvent::Kind kind, std::uint64_t id, std::string_view name, std::string_view target, Level level) {
  if (auto subscriber = current()) (*subscriber)(SpanEvent{kind, id, name, target, level, nullptr});
}

}  // namespace detail

void set_subscriber(std::shared_ptr<const Subscriber> subscriber, Level least) {
  std::scoped_lock lock(subscriber_mutex);
  installed = std::move(subscriber);
  detail::least_level.store(installed ? static_cast<int>(least) : -1, std::memory_order_relaxed);
}

}  // namespace quorex::trace
