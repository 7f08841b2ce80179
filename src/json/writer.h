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
  // One value as a Writer wrote it before, appended as it stands.
  void written(std::string_view json) { scalar(json); }

  const std::string& text() const& { return out_; }
  std::string take() && { return std::move(out_); }

  // Hands the text written so far to the caller and goes on as if it were still there.
  std::size_t drain() {
    std::size_t n = out_.size();
    out_.clear();
    return n;
  }

  // A buffer never refuses; writers shared with the measuring writer ask.
  static constexpr bool refused() { return false; }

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

// Counts the bytes that a Writer would produce, holding only a small window of them, and
// refuses once the count passes its limit: from then on every write is ignored and
// `status()` answers the refusal's message.
class MeasuringWriter {
 public:
  MeasuringWriter(std::size_t limit, std::string message) : limit_(limit), message_(std::move(message)) {}

  void begin_object() { step([&] { w_.begin_object(); }); }
  void end_object() { step([&] { w_.end_object(); }); }
  void begin_array() { step([&] { w_.begin_array(); }); }
  void end_array() { step([&] { w_.end_array(); }); }
  void key(std::string_view name) { step([&] { w_.key(name); }); }
  void string(std::string_view text) { step([&] { w_.string(text); }); }
  void boolean(bool value) { step([&] { w_.boolean(value); }); }
  void null() { step([&] { w_.null(); }); }
  template <std::integral T>
    requires(!std::same_as<T, bool>)
  void integer(T value) {
    step([&] { w_.integer(value); });
  }
  void number(double value) { step([&] { w_.number(value); }); }

  bool refused() const { return refused_; }
  // The bytes counted so far (all of them while nothing was refused).
  std::size_t size() const { return counted_ + w_.text().size(); }
  Status status() const;

 private:
  static constexpr std::size_t kWindow = 4096;

  template <class F>
  void step(F&& write) {
    if (refused_) return;
    write();
    if (w_.text().size() >= kWindow) counted_ += w_.drain();
    if (size() > limit_) refused_ = true;
  }

  Writer w_;
  std::size_t counted_ = 0;
  std::size_t limit_;
  std::string message_;
  bool refused_ = false;
};

// Appends `text` as a JSON string with only the escapes JSON requires.
void append_quoted(std::string& out, std::string_view text);

}  // namespace quorex::json
