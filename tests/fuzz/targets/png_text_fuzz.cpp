// The PNG header and text chunk reader over a file of the input's bytes.

#include <cstdint>

#include "fuzz_file.h"
#include "services/metadata/png_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto path = quorex::fuzzing::fuzz_file("image.png", data, size);
  (void)quorex::metadata::read_png_summary(path);
  return 0;
}
