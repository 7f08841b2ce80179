/*
 * Reads JSON text in a single forward pass over a byte index. The value readers skip whitespace,
 * choose a branch by the next byte and recurse for elements and entries, building either a tree or
 * ordered content, while a separate skipper checks syntax with its own stack. Arrays and objects
 * follow a fixed order: enter, consume the bracket, step through the entries, leave, read the
 * closing bracket. The iterators leave that bracket unread, so the matching end check has to
 * follow them. A failure returns at once with a line and column worked out from the index, which
 * is why the moment a byte is consumed matters.
 */
#include "json/text_cursor.h"

#include <algorithm>
#include <charconv>
#include <variant>
#include <vector>

#include "core/utf8.h"
#include "json/read.h"

namespace quorex::json {
namespace {

// Takes an int so that the -1 that `peek` gives at the end of the text can be passed in and counts
// as no digit.
bool is_digit(int c) { return c >= '0' && c <= '9'; }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// `escape` passes no surrogates and nothing above 0x10ffff, so the bytes written are well-formed.
// For 0xe9 the two-byte branch gives 0xc3 (0xe9 >> 6 is 3) and then 0xa9.
void append_utf8(std::string& out, unsigned cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xc0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xe0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  } else {
    out += static_cast<char>(0xf0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  }
}

// The decimal exponent of the leading digit of a number text, to tell overflow from underflow.
long leading_exponent(std::string_view text) {
  long digits_before_point = 0, leading_zeros = 0, exponent = 0;
  bool in_fraction = false, seen_nonzero = false;
  std::size_t i = text[0] == '-' ? 1 : 0;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c == '.') { in_fraction = true; continue; }
    if (c == 'e' || c == 'E') {
      std::string_view e = text.substr(i + 1);
      bool negative = !e.empty() && e[0] == '-';
      if (!e.empty() && (e[0] == '-' || e[0] == '+')) e.remove_prefix(1);
      // `number` has already checked the syntax, so digits are all that follows the sign. The cap
      // stops a very long exponent from growing the sum further; `number` uses just the sign of
      // the result.
      for (char d : e) exponent = std::min(exponent * 10 + (d - '0'), 1L << 40);
      if (negative) exponent = -exponent;
      break;
    }
    if (c != '0') seen_nonzero = true;
    if (!in_fraction && seen_nonzero) ++digits_before_point;
    if (in_fraction && !seen_nonzero) ++leading_zeros;
  }
  // "1e400" has one digit before the point and gives 401; "0.001e-400" has two zeros after the
  // point and gives -402. The exponent part alone would not do, since a long run of digits or
  // zeros can outweigh it.
  return exponent + (digits_before_point > 0 ? digits_before_point : -leading_zeros);
}

}  // namespace

std::optional<char> Cursor::peek_after_whitespace() {
  while (index_ < text_.size()) {
    char c = text_[index_];
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return c;
    ++index_;
  }
  return std::nullopt;
}

ReadError Cursor::at(std::size_t index, std::string message) const {
  std::string_view before = text_.substr(0, index);
  auto last_newline = before.rfind('\n');
  std::size_t line_start = last_newline == std::string_view::npos ? 0 : last_newline + 1;
  auto lines = static_cast<std::size_t>(std::count(before.begin(), before.begin() + line_start, '\n'));
  return ReadError{std::move(message), lines + 1, index - line_start};
}

void Cursor::locate(ReadError& error) const {
  // An error that already has a position keeps it, so the place found by the innermost reader
  // survives as the error passes outwards.
  if (error.positioned()) return;
  ReadError here = at(index_, {});
  error.line = here.line;
  error.column = here.column;
}

Result<std::string, ReadError> Cursor::string_body() {
  std::string out;
  // Start of the run of plain bytes not yet copied. Runs are appended whole, and the mark moves
  // past each escape once it has been decoded.
  std::size_t start = index_;
  while (true) {
    while (index_ < text_.size()) {
      auto c = static_cast<unsigned char>(text_[index_]);
      if (c == '"' || c == '\\' || c < 0x20) break;
      ++index_;
    }
    if (index_ == text_.size()) return fail(error("EOF while parsing a string"));
    out.append(text_.substr(start, index_ - start));
    char c = text_[index_++];
    if (c == '"') {
      // Raw bytes are copied unchecked above, so the UTF-8 check runs once, over the finished
      // string, and its error stands at the closing quote.
      if (!is_valid_utf8(out)) return fail(error("invalid unicode code point"));
      return out;
    }
    if (c != '\\') return fail(error("control character (\\u0000-\\u001F) found while parsing a string"));
    QX_TRY_VOID(escape(out));
    start = index_;
  }
}

