#pragma once

// The facts of an audio file as one flat map: its stream properties ("Duration", "Bitrate",
// "SampleRate", ...), every text item of every tag under its generic key ("TrackTitle",
// "AlbumArtist", ..., or Unknown("NAME") for a field without one), and the aliases "Title",
// "Artist", "Album", "Track" and "Disk".

#include <filesystem>
#include <optional>
#include <string_view>

#include "services/metadata/metadata_extractor.h"

namespace quorex::metadata {

// "Failed to open audio file: " or "Failed to read audio metadata: " and the cause.
Result<MetadataMap> read_audio_fields(const std::filesystem::path& path);

// The first four characters of the trimmed text when they are all ASCII digits.
std::optional<std::string> year_from_date_text(std::string_view text);

}  // namespace quorex::metadata
