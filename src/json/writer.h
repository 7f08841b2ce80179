#pragma once

#include <charconv>
#include <concepts>
#include <string>
#include <string_view>

#include "json/errors.h"

namespace quorex::json {

// Writes compact JSON in one pass into one growing text; commas are placed for the caller.
class Writer {
 public:
  Writer() { out_.reserve(128); }

  // Room for `bytes` of text, for a writer that knows about how much it will write.
  void reserve(std::size_t bytes) { out_.reserve(bytes); }

  void begin_object() { open('{'); }
  void end_object() { close('}'); }
  void begin_array() { open('['); }
  void end_array() { close(']'); }
  void key(std::string_view name);

  void string(std::string_view text);
  void boolean(bool value) { scalar(value ? "true" : "false"); }
  void null() { scalar("null"); }
  template <std::integral T>
    requires(!std::same_as<T, bool>)
  void integer(T value) {
    char buf[24];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    scalar(std::string_view(buf, static_cast<std::size_t>(end - buf)));
  }
  void number(double value);
  // A parsed tree, keys in its own order, with the string and number rules of this writer.
  void raw(const Value& value);

  const std::string& text() const& { return out_; }
  std::string take() && { return std::move(out_); }

 private:
  void separate() {
    if (need_comma_) out_ += ',';
  }
  void scalar(std::string_view text) {
    separate();
    out_ += text;
    need_comma_ = true;
  }
  void open(char c) {
    separate();
    out_ += c;
    need_comma_ = false;
  }
  void close(char c) {
    out_ += c;
    need_comma_ = true;
  }

  std::string out_;
  bool need_comma_ = false;
};

// Appends `text` as a JSON string with only the escapes JSON requires.
void append_quoted(std::string& out, std::string_view text);

}  // namespace quorex::json
