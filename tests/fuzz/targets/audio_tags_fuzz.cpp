// Audio tags read and then saved: the first byte picks the file's kind (its extension), the rest
// is the file. The save edits two fields, and replaces the front cover too when the first byte has bit 3 set.

#include <cstdint>
#include <string>

#include "fuzz_file.h"
#include "services/media/audio_tags.h"
#include "services/metadata/audio_fields.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorex::media;
  if (size == 0) return 0;
  static const char* const kNames[] = {"a.mp3", "a.aac", "a.flac", "a.m4a", "a.ogg", "a.opus", "a.wav", "a.aiff"};
  const auto path = quorex::fuzzing::fuzz_file(kNames[data[0] % 8], data + 1, size - 1);
  (void)quorex::metadata::read_audio_fields(path);
  (void)read_embedded_audio_cover(path.string());
  CoverArtChoice cover;
  if (data[0] & 8) {
    const std::string png = "\x89PNG\r\n\x1a\n" + std::string(300, 'p');
    cover = {CoverArtChoice::State::replace, {"image/png", encode_base64(png)}};
  }
  (void)write_audio_tags(WriteAudioTagsInput{path.string(), {{"title", "fuzz"}, {"trackNumber", "3"}}, cover});
  (void)quorex::metadata::read_audio_fields(path);
  return 0;
}