// Expects the backslash to be consumed already and appends one decoded character to `out`. Bytes
// are consumed before they are judged, so an error points at the byte that broke the escape.
ReadStatus Cursor::escape(std::string& out) {
  if (index_ == text_.size()) return fail(error("EOF while parsing a string"));
  switch (text_[index_++]) {
    case '"': out += '"'; return {};
    case '\\': out += '\\'; return {};
    case '/': out += '/'; return {};
    case 'b': out += '\b'; return {};
    case 'f': out += '\f'; return {};
    case 'n': out += '\n'; return {};
    case 'r': out += '\r'; return {};
    case 't': out += '\t'; return {};
    case 'u': break;
    default: return fail(error("invalid escape"));
  }
  unsigned first = QX_TRY(hex4());
  // A low surrogate cannot come first. A high one, 0xd800 to 0xdbff, needs a second hex escape
  // right behind it with the low half; other values are complete characters.
  if (first >= 0xdc00 && first <= 0xdfff) return fail(error("lone leading surrogate in hex escape"));
  if (first < 0xd800 || first > 0xdbff) {
    append_utf8(out, first);
    return {};
  }
  for (char expected : {'\\', 'u'}) {
    if (index_ == text_.size()) return fail(error("EOF while parsing a string"));
    if (text_[index_++] != expected) return fail(error("unexpected end of hex escape"));
  }
  unsigned second = QX_TRY(hex4());
  if (second < 0xdc00 || second > 0xdfff) return fail(error("lone leading surrogate in hex escape"));
  // Each half carries ten bits. For d83d and de00, 0x3d << 10 is 0xf400; adding 0x200 and 0x10000
  // gives 0x1f600.
  append_utf8(out, 0x10000 + ((first - 0xd800) << 10) + (second - 0xdc00));
  return {};
}

Result<unsigned, ReadError> Cursor::hex4() {
  if (index_ + 4 > text_.size()) {
    // Moving to the end places the error at the last byte of the text, even if the few bytes left
    // are not hex digits.
    index_ = text_.size();
    return fail(error("EOF while parsing a string"));
  }
  unsigned n = 0;
  for (int i = 0; i < 4; ++i) {
    int v = hex_value(text_[index_++]);
    if (v < 0) return fail(error("invalid escape"));
    n = (n << 4) | static_cast<unsigned>(v);
  }
  return n;
}

// Checks the grammar by hand before converting, because from_chars also takes forms that JSON
// refuses, such as a leading zero. Unsigned integers become 64-bit unsigned and negative ones
// 64-bit signed; integers outside those ranges, and numbers with a fraction or exponent, become
// doubles.
Result<Number, ReadError> Cursor::number() {
  std::size_t start = index_;
  bool negative = peek() == '-';
  if (negative) eat();
  int first = peek();
  if (first < 0) return fail(error("EOF while parsing a value"));
  eat();
  if (first == '0') {
    if (is_digit(peek())) return fail(peek_error("invalid number"));
  } else if (is_digit(first)) {
    while (is_digit(peek())) eat();
  } else {
    return fail(error("invalid number"));
  }
  bool integral = true;
  if (peek() == '.') {
    eat();
    integral = false;
    if (!is_digit(peek())) {
      return fail(peek_error(peek() < 0 ? "EOF while parsing a value" : "invalid number"));
    }
    while (is_digit(peek())) eat();
  }
  if (peek() == 'e' || peek() == 'E') {
    eat();
    integral = false;
    if (peek() == '+' || peek() == '-') eat();
    int digit = peek();
    if (digit < 0) return fail(error("EOF while parsing a value"));
    eat();
    if (!is_digit(digit)) return fail(error("invalid number"));
    while (is_digit(peek())) eat();
  }
  std::string_view text = text_.substr(start, index_ - start);
  if (integral) {
    std::uint64_t magnitude = 0;
    auto digits = text.substr(negative ? 1 : 0);
    auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    if (ec == std::errc{}) {
      if (!negative) return Number{magnitude};
      // For "-5", 0 - 5 wraps to the unsigned pattern of -5; this also reaches -2^63, whose
      // magnitude a signed 64-bit integer cannot hold. "-0" is kept out so that the double below
      // preserves its sign.
      if (magnitude != 0 && magnitude <= (std::uint64_t{1} << 63)) {
        return Number{static_cast<std::int64_t>(0 - magnitude)};
      }
    }
  }
  double value = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars uses one code for too large and too small and leaves `value` unchanged. So "1e400"
  // fails here, while "-1e-400" becomes -0.0.
  if (ec == std::errc::result_out_of_range) {
    if (leading_exponent(text) > 0) return fail(error("number out of range"));
    value = negative ? -0.0 : 0.0;
  }
  return Number{value};
}

