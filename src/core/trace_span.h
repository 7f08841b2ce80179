#pragma once

// Trace spans: named stretches of work with a level, a target and fields, opened, entered,
// left and closed. Nothing listens unless a subscriber is installed (the program installs
// none), and then a span costs one level check and builds none of its fields.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorex::trace {

enum class Level : std::uint8_t { trace = 0, debug = 1 };

struct Field {
  std::string name;
  std::string value;
  friend bool operator==(const Field&, const Field&) = default;
};
using Fields = std::vector<Field>;

struct SpanEvent {
  enum class Kind : std::uint8_t { open, enter, leave, close };
  Kind kind;
  std::uint64_t id;
  std::string_view name;
  std::string_view target;
  Level level;
  const Fields* fields;  // only on `open`
};

using Subscriber = std::function<void(const SpanEvent&)>;

// Installs the process's subscriber and the least level it hears; none removes it.
void set_subscriber(std::shared_ptr<const Subscriber> subscriber, Level least = Level::trace);

namespace detail {
extern std::atomic<int> least_level;  // -1 while nobody listens
std::uint64_t open_span(std::string_view name, std::string_view target, Level level, const Fields& fields);
void tell(SpanEvent::Kind kind, std::uint64_t id, std::string_view name, std::string_view target, Level level);
}  // namespace detail

// Whether a span of `level` would be heard.
inline bool enabled(Level level) {
  const int least = detail::least_level.load(std::memory_order_relaxed);
  return least >= 0 && static_cast<int>(level) >= least;
}

// One span; an empty one (nobody listening when it was opened) does nothing. Closed when it
// goes away, left first when still entered.
class Span {
 public:
  Span() = default;
  // `fields` runs only when the span is heard.
  template <class MakeFields>
  static Span open(std::string_view name, std::string_view target, Level level, MakeFields&& fields) {
    Span span;
    if (!enabled(level)) return span;
    span.name_ = name;
    span.target_ = target;
    span.level_ = level;
    span.id_ = detail::open_span(name, target, level, std::forward<MakeFields>(fields)());
    return span;
  }
  static Span open(std::string_view name, std::string_view target, Level level) {
    return open(name, target, level, [] { return Fields{}; });
  }
  Span(Span&& other) noexcept { *this = std::move(other); }
  Span& operator=(Span&& other) noexcept {
    if (this != &other) {
      close();
      name_ = other.name_;
      target_ = other.target_;
      level_ = other.level_;
      id_ = std::exchange(other.id_, 0);
      entered_ = std::exchange(other.entered_, false);
    }
    return *this;
  }
  Span(const Span&) = delete;
  Span& operator=(const Span&) = delete;
  ~Span() { close(); }

  void enter() {
    if (id_ == 0 || entered_) return;
    entered_ = true;
    detail::tell(SpanEvent::Kind::enter, id_, name_, target_, level_);
  }
  void leave() {
    if (id_ == 0 || !entered_) return;
    entered_ = false;
    detail::tell(SpanEvent::Kind::leave, id_, name_, target_, level_);
  }
  void close() {
    if (id_ == 0) return;
    leave();
    detail::tell(SpanEvent::Kind::close, std::exchange(id_, 0), name_, target_, level_);
  }

 private:
  std::string_view name_;
  std::string_view target_;
  Level level_ = Level::trace;
  std::uint64_t id_ = 0;
  bool entered_ = false;
};

// Enters a span for the life of the guard.
class Entered {
 public:
  explicit Entered(Span& span) : span_(span) { span_.enter(); }
  ~Entered() { span_.leave(); }
  Entered(const Entered&) = delete;
  Entered& operator=(const Entered&) = delete;

 private:
  Span& span_;
};

}  // namespace quorex::trace
