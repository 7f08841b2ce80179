#pragma once

// A parsed TOML document as the preference readers see it: every value with its kind and
// its byte range in the text, and the entries of every table in document order.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace quorex::preferences {

struct TomlSpan {
  std::size_t begin = 0;
  std::size_t end = 0;  // exclusive
};

enum class TomlKind { String, Integer, Float, Boolean, Datetime, Array, InlineTable, Table, ArrayOfTables };

struct TomlEntry;

struct TomlNode {
  TomlKind kind = TomlKind::Table;
  TomlSpan span;
  std::string text;  // a string's value, a date-time's text as written
  std::int64_t integer = 0;
  double number = 0;
  bool boolean = false;
  std::vector<TomlNode> elements;  // Array, ArrayOfTables
  std::vector<TomlEntry> entries;  // InlineTable, Table

  bool is_table() const { return kind == TomlKind::Table || kind == TomlKind::InlineTable; }
  bool is_array() const { return kind == TomlKind::Array || kind == TomlKind::ArrayOfTables; }
};

struct TomlEntry {
  std::string key;  // unquoted
  TomlSpan key_span;
  TomlNode value;
};

// A failure of the TOML parser: its description and where in the text it stopped.
struct TomlSyntaxError {
  std::string message;
  TomlSpan span;
};

// Parses a whole document; the result is its root table.
Result<TomlNode, TomlSyntaxError> parse_toml(std::string_view text);

}  // namespace quorex::preferences
