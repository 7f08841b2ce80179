// A formula property's stored definition read from JSON text, then the checks it passes before
// it is stored (its tree, dependencies, layout and encoded size).

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "formula/definition.h"
#include "formula/engine/definition_check.h"
#include "json/read.h"
#include "workspace/model/property.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorex;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto definition = json::from_text<formula::FormulaDefinition>(text);
  if (!definition) return 0;
  const std::vector<workspace::PropertyDef> properties;
  (void)formula::validate_and_encode_formula_definition(properties, std::nullopt, workspace::PropertyType::Formula,
                                                        std::move(*definition));
  return 0;
}
