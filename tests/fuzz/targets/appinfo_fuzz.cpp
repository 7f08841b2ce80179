// The binary appinfo.vdf decoder over a file of the input's bytes, for the app id of the first
// entry (where either header form puts it) and the details taken from what decodes.

#include <cstdint>
#include <cstring>

#include "fuzz_file.h"
#include "services/steam/appinfo.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorex::steam;
  const auto path = quorex::fuzzing::fuzz_file("appinfo.vdf", data, size);
  for (std::size_t at : {std::size_t{8}, std::size_t{16}}) {
    std::uint32_t id = 0;
    if (size >= at + 4) std::memcpy(&id, data + at, 4);
    if (auto entry = read_appinfo_entry(path, id); entry && *entry) (void)extract_steam_app_details(**entry);
  }
  return 0;
}
