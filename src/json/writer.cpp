/*
 * Produces the JSON text for strings, keys and whole parsed trees. Strings and keys pass through
 * append_quoted, which tests eight bytes at once and takes a slower path only if an escape may be
 * needed. raw walks a tree and replays it through the Writer's own operations, so commas and
 * escapes follow the same rules as for values written one by one.
 */
#include "json/writer.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "json/number_format.h"

namespace quorex::json {

namespace {

// True when one of the eight bytes of `word` is below 0x20, '"' or '\\' (a word that is not
// may still answer true; the bytes are then looked at one by one).
constexpr bool may_need_escape(std::uint64_t word) {
  constexpr std::uint64_t ones = 0x0101010101010101ULL;
  constexpr std::uint64_t highs = 0x8080808080808080ULL;
  // Subtracting n sets the top bit of a byte below n: 0x0a - 0x20 wraps to 0xea, while 'a' gives
  // 0x41. `~v` drops bytes from 0x80 up, so UTF-8 sequences are not flagged.
  auto below = [&](std::uint64_t v, std::uint64_t n) { return (v - ones * n) & ~v & highs; };
  // The XOR turns each byte equal to the quote or backslash into zero, the only value below 1.
  return (below(word, 0x20) | below(word ^ (ones * '"'), 1) | below(word ^ (ones * '\\'), 1)) != 0;
}

// False when no byte of `text` may need an escape; the last bytes are read padded with 'a'.
bool may_need_escape(std::string_view text) {
  std::size_t i = 0;
  for (; text.size() - i >= 8; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, sizeof word);
    if (may_need_escape(word)) return true;
  }
  if (i == text.size()) return false;
  // One to seven bytes remain here; for 20 bytes of text, two words are tested and then four bytes
  // over the padding, which itself needs no escape.
  std::uint64_t word = 0x6161616161616161ULL;
  std::memcpy(&word, text.data() + i, text.size() - i);
  return may_need_escape(word);
}

}  // namespace

void append_quoted(std::string& out, std::string_view text) {
  static constexpr char hex[] = "0123456789abcdef";
  if (!may_need_escape(text)) {
    // Most texts: quoted and copied in one step.
    const std::size_t at = out.size();
    // The resize may move the buffer, so `text` must not be a view into `out`.
    out.resize(at + text.size() + 2);
    char* to = out.data() + at;
    to[0] = '"';
    if (!text.empty()) std::memcpy(to + 1, text.data(), text.size());
    to[text.size() + 1] = '"';
    return;
  }
  out += '"';
  // `run` is the start of the text not yet copied; clean bytes only advance `i` and are appended
  // together later.
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size();) {
    // Clean text is passed over eight bytes at a time.
    if (text.size() - i >= 8) {
      std::uint64_t word;
      std::memcpy(&word, text.data() + i, sizeof word);
      if (!may_need_escape(word)) {
        i += 8;
        continue;
      }
    }
    // Unsigned, because as a signed char a UTF-8 byte would be negative and pass for a control
    // character.
    auto c = static_cast<unsigned char>(text[i++]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    // `i` is already past `c`. For ab"c the quote is found with i = 3, so two bytes are copied,
    // the escape follows and `run` becomes 3; the last append adds the c.
    out.append(text.substr(run, i - 1 - run));
    run = i;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        out += "\\u00";
        out += hex[c >> 4];
        out += hex[c & 0xf];
    }
  }
  out.append(text.substr(run));
  out += '"';
}

void Writer::key(std::string_view name) {
  separate();
  append_quoted(out_, name);
  out_ += ':';
  // The value that follows must not get a comma between itself and the colon.
  need_comma_ = false;
}

void Writer::string(std::string_view text) {
  separate();
  append_quoted(out_, text);
  need_comma_ = true;
}

void Writer::number(double value) { scalar(format_f64(value)); }

// The write operations return nothing, so a caller learns of a refusal only by asking here or
// through refused().
Status MeasuringWriter::status() const {
  if (refused_) return fail(message_);
  return {};
}

void Writer::raw(const Value& value) {
  // Iterative, so a deep tree built elsewhere cannot exhaust the stack.
  struct Frame {
    const Value* container;
    Value::const_iterator next;
  };
  // Frames point into `value`, which must stay unchanged during the walk.
  std::vector<Frame> stack;
  const Value* current = &value;
  while (true) {
    if (current) {
      switch (current->type()) {
        case Value::value_t::object:
          begin_object();
          stack.push_back({current, current->cbegin()});
          break;
        case Value::value_t::array:
          begin_array();
          stack.push_back({current, current->cbegin()});
          break;
        case Value::value_t::string: string(current->get_ref<const std::string&>()); break;
        case Value::value_t::boolean: boolean(current->get<bool>()); break;
        case Value::value_t::number_unsigned: integer(current->get<std::uint64_t>()); break;
        case Value::value_t::number_integer: integer(current->get<std::int64_t>()); break;
        case Value::value_t::number_float: number(current->get<double>()); break;
        // JSON has no binary type, so the bytes {1, 255} become [1,255].
        case Value::value_t::binary:
          begin_array();
          for (auto byte : current->get_binary()) integer(byte);
          end_array();
          break;
        case Value::value_t::null:
        case Value::value_t::discarded: null(); break;
      }
      current = nullptr;
    }
    if (stack.empty()) return;
    Frame& top = stack.back();
    if (top.next == top.container->cend()) {
      if (top.container->is_object()) end_object(); else end_array();
      stack.pop_back();
      continue;
    }
    if (top.container->is_object()) key(top.next.key());
    current = &*top.next;
    // Advanced before the child is visited: opening a child pushes a frame, which may invalidate
    // `top`, and the parent must resume at the next sibling. For [[1],2] the outer frame already
    // stands at 2 while [1] is written.
    ++top.next;
  }
}

}  // namespace quorex::json
