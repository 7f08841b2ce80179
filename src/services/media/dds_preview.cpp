/*
 * Turns a DDS texture into a PNG kept in the artifact cache and returns that PNG's path. A target
 * that already exists is returned without decoding; otherwise the file is decoded, encoded under a
 * temporary name and then published.
 */
#include "services/media/dds_preview.h"

#include <sys/stat.h>
#include <unistd.h>

#include "services/media/dds_decoder.h"
#include "services/media/image_codec.h"
#include "services/media/thumbnail_cache.h"

namespace quorex::media {

namespace {

bool is_present(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

}  // namespace

Result<std::string> dds_preview_thumbnail(artifact_cache::ArtifactCache& cache, const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return fail("File does not exist");
  const auto modified = QX_TRY(source_modified_ms(path));
  // The modification time is part of the key, so an edited texture misses its old PNG.
  const auto key = thumbnail_cache_key(path, modified, 0, "dds-preview", 100, "dds");
  const auto dir = QX_TRY(thumbnail_dir(cache, kDdsPreviewProvider));
  const auto target = dir / (key + ".png");
  if (is_present(target)) return path_text(target);
  return generate_once(target.string(), [&]() -> Result<std::string> {
    // Another caller may have published the target since the check above.
    if (is_present(target)) return path_text(target);
    const auto dds = QX_TRY(decode_dds(path));
    const auto picture = QX_TRY(image_from_rgba(dds.pixels, dds.width, dds.height));
    // is_present tests existence alone, so a half-written PNG must not bear the target's name.
    const auto temporary = unique_temporary_path(dir, key, "png");
    auto encoded = encode_thumbnail_file(picture, temporary, "png", 100);
    if (!encoded) {
      ::unlink(temporary.c_str());
      return fail(std::move(encoded).error());
    }
    return publish_thumbnail(cache, temporary, target, "Failed to finalize decoded DDS: ");
  });
}

}  // namespace quorex::media
