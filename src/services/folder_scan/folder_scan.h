#pragma once

// The process-wide registry of cancellable folder walks: a scan id chosen by the caller
// maps to one shared cancel flag.

#include <atomic>
#include <memory>
#include <string>

#include "core/result.h"

namespace quorex::folder_scan {

// Holds a scan id registered while a walk runs; dropping it unregisters the id.
class FolderScanRegistration {
 public:
  FolderScanRegistration(std::string scan_id, std::shared_ptr<std::atomic_bool> flag)
      : scan_id_(std::move(scan_id)), flag_(std::move(flag)) {}
  FolderScanRegistration(FolderScanRegistration&& other) noexcept = default;
  FolderScanRegistration& operator=(FolderScanRegistration&&) = delete;
  FolderScanRegistration(const FolderScanRegistration&) = delete;
  ~FolderScanRegistration();

  bool cancelled() const { return flag_ && flag_->load(std::memory_order_relaxed); }
  const std::shared_ptr<std::atomic_bool>& flag() const { return flag_; }

 private:
  std::string scan_id_;
  std::shared_ptr<std::atomic_bool> flag_;
};

// Registers the id with a cleared flag, or joins the flag already registered under it.
// Fails with "folder_scan registry poisoned" when the registry is unusable.
Result<FolderScanRegistration> register_folder_scan(const std::string& scan_id);

// Sets the flag of a registered id; an unknown id is ignored.
Status cancel_folder_scan(const std::string& scan_id);

// Whether the id is registered now.
bool folder_scan_registered(const std::string& scan_id);

}  // namespace quorex::folder_scan
