#pragma once

// A folder's picture: the thumbnail of its cover image, or a 2 × 2 mosaic of the first four
// images by name.

#include <concepts>
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "artifact_cache/artifact_cache.h"
#include "core/result.h"
#include "json/json.h"

namespace quorex::media {

struct FolderThumbnailResult {
  std::string path;  // "" when the folder yields no picture
  std::string kind;  // "folder-image" or "mosaic"
  friend bool operator==(const FolderThumbnailResult&, const FolderThumbnailResult&) = default;
};

template <std::same_as<FolderThumbnailResult> T>
auto json_description(json::Tag<T>) {
  using R = T;
  return json::record<R>("FolderThumbnailResult", json::required("path", &R::path), json::required("kind", &R::kind));
}

inline constexpr std::uint8_t kMosaicBackground = 18;  // #121212

struct Rect {
  std::uint32_t left = 0, top = 0, width = 0, height = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

// The four cells of an S × S mosaic: halves of S ÷ 2 and S − S ÷ 2.
std::array<Rect, 4> mosaic_cells(std::uint32_t size);
// Where a width × height picture lands in a cell: fitted and centred.
Rect place_in_cell(const Rect& cell, std::uint32_t width, std::uint32_t height);

struct MosaicChild {
  std::string path;
  std::int64_t modified = 0;
};
// The images of a folder that make its mosaic: sorted by path ignoring ASCII case, at most four.
Result<std::vector<MosaicChild>> mosaic_children(const std::string& folder);
std::string folder_thumbnail_key(const std::string& folder, std::uint32_t size, const std::string& format,
                                 std::uint8_t quality, const std::vector<MosaicChild>& children);

Result<FolderThumbnailResult> folder_thumbnail(artifact_cache::ArtifactCache& cache, const std::string& path,
                                               std::uint32_t size, const std::string& format, std::uint8_t quality,
                                               const std::optional<std::filesystem::path>& ffmpeg);

}  // namespace quorex::media