ReadStatus Cursor::literal(std::string_view rest) {
  for (char expected : rest) {
    if (index_ == text_.size()) return fail(error("EOF while parsing a value"));
    // The byte is consumed before the comparison, so for "nul]" the error points at the bracket.
    // What follows a complete literal is left to the caller: after "nullx" the x is still unread.
    if (text_[index_++] != expected) return fail(error("expected ident"));
  }
  return {};
}

Result<Value, ReadError> Cursor::value() {
  auto peek = peek_after_whitespace();
  if (!peek) return fail(peek_error("EOF while parsing a value"));
  switch (*peek) {
    case 'n': eat(); QX_TRY_VOID(literal("ull")); return Value(nullptr);
    case 't': eat(); QX_TRY_VOID(literal("rue")); return Value(true);
    case 'f': eat(); QX_TRY_VOID(literal("alse")); return Value(false);
    case '"': eat(); return Value(QX_TRY(string_body()));
    case '[': {
      // Comes before `eat` so that the nesting error, which reports the peeked byte, points at the
      // bracket itself.
      QX_TRY_VOID(enter());
      eat();
      Value out = Value::array();
      TextSeq seq(*this);
      while (QX_TRY(seq.next())) out.push_back(QX_TRY(value()));
      leave();
      QX_TRY_VOID(end_array());
      return out;
    }
    case '{': {
      QX_TRY_VOID(enter());
      eat();
      // `enter` has just taken one from the budget, so this holds for an object that is the whole
      // top-level value. An object inside a top-level array sees 126 and sets no outer key.
      const bool outermost = depth_budget_ == kDepthLimit - 1;
      Value out = Value::object();
      auto& entries = out.get_ref<Value::object_t&>();
      TextMap map(*this);
      while (auto key = QX_TRY(map.next_key())) {
        // An existing entry is left alone, so `added` tells a repeat. The key is copied because
        // the view points into `map` and dies at the next call.
        auto [slot, added] = entries.try_emplace(std::string(*key));
        // Set before the repeat is judged, so a repeat in the outermost object names itself, and
        // one further down is filed under the outermost key that contains it.
        if (outermost && refuse_repeated_keys_) outer_key_ = slot->first;
        if (!added && refuse_repeated_keys_) {
          repeated_key_found_ = true;
          return fail(error(duplicate_field(slot->first).message));
        }
        QX_TRY_VOID(object_colon());
        slot->second = QX_TRY(value());  // a repeated key keeps its later value
      }
      leave();
      QX_TRY_VOID(end_object());
      return out;
    }
    default:
      if (*peek == '-' || is_digit(*peek)) {
        return std::visit([](auto n) { return Value(n); }, QX_TRY(number()));
      }
      return fail(peek_error("expected value"));
  }
}

// Follows the same steps and nesting limit as `value`, but appends entries as name and content
// pairs, so order and repeats survive. The setting that refuses repeated keys is not consulted
// here.
Result<Content, ReadError> Cursor::content() {
  auto peek = peek_after_whitespace();
  if (!peek) return fail(peek_error("EOF while parsing a value"));
  Content out;
  switch (*peek) {
    case 'n': eat(); QX_TRY_VOID(literal("ull")); return out;
    case 't':
    case 'f':
      eat();
      QX_TRY_VOID(literal(*peek == 't' ? "rue" : "alse"));
      out.kind = Content::Kind::boolean;
      out.flag = *peek == 't';
      return out;
    case '"':
      eat();
      out.kind = Content::Kind::string;
      out.text = QX_TRY(string_body());
      return out;
    case '[': {
      QX_TRY_VOID(enter());
      eat();
      out.kind = Content::Kind::sequence;
      TextSeq seq(*this);
      while (QX_TRY(seq.next())) out.items.push_back(QX_TRY(content()));
      leave();
      QX_TRY_VOID(end_array());
      return out;
    }
    case '{': {
      QX_TRY_VOID(enter());
      eat();
      out.kind = Content::Kind::map;
      TextMap map(*this);
      while (auto key = QX_TRY(map.next_key())) {
        std::string name(*key);
        QX_TRY_VOID(object_colon());
        out.entries.emplace_back(std::move(name), QX_TRY(content()));
      }
      leave();
      QX_TRY_VOID(end_object());
      return out;
    }
    default:
      if (*peek == '-' || is_digit(*peek)) {
        out.kind = Content::Kind::number;
        out.number = QX_TRY(number());
        return out;
      }
      return fail(peek_error("expected value"));
  }
}

