/*
 * Makes one picture for a folder: a cover image's thumbnail if one can be had, otherwise a mosaic
 * of up to four of the folder's images. For the mosaic, the chosen children and their modification
 * times go into a hash that names the cached file, so a changed folder leads to another name. On a
 * miss each child's own thumbnail is made, decoded and copied into one RGB canvas, which is
 * encoded to a temporary file and then published. The canvas is tightly packed at three bytes a
 * pixel, and child i belongs to cell i.
 */
#include "services/media/folder_thumbnail.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include <fmt/format.h>

#include "core/blake3_hash.h"
#include "core/descriptor_name.h"
#include "core/io_error.h"
#include "core/owned_dir.h"
#include "core/utf8.h"
#include "services/filesystem/folder_cover_images.h"
#include "services/files/file_category.h"
#include "services/media/image_codec.h"
#include "services/media/image_thumbnail.h"
#include "services/media/thumbnail_cache.h"

namespace quorex::media {
namespace fs = std::filesystem;

namespace {

// Folds only A to Z, so the order does not depend on the locale: "B.png" sorts after "a.png".
// Bytes are compared as unsigned, which puts UTF-8 sequences after ASCII.
bool path_before(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
    auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
    return lower(x) < lower(y);
  });
}

// Draws one child's thumbnail file into its cell; an undecodable file leaves the cell empty.
void draw_child(const std::string& thumbnail, const Rect& cell, std::uint32_t size, std::vector<std::uint8_t>& canvas) {
  auto picture = open_image_by_extension(thumbnail);
  if (!picture) return;
  // The thumbnail was made for the whole picture's size, while a cell is about half of that, so it
  // is scaled a second time.
  const Rect at = place_in_cell(cell, std::uint32_t(image_width(*picture)), std::uint32_t(image_height(*picture)));
  auto fitted = thumbnail_image(*picture, {at.width, at.height});
  if (!fitted) return;
  auto rgb = to_srgb8(*fitted, true);
  if (!rgb) return;
  auto pixels = image_pixels(*rgb);
  // The row copy below counts three bytes a pixel; another band count would shift or overrun the
  // rows.
  if (!pixels || image_bands(*rgb) != 3) return;
  const std::uint32_t w = std::uint32_t(image_width(*rgb)), h = std::uint32_t(image_height(*rgb));
  // Clipped on both axes: this condition stops at the canvas's bottom edge, `visible` at its right
  // edge.
  for (std::uint32_t y = 0; y < h && at.top + y < size; ++y) {
    const std::uint32_t visible = std::min(w, at.left < size ? size - at.left : 0);
    if (visible == 0) break;
    // Canvas rows are size * 3 bytes apart, picture rows w * 3. With size 256, row 2 and column
    // 128 start at byte (2 * 256 + 128) * 3 = 1920.
    std::memcpy(&canvas[(std::size_t(at.top + y) * size + at.left) * 3], &(*pixels)[std::size_t(y) * w * 3],
                std::size_t(visible) * 3);
  }
}

}  // namespace

std::array<Rect, 4> mosaic_cells(std::uint32_t size) {
  // For an odd size the right and bottom cells take the extra pixel: 5 gives h = 2 and r = 3, so
  // the cells cover the canvas without a gap.
  const std::uint32_t h = size / 2, r = size - h;
  // The order is top left, top right, bottom left, bottom right, which is the order the sorted
  // children fill.
  return {Rect{0, 0, h, h}, Rect{h, 0, r, h}, Rect{0, h, h, r}, Rect{h, h, r, r}};
}

Rect place_in_cell(const Rect& cell, std::uint32_t width, std::uint32_t height) {
  const auto fit = fit_in_box(width, height, std::max<std::uint32_t>(1, cell.width),
                              std::max<std::uint32_t>(1, cell.height));
  // A 200x100 picture in a 128x128 cell at (128, 0) is fitted to 128x64, so dx is 0, dy is 32 and
  // the result is {128, 32, 128, 64}. An odd remainder goes to the right or bottom.
  const std::uint32_t dx = cell.width > fit.width ? (cell.width - fit.width) / 2 : 0;
  const std::uint32_t dy = cell.height > fit.height ? (cell.height - fit.height) / 2 : 0;
  return {cell.left + dx, cell.top + dy, fit.width, fit.height};
}

