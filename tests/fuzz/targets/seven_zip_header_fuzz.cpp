// A 7z archive's plain header, as it follows the signature header once unpacked: every
// count, bit field, size and name taken from untrusted bytes.

#include <cstdint>
#include <string_view>

#include "services/archive/seven_zip_header.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorex::services::archive;
  const std::string_view header(reinterpret_cast<const char*>(data), size);
  if (auto listing = parse_seven_zip_header(header)) {
    // Each entry takes at least one byte of the header.
    if (listing->entries.size() > size) __builtin_trap();
  }
  return 0;
}
