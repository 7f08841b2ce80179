/*
 * Compares two readings of the mount table and reduces them to one reason, or to none. Both
 * readings are first narrowed to the user's volumes, then matched by identity, and the matched
 * pairs are compared by state.
 */
#include "services/volumes/volume_changes.h"

#include <algorithm>

namespace quorex::volumes {

namespace {

// Identity is mount point and device together: another device at the same mount point counts as
// one volume gone and one new.
bool same_volume(const platform::MountEntry& a, const platform::MountEntry& b) {
  return a.mount_point == b.mount_point && a.device == b.device;
}

bool same_state(const platform::MountEntry& a, const platform::MountEntry& b) {
  return a.root == b.root && a.fs_type == b.fs_type && a.source == b.source && a.mount_options == b.mount_options &&
         a.super_options == b.super_options;
}

// The answer points into `volumes` and is valid only as long as that vector is alive and
// unchanged.
const platform::MountEntry* find_volume(const std::vector<platform::MountEntry>& volumes,
                                        const platform::MountEntry& wanted) {
  auto it = std::find_if(volumes.begin(), volumes.end(),
                         [&](const platform::MountEntry& v) { return same_volume(v, wanted); });
  return it == volumes.end() ? nullptr : &*it;
}

}  // namespace

std::optional<DriveChangeReason> classify_volume_change(const std::vector<platform::MountEntry>& before,
                                                        const std::vector<platform::MountEntry>& after) {
  const auto old_volumes = platform::user_volumes(before);
  const auto new_volumes = platform::user_volumes(after);
  bool appeared = false;
  bool altered = false;
  for (const auto& volume : new_volumes) {
    const auto* old = find_volume(old_volumes, volume);
    if (old == nullptr) {
      appeared = true;
    } else if (!same_state(*old, volume)) {
      altered = true;
    }
  }
  const bool went_away = std::any_of(old_volumes.begin(), old_volumes.end(), [&](const platform::MountEntry& v) {
    return find_volume(new_volumes, v) == nullptr;
  });
  // Swapping the device at one mount point sets both appeared and went_away, hence Changed; so
  // does a lone remount from "rw" to "ro", through altered.
  if (altered || (appeared && went_away)) return DriveChangeReason::Changed;
  if (appeared) return DriveChangeReason::Mounted;
  if (went_away) return DriveChangeReason::Unmounted;
  return std::nullopt;
}

}  // namespace quorex::volumes
