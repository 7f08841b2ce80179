#pragma once

// Which kinds of stream a media file holds, read cheaply from its first bytes, for containers
// whose extension names audio and video alike (".ogg").

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "core/result.h"

namespace quorex::media {

enum class MediaStreamKind : std::uint8_t { audio, video, unknown };

// The bytes read from the start of a file; an Ogg file's stream headers all come first and
// each is a few dozen bytes.
inline constexpr std::size_t kMediaStreamSniffBytes = 64 * 1024;

// From the leading bytes of an Ogg file: `video` when a stream is Theora, Daala, VP8 or Dirac,
// else `audio` when one is Vorbis, Opus, FLAC, Speex or PCM, else `unknown` (also for bytes
// that are not Ogg).
MediaStreamKind ogg_stream_kind(std::string_view head);

// Whether the first stream of an Ogg file's leading bytes is Opus.
bool ogg_first_stream_is_opus(std::string_view head);

// The first bytes of the file at `path`, at most kMediaStreamSniffBytes; "Failed to read
// <path>: " and the cause when it cannot be read.
Result<std::string> read_media_head(const std::filesystem::path& path);

// The kind of the file at `path`; "Failed to read <path>: " and the cause when it cannot be read.
Result<MediaStreamKind> media_stream_kind(const std::filesystem::path& path);

std::string_view media_stream_kind_name(MediaStreamKind kind);

}  // namespace quorex::media
