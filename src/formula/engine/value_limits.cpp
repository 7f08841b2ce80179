/*
 * Puts a price in bytes on formula values, charges it to a construction budget, enforces the text,
 * list and depth limits, and writes values as text. Measuring comes before charging, so a value
 * that breaks a limit costs nothing. The text form is built piece by piece through one helper that
 * checks the length, charges the budget and then appends. A refusal travels up as a FormulaError
 * and ends the work.
 */
#include "formula/engine/value_limits.h"

#include <charconv>
#include <cmath>

#include <fmt/format.h>

namespace quorex::formula {

// A text costs 48 plus its bytes, and each span adds 56 plus its text and link. A list costs 48,
// plus 48 for each slot, plus the size of each item: two booleans give 48 + 96 + 96 = 240. `depth`
// is 1 for the outermost value.
FormulaResult<std::uint64_t> formula_value_construction_size(const FormulaValue& value, std::size_t depth) {
  if (depth > kFormulaDepthLimit) return fail(formula_errors::value_depth());
  if (const auto* text = std::get_if<value::Text>(&value)) {
    std::uint64_t size = saturating_add(48, text->value.size());
    for (const auto& span : text->spans) {
      size = saturating_add(size, 56);
      size = saturating_add(size, span.text.size());
      size = saturating_add(size, span.href ? span.href->size() : 0);
    }
    return size;
  }
  if (const auto* list = std::get_if<value::List>(&value)) {
    // Tested before the loop, so an overlong list is refused without visiting its items.
    if (list->items.size() > kFormulaListLimit) return fail(formula_errors::list_limit());
    std::uint64_t size = saturating_add(48, saturating_mul(48, list->items.size()));
    for (const auto& item : list->items) size = saturating_add(size, QX_TRY(formula_value_construction_size(item, depth + 1)));
    return size;
  }
  return 48;
}

// The message names this budget's own limit, which a caller may have set apart from the default.
FormulaCheck construction_memory_refused(const FormulaConstructionBudget& budget) {
  return fail(formula_error_with_message(
      error_code::memory_limit, fmt::format("Formula exceeded the {} byte construction memory limit", budget.limit)));
}

FormulaCheck charge_nested_value_memory(FormulaConstructionBudget& budget, const FormulaValue& value) {
  return charge_construction_memory(budget, QX_TRY(formula_value_construction_size(value)));
}

// Checks the length alone; charging the bytes is left to the caller.
ValueResult make_text_value(std::string text) {
  if (text.size() > kFormulaTextLimit) return fail(formula_errors::text_limit());
  return FormulaValue{value::Text{std::move(text), {}}};
}

FormulaCheck check_formula_list_length(std::size_t count) {
  if (count > kFormulaListLimit) return fail(formula_errors::list_limit());
  return {};
}

FormulaCheck check_formula_text_length(std::size_t bytes) {
  if (bytes > kFormulaTextLimit) return fail(formula_errors::text_limit());
  return {};
}

// NaN and the infinities are handled first, so the conversions below see finite numbers.
std::string formula_number_text(double number) {
  if (std::isnan(number)) return "NaN";
  if (std::isinf(number)) return number < 0 ? "-inf" : "inf";
  // Enough for any finite double: the largest has 309 integer digits, and the longest fraction
  // takes fewer than 330 characters. The conversion result is therefore used without a check for
  // lack of room.
  char buf[400];
  std::to_chars_result r;
  if (std::trunc(number) == number) {
    r = std::to_chars(buf, buf + sizeof buf, number, std::chars_format::fixed, 0);
  } else {
    r = std::to_chars(buf, buf + sizeof buf, number, std::chars_format::fixed);
  }
  return std::string(buf, r.ptr);
}

namespace {

FormulaCheck append_piece(std::string& text, std::string_view piece, FormulaConstructionBudget& budget) {
  // The first test keeps the subtraction in the second from wrapping below zero.
  if (piece.size() > kFormulaTextLimit || text.size() > kFormulaTextLimit - piece.size()) {
    return fail(formula_errors::text_limit());
  }
  QX_TRY_VOID(charge_construction_memory(budget, piece.size()));
  text.append(piece);
  return {};
}

// `first` tracks whether a separator is due, across nested lists.
FormulaCheck append_text(std::string& text, const FormulaValue& value, FormulaConstructionBudget& budget, bool& first) {
  if (const auto* list = std::get_if<value::List>(&value)) {
    // Nested lists are flattened: [1, [2, 3]] reads "1, 2, 3", and an inner empty list adds no
    // separator.
    for (const auto& item : list->items) {
      if (std::holds_alternative<value::List>(item)) {
        QX_TRY_VOID(append_text(text, item, budget, first));
        continue;
      }
      if (!first) QX_TRY_VOID(append_piece(text, ", ", budget));
      first = false;
      QX_TRY_VOID(append_text(text, item, budget, first));
    }
    return {};
  }
  first = false;
  return std::visit(
      [&](const auto& x) -> FormulaCheck {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, value::Empty>) {
          return {};
        } else if constexpr (std::is_same_v<T, value::Boolean>) {
          // A flat charge on top of the piece's own bytes: "true" costs 5 + 4 = 9. Numbers and
          // dates do the same with 32 and 64.
          QX_TRY_VOID(charge_construction_memory(budget, 5));
          return append_piece(text, x.value ? "true" : "false", budget);
        } else if constexpr (std::is_same_v<T, value::Number>) {
          QX_TRY_VOID(charge_construction_memory(budget, 32));
          return append_piece(text, formula_number_text(x.value), budget);
        } else if constexpr (std::is_same_v<T, value::Text>) {
          return append_piece(text, x.value, budget);
        } else if constexpr (std::is_same_v<T, value::Date>) {
          QX_TRY_VOID(charge_construction_memory(budget, 64));
          std::string piece = std::to_string(x.start);
          if (x.end) piece += "\xE2\x80\x93" + std::to_string(*x.end);
          return append_piece(text, piece, budget);
        } else {
          // Any other kind adds no text, though as a list item it still takes its separator.
          return {};
        }
      },
      value.base());
}

}  // namespace

FormulaCheck append_formula_value_text(std::string& text, const FormulaValue& value, FormulaConstructionBudget& budget) {
  bool first = true;
  return append_text(text, value, budget, first);
}

// On a refusal the partial text is dropped, but the charges already taken stay in the budget.
FormulaResult<std::string> formula_value_text(const FormulaValue& value, FormulaConstructionBudget& budget) {
  std::string out;
  QX_TRY_VOID(append_formula_value_text(out, value, budget));
  return out;
}

}  // namespace quorex::formula
