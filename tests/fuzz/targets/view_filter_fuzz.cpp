// Filter trees read from JSON text: the search tree, and a saved view's tree (either layout),
// which is written back and must read again as the same tree.

#include <cstdint>
#include <string_view>

#include "json/read.h"
#include "workspace/model/filter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorex::workspace;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto value = quorex::json::parse(text);
  if (!value) return 0;
  (void)search_filter::read_filter_group(*value);
  auto saved = saved_view_filter::read_saved_view_filter_group(*value);
  if (!saved) return 0;
  const auto written = saved_view_filter::write_filter_group_json(*saved);
  auto again = quorex::json::parse(written);
  if (!again) __builtin_trap();
  auto reread = saved_view_filter::read_saved_view_filter_group(*again);
  if (!reread || !(*reread == *saved)) __builtin_trap();
  return 0;
}
