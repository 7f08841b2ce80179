#pragma once

#include <optional>
#include <vector>

#include "platform/mount_table.h"
#include "services/volumes/drive_change.h"

namespace quorex::volumes {

// What a change of the mount table means for the user's drives: "mounted" when volumes only
// appeared, "unmounted" when they only went away, "changed" when both happened or a volume
// now shows another file system, source or options; none when no drive is affected (a
// pseudo file system or a bind mount came or went).
std::optional<DriveChangeReason> classify_volume_change(const std::vector<platform::MountEntry>& before,
                                                        const std::vector<platform::MountEntry>& after);

}  // namespace quorex::volumes
