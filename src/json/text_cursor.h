#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "json/content.h"
#include "json/errors.h"

namespace quorex::json {

// A position in JSON text read byte by byte. Errors carry the line and the column of the
// last byte consumed, or of the byte looked at (`peek_error`), as a streaming reader reports.
class Cursor {
 public:
  explicit Cursor(std::string_view text) : text_(text) {}

  // Skips whitespace and returns the next byte without consuming it.
  std::optional<char> peek_after_whitespace();
  int peek() const { return index_ < text_.size() ? static_cast<unsigned char>(text_[index_]) : -1; }
  void eat() { ++index_; }

  ReadError error(std::string message) const { return at(index_, std::move(message)); }
  ReadError peek_error(std::string message) const {
    return at(index_ < text_.size() ? index_ + 1 : text_.size(), std::move(message));
  }
  // Gives an error raised away from the text the current position.
  void locate(ReadError& error) const;

  // The body of a string whose opening quote was consumed.
  Result<std::string, ReadError> string_body();
  // A number starting at the current byte ('-' or a digit).
  Result<Number, ReadError> number();
  // The rest of a literal whose first byte was consumed.
  ReadStatus literal(std::string_view rest);
  // Any value, as a parsed tree.
  Result<Value, ReadError> value();
  // From now on `value` refuses a key that an object repeats, with "duplicate field `<key>`",
  // and keeps the outermost object's key it was reading for `outer_key`.
  void refuse_repeated_keys() { refuse_repeated_keys_ = true; }
  const std::string& outer_key() const { return outer_key_; }
  bool repeated_key_found() const { return repeated_key_found_; }
  // Any value, as content in text order with repeated keys kept.
  Result<Content, ReadError> content();

  // The error for a value that is not of the expected kind: scalars are read to name them.
  ReadError invalid_type(std::string_view expected);

  ReadStatus enter();  // opening an array or object: counts toward the nesting limit
  void leave() { ++depth_budget_; }
  ReadStatus object_colon();
  ReadStatus end_array();
  ReadStatus end_object();
  ReadStatus end_of_text();

 private:
  ReadError at(std::size_t index, std::string message) const;
  ReadStatus escape(std::string& out);
  Result<unsigned, ReadError> hex4();

  std::string_view text_;
  std::size_t index_ = 0;
  static constexpr int kDepthLimit = 128;
  int depth_budget_ = kDepthLimit;
  bool refuse_repeated_keys_ = false;
  bool repeated_key_found_ = false;
  std::string outer_key_;
};

// The elements of an array whose '[' was consumed.
class TextSeq {
 public:
  explicit TextSeq(Cursor& cursor) : cursor_(cursor) {}
  // True when another element stands at the cursor, false at the closing bracket (left unread).
  Result<bool, ReadError> next();

 private:
  Cursor& cursor_;
  bool first_ = true;
  bool ended_ = false;
};

// The entries of an object whose '{' was consumed.
class TextMap {
 public:
  explicit TextMap(Cursor& cursor) : cursor_(cursor) {}
  // The next key, or none at the closing brace (left unread). The view lives until the next call.
  Result<std::optional<std::string_view>, ReadError> next_key();
  ReadStatus skip_value();

 private:
  Cursor& cursor_;
  std::string key_;
  bool first_ = true;
};

}  // namespace quorex::json