Result<std::vector<MosaicChild>> mosaic_children(const std::string& folder) {
  OwnedDir dir(::opendir(folder.c_str()));
  if (!dir) return fail("Failed to read directory: " + io_error_text(errno));
  std::vector<MosaicChild> children;
  while (true) {
    // readdir returns null both at the end and on failure; only an errno cleared beforehand tells
    // the two apart.
    errno = 0;
    const dirent* entry = ::readdir(dir.get());
    if (entry == nullptr) {
      if (errno != 0) return fail("Failed to read directory entry: " + io_error_text(errno));
      break;
    }
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    // Judged by the name alone, so other files cost no stat call.
    if (files::classify_file_category(name) != files::FileCategory::image) continue;
    const std::string path = (fs::path(folder) / std::string(name)).string();
    struct stat info {};
    // stat follows links, so a link to an image counts as an image.
    if (::stat(path.c_str(), &info) != 0) {
      if (errno == ENOENT) continue;  // a link to nothing is no file
      return fail("Failed to stat file: " + io_error_text(errno));
    }
    if (!S_ISREG(info.st_mode)) continue;
    children.push_back({to_utf8_lossy(path), modified_unix_ms(info)});
  }
  std::sort(children.begin(), children.end(),
            [](const MosaicChild& a, const MosaicChild& b) { return path_before(a.path, b.path); });
  // Cut only after sorting: readdir gives no fixed order, and cutting earlier would make the
  // choice of images depend on it.
  if (children.size() > 4) children.resize(4);
  return children;
}

std::string folder_thumbnail_key(const std::string& folder, std::uint32_t size, const std::string& format,
                                 std::uint8_t quality, const std::vector<MosaicChild>& children) {
  // Holds what shapes the mosaic: folder, size, format, quality and the children in order with
  // their times. Replacing, adding or removing one of the first four images changes the key.
  std::string text = fmt::format("folder|fjt3|{}|{}|{}|{}", name_behind_descriptor(folder), size, format, quality);
  for (const auto& child : children) text += fmt::format("|{}@{}", name_behind_descriptor(child.path), child.modified);
  return blake3_hex(text);
}

Result<FolderThumbnailResult> folder_thumbnail(artifact_cache::ArtifactCache& cache, const std::string& path,
                                               std::uint32_t size, const std::string& format, std::uint8_t quality,
                                               const std::optional<fs::path>& ffmpeg) {
  QX_TRY_VOID(check_thumbnail_request(size, format));
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return fail("Directory does not exist");
  if (!S_ISDIR(info.st_mode)) return fail("Path is not a directory");

  for (const auto& cover : QX_TRY(services::find_folder_cover_images(path))) {
    auto thumbnail = image_thumbnail(cache, cover, size, format, quality, ffmpeg, std::nullopt);
    // A cover that fails or gives an empty path is no error: the next cover is tried, then the
    // mosaic.
    if (thumbnail && !thumbnail->empty()) return FolderThumbnailResult{*thumbnail, "folder-image"};
  }

  const auto children = QX_TRY(mosaic_children(path));
  // A folder without images succeeds with an empty path.
  if (children.empty()) return FolderThumbnailResult{"", "mosaic"};
  const auto key = folder_thumbnail_key(path, size, format, quality, children);
  const auto dir = QX_TRY(thumbnail_dir(cache, kFolderThumbProvider));
  const std::string stem = key + ".folder";
  if (auto hit = find_cached_thumbnail(dir, stem, format)) return FolderThumbnailResult{path_text(*hit), "mosaic"};

  auto published = generate_once((dir / stem).string(), [&]() -> Result<std::string> {
    // Looked up again, as the file may have been published between the lookup above and the start
    // of this function.
    if (auto hit = find_cached_thumbnail(dir, stem, format)) return path_text(*hit);
    std::vector<std::string> thumbnails;
    for (const auto& child : children) {
      // A child whose thumbnail cannot be made fails the whole mosaic, whereas draw_child merely
      // leaves a cell blank.
      thumbnails.push_back(QX_TRY(image_thumbnail(cache, child.path, size, format, quality, ffmpeg, std::nullopt)));
    }
    // Size is widened before multiplying, so the product is not computed in 32 bits. Cells without
    // a child keep this background.
    std::vector<std::uint8_t> canvas(std::size_t(size) * size * 3, kMosaicBackground);
    const auto cells = mosaic_cells(size);
    for (std::size_t i = 0; i < thumbnails.size(); ++i) draw_child(thumbnails[i], cells[i], size, canvas);
    const auto picture = QX_TRY(image_from_rgb(canvas, size, size));

    const auto ext = thumbnail_format_from_name(format).extension;
    auto temporary = unique_temporary_path(dir, stem, ext);
    auto target = dir / fmt::format("{}.{}", stem, ext);
    auto encoded = encode_thumbnail_file(picture, temporary, format, quality);
    if (!encoded) {
      ::unlink(temporary.c_str());
      // Only a WebP request falls back to JPEG. The target's extension changes with it, so the
      // name matches the content.
      if (!is_webp_request(format)) return fail(std::move(encoded).error());
      temporary = unique_temporary_path(dir, stem, "jpg");
      target = dir / (stem + ".jpg");
      auto jpeg = encode_thumbnail_file(picture, temporary, "jpg", quality);
      if (!jpeg) {
        ::unlink(temporary.c_str());
        return fail(std::move(jpeg).error());
      }
    }
    return publish_thumbnail(cache, temporary, target, "Failed to finalize thumbnail: ");
  });
  if (!published) return fail(std::move(published).error());
  return FolderThumbnailResult{*published, "mosaic"};
}

}  // namespace quorex::media
