#pragma once

// The ordered extractors of the metadata service, the file kind of a path and the dispatch
// of one extraction by the path's extension.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/result.h"
#include "services/metadata/metadata_extractor.h"

namespace quorex::metadata {

// Built once at start-up and shared read-only: video, camera RAW, image, audio, file system.
struct MetadataExtractorRegistry {
  std::vector<std::unique_ptr<MetadataExtractor>> extractors;
};

std::shared_ptr<const MetadataExtractorRegistry> build_metadata_extractors(
    std::optional<std::filesystem::path> ffprobe, std::optional<std::filesystem::path> exiftool);

// The last component's text after its last dot, lower-cased; empty when there is none, when
// the only dot leads the name, or when the name is not valid UTF-8.
std::string metadata_extension(const std::filesystem::path& path);

// The 300 extensions whose files get a line count.
bool is_code_file_extension(std::string_view extension);

// Pure: looks at the extension only.
MetadataKind classify_metadata_kind(const MetadataExtractorRegistry& registry, const std::filesystem::path& path);

struct NoExtractor {};
using ExtractionOutcome = std::variant<TimedMetadata, NoExtractor>;

// A code file's line count, else the first extractor claiming the extension; a failure is
// the extractor's message unchanged.
Result<ExtractionOutcome> run_metadata_extractor(const MetadataExtractorRegistry& registry,
                                                 const std::filesystem::path& path);

// {"LineCount": n}; empty for a file above 10 MiB or one that cannot be read. Fails only when
// the file's metadata cannot be read.
Result<MetadataMap> count_code_lines(const std::filesystem::path& path);

}  // namespace quorex::metadata
