#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "shell/work_lanes.h"

namespace quorex::commands {

// The lane a command's work waits in: thumbnails, icons, recursive scans, searches and file
// previews are bulk work; everything else is what a person is waiting for.
shell::Lane lane_of_command(std::string_view name);

// A folder whose directory file is this large holds a few thousand entries or more (ext4, tmpfs
// and btrfs all grow it with the entries): its listing is bulk work.
inline constexpr std::uint64_t kBigFolderBytes = 64 * 1024;

// Whether `path` is such a folder; a stat, so it is asked on the pool, never on an io thread.
bool is_big_folder(const std::string& path);

}  // namespace quorex::commands
