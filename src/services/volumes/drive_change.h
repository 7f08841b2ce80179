/*
 * Defines the notice that travels from the mount watcher to the pages and how it reads as JSON: a
 * notice of Mounted on Linux becomes reason "mounted" and platform "linux".
 */
#pragma once

#include <concepts>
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

// The constraint ties this overload to exactly one type, so the three templates of the same name
// do not compete. A new enumerator needs its name added to the table here.
template <std::same_as<DriveChangeReason> T>
auto json_description(json::Tag<T>) {
  return json::names<T>(
      {{T::Mounted, "mounted"}, {T::Unmounted, "unmounted"}, {T::Changed, "changed"}, {T::Poll, "poll"}});
}

template <std::same_as<DrivePlatform> T>
auto json_description(json::Tag<T>) {
  return json::names<T>({{T::Macos, "macos"}, {T::Windows, "windows"}, {T::Linux, "linux"}, {T::Unknown, "unknown"}});
}

template <std::same_as<DriveChange> T>
auto json_description(json::Tag<T>) {
  return json::record<T>("DrivesChangedPayload", json::required("reason", &T::reason),
                         json::required("platform", &T::platform));
}

}  // namespace quorex::volumes
