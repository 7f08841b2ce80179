// DDS containers and their block-compressed or plain pixel data, decoded from a file's bytes;
// then each BCn decoder straight over the same bytes at a size taken from the first two.

#include <cstdint>
#include <span>
#include <vector>

#include "services/media/bc_decoders.h"
#include "services/media/dds_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorex::media;
  const std::span<const std::uint8_t> bytes(data, size);
  if (auto image = decode_dds_bytes(bytes)) {
    if (image->pixels.size() != std::size_t{image->width} * image->height * 4) __builtin_trap();
  }
  if (size < 2) return 0;
  const std::uint32_t width = data[0] % 64 + 1;
  const std::uint32_t height = data[1] % 64 + 1;
  std::vector<std::uint8_t> out(std::size_t{width} * height * 4);
  for (auto format : {BlockFormat::Bc1, BlockFormat::Bc2, BlockFormat::Bc3, BlockFormat::Bc4, BlockFormat::Bc5,
                      BlockFormat::Bc6hUnsigned, BlockFormat::Bc6hSigned, BlockFormat::Bc7}) {
    (void)decode_blocks(format, bytes.subspan(2), width, height, out);
  }
  return 0;
}
