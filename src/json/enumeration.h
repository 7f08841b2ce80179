/*
 * Maps enumerators to JSON names and back through a small table that is searched linearly. Reading
 * lets the source extract a name and hands it to match, while writing looks the name up and fails
 * if there is none.
 */
#pragma once

// Unit enumerations read and written by name.
//
//   inline auto json_description(json::Tag<SortOrder>) {
//     return json::names<SortOrder>({{SortOrder::asc, "asc"}, {SortOrder::desc, "desc"}});
//   }

#include <initializer_list>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "json/read.h"
#include "json/write.h"

namespace quorex::json {

template <class E>
class NameTable {
 public:
  // Only views of the names are stored, so the characters must outlive the table, as string
  // literals do.
  explicit NameTable(std::initializer_list<std::pair<E, std::string_view>> entries) {
    for (const auto& [value, name] : entries) {
      values_.push_back(value);
      names_.push_back(name);
    }
  }

  std::optional<E> value_of(std::string_view name) const {
    // The first match wins if a name is listed twice.
    for (std::size_t i = 0; i < names_.size(); ++i) {
      if (names_[i] == name) return values_[i];
    }
    return std::nullopt;
  }
  std::optional<std::string_view> name_of(E value) const {
    for (std::size_t i = 0; i < values_.size(); ++i) {
      if (values_[i] == value) return names_[i];
    }
    return std::nullopt;
  }

  // A name matched byte for byte, or "unknown variant `x`, expected ...".
  Result<E, ReadError> match(std::string_view name) const {
    if (auto value = value_of(name)) return *value;
    return fail(unknown_variant(name, names_));
  }

  template <class S>
  Result<E, ReadError> read(S source) const {
    // The source decides which JSON shapes carry a name: buffered content also accepts a map with
    // one key and a null value, such as {"asc":null}.
    return source.enumeration([this](std::string_view name) { return match(name); });
  }

  Status write(Writer& w, E value) const {
    auto name = name_of(value);
    if (!name) return fail("value without a name in its enumeration");
    w.string(*name);
    return {};
  }

 private:
  // Parallel vectors: index i in both belongs to the same entry.
  std::vector<E> values_;
  std::vector<std::string_view> names_;
};

template <class E>
NameTable<E> names(std::initializer_list<std::pair<E, std::string_view>> entries) {
  return NameTable<E>(entries);
}

}  // namespace quorex::json
