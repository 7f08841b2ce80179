#pragma once

#include <cstdint>

#include "json/json.h"

namespace quorex::volumes {

enum class DriveChangeReason : std::uint8_t { Mounted, Unmounted, Changed, Poll };
enum class DrivePlatform : std::uint8_t { Macos, Windows, Linux, Unknown };

// One notice that the drives may have changed; also the payload of "drives-changed".
struct DriveChange {
  DriveChangeReason reason = DriveChangeReason::Changed;
  DrivePlatform platform = DrivePlatform::Unknown;

  friend bool operator==(const DriveChange&, const DriveChange&) = default;
};

inline auto json_description(json::Tag<DriveChangeReason>) {
  return json::names<DriveChangeReason>({{DriveChangeReason::Mounted, "mounted"},
                                         {DriveChangeReason::Unmounted, "unmounted"},
                                         {DriveChangeReason::Changed, "changed"},
                                         {DriveChangeReason::Poll, "poll"}});
}

inline auto json_description(json::Tag<DrivePlatform>) {
  return json::names<DrivePlatform>({{DrivePlatform::Macos, "macos"},
                                     {DrivePlatform::Windows, "windows"},
                                     {DrivePlatform::Linux, "linux"},
                                     {DrivePlatform::Unknown, "unknown"}});
}

inline auto json_description(json::Tag<DriveChange>) {
  return json::record<DriveChange>("DrivesChangedPayload", json::required("reason", &DriveChange::reason),
                                   json::required("platform", &DriveChange::platform));
}

}  // namespace quorex::volumes
