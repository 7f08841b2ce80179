#pragma once

// First pages of PDFs, rendered by the interface and stored here as JPEG files.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "artifact_cache/artifact_cache.h"
#include "core/result.h"

namespace quorex::media {

// Larger bodies are refused: a first page at thumbnail size is far smaller.
inline constexpr std::size_t kMaxPdfThumbnailBytes = 16 * 1024 * 1024;

// Stores `jpeg` under the key of (path, modified time, size, "jpg", quality, "pdf-p1-fit"),
// unless a file of that key exists, and answers its path. Only JPEG bytes are stored.
Result<std::string> resolve_pdf_thumbnail(artifact_cache::ArtifactCache& cache, const std::string& path,
                                          std::uint32_t size, std::uint8_t quality, std::string_view jpeg);

// The stored file of the same key, or none.
Result<std::optional<std::string>> lookup_pdf_thumbnail(artifact_cache::ArtifactCache& cache,
                                                        const std::string& path, std::uint32_t size,
                                                        std::uint8_t quality);

}  // namespace quorex::media
