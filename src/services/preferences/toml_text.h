#pragma once

// TOML texts the preference code writes: keys, strings, floats and whole values on one line.

#include <string>
#include <string_view>

#include "services/preferences/toml_tree.h"

namespace quorex::preferences {

// A bare key when the text allows one, else a basic string.
std::string toml_key(std::string_view key);
std::string toml_quoted(std::string_view text);
// Shortest round-trip digits with a ".0" or an exponent; "nan", "inf", "-inf".
std::string toml_float(double value);

// One value on one line: arrays as [a, b], tables of either kind as { k = v }. Two equal
// values always give the same text, whatever their spelling in a file.
std::string render_inline(const TomlNode& value);

// What a failure message says was found: "string \"a\"", "integer `1`", "floating point `1.5`",
// "boolean `true`", "sequence" or "map" (tables and date-times).
std::string describe_found(const TomlNode& value);

// The kind as the enumeration readers name it: string, integer, float, boolean, datetime.
std::string_view kind_name(const TomlNode& value);

}  // namespace quorex::preferences
