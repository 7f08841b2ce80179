/*
 * Turns C++ values into JSON by choosing a Write specialization at compile time and letting it
 * call the Writer. write_with is the single point of dispatch: optionals, vectors and maps go back
 * through it for their contents, so nested types combine without further code. A failure travels
 * up as a Status and leaves the Writer holding unfinished text, which to_json discards by
 * returning the error alone.
 */
#pragma once

// Write<T> appends one T to a Writer; records, name tables and tagged records are written
// through their descriptions. Writing fails only for a path that is not valid UTF-8.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/utf8.h"
#include "json/describe.h"
#include "json/writer.h"

namespace quorex::json {

// Declared but not defined, so a type without a matching specialization stops the build instead of
// being written in some default form.
template <class T>
struct Write;

template <class T>
Status write_with(Writer& writer, const T& value) {
  return Write<T>::write(writer, value);
}

// Writes `key` and then `value` into the object being written.
template <class T>
Status write_field(Writer& writer, std::string_view key, const T& value) {
  writer.key(key);
  return write_with(writer, value);
}

template <class T>
Result<std::string> to_json(const T& value) {
  Writer writer;
  QX_TRY_VOID(write_with(writer, value));
  return std::move(writer).take();
}

template <>
struct Write<std::string> {
  static Status write(Writer& w, const std::string& v) {
    w.string(v);
    return {};
  }
};

template <>
struct Write<std::string_view> {
  static Status write(Writer& w, std::string_view v) {
    w.string(v);
    return {};
  }
};

template <>
struct Write<const char*> {
  static Status write(Writer& w, const char* v) {
    w.string(v);
    return {};
  }
};

// A string literal passed to write_with deduces T as an array and lands here. The view ends at the
// first NUL, so "abc" (N = 4) gives three characters; an array without a terminator must not be
// passed.
template <std::size_t N>
struct Write<char[N]> {
  static Status write(Writer& w, const char (&v)[N]) {
    w.string(std::string_view(v));
    return {};
  }
};

template <>
struct Write<bool> {
  static Status write(Writer& w, bool v) {
    w.boolean(v);
    return {};
  }
};

template <std::integral T>
  requires(!std::same_as<T, bool>)
struct Write<T> {
  static Status write(Writer& w, T v) {
    w.integer(v);
    return {};
  }
};

// A float is widened first, so 0.1f is written as the double 0.10000000149011612.
template <std::floating_point T>
struct Write<T> {
  static Status write(Writer& w, T v) {
    w.number(static_cast<double>(v));
    return {};
  }
};

template <>
struct Write<Value> {
  static Status write(Writer& w, const Value& v) {
    w.raw(v);
    return {};
  }
};

template <>
struct Write<std::filesystem::path> {
  static Status write(Writer& w, const std::filesystem::path& v) {
    // Checked before anything of the value is appended, though under write_field the key is
    // already in the text by then.
    if (!is_valid_utf8(v.native())) return fail("path contains invalid UTF-8 characters");
    w.string(v.native());
    return {};
  }
};

template <class T>
struct Write<std::optional<T>> {
  static Status write(Writer& w, const std::optional<T>& v) {
    // An empty optional still writes a value: write_field gives "key":null and does not leave the
    // key out.
    if (!v) {
      w.null();
      return {};
    }
    return write_with(w, *v);
  }
};

template <class T>
struct Write<std::vector<T>> {
  static Status write(Writer& w, const std::vector<T>& items) {
    w.begin_array();
    // An early return here leaves the array open, so the Writer's text is no longer valid JSON and
    // must be dropped.
    for (const auto& item : items) QX_TRY_VOID(write_with(w, item));
    w.end_array();
    return {};
  }
};

// Entries come in the map's iteration order: sorted for std::map, unspecified for
// std::unordered_map, so equal unordered maps may give different texts.
template <class Map>
Status write_map(Writer& w, const Map& map) {
  w.begin_object();
  for (const auto& [key, value] : map) QX_TRY_VOID(write_field(w, key, value));
  w.end_object();
  return {};
}

template <class T>
struct Write<std::map<std::string, T>> {
  static Status write(Writer& w, const std::map<std::string, T>& map) { return write_map(w, map); }
};

template <class T>
struct Write<std::unordered_map<std::string, T>> {
  static Status write(Writer& w, const std::unordered_map<std::string, T>& map) { return write_map(w, map); }
};

template <Described T>
struct Write<T> {
  static Status write(Writer& w, const T& value) { return description_of<T>().write(w, value); }
};

}  // namespace quorex::json
