#pragma once

// The metadata of unchanged files, kept as small JSON files in the "metadata" namespace of the
// Artifact Cache. Path, size and time form the key, so a changed file simply misses.

#include <cstdint>
#include <optional>
#include <string>

#include "artifact_cache/artifact_cache.h"
#include "core/result.h"
#include "services/metadata/metadata_extractor.h"

namespace quorex::metadata {

inline constexpr std::string_view kIdentityChanged = "Metadata request content identity changed";

// 64 lower-case hexadecimal digits of BLAKE3 over "<path>|<size>|<modified>"; the path as
// given, so two spellings of one file are two keys.
std::string metadata_cache_key(std::string_view path, std::uint64_t size, std::int64_t modified_ms);

// The stored text: {"v":1,"data":{...}}.
std::string metadata_cache_document(const MetadataMap& fields);
// Reads either key order, skips other keys, and takes the array form [v, data]; none for
// anything else, another version or an empty map.
std::optional<MetadataMap> parse_metadata_cache_document(std::string_view text);

// Never fails: every problem reads as a miss.
std::optional<MetadataMap> read_metadata_disk_cache(const artifact_cache::ArtifactCache& cache,
                                                    std::string_view path, std::uint64_t size,
                                                    std::int64_t modified_ms);

// Stores a non-empty map (anything else is a success that writes nothing) when the file
// still has the identity the request started from. Each write has its own temporary file, so
// overlapping writes of one key never mix their bytes.
Status write_metadata_disk_cache(artifact_cache::ArtifactCache& cache, const std::string& path, std::uint64_t size,
                                 std::int64_t modified_ms, const MetadataMap& fields);

}  // namespace quorex::metadata
