/*
 * Wires the mount watcher to the notifier thread through a channel and passes each settled notice
 * on to the windows. The watcher's callback classifies a change and sends it, the thread waits for
 * quiet, and the emit function posts the event to the application's executor.
 */
#include "services/volumes/volume_monitor.h"

#include <exception>
#include <system_error>

#include <boost/asio/post.hpp>

#include "core/io_error.h"
#include "platform/mount_table.h"
#include "services/volumes/volume_changes.h"

namespace quorex::volumes {

VolumeMonitor::VolumeMonitor(DriveChangeSender sender, DriveChangeReceiver receiver)
    : sender_(std::move(sender)), receiver_(std::move(receiver)) {}

// The order matters: the watcher goes first so that nothing more is sent from it, then the close
// makes the notifier's loop return, and only then can the join finish. The thread uses receiver_,
// so it must be gone before the members are destroyed.
VolumeMonitor::~VolumeMonitor() {
  watcher_.reset();
  receiver_.close();
  if (notifier_.joinable()) notifier_.join();
}

Result<std::shared_ptr<VolumeMonitor>> VolumeMonitor::start(Emit emit, Options options) {
  auto [sender, receiver] = make_channel<DriveChange>();
  std::shared_ptr<VolumeMonitor> monitor(new VolumeMonitor(std::move(sender), std::move(receiver)));
  try {
    // The thread takes a raw pointer because a shared one would keep the monitor alive from its
    // own thread, and the destructor that stops the thread would not run.
    monitor->notifier_ = std::thread([raw = monitor.get(), emit = std::move(emit), quiet = options.quiet] {
      run_drive_change_notifier(raw->receiver_, quiet, emit);
    });
  } catch (const std::system_error& error) {
    return fail("Failed to start the drive change notifier: " + io_error_text(error.code()));
  }
  if (options.watch_mounts) {
    auto watcher =
        platform::MountTableWatcher::start([sender = monitor->sender_](const std::vector<platform::MountEntry>& before,
                                                                       const std::vector<platform::MountEntry>& after) {
          if (auto reason = classify_volume_change(before, after)) sender.send({*reason, DrivePlatform::Linux});
        });
    if (watcher) monitor->watcher_ = std::move(*watcher);
  }
  return monitor;
}

Result<std::shared_ptr<VolumeMonitor>> start_volume_monitor(EventSink& events, boost::asio::any_io_executor executor) {
  return VolumeMonitor::start(
      [executor = std::move(executor), events = &events](const DriveChange& change) {
        // The run time outlives the sink and runs nothing after it stops.
        boost::asio::post(executor, [events, change] {
          auto payload = json::to_json(change);
          if (payload) events->emit_all("drives-changed", *payload);
        });
      },
      VolumeMonitor::Options{});
}

}  // namespace quorex::volumes
