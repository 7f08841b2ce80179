#pragma once

// The archive preview (summary and first entries) and the password test.

#include <concepts>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"
#include "json/json.h"

namespace quorex::services::archive {

inline constexpr std::uint32_t kDefaultPreviewEntries = 500;
inline constexpr std::uint32_t kMaxPreviewEntries = 10000;

struct PreviewEntry {
  std::string path;
  bool is_dir = false;
  std::uint64_t size = 0;
};

struct ArchivePreview {
  std::string format;
  std::uint64_t archive_size = 0;
  std::uint64_t total_uncompressed = 0;
  std::optional<std::uint64_t> total_compressed;
  std::uint64_t file_count = 0;
  std::uint64_t dir_count = 0;
  std::uint64_t entry_count_total = 0;
  bool list_truncated = false;
  bool password_required = false;
  std::vector<PreviewEntry> entries;
  std::optional<std::string> load_error;
};

template <std::same_as<PreviewEntry> T>
auto json_description(json::Tag<T>) {
  return json::record<T>("PreviewEntry", json::required("path", &T::path), json::required("isDir", &T::is_dir),
                         json::required("size", &T::size));
}

template <std::same_as<ArchivePreview> T>
auto json_description(json::Tag<T>) {
  using P = T;
  return json::record<P>(
      "ArchivePreview", json::required("format", &P::format), json::required("archiveSize", &P::archive_size),
      json::required("totalUncompressed", &P::total_uncompressed),
      json::optional("totalCompressed", &P::total_compressed), json::required("fileCount", &P::file_count),
      json::required("dirCount", &P::dir_count), json::required("entryCountTotal", &P::entry_count_total),
      json::required("listTruncated", &P::list_truncated), json::required("passwordRequired", &P::password_required),
      json::required("entries", &P::entries), json::optional("loadError", &P::load_error));
}

// `maxEntries` as the command gives it: 500 when absent, then within 1 to 10000.
std::uint32_t preview_cap(std::optional<std::uint32_t> max_entries);

// Never fails: what goes wrong after the file is found is told in `load_error`.
ArchivePreview archive_preview(const std::filesystem::path& path, std::uint32_t cap);

// True when some entry (ZIP) or the headers (7z) are encrypted; tar never is.
Result<bool> archive_needs_password(const std::filesystem::path& path);

}  // namespace quorex::services::archive
