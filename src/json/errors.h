#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "core/result.h"

namespace quorex::json {

// A parsed JSON value. Objects keep their keys unique and in ascending byte order.
using Value = nlohmann::json;

// The failure of a reader. Line and column are 0 when no text position applies.
struct ReadError {
  std::string message;
  std::size_t line = 0;
  std::size_t column = 0;

  std::string display() const;
  bool positioned() const { return line != 0; }
  friend bool operator==(const ReadError&, const ReadError&) = default;
};

using ReadStatus = Result<void, ReadError>;

// A JSON number with the sub-kind fixed when it was parsed.
using Number = std::variant<std::uint64_t, std::int64_t, double>;

// The <found> text naming a value in messages: "null", "boolean `true`", "integer `-3`",
// "floating point `1.5`", "string \"a\"", "sequence", "map".
std::string describe_found(const Value& value);
std::string describe_number(const Number& number);
std::string describe_string(std::string_view text);

// Generic message texts.
ReadError invalid_type(std::string_view found, std::string_view expected);
ReadError invalid_value(std::string_view found, std::string_view expected);
ReadError invalid_length(std::size_t length, std::string_view expected);
ReadError missing_field(std::string_view key);
ReadError duplicate_field(std::string_view key);
ReadError unknown_variant(std::string_view name, std::span<const std::string_view> names);
ReadError unknown_field(std::string_view key, std::span<const std::string_view> names);
ReadError untagged_mismatch(std::string_view name);

// "struct X with 3 elements" / "... with 1 element"; "3 elements in sequence".
std::string with_elements(std::string_view expecting, std::size_t count);
std::string elements_in_sequence(std::size_t count);

}  // namespace quorex::json