// Whitespace must be skipped beforehand. A scalar is read to its end, so a malformed one such as
// "tru}" returns its own syntax error instead, and a good one puts the position at its last byte.
// An array or object is not entered, so the position is the byte before its bracket.
ReadError Cursor::invalid_type(std::string_view expected) {
  int c = peek();
  std::string found;
  if (c == 'n' || c == 't' || c == 'f') {
    eat();
    auto ok = literal(c == 'n' ? "ull" : c == 't' ? "rue" : "alse");
    if (!ok) return ok.error();
    found = c == 'n' ? "null" : c == 't' ? "boolean `true`" : "boolean `false`";
  } else if (c == '-' || is_digit(c)) {
    auto n = number();
    if (!n) return n.error();
    found = describe_number(*n);
  } else if (c == '"') {
    eat();
    auto s = string_body();
    if (!s) return s.error();
    found = describe_string(*s);
  } else if (c == '[') {
    found = "sequence";
  } else if (c == '{') {
    found = "map";
  } else {
    return peek_error("expected value");
  }
  ReadError e = json::invalid_type(found, expected);
  locate(e);
  return e;
}

ReadStatus Cursor::enter() {
  // Starting from 128 and failing at 0 allows 127 open levels; the 128th is refused.
  if (--depth_budget_ == 0) return fail(peek_error("recursion limit exceeded"));
  return {};
}

ReadStatus Cursor::object_colon() {
  auto peek = peek_after_whitespace();
  if (!peek) return fail(peek_error("EOF while parsing an object"));
  if (*peek != ':') return fail(peek_error("expected `:`"));
  eat();
  return {};
}

ReadStatus Cursor::end_array() {
  auto peek = peek_after_whitespace();
  if (!peek) return fail(peek_error("EOF while parsing a list"));
  if (*peek == ']') {
    eat();
    return {};
  }
  // A comma here means that the caller stopped before the elements ran out. After one element,
  // "[1,2]" gives "trailing characters" at the 2, and "[1,]" gives "trailing comma" at the
  // bracket.
  if (*peek == ',') {
    eat();
    auto next = peek_after_whitespace();
    return fail(peek_error(next == ']' ? "trailing comma" : "trailing characters"));
  }
  return fail(peek_error("trailing characters"));
}

ReadStatus Cursor::end_object() {
  auto peek = peek_after_whitespace();
  if (!peek) return fail(peek_error("EOF while parsing an object"));
  if (*peek == '}') {
    eat();
    return {};
  }
  return fail(peek_error(*peek == ',' ? "trailing comma" : "trailing characters"));
}

ReadStatus Cursor::end_of_text() {
  if (peek_after_whitespace()) return fail(peek_error("trailing characters"));
  return {};
}

Result<bool, ReadError> TextSeq::next() {
  // After the end has been seen, further calls answer false without looking at the cursor, which
  // may have moved past the bracket by then.
  if (ended_) return false;
  auto peek = cursor_.peek_after_whitespace();
  if (!peek) return fail(cursor_.peek_error("EOF while parsing a list"));
  if (*peek == ']') {
    ended_ = true;
    return false;
  }
  // The element must be read between calls, or the next call finds it where a comma should be. In
  // "[,1]" the first call takes the other branch and returns true, leaving the comma for the value
  // reader to refuse.
  if (*peek == ',' && !first_) {
    cursor_.eat();
    peek = cursor_.peek_after_whitespace();
  } else if (first_) {
    first_ = false;
  } else {
    return fail(cursor_.peek_error("expected `,` or `]`"));
  }
  if (!peek) return fail(cursor_.peek_error("EOF while parsing a value"));
  if (*peek == ']') return fail(cursor_.peek_error("trailing comma"));
  return true;
}

