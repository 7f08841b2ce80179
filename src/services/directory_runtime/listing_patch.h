#pragma once

// Brings a kept listing up to date from a batch of change events without reading the folder.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "services/directory_runtime/directory_reader.h"
#include "services/directory_runtime/folder_watch_event.h"

namespace quorex::directory_runtime {

using EntryReader = std::function<Result<FileEntry>(const std::string& path)>;

// The listing with the events applied in order, new items appended at the end; none when
// the batch cannot be applied exactly (lost or undecided changes, a vanished folder, a path
// missing from an event, an entry that cannot be read) and the folder must be read in full.
// A rename out of `folder` only removes the old item. The given listing is never changed.
std::optional<std::vector<FileEntry>> patch_directory_listing(std::string_view folder,
                                                                const std::vector<FileEntry>& listing,
                                                                const std::vector<FolderWatchEvent>& events,
                                                                const EntryReader& entry);

}  // namespace quorex::directory_runtime
