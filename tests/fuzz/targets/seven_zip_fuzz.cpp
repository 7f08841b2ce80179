// A whole 7z archive read for its listing from a file of the input's bytes: the start header,
// the packed header's streams and coder (LZMA, LZMA2 or stored) and the header it unpacks to.

#include <cstdint>

#include "fuzz_file.h"
#include "services/archive/seven_zip_header.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto path = quorex::fuzzing::fuzz_file("a.7z", data, size);
  (void)quorex::services::archive::read_seven_zip_listing(path);
  return 0;
}
