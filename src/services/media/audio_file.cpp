/*
 * Maps a path to a format, opens the matching TagLib file class over a stream, and lists the tags
 * found in it. A caller picks the format first, by extension alone or with a look into Ogg files,
 * then opens by path or over a stream of its own, and then asks for the tags. The format stored in
 * the opened object decides the later static casts, so it must stay the one the file was opened
 * with. The tag pointers handed out belong to the TagLib file and are valid only while it lives.
 */
#include "services/media/audio_file.h"

#include <taglib/aifffile.h>
#include <taglib/apetag.h>
#include <taglib/flacfile.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/infotag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/opusfile.h>
#include <taglib/tfilestream.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/xiphcomment.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "services/media/media_streams.h"

namespace quorex::media {

namespace fs = std::filesystem;

AudioFormat audio_format_of(const fs::path& path) {
  std::string ext = path.extension().string();
  // The extension still has its leading dot here, which the comparisons below do not expect. A
  // name without an extension falls through to unknown.
  if (!ext.empty()) ext.erase(0, 1);
  // tolower is undefined for negative values, so the bytes of a non-ASCII name go in as unsigned
  // char.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  if (ext == "mp3") return AudioFormat::mp3;
  if (ext == "aac") return AudioFormat::aac;
  if (ext == "flac") return AudioFormat::flac;
  if (ext == "m4a" || ext == "mp4" || ext == "m4b" || ext == "m4r") return AudioFormat::mp4;
  if (ext == "ogg" || ext == "oga") return AudioFormat::vorbis;
  if (ext == "opus") return AudioFormat::opus;
  if (ext == "wav") return AudioFormat::wav;
  if (ext == "aiff" || ext == "aif") return AudioFormat::aiff;
  return AudioFormat::unknown;
}

AudioFormat audio_format_of_file(const fs::path& path) {
  const auto format = audio_format_of(path);
  // Only the Ogg extensions are ambiguous, so other formats are answered without touching the
  // file.
  if (format != AudioFormat::vorbis) return format;
  const auto head = read_media_head(path);
  // A file whose head cannot be read stays vorbis; the failure then shows when the file is opened.
  return head && ogg_first_stream_is_opus(*head) ? AudioFormat::opus : format;
}

Result<OpenedAudio> open_audio_stream(std::unique_ptr<TagLib::IOStream> stream, AudioFormat format) {
  OpenedAudio out{format, std::move(stream), nullptr};
  // The TagLib file gets a borrowed pointer and does not own the stream. `stream` is declared
  // before `file` in OpenedAudio, so it is destroyed after it.
  auto* io = out.stream.get();
  switch (format) {
    // TagLib reads the ID3v2, APE and ID3v1 tags of an ADTS stream as of an MPEG one; it
    // finds no MPEG frames there, so the stream's own facts come from elsewhere.
    case AudioFormat::mp3:
    case AudioFormat::aac:
      out.file = std::make_unique<TagLib::MPEG::File>(io, TagLib::ID3v2::FrameFactory::instance());
      break;
    case AudioFormat::flac:
      out.file = std::make_unique<TagLib::FLAC::File>(io, TagLib::ID3v2::FrameFactory::instance());
      break;
    case AudioFormat::mp4: out.file = std::make_unique<TagLib::MP4::File>(io); break;
    case AudioFormat::vorbis: out.file = std::make_unique<TagLib::Ogg::Vorbis::File>(io); break;
    case AudioFormat::opus: out.file = std::make_unique<TagLib::Ogg::Opus::File>(io); break;
    case AudioFormat::wav: out.file = std::make_unique<TagLib::RIFF::WAV::File>(io); break;
    case AudioFormat::aiff: out.file = std::make_unique<TagLib::RIFF::AIFF::File>(io); break;
    case AudioFormat::unknown: return fail("Failed to read audio metadata: unsupported file format");
  }
  // The constructors report no error themselves; a file TagLib could not parse shows up only here.
  if (!out.file->isValid()) return fail("Failed to read audio metadata: not a valid audio file");
  return out;
}

Result<OpenedAudio> open_audio_file(const fs::path& path, AudioFormat format) {
  // A FIFO or a device would block the reader or never end.
  std::error_code ec;
  // Only a status that was read successfully can refuse the path. When the status call fails, the
  // open below runs and reports the system's own message.
  if (const auto status = fs::status(path, ec); !ec && !fs::is_regular_file(status)) {
    return fail("Failed to open audio file: not a regular file");
  }
  auto stream = std::make_unique<TagLib::FileStream>(path.c_str(), true);
  if (!stream->isOpen()) {
    return fail("Failed to open audio file: " + std::error_code(errno, std::generic_category()).message());
  }
  return open_audio_stream(std::move(stream), format);
}

TagLib::PropertyMap tag_properties(TagLib::Tag& tag) {
  // The casts pick the concrete class because a call through the base type could give only the
  // basic fields. APE, INFO and ID3v1 tags take the last line.
  if (auto* t = dynamic_cast<TagLib::ID3v2::Tag*>(&tag)) return t->properties();
  if (auto* t = dynamic_cast<TagLib::Ogg::XiphComment*>(&tag)) return t->properties();
  if (auto* t = dynamic_cast<TagLib::MP4::Tag*>(&tag)) return t->properties();
  return tag.properties();
}

void set_tag_properties(TagLib::Tag& tag, const TagLib::PropertyMap& props) {
  // Mirrors the type choice of tag_properties, so that a map read from a tag is written back
  // through the same mapping.
  if (auto* t = dynamic_cast<TagLib::ID3v2::Tag*>(&tag)) {
    t->setProperties(props);
  } else if (auto* t = dynamic_cast<TagLib::Ogg::XiphComment*>(&tag)) {
    t->setProperties(props);
  } else if (auto* t = dynamic_cast<TagLib::MP4::Tag*>(&tag)) {
    t->setProperties(props);
  } else {
    tag.setProperties(props);
  }
}

TagList tags_of(OpenedAudio& o) {
  TagList out;
  switch (o.format) {
    case AudioFormat::mp3:
    case AudioFormat::aac: {
      auto& f = static_cast<TagLib::MPEG::File&>(*o.file);
      // The inner assignment sets the primary tag while the entry is added. The has... checks keep
      // out tags that the file does not really contain, since some TagLib getters return an object
      // even then.
      if (f.hasID3v2Tag()) out.tags.emplace_back(out.primary = f.ID3v2Tag(), false);
      if (f.hasAPETag()) out.tags.emplace_back(f.APETag(), false);
      if (f.hasID3v1Tag()) out.tags.emplace_back(f.ID3v1Tag(), true);
      break;
    }
    case AudioFormat::flac: {
      auto& f = static_cast<TagLib::FLAC::File&>(*o.file);
      if (f.hasXiphComment()) out.tags.emplace_back(out.primary = f.xiphComment(), false);
      if (f.hasID3v2Tag()) out.tags.emplace_back(f.ID3v2Tag(), false);
      if (f.hasID3v1Tag()) out.tags.emplace_back(f.ID3v1Tag(), true);
      break;
    }
    // These formats have a single tag, and the base class's tag() returns it.
    case AudioFormat::mp4:
    case AudioFormat::vorbis:
    case AudioFormat::opus:
      if (auto* tag = o.file->tag()) out.tags.emplace_back(out.primary = tag, false);
      break;
    case AudioFormat::wav: {
      auto& f = static_cast<TagLib::RIFF::WAV::File&>(*o.file);
      if (f.hasID3v2Tag()) out.tags.emplace_back(out.primary = f.ID3v2Tag(), false);
      if (f.hasInfoTag()) out.tags.emplace_back(f.InfoTag(), false);
      break;
    }
    case AudioFormat::aiff: {
      auto& f = static_cast<TagLib::RIFF::AIFF::File&>(*o.file);
      if (f.hasID3v2Tag()) out.tags.emplace_back(out.primary = f.tag(), false);
      break;
    }
    case AudioFormat::unknown: break;
  }
  // An MP3 with only APE and ID3v1 tags gets APE as its primary, being first in the list. A file
  // without tags leaves it null.
  if (!out.primary && !out.tags.empty()) out.primary = out.tags.front().first;
  return out;
}

}  // namespace quorex::media
