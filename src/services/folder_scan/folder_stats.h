#pragma once

// How much a folder holds: counts, sizes, hidden files, file kinds and modification range
// of everything below it, in walks that a scan id can cancel.

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "json/json.h"

namespace quorex::folder_scan {

struct FolderCounts {
  std::uint64_t total_files = 0;
  std::uint64_t total_folders = 0;
};

struct FileTypeStats {
  std::string category;
  std::uint64_t count = 0;
  std::uint64_t bytes = 0;
  double percentage = 0.0;
  std::string color;
};

struct FolderStats {
  std::uint64_t total_files = 0;
  std::uint64_t total_folders = 0;
  std::uint64_t total_size = 0;
  std::uint64_t hidden_files = 0;
  std::vector<FileTypeStats> file_types;
  std::optional<std::int64_t> oldest_modified;  // whole seconds since the Unix epoch
  std::optional<std::int64_t> newest_modified;
};

struct StatsCategory {
  std::string_view label;
  std::string_view color;
};

// The statistics category of a file name, by its extension ("Other" when none matches).
StatsCategory stats_category_of(std::string_view file_name);

// Per-category totals in, entries with colour and share of the summed bytes out, in the
// order given.
struct CategoryTotal {
  std::string category;
  std::uint64_t count = 0;
  std::uint64_t bytes = 0;
};
std::vector<FileTypeStats> file_type_stats(const std::vector<CategoryTotal>& totals);

// Both fail with "Path does not exist or is not a directory", or "cancelled" once the scan
// id is cancelled.
Result<FolderCounts> count_folder_entries(const std::string& path, const std::optional<std::string>& scan_id);
Result<FolderStats> compute_folder_stats(const std::string& path, const std::optional<std::string>& scan_id);

template <std::same_as<FolderCounts> T>
auto json_description(json::Tag<T>) {
  return json::record<T>("FolderCounts", json::required("total_files", &T::total_files),
                         json::required("total_folders", &T::total_folders));
}

template <std::same_as<FileTypeStats> T>
auto json_description(json::Tag<T>) {
  return json::record<T>("FileTypeStats", json::required("category", &T::category), json::required("count", &T::count),
                         json::required("bytes", &T::bytes), json::required("percentage", &T::percentage),
                         json::required("color", &T::color));
}

template <std::same_as<FolderStats> T>
auto json_description(json::Tag<T>) {
  return json::record<T>(
      "FolderStats", json::required("total_files", &T::total_files), json::required("total_folders", &T::total_folders),
      json::required("total_size", &T::total_size), json::required("hidden_files", &T::hidden_files),
      json::required("file_types", &T::file_types), json::optional("oldest_modified", &T::oldest_modified),
      json::optional("newest_modified", &T::newest_modified));
}

}  // namespace quorex::folder_scan
