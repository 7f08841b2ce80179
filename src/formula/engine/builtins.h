#pragma once

// The table of built-in functions, their argument counts and the dispatch to their bodies.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include <boost/container/small_vector.hpp>

#include "formula/engine/formula_regex.h"
#include "formula/engine/local_time.h"
#include "formula/engine/value_limits.h"

namespace quorex::formula {

struct BuiltinFunction {
  std::string_view name;
  std::size_t min_arguments;
  std::optional<std::size_t> max_arguments;  // none: no maximum
};

// The 78 names in their fixed order.
std::span<const BuiltinFunction> builtin_functions();
const BuiltinFunction* find_builtin_function(std::string_view name);

FormulaCheck check_builtin_arity(std::string_view name, std::size_t count, std::size_t min,
                                 std::optional<std::size_t> max);

// What a body sees besides its arguments.
struct BuiltinContext {
  FormulaConstructionBudget& budget;
  std::int64_t now_ms;
  FormulaRegexCache& regex_cache;
  const date::time_zone* time_zone;
};

// A call's few arguments stay beside it: no allocation per call.
using BuiltinArguments = boost::container::small_vector<FormulaValue, 3>;

ValueResult evaluate_builtin_function(std::string_view name, BuiltinArguments&& arguments, BuiltinContext& context);
// `function` is find_builtin_function(name), and the arguments are as many as it takes.
ValueResult evaluate_known_builtin(const BuiltinFunction& function, std::string_view name,
                                   BuiltinArguments&& arguments, BuiltinContext& context);

// The bodies, by family; each answers none for a name that is not its own.
std::optional<ValueResult> call_text_function(std::string_view name, BuiltinArguments& args, BuiltinContext& ctx);
std::optional<ValueResult> call_number_function(std::string_view name, BuiltinArguments& args, BuiltinContext& ctx);
std::optional<ValueResult> call_list_function(std::string_view name, BuiltinArguments& args, BuiltinContext& ctx);
std::optional<ValueResult> call_date_function(std::string_view name, BuiltinArguments& args, BuiltinContext& ctx);
std::optional<ValueResult> call_link_style_function(std::string_view name, BuiltinArguments& args,
                                                    BuiltinContext& ctx);

}  // namespace quorex::formula
