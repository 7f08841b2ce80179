/*
 * Turns keys and values into TOML source text, and describes values in words for messages.
 * render_inline is the centre: it recurses through a node and leaves strings, floats and keys to
 * the helpers above it, each of which returns text that can be placed in a document as it is.
 */
#include "services/preferences/toml_text.h"

#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "json/errors.h"
#include "json/number_format.h"

namespace quorex::preferences {

// One character outside the bare set forces quotes, and so does an empty key. `a.b` must come out
// as `"a.b"`, since without quotes it would read as a path of two keys.
std::string toml_key(std::string_view key) {
  bool bare = !key.empty();
  for (char c : key) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) bare = false;
  }
  return bare ? std::string(key) : toml_quoted(key);
}

std::string toml_quoted(std::string_view text) {
  std::string out = "\"";
  for (char ch : text) {
    // Needed for the range test below: where char is signed, the bytes of a UTF-8 sequence are
    // negative and would be escaped as control characters.
    auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out += fmt::format("\\u{:04X}", static_cast<unsigned>(c));
        } else {
          out += ch;
        }
    }
  }
  out += '"';
  return out;
}

std::string toml_float(double value) {
  if (std::isnan(value)) return "nan";
  // Handled before the suffix test, which would otherwise turn inf into `inf.0`.
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  char buf[64];
  // Writes the shortest digits that read back as the same double, which fit well within the
  // buffer.
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  std::string text(buf, static_cast<std::size_t>(end - buf));
  // Without the suffix 1.0 would be written as `1` and read back as an integer; `1e+30` already
  // shows it is a float.
  if (text.find_first_of(".e") == std::string::npos) text += ".0";
  return text;
}

// Arrays of tables and header tables are written in inline form too, so any node can stand after
// an equals sign.
std::string render_inline(const TomlNode& value) {
  switch (value.kind) {
    case TomlKind::String: return toml_quoted(value.text);
    case TomlKind::Integer: return std::to_string(value.integer);
    case TomlKind::Float: return toml_float(value.number);
    case TomlKind::Boolean: return value.boolean ? "true" : "false";
    case TomlKind::Datetime: return value.text;
    case TomlKind::Array:
    case TomlKind::ArrayOfTables: {
      std::string out = "[";
      for (std::size_t i = 0; i < value.elements.size(); ++i) {
        if (i > 0) out += ", ";
        out += render_inline(value.elements[i]);
      }
      return out + "]";
    }
    case TomlKind::InlineTable:
    case TomlKind::Table: {
      if (value.entries.empty()) return "{}";
      std::string out = "{ ";
      for (std::size_t i = 0; i < value.entries.size(); ++i) {
        if (i > 0) out += ", ";
        out += toml_key(value.entries[i].key) + " = " + render_inline(value.entries[i].value);
      }
      return out + " }";
    }
  }
  return {};
}

// Coarser than kind_name: both array kinds share one word, and tables and datetimes share another.
std::string describe_found(const TomlNode& value) {
  switch (value.kind) {
    case TomlKind::String: return json::describe_string(value.text);
    case TomlKind::Integer: return fmt::format("integer `{}`", value.integer);
    case TomlKind::Float: return fmt::format("floating point `{}`", json::format_f64_plain(value.number));
    case TomlKind::Boolean: return fmt::format("boolean `{}`", value.boolean ? "true" : "false");
    case TomlKind::Array:
    case TomlKind::ArrayOfTables: return "sequence";
    case TomlKind::InlineTable:
    case TomlKind::Table:
    case TomlKind::Datetime: return "map";
  }
  return "map";
}

// The view refers to string literals, so it stays valid after the node is gone.
std::string_view kind_name(const TomlNode& value) {
  switch (value.kind) {
    case TomlKind::String: return "string";
    case TomlKind::Integer: return "integer";
    case TomlKind::Float: return "float";
    case TomlKind::Boolean: return "boolean";
    case TomlKind::Datetime: return "datetime";
    case TomlKind::Array: return "array";
    case TomlKind::ArrayOfTables: return "array of tables";
    case TomlKind::InlineTable: return "inline table";
    case TomlKind::Table: return "table";
  }
  return "value";
}

}  // namespace quorex::preferences
