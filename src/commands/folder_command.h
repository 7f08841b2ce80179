#pragma once

// The shape shared by the folder and workspace commands: the Folder Store injected under its
// key, readiness gates read after every argument, the clock read in the command task, and
// Folder Store errors answered by their display text alone.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "commands/binding.h"
#include "folder_store/folder_store.h"
#include "folder_store/profile_store_error.h"

namespace quorex::commands {

// The Folder Store under "folderStore", or under "state" for the folder presentation,
// observation and relocation commands.
using FolderStoreState = State<folder_store::FolderStore, "folderStore">;
using FolderStoreAtState = State<folder_store::FolderStore, "state">;

namespace detail {
Result<std::shared_ptr<folder_store::FolderStore>> managed_folder_store(const ArgumentItem& item);
}

// The workspace access service when it is Ready; placed after the arguments, so a missing
// argument is reported first. "Workspace access is unavailable until Ready" otherwise. A Folder
// Store that is not managed at all is reported before any argument, under "folderStore".
struct WorkspaceAccessReady {
  using needs_state = FolderStoreState;
  using type = std::shared_ptr<folder_store::WorkspaceAccess>;
  static Result<type> read(const ArgumentItem& item);
};

// The member catalog reconciler when it is Ready, read the same way.
struct ReconcilerReady {
  using needs_state = FolderStoreState;
  using type = std::shared_ptr<folder_store::MemberCatalogReconciler>;
  static Result<type> read(const ArgumentItem& item);
};

// Milliseconds since the Unix epoch, read before the work goes to the pool: a clock before
// the epoch refuses the command.
struct NowUnixMs {
  using type = std::uint64_t;
  static Result<type> read(const ArgumentItem& item);
};

// The same time, 0 when the clock is before the epoch.
struct NowUnixMsOrZero {
  using type = std::uint64_t;
  static Result<type> read(const ArgumentItem& item);
};

// A store's result as a command answers it: the error by its display text.
template <class T, class E>
Result<T> store_answer(quorex::Result<T, E>&& result) {
  if (!result) return fail(result.error().message());
  if constexpr (std::is_void_v<T>) {
    return {};
  } else {
    return std::move(*result);
  }
}

}  // namespace quorex::commands
