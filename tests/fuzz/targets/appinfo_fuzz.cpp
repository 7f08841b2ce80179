// The binary appinfo.vdf decoder: first over a file of the input's bytes, for the app id of the
// first entry (where either header form puts it) and the details taken from what decodes; then
// the node parser itself over the input, in inline-key mode and with a key table taken from the
// input's first line.

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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
  const std::span<const std::uint8_t> bytes(data, size);
  std::size_t at = 0, decoded = 0;
  if (auto node = parse_appinfo_vdf_node(bytes, at, nullptr, decoded)) {
    if (at > size) __builtin_trap();
    (void)extract_steam_app_details(*node);
  }
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto line = text.find('\n');
  if (line == std::string_view::npos) return 0;
  std::vector<std::string> keys;
  for (std::string_view names = text.substr(0, line); !names.empty();) {
    const auto space = names.find(' ');
    keys.emplace_back(names.substr(0, space));
    names = space == std::string_view::npos ? std::string_view() : names.substr(space + 1);
  }
  at = line + 1;
  decoded = 0;
  if (auto node = parse_appinfo_vdf_node(bytes, at, &keys, decoded)) {
    if (at > size) __builtin_trap();
    (void)extract_steam_app_details(*node);
  }
  return 0;
}
