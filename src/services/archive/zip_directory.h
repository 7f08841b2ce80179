#pragma once

// A ZIP's central directory read directly (ZIP64 included): what libarchive does not tell,
// the entry count, each entry's stored size and its encryption bit.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/result.h"

namespace quorex::services::archive {

struct ZipDirectoryEntry {
  std::string name;  // the stored bytes
  bool utf8 = false;  // general-purpose flag bit 11
  bool encrypted = false;  // bit 0
  std::uint64_t compressed = 0;
  std::uint64_t uncompressed = 0;
};

struct ZipDirectory {
  std::uint64_t entry_count = 0;  // as the end record says
  std::vector<ZipDirectoryEntry> entries;  // in directory order
};

// Fails with "Failed to open archive: {}" or "Failed to read ZIP archive: {}".
Result<ZipDirectory> read_zip_directory(const std::filesystem::path& path);

}  // namespace quorex::services::archive
