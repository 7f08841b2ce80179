// The EXIF walker over a file of the input's bytes (JPEG, TIFF or WebP, recognised by content).

#include <cstdint>

#include "fuzz_file.h"
#include "services/metadata/exif_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto path = quorex::fuzzing::fuzz_file("exif", data, size);
  (void)quorex::metadata::read_exif_fields(path);
  return 0;
}
