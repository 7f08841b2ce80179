/*
 * Turns the error variants of the folder store into report text, and maps errors of bundle
 * operations onto the profile store's own error type.
 */
#include "folder_store/profile_store_error.h"

#include <fmt/format.h>

#include "core/io_error.h"
#include "core/overloaded.h"

namespace quorex::folder_store {

std::string profile_store_error_to_string(const ProfileStoreError& error) {
  using E = ProfileStoreError;
  // There is no catch-all handler, so a new alternative in the variant fails to compile until it
  // gets its text here.
  return std::visit(
      Overloaded{
          [](const E::AlreadyExists& e) { return fmt::format("profile store already exists: {}", e.path.string()); },
          [](const E::DoesNotExist& e) { return fmt::format("profile store does not exist: {}", e.path.string()); },
          [](const E::Invalid& e) { return fmt::format("invalid profile store: {}", e.message); },
          [](const E::PresentationRevisionConflict& e) {
            return fmt::format("Folder presentation revision conflict: expected {}, current {}", e.expected, e.current);
          },
          [](const E::Io& e) { return fmt::format("{}: {}", e.context, io_error_text(e.error)); },
          [](const E::Sqlite& e) { return fmt::format("{}: {}", e.context, e.error.message); },
      },
      error.value);
}

std::string ProfileStoreError::message() const { return profile_store_error_to_string(*this); }

// Takes the error by value so that the handlers, which bind non-const references, can move paths
// and strings out of it. Conflict has no counterpart in ProfileStoreError and becomes Invalid with
// a prefix: a conflict message "x" is finally reported as "invalid profile store: Structured
// Folder conflict: x".
ProfileStoreError to_profile_store_error(StructuredFolderError error) {
  using S = StructuredFolderError;
  return std::visit(
      Overloaded{
          [](S::AlreadyExists& e) { return ProfileStoreError::already_exists(std::move(e.path)); },
          [](S::DoesNotExist& e) { return ProfileStoreError::does_not_exist(std::move(e.path)); },
          [](S::Invalid& e) { return ProfileStoreError::invalid(std::move(e.message)); },
          [](S::Conflict& e) { return ProfileStoreError::invalid("Structured Folder conflict: " + e.message); },
          [](S::Io& e) { return ProfileStoreError::io(std::move(e.context), e.error); },
          [](S::Sqlite& e) { return ProfileStoreError::sqlite(std::move(e.context), std::move(e.error)); },
      },
      error.value);
}

}  // namespace quorex::folder_store
