// A ZIP's central directory (and its ZIP64 records) read from a file of the input's bytes.

#include <cstdint>

#include "fuzz_file.h"
#include "services/archive/zip_directory.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto path = quorex::fuzzing::fuzz_file("a.zip", data, size);
  if (auto directory = quorex::services::archive::read_zip_directory(path)) {
    // Each entry's record takes at least its fixed 46 bytes of the file.
    if (directory->entries.size() > size / 46) __builtin_trap();
  }
  return 0;
}
