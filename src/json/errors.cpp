/*
 * Builds the texts that JSON reading failures carry. The describe functions turn a value, number
 * or string into the "found" half of a message, and the ReadError builders join it with what was
 * expected. Builders fill in the message alone, so line and column stay 0 until a source places
 * the error, which read_with asks for through source.locate. Nothing here keeps state, and
 * display() adds the position when there is one.
 */
#include "json/errors.h"

#include <fmt/format.h>

#include "json/number_format.h"

namespace quorex::json {
namespace {

// "`a`", "`a` or `b`", "one of `a`, `b`, `c`".
std::string one_of(std::span<const std::string_view> names) {
  // Needs at least one name: an empty span would fall through to "one of " with nothing after it,
  // so unknown_variant and unknown_field handle that case before calling.
  if (names.size() == 1) return fmt::format("`{}`", names[0]);
  if (names.size() == 2) return fmt::format("`{}` or `{}`", names[0], names[1]);
  std::string out = "one of ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += ", ";
    fmt::format_to(std::back_inserter(out), "`{}`", names[i]);
  }
  return out;
}

}  // namespace

std::string ReadError::display() const {
  if (line == 0) return message;
  return fmt::format("{} at line {} column {}", message, line, column);
}

std::string describe_number(const Number& number) {
  if (auto* u = std::get_if<std::uint64_t>(&number)) return fmt::format("integer `{}`", *u);
  if (auto* i = std::get_if<std::int64_t>(&number)) return fmt::format("integer `{}`", *i);
  // The double is the one alternative left, so this get cannot miss. Plain notation keeps
  // exponents out of messages: 1e20 reads "100000000000000000000.0".
  return fmt::format("floating point `{}`", format_f64_plain(std::get<double>(number)));
}

std::string describe_string(std::string_view text) {
  std::string out = "string \"";
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Plain char may be signed; without the cast, bytes from 0x80 up could turn negative, pass the
    // c < 0x20 test and break up UTF-8 text.
    auto c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '\0': out += "\\0"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          fmt::format_to(std::back_inserter(out), "\\u{{{:x}}}", c);
        } else if (c == 0xc2 && i + 1 < text.size() &&
                   static_cast<unsigned char>(text[i + 1]) < 0xa0 &&
                   static_cast<unsigned char>(text[i + 1]) >= 0x80) {
          // C1 control characters, U+0080 to U+009F.
          fmt::format_to(std::back_inserter(out), "\\u{{{:x}}}", static_cast<unsigned char>(text[++i]));
        } else {
          // Printable ASCII and the bytes of other multi-byte characters pass through unchanged.
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
  return out;
}

std::string describe_found(const Value& value) {
  switch (value.type()) {
    case Value::value_t::null:
    case Value::value_t::discarded: return "null";
    case Value::value_t::boolean: return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    // The type given to get selects the Number alternative, and with it the "integer" or "floating
    // point" wording.
    case Value::value_t::number_unsigned: return describe_number(value.get<std::uint64_t>());
    case Value::value_t::number_integer: return describe_number(value.get<std::int64_t>());
    case Value::value_t::number_float: return describe_number(value.get<double>());
    case Value::value_t::string: return describe_string(value.get_ref<const std::string&>());
    case Value::value_t::array:
    case Value::value_t::binary: return "sequence";
    case Value::value_t::object: return "map";
  }
  // Each enumerator returns above; this covers a value outside the enumeration and gives the
  // function a result on all paths.
  return "null";
}

ReadError invalid_type(std::string_view found, std::string_view expected) {
  return {fmt::format("invalid type: {}, expected {}", found, expected)};
}

ReadError invalid_value(std::string_view found, std::string_view expected) {
  return {fmt::format("invalid value: {}, expected {}", found, expected)};
}

ReadError invalid_length(std::size_t length, std::string_view expected) {
  return {fmt::format("invalid length {}, expected {}", length, expected)};
}

ReadError missing_field(std::string_view key) { return {fmt::format("missing field `{}`", key)}; }

ReadError duplicate_field(std::string_view key) { return {fmt::format("duplicate field `{}`", key)}; }

ReadError unknown_variant(std::string_view name, std::span<const std::string_view> names) {
  // Guards one_of, which has no wording for an empty list.
  if (names.empty()) return {fmt::format("unknown variant `{}`, there are no variants", name)};
  return {fmt::format("unknown variant `{}`, expected {}", name, one_of(names))};
}

ReadError unknown_field(std::string_view key, std::span<const std::string_view> names) {
  if (names.empty()) return {fmt::format("unknown field `{}`, there are no fields", key)};
  return {fmt::format("unknown field `{}`, expected {}", key, one_of(names))};
}

ReadError untagged_mismatch(std::string_view name) {
  return {fmt::format("data did not match any variant of untagged enum {}", name)};
}

std::string with_elements(std::string_view expecting, std::size_t count) {
  // A count of 1 takes the singular, while 0 reads "0 elements".
  return fmt::format("{} with {} element{}", expecting, count, count == 1 ? "" : "s");
}

std::string elements_in_sequence(std::size_t count) {
  return fmt::format("{} element{} in sequence", count, count == 1 ? "" : "s");
}

}  // namespace quorex::json
