#pragma once

// The columns form of a listing, for callers that ask for it with an Accept header: the
// entries' fields as one array per field, names joined into one text, and the paths, link
// targets and EXIF tables only where an entry has them. A folder of 100,000 files is about a
// sixth of its entries' JSON, and a page reads it without building a tree of objects first.

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "json/writer.h"
#include "services/files/file_entry.h"

namespace quorex::files {

inline constexpr std::string_view kListingColumnsMediaType = "application/vnd.quorex.listing-columns+json";

// The packed form of a folder's answer, little-endian throughout:
//   "QXLP", u32 version (1), u32 count, u32 header bytes H, u32 name bytes N,
//   the header: a JSON object of H bytes with the answer's other members and the columns form's
//   "paths", "symlinkTargets", "encodedPaths" and "exif", zero-padded to a multiple of 8,
//   f64 size[count], f64 created[count], f64 modified[count] (NaN where a time is absent),
//   u8 flags[count], and the names, joined with '/', in N bytes of UTF-8.
// A page reads the numbers where they lie, with no text to parse.
inline constexpr std::string_view kListingPackedMediaType = "application/vnd.quorex.listing-packed";
inline constexpr std::uint32_t kListingPackedVersion = 1;

// Flag bits of the columns form.
inline constexpr unsigned kColumnIsFile = 1;
inline constexpr unsigned kColumnIsDir = 2;
inline constexpr unsigned kColumnIsWorkspace = 4;
inline constexpr unsigned kColumnIsChildWorkspace = 8;
inline constexpr unsigned kColumnIsSymlink = 16;
inline constexpr unsigned kColumnSymlinkBroken = 32;
inline constexpr unsigned kColumnOnlineOnly = 64;

// Whether an Accept header value names `media_type`.
bool accepts_media_type(std::optional<std::string_view> accept, std::string_view media_type);

// Whether an Accept header value names the columns form.
inline bool accepts_listing_columns(std::optional<std::string_view> accept) {
  return accepts_media_type(accept, kListingColumnsMediaType);
}

// Writes `entries` as the columns object. Names are joined with '/', which no name holds; an
// entry's path is given only when it is not `folder` joined with its name, and its bytes
// ("encodedPaths": [text, percent-encoded bytes]) only when they are not UTF-8.
Status write_listing_columns(json::Writer& writer, std::string_view folder, const std::vector<FileEntry>& entries);

// The packed form of `entries`; `header_members` writes the answer's other members (keys and
// values) into the header object.
Result<std::vector<std::uint8_t>> pack_listing(std::string_view folder, const std::vector<FileEntry>& entries,
                                               const std::function<Status(json::Writer&)>& header_members);

}  // namespace quorex::files
