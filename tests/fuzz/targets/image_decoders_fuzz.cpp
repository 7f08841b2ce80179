// The thumbnail decoders over a file of the input's bytes: the first byte picks the file's kind
// (its extension), the rest is the file; its header is read, then a thumbnail made from it, as
// the thumbnail service makes one, and a picture read from bytes for an allowed kind.

#include <cstdint>
#include <string_view>

#include "fuzz_file.h"
#include "services/media/image_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorex::media;
  if (size == 0) return 0;
  static const char* const kNames[] = {"a.png", "a.jpg", "a.gif", "a.webp", "a.tif", "a.bmp", "a.xpm", "a.svg"};
  const auto path = quorex::fuzzing::fuzz_file(kNames[data[0] % 8], data + 1, size - 1).string();
  if (auto header = open_image_by_extension(path)) {
    const auto fit = fit_in_box(std::uint64_t(image_width(*header)), std::uint64_t(image_height(*header)), 64, 64);
    (void)thumbnail_file(path, fit);
  }
  (void)thumbnail_file_in_box(path, 48);
  const std::string_view loaders[] = {"pngload", "jpegload", "gifload", "webpload"};
  (void)open_image_from_bytes(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1), loaders);
  return 0;
}
