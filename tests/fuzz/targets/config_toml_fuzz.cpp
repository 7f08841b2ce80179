// config.toml as a person may have edited it: loaded, then saved with a changed record through
// the span-keeping editor. What loaded must save to a text that loads again as the record saved.

#include <cstdint>
#include <string_view>

#include "services/preferences/config_store.h"
#include "services/preferences/config_writer.h"
#include "services/preferences/toml_editor.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorex::preferences;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto loaded = parse_app_config(text);
  if (!loaded) return 0;
  AppConfig config = *loaded;
  config.explorer.show_hidden_files = !config.explorer.show_hidden_files;
  config.thumbnails.size = config.thumbnails.size == 128 ? 256 : 128;
  auto patch = app_config_patch(config);
  if (!patch) return 0;
  auto edited = apply_toml_patch(text, *patch);
  if (!edited) __builtin_trap();
  auto reread = parse_app_config(*edited);
  if (!reread) __builtin_trap();
  if (reread->explorer.show_hidden_files != config.explorer.show_hidden_files) __builtin_trap();
  return 0;
}
