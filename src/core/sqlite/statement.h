#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/sqlite/error.h"

struct sqlite3_stmt;

namespace quorex::sqlite {

enum class ColumnType { Integer, Real, Text, Blob, Null };

// Bytes bound as a BLOB rather than as TEXT.
struct Blob {
  std::string_view bytes;
};

template <class T>
inline constexpr bool is_optional_column = false;
template <class T>
inline constexpr bool is_optional_column<std::optional<T>> = true;

// One prepared statement; finalized when dropped. It must not outlive its Database.
// Parameters are 1-based (?1, ?2, ...), columns 0-based.
class Statement {
 public:
  Statement() = default;
  Statement(Statement&& other) noexcept : stmt_(std::exchange(other.stmt_, nullptr)) {}
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  // Binds signed and unsigned integers (unsigned above INT64_MAX is refused), bool, double,
  // text, Blob, std::nullopt and std::optional of those.
  template <class T>
  Result<void> bind(int index, const T& value);

  // Binds the values to ?1, ?2, ... in order.
  template <class... T>
  Result<void> bind_all(const T&... values) {
    int index = 0;
    Result<void> outcome;
    ((outcome = outcome ? bind(++index, values) : outcome), ...);
    return outcome;
  }

  // True when a row is ready to read, false when the statement has finished.
  Result<bool> step();
  // Steps until the statement has finished, ignoring any rows.
  Result<void> run();
  // Makes the statement ready to run again and clears its bindings.
  Result<void> reset();

  int column_count() const;
  ColumnType column_type(int column) const;
  std::string column_name(int column) const;

  // Strict reads: the column's storage class must match (REAL also accepts INTEGER), text
  // must be UTF-8, and the value must fit the type read.
  Result<std::int64_t> read_int64(int column) const;
  Result<std::int32_t> read_int32(int column) const;
  Result<std::uint64_t> read_count(int column) const;  // a non-negative INTEGER
  Result<double> read_double(int column) const;
  Result<bool> read_bool(int column) const;             // an INTEGER, non-zero is true
  Result<std::string> read_text(int column) const;
  // The text in place: valid until the statement steps, resets or is dropped.
  Result<std::string_view> read_text_view(int column) const;
  Result<std::vector<std::uint8_t>> read_blob(int column) const;

  // Reads one column as T (one of the types above, or std::optional of one: NULL gives none).
  template <class T>
  Result<T> read(int column) const;

  // Reads columns 0, 1, ... as the given types; the first failing column ends the read.
  template <class... T>
  Result<std::tuple<T...>> read_row() const {
    return read_row_from<T...>(std::index_sequence_for<T...>{});
  }

  sqlite3_stmt* handle() const { return stmt_; }

 private:
  friend class Database;
  explicit Statement(sqlite3_stmt* stmt) : stmt_(stmt) {}

  Result<void> bind_int64(int index, std::int64_t value);
  Result<void> bind_double(int index, double value);
  Result<void> bind_text(int index, std::string_view value);
  Result<void> bind_blob(int index, std::string_view bytes);
  Result<void> bind_null(int index);
  Result<void> check_column(int column) const;
  Error wrong_type(int column, std::string_view expected) const;

  template <class... T, std::size_t... I>
  Result<std::tuple<T...>> read_row_from(std::index_sequence<I...>) const {
    std::tuple<std::optional<T>...> cells;
    std::optional<Error> failure;
    auto read_one = [&](auto& cell, int column) {
      if (failure) return;
      auto value = read<typename std::decay_t<decltype(cell)>::value_type>(column);
      if (!value) {
        failure = std::move(value).error();
        return;
      }
      cell.emplace(std::move(*value));
    };
    (read_one(std::get<I>(cells), static_cast<int>(I)), ...);
    if (failure) return tl::unexpected(std::move(*failure));
    return std::tuple<T...>(std::move(*std::get<I>(cells))...);
  }

  sqlite3_stmt* stmt_ = nullptr;
};

template <class T>
Result<void> Statement::bind(int index, const T& value) {
  using V = std::decay_t<T>;
  if constexpr (std::is_same_v<V, std::nullopt_t> || std::is_same_v<V, std::nullptr_t>) {
    return bind_null(index);
  } else if constexpr (is_optional_column<V>) {
    if (!value) return bind_null(index);
    return bind(index, *value);
  } else if constexpr (std::is_same_v<V, bool>) {
    return bind_int64(index, value ? 1 : 0);
  } else if constexpr (std::is_integral_v<V> && std::is_signed_v<V>) {
    return bind_int64(index, static_cast<std::int64_t>(value));
  } else if constexpr (std::is_integral_v<V>) {
    if (static_cast<std::uint64_t>(value) > static_cast<std::uint64_t>(INT64_MAX)) {
      return tl::unexpected(Error::out_of_range("parameter " + std::to_string(index) + " value " +
                                                std::to_string(value) + " exceeds the 64-bit signed range"));
    }
    return bind_int64(index, static_cast<std::int64_t>(value));
  } else if constexpr (std::is_floating_point_v<V>) {
    return bind_double(index, static_cast<double>(value));
  } else if constexpr (std::is_same_v<V, Blob>) {
    return bind_blob(index, value.bytes);
  } else {
    static_assert(std::is_convertible_v<const T&, std::string_view>, "no SQLite binding for this type");
    return bind_text(index, std::string_view(value));
  }
}

template <class T>
Result<T> Statement::read(int column) const {
  if constexpr (is_optional_column<T>) {
    auto checked = check_column(column);
    if (!checked) return tl::unexpected(std::move(checked).error());
    if (column_type(column) == ColumnType::Null) return T{};
    auto value = read<typename T::value_type>(column);
    if (!value) return tl::unexpected(std::move(value).error());
    return T(std::move(*value));
  } else if constexpr (std::is_same_v<T, std::int64_t>) {
    return read_int64(column);
  } else if constexpr (std::is_same_v<T, std::int32_t>) {
    return read_int32(column);
  } else if constexpr (std::is_same_v<T, std::uint64_t>) {
    return read_count(column);
  } else if constexpr (std::is_same_v<T, double>) {
    return read_double(column);
  } else if constexpr (std::is_same_v<T, bool>) {
    return read_bool(column);
  } else if constexpr (std::is_same_v<T, std::string>) {
    return read_text(column);
  } else {
    static_assert(std::is_same_v<T, std::vector<std::uint8_t>>, "no SQLite column read for this type");
    return read_blob(column);
  }
}

}  // namespace quorex::sqlite
