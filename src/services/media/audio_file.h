#pragma once

// Opening audio files through TagLib, shared by the tag reader and the tag writer.

#include <taglib/tfile.h>
#include <taglib/tiostream.h>
#include <taglib/tpropertymap.h>
#include <taglib/tstring.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/result.h"

namespace quorex::media {

// Recognised from the file-name extension, without regard to case.
enum class AudioFormat { mp3, aac, flac, mp4, vorbis, opus, wav, aiff, unknown };

AudioFormat audio_format_of(const std::filesystem::path& path);
// The same, except that an ".ogg" or ".oga" file whose stream is Opus is read as Opus. Reads the
// file's first bytes.
AudioFormat audio_format_of_file(const std::filesystem::path& path);

// An opened file; the stream outlives the file that reads it.
struct OpenedAudio {
  AudioFormat format = AudioFormat::unknown;
  std::unique_ptr<TagLib::IOStream> stream;
  std::unique_ptr<TagLib::File> file;
};

// "Failed to read audio metadata: " and the cause for an unknown format or a file TagLib
// cannot read.
Result<OpenedAudio> open_audio_stream(std::unique_ptr<TagLib::IOStream> stream, AudioFormat format);
// Read-only; "Failed to open audio file: " and the system's message when it cannot be opened.
Result<OpenedAudio> open_audio_file(const std::filesystem::path& path, AudioFormat format);

// The tags a file is read from, in reading order: the primary one first where the file has it,
// then the others its format may carry beside it (APE and ID3v1 in MPEG, ID3v2 and ID3v1 in
// FLAC, INFO in WAV). Without its primary tag the first one read stands in.
struct TagList {
  std::vector<std::pair<TagLib::Tag*, bool>> tags;  // the tag, whether it is ID3v1
  TagLib::Tag* primary = nullptr;
};
TagList tags_of(OpenedAudio& o);

// TagLib's base Tag maps only its seven basic fields: each tag format is asked itself.
TagLib::PropertyMap tag_properties(TagLib::Tag& tag);
void set_tag_properties(TagLib::Tag& tag, const TagLib::PropertyMap& props);

inline TagLib::String utf8(const std::string& s) { return TagLib::String(s, TagLib::String::UTF8); }
inline std::string utf8(const TagLib::String& s) { return s.to8Bit(true); }

}  // namespace quorex::media
