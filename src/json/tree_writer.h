#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "json/errors.h"

namespace quorex::json {

// Builds a parsed tree with the operations of Writer, so that one writing routine gives the
// text and the tree with the same keys and values. Numbers keep their kinds: integers as
// integers, floating-point values as floating point (not finite: null).
class TreeWriter {
 public:
  void begin_object() { open(Value::object()); }
  void end_object() { stack_.pop_back(); }
  void begin_array() { open(Value::array()); }
  void end_array() { stack_.pop_back(); }
  void key(std::string_view name) { key_ = name; }

  void string(std::string_view text) { put(Value(std::string(text))); }
  void boolean(bool value) { put(Value(value)); }
  void null() { put(Value(nullptr)); }
  template <std::integral T>
    requires(!std::same_as<T, bool>)
  void integer(T value) {
    if constexpr (std::is_signed_v<T>) {
      put(value < 0 ? Value(static_cast<std::int64_t>(value)) : Value(static_cast<std::uint64_t>(value)));
    } else {
      put(Value(static_cast<std::uint64_t>(value)));
    }
  }
  void number(double value);
  // A parsed tree, copied in as it is.
  void raw(const Value& value) { put(value); }

  static constexpr bool refused() { return false; }

  Value take() && { return std::move(root_); }

 private:
  Value* put(Value value);
  void open(Value container) { stack_.push_back(put(std::move(container))); }

  Value root_;
  std::vector<Value*> stack_;
  std::string key_;
};

}  // namespace quorex::json
