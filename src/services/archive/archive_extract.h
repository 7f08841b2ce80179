#pragma once

// Extraction confined to one folder, whatever names and links the archive holds.

#include <concepts>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"
#include "json/json.h"

namespace quorex::services::archive {

struct ExtractResult {
  std::string output_dir;
  std::uint64_t files_extracted = 0;  // items written that are not folders
};

template <std::same_as<ExtractResult> T>
auto json_description(json::Tag<T>) {
  return json::record<T>("ExtractResult", json::required("output_dir", &T::output_dir),
                         json::required("files_extracted", &T::files_extracted));
}

// Extracts into a private folder first. Without `dest`, that folder is then given the name
// beside the archive named after it, or the first free "name (2)", "name (3)", …; a `dest` that
// does not exist is made the same way, and an existing one is merged into without replacing
// anything in it (what would replace something stays out and is not counted). A failed or
// cancelled extraction leaves nothing behind.
// Entries whose names leave the folder, links whose targets leave it, hard links to anything
// but a file, devices, FIFOs and sockets are skipped and not counted; no owner, set-id bit, ACL
// or extended attribute is restored. What the contents declare and what is written are held
// to the bounds of ExtractionBudget.
struct ExtractOptions {
  const std::atomic_bool* cancelled = nullptr;  // once set, the work stops with "Extraction cancelled"
  std::filesystem::path journal_folder;         // where the private folder is journalled; empty: nowhere
};
Result<ExtractResult> archive_extract(const std::filesystem::path& archive, const std::optional<std::filesystem::path>& dest,
                                      const std::optional<std::string>& password, const ExtractOptions& options = {});

inline constexpr std::string_view kExtractionCancelled = "Extraction cancelled";

}  // namespace quorex::services::archive
