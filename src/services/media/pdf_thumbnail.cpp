/*
 * Keeps JPEG thumbnails that the caller has already rendered; no PDF is decoded here. Storing and
 * looking up build the same key from the source's path, modification time, size and quality, so a
 * changed source leads to a new file name. New bytes go to a temporary file first and reach their
 * final name through publish_thumbnail.
 */
#include "services/media/pdf_thumbnail.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "core/io_error.h"
#include "services/media/thumbnail_cache.h"

namespace quorex::media {

namespace {

std::string pdf_key(const std::string& path, std::int64_t modified, std::uint32_t size, std::uint8_t quality) {
  return thumbnail_cache_key(path, modified, size, "jpg", quality, "pdf-p1-fit");
}

bool is_present(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

}  // namespace

Result<std::string> resolve_pdf_thumbnail(artifact_cache::ArtifactCache& cache, const std::string& path,
                                          std::uint32_t size, std::uint8_t quality, std::string_view jpeg) {
  if (jpeg.empty()) return fail("PDF thumbnail bytes are empty");
  if (jpeg.size() > kMaxPdfThumbnailBytes) {
    return fail(fmt::format("PDF thumbnail of {} bytes is larger than the limit of {}", jpeg.size(),
                            kMaxPdfThumbnailBytes));
  }
  // A JPEG starts with the marker FF D8, and the next marker begins with FF. Nothing beyond these
  // three bytes is examined.
  if (jpeg.size() < 3 || static_cast<unsigned char>(jpeg[0]) != 0xff || static_cast<unsigned char>(jpeg[1]) != 0xd8 ||
      static_cast<unsigned char>(jpeg[2]) != 0xff) {
    return fail("PDF thumbnail bytes are not a JPEG image");
  }
  QX_TRY_VOID(check_regular_source(path));
  const auto modified = QX_TRY(source_modified_ms(path));
  const auto key = pdf_key(path, modified, size, quality);
  const auto dir = QX_TRY(thumbnail_dir(cache, kPdfThumbProvider));
  const auto target = dir / (key + ".jpg");
  if (is_present(target)) return path_text(target);
  // Capturing by reference works because generate_once runs the lambda before it returns.
  return generate_once(target.string(), [&]() -> Result<std::string> {
    // Another run may have published between the check above and the claim on this key.
    if (is_present(target)) return path_text(target);
    const auto temporary = unique_temporary_path(dir, key, "jpg");
    auto written = write_thumbnail_bytes(temporary, jpeg, "Failed to write PDF thumbnail: ");
    if (!written) {
      ::unlink(temporary.c_str());
      return fail(std::move(written).error());
    }
    return publish_thumbnail(cache, temporary, target, "Failed to finalize PDF thumbnail: ");
  });
}

Result<std::optional<std::string>> lookup_pdf_thumbnail(artifact_cache::ArtifactCache& cache, const std::string& path,
                                                        std::uint32_t size, std::uint8_t quality) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return fail("Failed to stat file: " + io_error_text(errno));
  if (!S_ISREG(info.st_mode)) return fail("Path is not a file");
  // The stat that proved the path a regular file also supplies the time, so one call serves both.
  const auto key = pdf_key(path, modified_unix_ms(info), size, quality);
  const auto dir = QX_TRY(remembered_thumbnail_dir(cache, kPdfThumbProvider));
  const auto target = dir / (key + ".jpg");
  if (is_present(target)) return std::optional(path_text(target));
  // A miss is a success holding an empty optional; errors are kept for the source or the folder.
  return std::optional<std::string>();
}

}  // namespace quorex::media
