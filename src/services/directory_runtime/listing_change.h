#pragma once

// A change of a listing in the columns form, for windows that opened the folder asking for
// that form: the difference from the listing the window was last sent where it is smaller
// than the whole, the whole listing otherwise. Windows that opened the folder without asking
// are sent the change event's own payload.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"
#include "services/directory_runtime/directory_runtime.h"

namespace quorex::directory_runtime {

// What turns one listing into another: the paths to drop, and the entries to put in, each
// in place of the listed entry of its path or, when none is listed, at the end in this order.
struct ListingDiff {
  std::vector<std::string> removed_paths;
  std::vector<FileEntry> upserted;
};

// The difference from `before` to `after`; none when applying it would not give `after` in
// its order (entries moved, a new entry ahead of a kept one) or a path is listed twice.
std::optional<ListingDiff> diff_listings(const std::vector<FileEntry>& before, const std::vector<FileEntry>& after);

// The "directory-change" payload for a window taking the columns form: the payload's path,
// revision, evidence and availability, the `listing_version` of its listing, and either that
// listing as "entryColumns" or, when `before` (the listing of `base_version`) differs from
// it by fewer entries than it holds, "changesSince", "removedPaths" and the new and changed
// entries as "entryColumns".
Result<std::string> write_columns_change(const DirectoryChangePayload& payload, std::uint64_t listing_version,
                                         const std::vector<FileEntry>* before, std::uint64_t base_version);

// One "fs-rename" payload per entry the change's evidence names renamed within the folder and
// the new listing holds under a UTF-8 path: {"fromPath", "toPath", "isDir"}, so a window follows a file renamed
// by another program as it follows its own renames.
std::vector<std::string> write_rename_events(const DirectoryChangePayload& payload);

}  // namespace quorex::directory_runtime
