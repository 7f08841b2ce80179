#pragma once

#include <concepts>
#include <filesystem>
#include <string>
#include <string_view>

#include "artifact_cache/cache_error.h"
#include "artifact_cache/documents.h"

namespace quorex::artifact_cache {

template <class T>
concept CacheDocument = std::same_as<T, CurrentGenerationPointer> || std::same_as<T, ArtifactGenerationManifest>;

// The payload as compact JSON in declaration order: the bytes its checksum is taken over.
template <CacheDocument T>
CacheResult<std::string> canonical_payload(const T& payload);

// The bytes of a document file: the envelope indented by two spaces, no final newline.
template <CacheDocument T>
CacheResult<std::string> encode_checksummed_document(const T& payload);

// Creates a document that must not exist yet and flushes it; the caller syncs the folder.
CacheResult<void> write_new_checksummed_document(const std::filesystem::path& path, std::string_view bytes);

// Replaces a document whole through a synced temporary sibling.
CacheResult<void> replace_checksummed_document(const std::filesystem::path& path, std::string_view bytes);

// Reads a document that must be a regular file reached without a link, decodes it and checks
// the stored checksum against the re-encoded payload.
template <CacheDocument T>
CacheResult<T> read_checksummed_document(const std::filesystem::path& path);

}  // namespace quorex::artifact_cache
