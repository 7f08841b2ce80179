#pragma once

#include <chrono>
#include <optional>

#include "core/channel.h"
#include "services/volumes/drive_change.h"

namespace quorex::volumes {

// How long the drives must stay quiet after a notice before "drives-changed" goes out.
inline constexpr std::chrono::milliseconds kDriveChangeQuiet{400};

using DriveChangeSender = ChannelSender<DriveChange>;
using DriveChangeReceiver = ChannelReceiver<DriveChange>;

// The notifier's loop: waits for a notice, then for quiet, and hands the last notice of each
// burst to `emit`. Returns when `source` closes; a burst still waiting for quiet is dropped.
// `source` offers receive() and receive_for(duration) as DriveChangeReceiver does.
template <class Source, class Emit>
void run_drive_change_notifier(Source& source, std::chrono::milliseconds quiet, Emit&& emit) {
  using Status = DriveChangeReceiver::Status;
  while (std::optional<DriveChange> first = source.receive()) {
    DriveChange latest = *first;
    while (true) {
      auto next = source.receive_for(quiet);
      if (next.status == Status::Closed) return;
      if (next.status == Status::TimedOut) break;
      latest = *next.value;
    }
    emit(latest);
  }
}

}  // namespace quorex::volumes