// Stops right after the key's closing quote. The caller has to read the colon and the value before
// calling again, since the next call expects a comma or the closing brace.
Result<std::optional<std::string_view>, ReadError> TextMap::next_key() {
  auto peek = cursor_.peek_after_whitespace();
  if (!peek) return fail(cursor_.peek_error("EOF while parsing an object"));
  if (*peek == '}') return std::optional<std::string_view>{};
  if (*peek == ',' && !first_) {
    cursor_.eat();
    peek = cursor_.peek_after_whitespace();
  } else if (first_) {
    first_ = false;
  } else {
    return fail(cursor_.peek_error("expected `,` or `}`"));
  }
  if (!peek) return fail(cursor_.peek_error("EOF while parsing a value"));
  if (*peek == '}') return fail(cursor_.peek_error("trailing comma"));
  if (*peek != '"') return fail(cursor_.peek_error("key must be a string"));
  cursor_.eat();
  key_ = QX_TRY(cursor_.string_body());
  return std::optional<std::string_view>{key_};
}

namespace {

// Reads over one value, checking it is well-formed JSON, without building it. Skipped values
// do not count toward the nesting limit, however deep they nest, and use no recursion.
ReadStatus skip_any(Cursor& cursor) {
  std::vector<std::variant<TextSeq, TextMap>> open;
  // Reads a scalar completely, but for a bracket just pushes an iterator, and the loop below
  // carries on from there. Strings and numbers go through the full readers, so bad UTF-8 or an
  // out-of-range number fails even in a skipped value.
  auto begin_value = [&]() -> ReadStatus {
    auto peek = cursor.peek_after_whitespace();
    if (!peek) return fail(cursor.peek_error("EOF while parsing a value"));
    switch (*peek) {
      case 'n': cursor.eat(); return cursor.literal("ull");
      case 't': cursor.eat(); return cursor.literal("rue");
      case 'f': cursor.eat(); return cursor.literal("alse");
      case '"': cursor.eat(); QX_TRY(cursor.string_body()); return {};
      case '[': cursor.eat(); open.emplace_back(TextSeq(cursor)); return {};
      case '{': cursor.eat(); open.emplace_back(TextMap(cursor)); return {};
      default:
        if (*peek == '-' || is_digit(*peek)) {
          QX_TRY(cursor.number());
          return {};
        }
        return fail(cursor.peek_error("expected value"));
    }
  };
  QX_TRY_VOID(begin_value());
  while (!open.empty()) {
    if (auto* seq = std::get_if<TextSeq>(&open.back())) {
      if (QX_TRY(seq->next())) {
        // This may grow `open` and move its elements, so `seq` must not be used afterwards;
        // `continue` fetches the innermost iterator again.
        QX_TRY_VOID(begin_value());
        continue;
      }
      open.pop_back();
      QX_TRY_VOID(cursor.end_array());
    } else {
      auto& map = std::get<TextMap>(open.back());
      if (QX_TRY(map.next_key())) {
        QX_TRY_VOID(cursor.object_colon());
        QX_TRY_VOID(begin_value());
        continue;
      }
      open.pop_back();
      QX_TRY_VOID(cursor.end_object());
    }
  }
  return {};
}

}  // namespace

ReadStatus TextMap::skip_value() {
  QX_TRY_VOID(cursor_.object_colon());
  return skip_any(cursor_);
}

}  // namespace quorex::json

namespace quorex::json {

// Accepts one value with nothing but whitespace after it. For {"a":{"b":1,"b":2}} reading stops at
// column 15, the end of the second "b", and the failure pairs the outer key "a" with that error.
// Without an outer key, as when the top value is an array, the plain read error is returned.
Result<Value, std::variant<ReadError, RepeatedKey>> parse_request_body(std::string_view text) {
  Cursor cursor(text);
  cursor.refuse_repeated_keys();
  auto value = cursor.value();
  if (!value) {
    if (cursor.repeated_key_found() && !cursor.outer_key().empty()) {
      return fail(std::variant<ReadError, RepeatedKey>(RepeatedKey{cursor.outer_key(), std::move(value).error()}));
    }
    return fail(std::variant<ReadError, RepeatedKey>(std::move(value).error()));
  }
  if (auto end = cursor.end_of_text(); !end) return fail(std::variant<ReadError, RepeatedKey>(std::move(end).error()));
  return value;
}

}  // namespace quorex::json
