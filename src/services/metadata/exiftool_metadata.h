#pragma once

// Camera-RAW facts through ExifTool's JSON output.

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "json/json.h"
#include "services/metadata/metadata_extractor.h"

namespace quorex::metadata {

inline constexpr std::chrono::milliseconds kExifToolLimit{15'000};

// Without an ExifTool every file gives an empty map; a failed run gives one too, with
// `timed_out` set when the run was ended at `limit`.
std::unique_ptr<MetadataExtractor> make_exiftool_extractor(std::optional<std::filesystem::path> exiftool,
                                                           std::chrono::milliseconds limit = kExifToolLimit);

// One value of ExifTool's JSON as text; none for null, objects, blank texts and arrays with
// nothing left.
std::optional<std::string> exif_value_text(const json::Value& value);

// The texts of an array's elements, in order, each by exif_value_text; elements without
// text are left out.
std::vector<std::string> exiftool_list_text(const json::Value& elements);

// The fields of ExifTool's `-json` output: the first object's members but "ExifTool" and
// "SourceFile", with "Width" and "Height" added from the usual dimension keys.
MetadataMap exiftool_fields(std::string_view output);

}  // namespace quorex::metadata
