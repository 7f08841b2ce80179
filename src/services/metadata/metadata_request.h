#pragma once

// One metadata or embedded-cover request: identity checks, the disk cache, one shared
// extraction per content, admission through a lane, the counters and the timing event. The
// file work runs on the blocking pool; waits for a permit or a leader leave a callback, so
// no thread is held while a request waits.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include <boost/asio/thread_pool.hpp>

#include "artifact_cache/artifact_cache.h"
#include "core/event_sink.h"
#include "core/result.h"
#include "services/metadata/metadata_service.h"

namespace quorex::metadata {

inline constexpr std::string_view kMetadataLeaderCancelled = "Metadata extraction leader was cancelled";
inline constexpr std::string_view kCoverLeaderCancelled = "Embedded cover extraction leader was cancelled";

struct MetadataRequestContext {
  std::shared_ptr<MetadataServiceState> state;
  std::shared_ptr<artifact_cache::ArtifactCache> cache;
  EventSink* events = nullptr;
  boost::asio::thread_pool* pool = nullptr;
};

struct FileMetadataRequest {
  std::string path;
  std::optional<std::uint64_t> expected_size;
  std::optional<std::int64_t> expected_modified;
  bool trace = false;
};

// Calls `done` exactly once, from a pool thread or the thread that completed a shared
// extraction. Needs `context.cache`.
void get_file_metadata(MetadataRequestContext context, FileMetadataRequest request,
                       std::function<void(MetadataReply)> done);

void get_embedded_audio_cover(MetadataRequestContext context, std::string path, bool trace,
                              std::function<void(CoverReply)> done);

// The blocking steps, each run as one pool job by the requests above.

struct PreflightReady {
  MetadataMap fields;
  std::chrono::nanoseconds cache_read{0};
  std::uint64_t size = 0;
  bool cache_hit = false;
  MetadataKind kind = MetadataKind::none;
};
struct PreflightMiss {
  std::chrono::nanoseconds cache_read{0};
  std::uint64_t size = 0;
  std::int64_t modified = 0;
  MetadataKind kind = MetadataKind::none;
};
using Preflight = std::variant<PreflightReady, PreflightMiss>;

// The path must exist and be a file (a folder named like a macOS bundle answers one field),
// have the expected size and time when they are given, and then is looked up in the cache.
Result<Preflight> preflight_file_metadata(const MetadataExtractorRegistry& registry,
                                          const artifact_cache::ArtifactCache& cache, const std::string& path,
                                          std::optional<std::uint64_t> expected_size,
                                          std::optional<std::int64_t> expected_modified);

// The identity once more, then the cache again: another request may have filled it.
Result<std::optional<MetadataMap>> recheck_metadata_cache(const artifact_cache::ArtifactCache& cache,
                                                          const std::string& path, std::uint64_t size,
                                                          std::int64_t modified);

struct ExtractedMetadata {
  std::optional<MetadataMap> fields;  // none when no extractor claims the file
  bool timed_out = false;
};
// The dispatch between two identity checks; a changed file fails with the identity text.
Result<ExtractedMetadata> extract_file_metadata(const MetadataExtractorRegistry& registry, const std::string& path,
                                                std::uint64_t size, std::int64_t modified);

// The cover between two identity checks.
CoverReply extract_embedded_cover_checked(const std::string& path, std::uint64_t size, std::int64_t modified);

}  // namespace quorex::metadata
