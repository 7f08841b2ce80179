#pragma once

// The columns form of a listing, for callers that ask for it with an Accept header: the
// entries' fields as one array per field, names joined into one text, and the paths, link
// targets and EXIF tables only where an entry has them. A folder of 100,000 files is about a
// sixth of its entries' JSON, and a page reads it without building a tree of objects first.

#include <optional>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "json/writer.h"
#include "services/files/file_entry.h"

namespace quorex::files {

inline constexpr std::string_view kListingColumnsMediaType = "application/vnd.quorex.listing-columns+json";

// Flag bits of the columns form.
inline constexpr unsigned kColumnIsFile = 1;
inline constexpr unsigned kColumnIsDir = 2;
inline constexpr unsigned kColumnIsWorkspace = 4;
inline constexpr unsigned kColumnIsChildWorkspace = 8;
inline constexpr unsigned kColumnIsSymlink = 16;
inline constexpr unsigned kColumnSymlinkBroken = 32;
inline constexpr unsigned kColumnOnlineOnly = 64;

// Whether an Accept header value names the columns form.
bool accepts_listing_columns(std::optional<std::string_view> accept);

// Writes `entries` as the columns object. Names are joined with '/', which no name holds; an
// entry's path is given only when it is not `folder` joined with its name.
Status write_listing_columns(json::Writer& writer, std::string_view folder, const std::vector<FileEntry>& entries);

}  // namespace quorex::files
