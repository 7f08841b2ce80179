#pragma once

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

struct Evaluation {
  FormulaMemberValues members;
  FormulaConstructionBudget budget;
  std::int64_t now = 0;

  // Also checks that the formula's plan gives the same outcome, steps and charges.
  ValueResult run(std::string_view text) {
    const FormulaAstNode tree = formula_tree(text);
    FormulaConstructionBudget planned_budget = budget;
    FormulaEvaluationContext context(members, budget, now);
    auto result = evaluate_formula_node(context, tree, 1);
    FormulaPlan plan(tree, members, now, context.time_zone);
    FormulaEvaluationContext planned(members, planned_budget, now, context.time_zone);
    auto again = plan.evaluate(planned);
    EXPECT_EQ(describe(again), describe(result)) << text;
    if (!result && !again) {
      EXPECT_EQ(again.error().span, result.error().span) << text;
    }
    EXPECT_EQ(planned.steps, context.steps) << text;
    EXPECT_EQ(planned_budget.used, budget.used) << text;
    return result;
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
