#pragma once

// A 7z archive's own record of its entries, read from its header (plain, or packed with LZMA
// or LZMA2 as 7-Zip and this program's writer pack it) without decoding any file's data.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace quorex::services::archive {

struct SevenZipEntry {
  std::string name;  // as stored, UTF-8; invalid UTF-16 becomes U+FFFD
  bool is_dir = false;
  bool is_anti = false;  // a deletion marker of an update archive
  std::uint64_t size = 0;
};

struct SevenZipListing {
  std::vector<SevenZipEntry> entries;  // in archive order
  std::uint64_t packed_total = 0;      // every packed stream of the files' data, saturating
};

// Errors name the fault: "not a 7z archive", "damaged header: …", "the header is
// encrypted, a password is required", "unsupported header method …", or a read error.
Result<SevenZipListing> read_seven_zip_listing(const std::filesystem::path& archive);

// A plain header (what follows the signature header once unpacked), from its first byte.
Result<SevenZipListing> parse_seven_zip_header(std::string_view header);

}  // namespace quorex::services::archive
