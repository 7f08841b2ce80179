#pragma once

// Ejecting a mounted volume, as the desktop's volume monitor knows it: a removable drive, a
// disc, or a network share that can only be unmounted.

#include <string>

#include "core/result.h"

namespace quorex::platform {

// Ejects the volume whose mount's root folder is `path` (a trailing "/" aside): the mount
// when it can be ejected, else its drive when that can, else the mount is unmounted. Nothing
// is forced, and nothing is confirmed on the user's behalf. "Not a mounted volume '<path>'",
// "'<path>' can be neither ejected nor unmounted", "Eject failed for '<path>': <cause>"
// (files on it still open among the causes).
Status eject_volume(const std::string& path);

}  // namespace quorex::platform
