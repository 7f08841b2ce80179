/*
 * Keeps one locked map from scan id to a shared cancel flag and a count of walks. Registering adds
 * a walk, destroying the registration takes it away, and cancelling only sets the flag, which the
 * walks must poll for themselves.
 */
#include "services/folder_scan/folder_scan.h"

#include <cstddef>
#include <map>

#include "core/poison_mutex.h"

namespace quorex::folder_scan {

namespace {

struct RegisteredScan {
  std::shared_ptr<std::atomic_bool> flag;
  // Walks sharing the id; the id stays registered, and cancellable, until the last ends.
  std::size_t walks = 0;
};

using Registry = PoisonMutex<std::map<std::string, RegisteredScan, std::less<>>>;

Registry& registry() {
  static Registry instance("folder_scan registry poisoned");
  return instance;
}

}  // namespace

FolderScanRegistration::~FolderScanRegistration() {
  // A moved-from registration has a null flag and must not lower the count a second time.
  if (!flag_) return;
  (void)registry().with([this](auto& scans) {
    auto it = scans.find(scan_id_);
    if (it == scans.end() || it->second.flag != flag_) return;
    if (--it->second.walks == 0) scans.erase(it);
  });
}

Result<FolderScanRegistration> register_folder_scan(const std::string& scan_id) {
  auto flag = QX_TRY(registry().with([&](auto& scans) {
    auto& scan = scans[scan_id];
    // A second walk under the same id raises walks to 2 and shares the flag, so if that flag is
    // already set, the new walk starts out cancelled.
    if (!scan.flag) scan.flag = std::make_shared<std::atomic_bool>(false);
    ++scan.walks;
    return scan.flag;
  }));
  return FolderScanRegistration(scan_id, std::move(flag));
}

Status cancel_folder_scan(const std::string& scan_id) {
  return registry().with([&](auto& scans) {
    auto it = scans.find(scan_id);
    if (it != scans.end()) it->second.flag->store(true, std::memory_order_relaxed);
  });
}

bool folder_scan_registered(const std::string& scan_id) {
  auto found = registry().with([&](auto& scans) { return scans.contains(scan_id); });
  return found && *found;
}

}  // namespace quorex::folder_scan
