// Steam's text key-value parser and the manifest value matcher over the input as text.

#include <cstdint>
#include <string_view>

#include "services/steam/vdf_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorex::steam;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto root = parse_vdf_text(text); root && root->value.object() != nullptr) {
    (void)vdf_path(*root->value.object(), {"UserLocalConfigStore", "Software", "Valve", "Steam"});
  }
  (void)quoted_values_after(text, "path");
  (void)quoted_values_after(text, "installdir", 1);
  return 0;
}
