#pragma once

// Archive kinds chosen from the file name alone, the default extraction folder, and the name
// rule every extraction applies before anything is written.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quorex::services::archive {

// What the preview lists and the extraction's password checks tell apart.
enum class ListingKind { Zip, SevenZip, TarGz, Tar, Unknown };
// Which reader extracts and which password test applies.
enum class Family { Zip, Tar, SevenZip, Unknown };

ListingKind archive_kind_from_path(const std::filesystem::path& path);
Family archive_format_from_path(const std::filesystem::path& path);
// "ZIP", "7-Zip", "Tar.gz", "Tar" or "-".
std::string_view listing_label(ListingKind kind);

// A folder beside the archive named after its stem, a trailing ".tar" (lower case only) dropped.
std::filesystem::path default_destination(const std::filesystem::path& archive);

// An entry's name as a relative path under the destination, "/" between components ("\" counts
// as a separator too), "." and inner ".." resolved; none when the name holds a NUL, begins
// with a root or a drive, or climbs above the destination. The empty text is the destination.
std::optional<std::string> safe_entry_path(std::string_view name);

// A tar entry's name as the tar reader unpacks it: leading roots, drives and "." components
// dropped; none when it holds a NUL or any ".." component.
std::optional<std::string> tar_entry_path(std::string_view name);

// A link's target, resolved against the folder of the link at `link_path` (a safe entry path),
// as a relative path under the destination; none when it is absolute or climbs above it.
std::optional<std::string> link_target_inside(std::string_view link_path, std::string_view target);

// A ZIP entry name as text: UTF-8 when flagged so or when the bytes are valid UTF-8 (Info-ZIP
// on Linux writes UTF-8 names without the flag), else code page 437.
std::string decode_zip_name(std::string_view bytes, bool utf8_flag);

// A reader's failure text with "passphrase" said as "password", the word the interface retries on.
std::string password_wording(std::string text);

}  // namespace quorex::services::archive
