#pragma once

// Facts every file has: its name, extension, size, type and times.

#include <memory>

#include "services/metadata/metadata_extractor.h"

namespace quorex::metadata {

// Claims no extension; never fails.
std::unique_ptr<MetadataExtractor> make_file_system_extractor();

MetadataMap file_system_metadata(const std::filesystem::path& path);

}  // namespace quorex::metadata
