// A formula property's stored definition (JSON text, up to the first zero byte) evaluated for one
// member whose dependency values come from the bytes after it: each dependency in turn takes an
// empty value, a boolean, a number, a text, a date or a list of them, as the next byte says.

#include <cstdint>
#include <cstring>
#include <string_view>

#include "formula/definition.h"
#include "formula/engine/formula_cells.h"
#include "formula/engine/local_time.h"
#include "json/read.h"

namespace {

using namespace quorex::formula;

struct Bytes {
  std::string_view rest;
  std::uint8_t next() {
    if (rest.empty()) return 0;
    const auto byte = static_cast<std::uint8_t>(rest.front());
    rest.remove_prefix(1);
    return byte;
  }
  std::int64_t wide() {
    std::int64_t value = 0;
    for (int i = 0; i < 8; ++i) value = value << 8 | next();
    return value;
  }
};

FormulaValue value_from(Bytes& in, int depth) {
  switch (in.next() % 6) {
    case 0: return FormulaValue{value::Empty{}};
    case 1: return FormulaValue{value::Boolean{(in.next() & 1) != 0}};
    case 2: {
      const std::int64_t bits = in.wide();
      double number = 0;
      std::memcpy(&number, &bits, sizeof number);
      return FormulaValue{value::Number{number}};
    }
    case 3: {
      const std::size_t length = std::min<std::size_t>(in.next(), in.rest.size());
      value::Text text{std::string(in.rest.substr(0, length)), {}};
      in.rest.remove_prefix(length);
      return FormulaValue{std::move(text)};
    }
    case 4: {
      value::Date date{in.wide(), std::nullopt, (in.next() & 1) != 0};
      if ((in.next() & 1) != 0) date.end = in.wide();
      return FormulaValue{date};
    }
    default: {
      value::List list;
      for (int n = depth < 3 ? in.next() % 5 : 0; n > 0; --n) list.items.push_back(value_from(in, depth + 1));
      return FormulaValue{std::move(list)};
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const date::time_zone* const zone = resolve_formula_time_zone();
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto split = input.find('\0');
  auto definition = quorex::json::from_text<FormulaDefinition>(input.substr(0, split));
  if (!definition) return 0;
  Bytes values{split == std::string_view::npos ? std::string_view() : input.substr(split + 1)};
  FormulaMemberValues inputs;
  for (const auto& dependency : definition->dependencies) inputs.insert_or_assign(dependency, value_from(values, 0));
  FormulaConstructionBudget budget;
  (void)evaluate_formula_property(*definition, inputs, 1'767'052'800'000, zone, budget);
  return 0;
}
