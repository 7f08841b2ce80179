#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <variant>

#include "core/result.h"
#include "core/sqlite/error.h"

namespace quorex::folder_store {

// The error of every Folder Store operation, the profile database's included. message() is
// the text a command reports, profile_store_error_to_string's.
struct ProfileStoreError {
  struct AlreadyExists {
    std::filesystem::path path;
  };
  struct DoesNotExist {
    std::filesystem::path path;
  };
  struct Invalid {
    std::string message;
  };
  struct PresentationRevisionConflict {
    std::uint64_t expected;
    std::uint64_t current;
  };
  struct Io {
    std::string context;
    std::error_code error;
  };
  struct Sqlite {
    std::string context;
    sqlite::Error error;
  };
  using Variant = std::variant<AlreadyExists, DoesNotExist, Invalid, PresentationRevisionConflict, Io, Sqlite>;

  Variant value;

  static ProfileStoreError already_exists(std::filesystem::path path) { return {AlreadyExists{std::move(path)}}; }
  static ProfileStoreError does_not_exist(std::filesystem::path path) { return {DoesNotExist{std::move(path)}}; }
  static ProfileStoreError invalid(std::string message) { return {Invalid{std::move(message)}}; }
  static ProfileStoreError io(std::string context, std::error_code error) { return {Io{std::move(context), error}}; }
  static ProfileStoreError sqlite(std::string context, sqlite::Error error) {
    return {Sqlite{std::move(context), std::move(error)}};
  }

  template <class V>
  bool is() const {
    return std::holds_alternative<V>(value);
  }

  std::string message() const;
};

std::string profile_store_error_to_string(const ProfileStoreError& error);

template <class T>
using ProfileResult = Result<T, ProfileStoreError>;

// Wraps an SQLite layer failure with its context: `QX_TRY(with_context(db.run(...), "failed to ..."))`.
template <class T>
ProfileResult<T> with_context(sqlite::Result<T> result, const char* context) {
  if (!result) return tl::unexpected(ProfileStoreError::sqlite(context, std::move(result).error()));
  if constexpr (std::is_void_v<T>) {
    return {};
  } else {
    return std::move(result).value();
  }
}

// The error of the bundle operations; it has no text of its own and reaches callers only
// converted into a ProfileStoreError.
struct StructuredFolderError {
  struct AlreadyExists {
    std::filesystem::path path;
  };
  struct DoesNotExist {
    std::filesystem::path path;
  };
  struct Invalid {
    std::string message;
  };
  struct Conflict {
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
  std::variant<AlreadyExists, DoesNotExist, Invalid, Conflict, Io, Sqlite> value;
};

ProfileStoreError to_profile_store_error(StructuredFolderError error);

// A bundle operation's result as a profile store result.
template <class T>
tl::expected<T, ProfileStoreError> to_profile_result(tl::expected<T, StructuredFolderError> result) {
  if (!result) return tl::unexpected(to_profile_store_error(std::move(result).error()));
  if constexpr (std::is_void_v<T>) {
    return {};
  } else {
    return std::move(result).value();
  }
}

}  // namespace quorex::folder_store
