#include "commands/folder_command.h"

#include <chrono>

namespace quorex::commands {

namespace detail {
Result<std::shared_ptr<folder_store::FolderStore>> managed_folder_store(const ArgumentItem& item) {
  return FolderStoreState::read({item.command, "folderStore", item.request});
}
}  // namespace detail

Result<WorkspaceAccessReady::type> WorkspaceAccessReady::read(const ArgumentItem& item) {
  auto store = QX_TRY(detail::managed_folder_store(item));
  return folder_store::require_workspace_access(*store);
}

Result<ReconcilerReady::type> ReconcilerReady::read(const ArgumentItem& item) {
  auto store = QX_TRY(detail::managed_folder_store(item));
  return folder_store::require_member_catalog_reconciler(*store);
}

namespace {

// Negative before the epoch. The clock counts in a signed 64-bit type, so its milliseconds
// always fit in 64 unsigned bits once they are not negative.
std::int64_t unix_ms_now() {
  auto since = std::chrono::system_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
}

}  // namespace

Result<NowUnixMs::type> NowUnixMs::read(const ArgumentItem&) {
  std::int64_t now = unix_ms_now();
  if (now < 0) return fail(std::string("system clock is before the Unix epoch: second time provided was later than self"));
  return static_cast<std::uint64_t>(now);
}

Result<NowUnixMsOrZero::type> NowUnixMsOrZero::read(const ArgumentItem&) {
  std::int64_t now = unix_ms_now();
  if (now < 0) return std::uint64_t{0};
  return static_cast<std::uint64_t>(now);
}

}  // namespace quorex::commands
