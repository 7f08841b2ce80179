#pragma once

// Extraction confined to one folder, whatever names and links the archive holds.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "core/result.h"
#include "json/json.h"

namespace quorex::services::archive {

struct ExtractResult {
  std::string output_dir;
  std::uint64_t files_extracted = 0;  // items written that are not folders
};

inline auto json_description(json::Tag<ExtractResult>) {
  return json::record<ExtractResult>("ExtractResult", json::required("output_dir", &ExtractResult::output_dir),
                                     json::required("files_extracted", &ExtractResult::files_extracted));
}

// Into `dest`, or a folder beside the archive named after it. Entries whose names leave the
// folder, links whose targets leave it, devices, FIFOs and sockets are skipped and not counted;
// no owner, set-id bit, ACL or extended attribute is restored.
Result<ExtractResult> archive_extract(const std::filesystem::path& archive, const std::optional<std::filesystem::path>& dest,
                                      const std::optional<std::string>& password);

}  // namespace quorex::services::archive
