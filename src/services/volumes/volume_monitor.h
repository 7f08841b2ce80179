#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include <boost/asio/any_io_executor.hpp>

#include "core/event_sink.h"
#include "core/result.h"
#include "services/volumes/drive_change.h"
#include "services/volumes/drive_change_notifier.h"

namespace quorex::platform {
class MountTableWatcher;
}

namespace quorex::volumes {

// The managed state behind "drives-changed": the notifier thread, the sending end of its
// channel, and the watcher of the mount table that sends into it. Destroying it stops the
// watcher, closes the channel (a burst still waiting is dropped) and joins the thread.
class VolumeMonitor {
 public:
  using Emit = std::function<void(const DriveChange&)>;

  struct Options {
    std::chrono::milliseconds quiet = kDriveChangeQuiet;
    bool watch_mounts = true;
  };

  // Starts the notifier thread, which hands each burst's last notice to `emit`, and, when
  // asked, the mount watcher. A mount table that cannot be watched leaves the monitor
  // without a watcher; only a notifier thread that cannot start fails.
  static Result<std::shared_ptr<VolumeMonitor>> start(Emit emit, Options options);

  VolumeMonitor(const VolumeMonitor&) = delete;
  VolumeMonitor& operator=(const VolumeMonitor&) = delete;
  ~VolumeMonitor();

  // A sending end of the channel; sending never blocks.
  DriveChangeSender sender() const { return sender_; }
  bool watches_mounts() const { return watcher_ != nullptr; }

 private:
  VolumeMonitor(DriveChangeSender sender, DriveChangeReceiver receiver);

  DriveChangeSender sender_;
  DriveChangeReceiver receiver_;
  std::thread notifier_;
  std::unique_ptr<platform::MountTableWatcher> watcher_;
};

// The monitor of the running application: emits "drives-changed" with {reason, platform} to
// every window, from a task on `executor` (the application's run time), never from the
// notifier thread. Failure: "Failed to start the drive change notifier: <io error>".
Result<std::shared_ptr<VolumeMonitor>> start_volume_monitor(EventSink& events, boost::asio::any_io_executor executor);

}  // namespace quorex::volumes
