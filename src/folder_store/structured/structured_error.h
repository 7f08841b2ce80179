/*
 * Gives the structured store one result type and short constructors for its error cases. The
 * constructors return tl::unexpected, so a function can return them directly whatever its value
 * type is. SQLite failures normally enter through in_context, which adds the failing step's
 * description, and structured_error_text turns the finished error into plain text.
 */
#pragma once

#include <string>
#include <system_error>
#include <type_traits>
#include <utility>

#include "core/result.h"
#include "core/sqlite/error.h"
#include "folder_store/profile_store_error.h"

namespace quorex::folder_store::structured {

template <class T>
using StructuredResult = Result<T, StructuredFolderError>;

// For requests or data that break a rule, as opposed to a statement that failed to run.
inline tl::unexpected<StructuredFolderError> invalid_message_error(std::string message) {
  return tl::unexpected(StructuredFolderError{StructuredFolderError::Invalid{std::move(message)}});
}

inline tl::unexpected<StructuredFolderError> conflict_error(std::string message) {
  return tl::unexpected(StructuredFolderError{StructuredFolderError::Conflict{std::move(message)}});
}

inline tl::unexpected<StructuredFolderError> not_found_error(std::filesystem::path path) {
  return tl::unexpected(StructuredFolderError{StructuredFolderError::DoesNotExist{std::move(path)}});
}

// Keeps the system error code next to the context, so the cause is not reduced to text.
inline tl::unexpected<StructuredFolderError> io_failure(std::string context, std::error_code error) {
  return tl::unexpected(StructuredFolderError{StructuredFolderError::Io{std::move(context), error}});
}

inline tl::unexpected<StructuredFolderError> sqlite_failure(std::string context, sqlite::Error error) {
  return tl::unexpected(StructuredFolderError{StructuredFolderError::Sqlite{std::move(context), std::move(error)}});
}

// Wraps an SQLite layer failure with the step's context:
// `QX_TRY(in_context(db.run(...), "failed to ..."))`.
template <class T>
StructuredResult<T> in_context(sqlite::Result<T> result, const char* context) {
  if (!result) return sqlite_failure(context, std::move(result).error());
  // A void result has no value to move out, so it needs its own branch to compile.
  if constexpr (std::is_void_v<T>) {
    return {};
  } else {
    return std::move(result).value();
  }
}

// The text a caller outside the store sees: the error as the Folder Store reports it.
inline std::string structured_error_text(StructuredFolderError error) {
  // Converts through the profile store error, so the wording is decided there.
  return to_profile_store_error(std::move(error)).message();
}

}  // namespace quorex::folder_store::structured
