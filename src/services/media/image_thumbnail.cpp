/*
 * Makes thumbnails of pictures and videos in a cache folder, each named by a key built from the
 * source's path and modification time, the size, the format and the quality, so a changed source
 * misses its old entry. The generating calls check the request, look for a published file, claim
 * the key, look again, then write under a temporary name and publish that. For pictures, JPEG
 * output tries a waiting ffmpeg process, then a fresh run, then the decoders in process; other
 * output formats go straight to the decoders. Threads meet at the claims per key, the gate that
 * hands out passes for ffmpeg runs, and the pool of waiting processes. A pass is taken after the
 * claim and given back before the decoders in process start.
 */
#include "services/media/image_thumbnail.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "core/io_error.h"
#include "services/media/dds_decoder.h"
#include "services/media/ffmpeg_pool.h"
#include "services/media/ffmpeg_thumbnail.h"
#include "services/media/image_codec.h"
#include "services/media/thumbnail_cache.h"

namespace quorex::media {
namespace fs = std::filesystem;
using artifact_cache::ArtifactCache;

namespace {

using KeyOf = std::string (*)(const std::string& path, std::int64_t modified, std::uint32_t size,
                              const std::string& format, std::uint8_t quality);

// Both lookup and place build picture keys through this function, and they must keep doing so: a
// key made with other arguments would never find the file published under this one.
std::string image_key(const std::string& path, std::int64_t modified, std::uint32_t size, const std::string& format,
                      std::uint8_t quality) {
  return thumbnail_cache_key(path, modified, size, format, quality, "fit");
}

std::string video_key(const std::string& path, std::int64_t modified, std::uint32_t size, const std::string& format,
                      std::uint8_t quality) {
  return video_thumbnail_cache_key(path, modified, size, format, quality);
}

Result<std::optional<std::string>> lookup(ArtifactCache& cache, std::string_view provider, KeyOf key_of,
                                          const std::string& path, std::uint32_t size, const std::string& format,
                                          std::uint8_t quality) {
  QX_TRY_VOID(check_thumbnail_request(size, format));
  struct stat info {};
  // One stat serves both the file test and the key's time. It follows symbolic links, so a link to
  // a regular file passes and its target's time goes into the key.
  if (::stat(path.c_str(), &info) != 0) return fail("Failed to stat file: " + io_error_text(errno));
  if (!S_ISREG(info.st_mode)) return fail("Path is not a file");
  // The time has to be the same millisecond value that source_modified_ms gives the generating
  // calls, or a published thumbnail would be looked for under another key.
  const auto key = key_of(path, modified_unix_ms(info), size, format, quality);
  const auto dir = QX_TRY(remembered_thumbnail_dir(cache, provider));
  if (auto hit = find_cached_thumbnail(dir, key, format)) return std::optional(path_text(*hit));
  return std::optional<std::string>();
}

// Decodes in process and encodes into a temporary name; a failed WebP encoding falls back
// to the key's JPEG file.
Result<std::string> encode_and_publish(ArtifactCache& cache, const fs::path& dir, const std::string& key,
                                       const Image& picture, const std::string& format, std::uint8_t quality) {
  const auto ext = thumbnail_format_from_name(format).extension;
  const auto temporary = unique_temporary_path(dir, key, ext);
  auto encoded = encode_thumbnail_file(picture, temporary, format, quality);
  if (!encoded) {
    ::unlink(temporary.c_str());
    // Only a WebP request has a second try; any other format answers with its own encoding error.
    if (!is_webp_request(format)) return fail(std::move(encoded).error());
    const auto fallback = unique_temporary_path(dir, key, "jpg");
    auto jpeg = encode_thumbnail_file(picture, fallback, "jpg", quality);
    if (!jpeg) {
      ::unlink(fallback.c_str());
      return fail(std::move(jpeg).error());
    }
    // The answered path then ends in .jpg although WebP was asked for, so a caller has to take the
    // type from the path and not from its request.
    return publish_thumbnail(cache, fallback, dir / (key + ".jpg"), "Failed to finalize thumbnail: ");
  }
  return publish_thumbnail(cache, temporary, dir / fmt::format("{}.{}", key, ext), "Failed to finalize thumbnail: ");
}

// The picture fitted into the box, never enlarged past its own size.
PixelSize thumbnail_size(std::uint64_t width, std::uint64_t height, std::uint32_t size) {
  // The box shrinks to the picture's longer side when that is below size: 100 x 50 at size 256
  // gives a box of 100, so the picture keeps its pixels, while 4000 x 3000 gives 256 and comes out
  // as 256 x 192.
  const std::uint64_t box = std::min<std::uint64_t>(size, std::max(width, height));
  return fit_in_box(width, height, box, box);
}

// A DDS file is decoded whole and then scaled. Other files are opened first for their width and
// height, since the fitted size must be known before thumbnail_file reads the path again.
Result<Image> decode_fitted(const std::string& path, std::uint32_t size) {
  if (lower_extension(path) == "dds") {
    const auto dds = QX_TRY(decode_dds(path));
    const auto picture = QX_TRY(image_from_rgba(dds.pixels, dds.width, dds.height));
    auto fitted = thumbnail_image(picture, thumbnail_size(dds.width, dds.height, size));
    if (!fitted) return fail("Failed to decode image: " + fitted.error());
    return fitted;
  }
  auto header = open_image_by_extension(path);
  if (!header) return fail("Failed to decode image: " + header.error());
  const auto fit = thumbnail_size(std::uint64_t(image_width(*header)), std::uint64_t(image_height(*header)), size);
  auto fitted = thumbnail_file(path, fit);
  if (!fitted) return fail("Failed to decode image: " + fitted.error());
  return fitted;
}

// Answers 0, which is ffmpeg's full-size decoding, for a source that is no JPEG or whose header
// can't be opened. The failure isn't reported here; the run or decoder that follows meets the same
// file and answers for it.
int jpeg_lowres(const std::string& path, std::uint32_t size) {
  if (loader_for_extension(lower_extension(path)) != "jpegload") return 0;
  auto header = open_image_by_extension(path);
  if (!header) return 0;
  return jpeg_lowres_for(std::uint64_t(image_width(*header)), std::uint64_t(image_height(*header)), size);
}

bool is_jpeg_source(const std::string& path) { return loader_for_extension(lower_extension(path)) == "jpegload"; }

// A JPEG's picture by a waiting process of the pool, which is asked to keep as many waiting
// as there are runs at once now (the caller's own included); false when none waited or the
// pooled run failed, and the caller's own run follows.
bool pooled_thumbnail(const fs::path& ffmpeg, const fs::path& input, const fs::path& output, std::uint32_t size,
                      std::uint8_t quality, int lowres) {
  if (!is_jpeg_source(input.string())) return false;
  const PooledThumbnailKind kind{ffmpeg, size, quality, lowres};
  auto& pool = ffmpeg_pool();
  // The count is capped at the number of passes: with 3 passes out of 4 in use it asks for 3
  // waiting processes. The caller should hold its pass already, or its own run is missing from the
  // count.
  pool.prepare(kind, std::size_t(std::min(thumbnail_generation_gate().passes_out(), ThumbnailGenerationGate::passes())));
  const auto ran = pool.run(kind, input, output, ffmpeg_time_limits().image);
  if (ran && *ran) return true;
  // An answer of false comes from a run that did start, so what it may have written is removed
  // before the caller's own run uses the same name.
  if (ran) ::unlink(output.c_str());
  return false;
}

}  // namespace

Result<std::optional<std::string>> lookup_image_thumbnail(ArtifactCache& cache, const std::string& path,
                                                          std::uint32_t size, const std::string& format,
                                                          std::uint8_t quality) {
  return lookup(cache, kImageThumbProvider, image_key, path, size, format, quality);
}

Result<std::optional<std::string>> lookup_video_thumbnail(ArtifactCache& cache, const std::string& path,
                                                          std::uint32_t size, const std::string& format,
                                                          std::uint8_t quality) {
  return lookup(cache, kVideoThumbProvider, video_key, path, size, format, quality);
}

namespace {

// A request's place in the cache: the key of its file as it is now, the provider folder and
// the published thumbnail when there is one.
struct Placed {
  std::string key;
  fs::path dir;
  std::optional<fs::path> hit;
};

// Expects a request whose size, format and source were already checked, as both callers do; here
// only the time, the folder and the cached file are looked up.
Result<Placed> place(ArtifactCache& cache, const ImageThumbnailRequest& request) {
  const auto modified = QX_TRY(source_modified_ms(request.path));
  Placed placed{image_key(request.path, modified, request.size, request.format, request.quality),
                QX_TRY(thumbnail_dir(cache, kImageThumbProvider)), std::nullopt};
  placed.hit = find_cached_thumbnail(placed.dir, placed.key, request.format);
  return placed;
}

// Takes no pass of the gate, so these decodings are not counted among the ffmpeg runs.
Result<std::string> decoders_in_process(ArtifactCache& cache, const Placed& placed,
                                        const ImageThumbnailRequest& request) {
  const auto picture = QX_TRY(decode_fitted(request.path, request.size));
  return encode_and_publish(cache, placed.dir, placed.key, picture, request.format, request.quality);
}

// ffmpeg's run for one picture, for a JPEG request when ffmpeg is known; else, or when it
// fails, the decoders in process.
Result<std::string> generate_one(ArtifactCache& cache, const Placed& placed, const ImageThumbnailRequest& request,
                                 const std::optional<fs::path>& ffmpeg) {
  // The caller must hold the claim on this key, since nothing here keeps a second thread from
  // making the same thumbnail.
  const auto& [key, dir, hit] = placed;
  if (ffmpeg && thumbnail_format_from_name(request.format).extension == "jpg") {
    // A JPEG is decoded at the smallest of its reduced sizes that holds the thumbnail.
    const int lowres = jpeg_lowres(request.path, request.size);
    // Taken after the header was read, so that reading doesn't occupy a pass. It lasts through
    // publishing on success, and ends with this block when both ffmpeg ways fail.
    auto pass = thumbnail_generation_gate().acquire();
    const auto temporary = unique_temporary_path(dir, key, "jpg");
    if (pooled_thumbnail(*ffmpeg, request.path, temporary, request.size, request.quality, lowres) ||
        run_ffmpeg_thumbnail(*ffmpeg, request.path, temporary, request.size, request.quality,
                             ffmpeg_time_limits().image, lowres)) {
      return publish_thumbnail(cache, temporary, dir / (key + ".jpg"), "Failed to finalize thumbnail: ");
    }
    ::unlink(temporary.c_str());
  }
  return decoders_in_process(cache, placed, request);
}

}  // namespace

Result<std::string> image_thumbnail(ArtifactCache& cache, const std::string& path, std::uint32_t size,
                                    const std::string& format, std::uint8_t quality,
                                    const std::optional<fs::path>& ffmpeg, const std::optional<fs::path>& exiftool) {
  QX_TRY_VOID(check_thumbnail_request(size, format));
  QX_TRY_VOID(check_regular_source(path));
  if (is_camera_raw_extension(lower_extension(path))) {
    const auto proxy = QX_TRY(get_or_create_raw_proxy(cache, path, exiftool, ffmpeg));
    // The proxy is a JPEG, so this goes one level deep. From here the key is built from the
    // proxy's path and time, not from those of the RAW file.
    return image_thumbnail(cache, proxy, size, format, quality, ffmpeg, exiftool);
  }
  const ImageThumbnailRequest request{path, size, format, quality};
  const auto placed = QX_TRY(place(cache, request));
  if (placed.hit) return path_text(*placed.hit);

  // The name is the folder and the key without an extension, the same text image_thumbnails
  // claims, so a single call and a batch wanting one thumbnail meet on one run.
  return generate_once((placed.dir / placed.key).string(), [&]() -> Result<std::string> {
    // A run for this key may have published while this one was looking.
    if (auto hit = find_cached_thumbnail(placed.dir, placed.key, format)) return path_text(*hit);
    return generate_one(cache, placed, request, ffmpeg);
  });
}

// Sorts the requests into answered at once, waiting on another run, sharing this call's run, and
// alone. The order after that matters: the claimed keys are finished first, then the lone requests
// are made, and the waiting ones are read last.
std::vector<Result<std::string>> image_thumbnails(ArtifactCache& cache, const std::vector<ImageThumbnailRequest>& requests,
                                                  const std::optional<fs::path>& ffmpeg,
                                                  const std::optional<fs::path>& exiftool) {
  std::vector<std::optional<Result<std::string>>> results(requests.size());
  // Set where the key is already held, which includes a second request for the same thumbnail in
  // this batch: it waits on the claim its twin took a moment earlier.
  std::vector<std::shared_future<Result<std::string>>> waiting(requests.size());
  // The JPEG requests whose keys this call holds, each with its place and its picture's run.
  struct Shared {
    std::size_t index;
    Placed placed;
    GenerationClaim claim;
  };
  // A request that is no batched JPEG, or that fails its checks, takes the one-picture way.
  std::vector<Shared> shared;
  // Runs parallel to shared: jobs[j] and shared[j] belong to the same picture and are pushed
  // together.
  std::vector<FfmpegThumbnailJob> jobs;
  std::vector<std::size_t> alone;
  for (std::size_t i = 0; i < requests.size(); ++i) {
    const auto& request = requests[i];
    const bool batched = ffmpeg && thumbnail_format_from_name(request.format).extension == "jpg" &&
                         !is_camera_raw_extension(lower_extension(request.path));
    // A request that fails a check is not answered here; image_thumbnail repeats the check and
    // gives the error, so one bad request leaves the rest of the batch running.
    if (!batched || !check_thumbnail_request(request.size, request.format) || !check_regular_source(request.path)) {
      alone.push_back(i);
      continue;
    }
    auto placed = place(cache, request);
    if (!placed || placed->hit) {
      // An error in placing becomes this request's own answer and doesn't end the batch.
      results[i] = placed ? Result<std::string>(path_text(*placed->hit)) : fail(std::move(placed).error());
      continue;
    }
    auto taken = GenerationClaim::take((placed->dir / placed->key).string());
    if (auto* running = std::get_if<std::shared_future<Result<std::string>>>(&taken)) {
      // The future is only kept, not waited for. Waiting here would hang on a duplicate, whose
      // result comes from this same call further down.
      waiting[i] = *running;
      continue;
    }
    // A run for this key may have published while this one was looking.
    if (auto hit = find_cached_thumbnail(placed->dir, placed->key, request.format)) {
      results[i] = path_text(*hit);
      // The claim is held by now, so it has to be finished with the hit too, for whoever began
      // waiting on the key in between.
      std::get<GenerationClaim>(taken).finish(*results[i]);
      continue;
    }
    // Built before placed is moved into shared on the next step, as it still needs the folder and
    // the key.
    jobs.push_back({request.path, unique_temporary_path(placed->dir, placed->key, "jpg"), request.size, request.quality});
    shared.push_back({i, std::move(*placed), std::get<GenerationClaim>(std::move(taken))});
  }

  if (!jobs.empty()) {
    // Read after every key is held, so a tile's own call finds its key taken.
    for (auto& job : jobs) job.lowres = jpeg_lowres(job.input.string(), job.size);
    // Pictures a waiting process makes leave the run; the others go in one run together.
    std::vector<bool> pooled(jobs.size(), false);
    std::vector<FfmpegThumbnailJob> together;
    // Maps a job to its position in together. With three jobs of which the second is pooled,
    // together holds jobs 0 and 2 and in_run is 0, 0, 1; the second's 0 means nothing and is not
    // read, because pooled is tested first.
    std::vector<std::size_t> in_run(jobs.size(), 0);
    FfmpegBatchResult ran;
    {
      // One pass covers the pooled pictures and the shared run. The block ends before the results
      // are handled, since generate_one takes a pass of its own and a thread still holding this
      // one could wait for itself.
      auto pass = thumbnail_generation_gate().acquire();
      for (std::size_t j = 0; j < jobs.size(); ++j) {
        const auto& job = jobs[j];
        pooled[j] = pooled_thumbnail(*ffmpeg, job.input, job.output, job.size, job.quality, job.lowres);
        if (pooled[j]) continue;
        in_run[j] = together.size();
        together.push_back(job);
      }
      if (!together.empty()) ran = run_ffmpeg_thumbnails(*ffmpeg, together, ffmpeg_time_limits().image);
    }
    for (std::size_t j = 0; j < jobs.size(); ++j) {
      auto& [index, placed, claim] = shared[j];
      const auto& request = requests[index];
      Result<std::string> result = fail("");
      // The shared run has to succeed as a whole and also report this picture as made; the order
      // of the tests keeps ran unread for pooled pictures.
      if (pooled[j] || (ran.run && ran.pictures[in_run[j]])) {
        result = publish_thumbnail(cache, jobs[j].output, placed.dir / (placed.key + ".jpg"),
                                   "Failed to finalize thumbnail: ");
      } else {
        ::unlink(jobs[j].output.c_str());
        // A failed run may have failed for another input: this picture has a run of its own.
        if (!ran.run && together.size() > 1) {
          // Goes to generate_one and not to image_thumbnail, which would wait on the very claim
          // this call holds.
          result = generate_one(cache, placed, request, ffmpeg);
        } else {
          // Reached when the run worked but not for this picture, or when the failed run held this
          // picture alone, where another run would only repeat it.
          result = decoders_in_process(cache, placed, request);
        }
      }
      // Every job passes here, whatever its outcome, so those waiting on the key get the error as
      // well as the path. It comes before the result is moved out.
      claim.finish(result);
      results[index] = std::move(result);
    }
  }
  for (const auto i : alone) {
    const auto& request = requests[i];
    results[i] = image_thumbnail(cache, request.path, request.size, request.format, request.quality, ffmpeg, exiftool);
  }
  std::vector<Result<std::string>> answers;
  for (std::size_t i = 0; i < requests.size(); ++i) {
    // A request without a result has a future. All claims of this call are finished by now, so a
    // wait here is for a run in another thread.
    answers.push_back(results[i] ? std::move(*results[i]) : waiting[i].get());
  }
  return answers;
}

void prepare_jpeg_thumbnails(const fs::path& ffmpeg, std::uint32_t size, std::uint8_t quality) {
  auto& pool = ffmpeg_pool();
  PooledThumbnailKind kind{ffmpeg, size, quality, jpeg_lowres_for(4000, 3000, size)};
  // With the first three fields equal only lowres can differ, so the reduction that suited the
  // last real pictures replaces the one guessed from 4000 x 3000.
  if (const auto last = pool.kind(); last && last->ffmpeg == ffmpeg && last->size == size && last->quality == quality) {
    kind = *last;
  }
  // A screen of tiles: as many as run at once, and as many again taking the passes they free.
  pool.prepare(kind, 2 * std::size_t(ThumbnailGenerationGate::passes()));
}

std::size_t thumbnails_per_ffmpeg_run(std::size_t count, int passes, std::size_t waiting) {
  // Without the test for zero, no pictures and no waiting processes would count as enough
  // processes and answer 1 instead of 4.
  if (count > 0 && waiting >= count) return 1;
  // Zero or negative passes count as one, which avoids a division by zero and a negative number
  // turning into a huge unsigned one.
  const auto runs = std::size_t(std::max(passes, 1));
  // Rounds up, then applies the floor: 20 pictures with 4 passes give 5 a run, while 6 pictures
  // give 2, raised to 4.
  return std::max<std::size_t>(4, (count + runs - 1) / runs);
}

// Has no decoder in process to fall back on: when ffmpeg fails, its error is the answer, and
// ffmpeg writes the requested format itself.
Result<std::string> video_thumbnail(ArtifactCache& cache, const std::string& path, std::uint32_t size,
                                    const std::string& format, std::uint8_t quality, const fs::path& ffmpeg) {
  QX_TRY_VOID(check_thumbnail_request(size, format));
  QX_TRY_VOID(check_regular_source(path));
  const auto modified = QX_TRY(source_modified_ms(path));
  const auto key = video_key(path, modified, size, format, quality);
  const auto dir = QX_TRY(thumbnail_dir(cache, kVideoThumbProvider));
  if (auto hit = find_cached_thumbnail(dir, key, format)) return path_text(*hit);

  return generate_once((dir / key).string(), [&]() -> Result<std::string> {
    // Another call may have published between the first look and the claim; a hit here also spares
    // taking a pass.
    if (auto hit = find_cached_thumbnail(dir, key, format)) return path_text(*hit);
    const auto ext = thumbnail_format_from_name(format).extension;
    auto pass = thumbnail_generation_gate().acquire();
    const auto temporary = unique_temporary_path(dir, key, ext);
    auto ran = run_ffmpeg_thumbnail(ffmpeg, path, temporary, size, quality, ffmpeg_time_limits().video);
    if (!ran) {
      ::unlink(temporary.c_str());
      return fail(std::move(ran).error());
    }
    return publish_thumbnail(cache, temporary, dir / fmt::format("{}.{}", key, ext),
                             "Failed to finalize video thumbnail: ");
  });
}

}  // namespace quorex::media
