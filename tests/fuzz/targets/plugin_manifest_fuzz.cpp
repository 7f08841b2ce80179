// A community plug-in's manifest.json text through the install check.

#include <cstdint>
#include <string_view>

#include "services/plugins/plugin_manifest.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorex::services::plugins;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)check_install_manifest(text, "0.1.12");
  // Text with no space skips the comparison. Otherwise the first space splits it, so "1.0 2.0 3"
  // compares "1.0" with "2.0 3", and either side may be empty.
  const auto space = text.find(' ');
  if (space != std::string_view::npos) (void)compare_semver(text.substr(0, space), text.substr(space + 1));
  return 0;
}
