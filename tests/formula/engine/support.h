#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "formula/engine/evaluator.h"
#include "formula/engine/formula_plan.h"
#include "formula/json_forms.h"
#include "formula_text.h"

namespace quorex::formula::testing {

// The value's JSON text, or "code: message" for an error.
inline std::string describe(const ValueResult& result) {
  if (result) return to_json_text(*result);
  return result.error().code + ": " + result.error().message;
}

// Walks `tree` from `budget` and `steps` at the plan's clock and zone, and evaluates `plan` from
// the same start: both give the same value or error, error span, steps and charges. Gives the
// walk's result; `budget` keeps the walk's charges.
inline ValueResult walk_beside_plan(const FormulaAstNode& tree, const FormulaPlan& plan,
                                    const FormulaMemberValues& members, FormulaConstructionBudget& budget,
                                    std::uint64_t steps, const std::string& label) {
  FormulaConstructionBudget planned = budget;
  FormulaEvaluationContext walk(members, budget, plan.now(), plan.zone());
  FormulaEvaluationContext run(members, planned, plan.now(), plan.zone());
  walk.steps = run.steps = steps;
  auto expected = evaluate_formula_node(walk, tree, 1);
  auto actual = plan.evaluate(run);
  EXPECT_EQ(describe(actual), describe(expected)) << label;
  if (!expected && !actual) {
    EXPECT_EQ(actual.error().span, expected.error().span) << label;
  }
  EXPECT_EQ(run.steps, walk.steps) << label;
  EXPECT_EQ(planned.used, budget.used) << label;
  return expected;
}

struct Evaluation {
  FormulaMemberValues members;
  FormulaConstructionBudget budget;
  std::int64_t now = 0;

  // Also checks that the formula's plan gives the same outcome, steps and charges.
  ValueResult run(std::string_view text) {
    const FormulaAstNode tree = formula_tree(text);
    const FormulaPlan plan(tree, members, now, resolve_formula_time_zone());
    return walk_beside_plan(tree, plan, members, budget, 0, std::string(text));
  }
};

inline ValueResult evaluate_text(std::string_view text) { return Evaluation{}.run(text); }
inline std::string eval(std::string_view text) { return describe(evaluate_text(text)); }

inline std::string num(std::string_view n) { return R"({"kind":"number","value":)" + std::string(n) + "}"; }
inline std::string text(std::string_view t) { return R"({"kind":"text","value":")" + std::string(t) + R"("})"; }
inline std::string boolean(bool b) { return std::string(R"({"kind":"boolean","value":)") + (b ? "true" : "false") + "}"; }
inline const std::string kEmpty = R"({"kind":"empty"})";

// `text` inside a formula's string literal.
inline std::string json_escape(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

struct FormulaCase {
  std::string formula;
  std::string expected;
};

inline void expect_formulas(std::initializer_list<FormulaCase> cases) {
  for (const auto& c : cases) EXPECT_EQ(eval(c.formula), c.expected) << c.formula;
}

// Sets TZ for one test and restores it after.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    setenv("TZ", zone, 1);
  }
  ~ScopedTimeZone() {
    if (old_) {
      setenv("TZ", old_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
  }
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  std::optional<std::string> old_;
};

}  // namespace quorex::formula::testing
