#pragma once

// Debian's 7-Zip program (`7zz`) for what libarchive cannot do with 7z: stored sizes and
// encrypted archives. Run with an argument vector; a password only ever goes on its standard input.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"

namespace quorex::services::archive {

struct SevenZipItem {
  std::string path;
  bool is_dir = false;
  std::uint64_t size = 0;
  std::uint64_t packed = 0;
};

// `7zz` on the search path, else none.
std::optional<std::filesystem::path> find_seven_zip_tool();

// `7zz l -slt`: every item of the archive; the failure is 7-Zip's own error text.
Result<std::vector<SevenZipItem>> list_with_seven_zip(const std::filesystem::path& tool,
                                                      const std::filesystem::path& archive,
                                                      const std::optional<std::string>& password);

// `7zz x` into `folder`.
Status extract_with_seven_zip(const std::filesystem::path& tool, const std::filesystem::path& archive,
                              const std::filesystem::path& folder, const std::string& password);

}  // namespace quorex::services::archive
