#pragma once

// Reading typed values from a parsed tree or from JSON text.

#include <concepts>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/describe.h"
#include "json/errors.h"
#include "json/text_source.h"
#include "json/value_source.h"

namespace quorex::json {

// Reader<T> reads a T. The readers here offer `expected` (the word naming the type in
// messages), `read_from(source)` for either source, and `read(const Value&)`. A reader
// added elsewhere may offer only `read(const Value&)`; text is then parsed to a tree first.
template <class T>
struct Reader;

template <class T, class S>
Result<T, ReadError> read_with(S source) {
  Result<T, ReadError> result = [&]() -> Result<T, ReadError> {
    if constexpr (requires { Reader<T>::read_from(source); }) {
      return Reader<T>::read_from(source);
    } else {
      return source.with_value([](const Value& v) { return Reader<T>::read(v); });
    }
  }();
  if (!result) source.locate(result.error());
  return result;
}

template <class T>
Result<T, ReadError> from_value(const Value& value) {
  return read_with<T>(ValueSource(value));
}

// Reads the whole text as one T; errors carry their position.
template <class T>
Result<T, ReadError> from_text(std::string_view text) {
  Cursor cursor(text);
  auto result = read_with<T>(TextSource(cursor));
  if (!result) return result;
  QX_TRY_VOID(cursor.end_of_text());
  return result;
}

// Parses JSON text into a tree: objects sorted, a repeated key keeps its later value.
inline Result<Value, ReadError> parse(std::string_view text) { return from_text<Value>(text); }

// A command's body refused for a key that one of its objects repeats.
struct RepeatedKey {
  std::string argument;  // the body's member the object lies in (the repeated key itself at the top)
  ReadError error;       // "duplicate field `<key>`", where it stands in the text
};

// Parses a command's body as `parse` does, but refuses a repeated key anywhere in it: the
// error is then a `RepeatedKey` when the body is an object.
Result<Value, std::variant<ReadError, RepeatedKey>> parse_request_body(std::string_view text);

template <class T>
struct ReaderBase {
  static Result<T, ReadError> read(const Value& value) { return from_value<T>(value); }
};

template <>
struct Reader<std::string> : ReaderBase<std::string> {
  static constexpr std::string_view expected = "a string";
  template <class S>
  static Result<std::string, ReadError> read_from(S source) {
    return source.string(expected);
  }
};

template <>
struct Reader<std::filesystem::path> : ReaderBase<std::filesystem::path> {
  static constexpr std::string_view expected = "path string";
  template <class S>
  static Result<std::filesystem::path, ReadError> read_from(S source) {
    return std::filesystem::path(QX_TRY(source.string(expected)));
  }
};

template <>
struct Reader<bool> : ReaderBase<bool> {
  static constexpr std::string_view expected = "a boolean";
  template <class S>
  static Result<bool, ReadError> read_from(S source) {
    return source.boolean(expected);
  }
};

// An integer of type T, `expected` naming it in the messages.
template <std::integral T, class S>
Result<T, ReadError> read_integer(S source, std::string_view expected) {
  Number n = QX_TRY(source.number(expected));
  if (std::holds_alternative<double>(n)) return fail(invalid_type(describe_number(n), expected));
  bool fits = std::visit(
      [](auto v) {
        if constexpr (std::is_same_v<decltype(v), double>) {
          return false;
        } else {
          return std::in_range<T>(v);
        }
      },
      n);
  if (!fits) return fail(invalid_value(describe_number(n), expected));
  return std::visit([](auto v) { return static_cast<T>(v); }, n);
}

template <std::integral T>
  requires(!std::same_as<T, bool>)
struct Reader<T> : ReaderBase<T> {
  static constexpr std::string_view expected = [] {
    constexpr bool s = std::is_signed_v<T>;
    switch (sizeof(T)) {
      case 1: return s ? "i8" : "u8";
      case 2: return s ? "i16" : "u16";
      case 4: return s ? "i32" : "u32";
      default: return s ? "i64" : "u64";
    }
  }();

  template <class S>
  static Result<T, ReadError> read_from(S source) {
    return read_integer<T>(source, expected);
  }
};

// An unsigned machine-size count, named "usize" in reading messages.
struct Usize {
  std::uint64_t value = 0;
  friend bool operator==(const Usize&, const Usize&) = default;
};

template <>
struct Reader<Usize> : ReaderBase<Usize> {
  static constexpr std::string_view expected = "usize";
  template <class S>
  static Result<Usize, ReadError> read_from(S source) {
    return Usize{QX_TRY(read_integer<std::uint64_t>(source, expected))};
  }
};

template <>
struct Reader<double> : ReaderBase<double> {
  static constexpr std::string_view expected = "f64";
  template <class S>
  static Result<double, ReadError> read_from(S source) {
    Number n = QX_TRY(source.number(expected));
    return std::visit([](auto v) { return static_cast<double>(v); }, n);
  }
};

// The raw value, taken whole; never refused.
template <>
struct Reader<Value> : ReaderBase<Value> {
  template <class S>
  static Result<Value, ReadError> read_from(S source) {
    // Moved out when the source's value is its own (text just read), else copied.
    return source.with_value([](auto& v) -> Result<Value, ReadError> { return std::move(v); });
  }
};

// Null (or, in a record, an absent key) is none; anything else is read as T.
template <class T>
struct Reader<std::optional<T>> : ReaderBase<std::optional<T>> {
  template <class S>
  static Result<std::optional<T>, ReadError> read_from(S source) {
    if (QX_TRY(source.take_null())) return std::optional<T>{};
    return std::optional<T>(QX_TRY(read_with<T>(source)));
  }
};

template <class T>
struct Reader<std::vector<T>> : ReaderBase<std::vector<T>> {
  static constexpr std::string_view expected = "a sequence";
  template <class S>
  static Result<std::vector<T>, ReadError> read_from(S source) {
    return source.sequence(expected, [](auto& seq) -> Result<std::vector<T>, ReadError> {
      std::vector<T> out;
      while (auto element = QX_TRY(seq.next())) out.push_back(QX_TRY(read_with<T>(*element)));
      return out;
    });
  }
};

// A repeated key keeps its later value, as in a parsed tree.
template <class T>
struct Reader<std::map<std::string, T>> : ReaderBase<std::map<std::string, T>> {
  static constexpr std::string_view expected = "a map";
  template <class S>
  static Result<std::map<std::string, T>, ReadError> read_from(S source) {
    return source.mapping(expected, [](auto& map) -> Result<std::map<std::string, T>, ReadError> {
      std::map<std::string, T> out;
      while (auto key = QX_TRY(map.next_key())) {
        std::string name(*key);
        out.insert_or_assign(std::move(name), QX_TRY(read_with<T>(QX_TRY(map.value()))));
      }
      return out;
    });
  }
};

template <Described T>
struct Reader<T> : ReaderBase<T> {
  template <class S>
  static Result<T, ReadError> read_from(S source) {
    return description_of<T>().read(source);
  }
};

}  // namespace quorex::json
