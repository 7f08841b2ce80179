#pragma once

#include <memory>
#include <utility>

#include "json/read.h"

namespace quorex::formula {

// An owned child of a recursive record: copies are deep, nothing is shared. Empty only when
// default-made or moved from; readers fill it before it is used.
template <class T>
class Box {
 public:
  Box() = default;
  Box(T value) : p_(std::make_unique<T>(std::move(value))) {}
  Box(const Box& other) : p_(other.p_ ? std::make_unique<T>(*other.p_) : nullptr) {}
  Box(Box&&) noexcept = default;
  Box& operator=(const Box& other) {
    if (this != &other) p_ = other.p_ ? std::make_unique<T>(*other.p_) : nullptr;
    return *this;
  }
  Box& operator=(Box&&) noexcept = default;

  T& operator*() { return *p_; }
  const T& operator*() const { return *p_; }
  T* operator->() { return p_.get(); }
  const T* operator->() const { return p_.get(); }
  explicit operator bool() const { return p_ != nullptr; }

  friend bool operator==(const Box& a, const Box& b) {
    if (!a.p_ || !b.p_) return !a.p_ && !b.p_;
    return *a.p_ == *b.p_;
  }

 private:
  std::unique_ptr<T> p_;
};

}  // namespace quorex::formula

namespace quorex::json {

template <class T>
struct Reader<formula::Box<T>> : ReaderBase<formula::Box<T>> {
  template <class S>
  static Result<formula::Box<T>, ReadError> read_from(S source) {
    return formula::Box<T>(QX_TRY(read_with<T>(source)));
  }
};

}  // namespace quorex::json
