// A formula property's stored definition read from JSON text (its syntax tree, output type,
// dependencies and graph layout), written back, and the written text read again.

#include <cstdint>
#include <string_view>

#include "formula/definition.h"
#include "json/read.h"
#include "json/write.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorex;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto definition = json::from_text<formula::FormulaDefinition>(text);
  if (!definition) return 0;
  auto written = json::to_json(*definition);
  if (!written) return 0;
  (void)json::from_text<formula::FormulaDefinition>(*written);
  return 0;
}
