#include "folder_store/profile_store_error.h"

#include <fmt/format.h>

#include "core/io_error.h"
#include "core/overloaded.h"

namespace quorex::folder_store {

std::string ProfileStoreError::message() const {
  return std::visit(
      Overloaded{
          [](const AlreadyExists& e) { return fmt::format("profile store already exists: {}", e.path.string()); },
          [](const DoesNotExist& e) { return fmt::format("profile store does not exist: {}", e.path.string()); },
          [](const Invalid& e) { return fmt::format("invalid profile store: {}", e.message); },
          [](const PresentationRevisionConflict& e) {
            return fmt::format("Folder presentation revision conflict: expected {}, current {}", e.expected, e.current);
          },
          [](const Io& e) { return fmt::format("{}: {}", e.context, io_error_text(e.error)); },
          [](const Sqlite& e) { return fmt::format("{}: {}", e.context, e.error.message); },
      },
      value);
}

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
