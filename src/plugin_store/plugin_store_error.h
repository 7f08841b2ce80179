#pragma once

#include <filesystem>
#include <string>
#include <system_error>
#include <variant>

#include "core/result.h"
#include "core/sqlite/error.h"

namespace quorex::plugin_store {

// The error of every plug-in database operation; message() is the text a command reports.
struct PluginStoreError {
  struct AlreadyExists {
    std::filesystem::path path;
  };
  struct Missing {
    std::filesystem::path path;
  };
  struct Invalid {
    std::string message;
  };
  struct Io {
    std::string context;
    std::error_code error;
  };
  struct Sqlite {
    std::string context;
    sqlite::Error error;
  };
  // The store could not be activated at start-up; `message` says why.
  struct Unavailable {
    std::string message;
  };

  std::variant<AlreadyExists, Missing, Invalid, Io, Sqlite, Unavailable> value;

  static PluginStoreError already_exists(std::filesystem::path path) { return {AlreadyExists{std::move(path)}}; }
  static PluginStoreError missing(std::filesystem::path path) { return {Missing{std::move(path)}}; }
  static PluginStoreError invalid(std::string message) { return {Invalid{std::move(message)}}; }
  static PluginStoreError io(std::string context, std::error_code error) { return {Io{std::move(context), error}}; }
  static PluginStoreError sqlite(std::string context, sqlite::Error error) {
    return {Sqlite{std::move(context), std::move(error)}};
  }
  static PluginStoreError unavailable(std::string message) { return {Unavailable{std::move(message)}}; }

  template <class V>
  bool is() const {
    return std::holds_alternative<V>(value);
  }

  // "plugin store already exists: <path>", "plugin store does not exist: <path>",
  // "invalid plugin store: <message>", "<context>: <io or sqlite error>", and an unavailable
  // store's message as it stands.
  std::string message() const;
};

template <class T>
using PluginResult = Result<T, PluginStoreError>;

// Wraps an SQLite layer failure with its context.
template <class T>
PluginResult<T> with_context(sqlite::Result<T> result, const char* context) {
  if (!result) return tl::unexpected(PluginStoreError::sqlite(context, std::move(result).error()));
  if constexpr (std::is_void_v<T>) {
    return {};
  } else {
    return std::move(result).value();
  }
}

}  // namespace quorex::plugin_store
