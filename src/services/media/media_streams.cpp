/*
 * Names the kind of an Ogg file by walking the pages at its start and matching the codec
 * identifier that opens each stream. media_stream_kind reads the head with read_media_head and
 * hands it to ogg_stream_kind, which touches no file itself. Damaged or cut-off pages end the
 * walk, and what was found up to then decides the answer.
 */
#include "services/media/media_streams.h"

#include <unistd.h>

#include <cerrno>
#include <string>

#include "core/file_bytes.h"
#include "core/io_error.h"
#include "platform/linux/unique_fd.h"

namespace quorex::media {

namespace {

constexpr std::size_t kPageHeaderBytes = 27;
constexpr unsigned char kBeginningOfStream = 0x02;

bool starts_with(std::string_view packet, std::string_view id) { return packet.substr(0, id.size()) == id; }

enum class Codec { audio, video, other };

Codec codec_of(std::string_view packet) {
  using namespace std::string_view_literals;
  // The sv suffix keeps the NUL inside "BBCD\0". The literals are split after the escape where a
  // following "d" or "F" would be taken as a further hex digit.
  for (auto id : {"\x80theora"sv, "\x80" "daala"sv, "OVP80"sv, "BBCD\0"sv}) {
    if (starts_with(packet, id)) return Codec::video;
  }
  for (auto id : {"\x01vorbis"sv, "OpusHead"sv, "\x7F" "FLAC"sv, "fLaC"sv, "Speex   "sv, "PCM     "sv}) {
    if (starts_with(packet, id)) return Codec::audio;
  }
  return Codec::other;
}

}  // namespace

MediaStreamKind ogg_stream_kind(std::string_view head) {
  bool audio = false;
  std::size_t at = 0;
  // Every logical stream starts with a page of its own marked as the beginning of a stream,
  // and all of those precede the first data page.
  while (head.size() - at >= kPageHeaderBytes && head.substr(at, 4) == "OggS") {
    const auto flags = static_cast<unsigned char>(head[at + 5]);
    if ((flags & kBeginningOfStream) == 0) break;
    const auto segments = static_cast<unsigned char>(head[at + 26]);
    const std::size_t table = at + kPageHeaderBytes;
    // The segment table must lie wholly in the head before its bytes are summed; this also keeps
    // `data` within range for substr.
    if (head.size() < table + segments) break;
    std::size_t body = 0;
    // The body length is the sum of the table: one segment of 30 at offset 0 gives data 28 and the
    // next page at 58.
    for (std::size_t i = 0; i < segments; ++i) body += static_cast<unsigned char>(head[table + i]);
    const std::size_t data = table + segments;
    const auto codec = codec_of(head.substr(data, body));
    // Video decides at once, while audio is just noted, since a later stream may still be video.
    if (codec == Codec::video) return MediaStreamKind::video;
    if (codec == Codec::audio) audio = true;
    at = data + body;
    // Past the end, the unsigned subtraction in the loop condition would wrap to a huge value.
    if (at > head.size()) break;
  }
  return audio ? MediaStreamKind::audio : MediaStreamKind::unknown;
}

bool ogg_first_stream_is_opus(std::string_view head) {
  if (head.size() < kPageHeaderBytes || head.substr(0, 4) != "OggS") return false;
  const std::size_t data = kPageHeaderBytes + static_cast<unsigned char>(head[26]);
  return data <= head.size() && starts_with(head.substr(data), "OpusHead");
}

Result<std::string> read_media_head(const std::filesystem::path& path) {
  auto opened = open_file_for_reading(path);
  if (!opened) return fail("Failed to read " + path.string() + ": " + io_error_text(opened.error()));
  platform::UniqueFd fd(*opened);
  std::string head(kMediaStreamSniffBytes, '\0');
  std::size_t filled = 0;
  while (filled < head.size()) {
    const ssize_t n = ::read(fd.get(), head.data() + filled, head.size() - filled);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail("Failed to read " + path.string() + ": " + io_error_text(errno));
    }
    if (n == 0) break;
    filled += static_cast<std::size_t>(n);
  }
  // A shorter file must not leave zero padding that parsers would take for content.
  head.resize(filled);
  return head;
}

Result<MediaStreamKind> media_stream_kind(const std::filesystem::path& path) {
  return ogg_stream_kind(QX_TRY(read_media_head(path)));
}

std::string_view media_stream_kind_name(MediaStreamKind kind) {
  switch (kind) {
    case MediaStreamKind::audio: return "audio";
    case MediaStreamKind::video: return "video";
    case MediaStreamKind::unknown: break;
  }
  return "unknown";
}

}  // namespace quorex::media
