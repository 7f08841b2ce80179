/*
 * Joins two values into one text and, when either carries styled spans, builds the matching list
 * of spans beside it. The plain text is always made first, from both text forms; the spans follow
 * in the same left-to-right order. Text and spans are charged to the budget separately, because
 * the result holds both.
 */
#include "formula/engine/rich_text_join.h"

namespace quorex::formula {

namespace {

bool is_rich_text(const FormulaValue& value) {
  const auto* text = std::get_if<value::Text>(&value);
  return text && !text->spans.empty();
}

// Counts the spans an operand may add, so that room is charged before any is built. Plain text
// counts as one even if it turns out empty, when add_spans adds none.
std::uint64_t span_slots(const FormulaValue& value) {
  if (std::holds_alternative<value::Empty>(value)) return 0;
  if (const auto* text = std::get_if<value::Text>(&value)) return text->spans.empty() ? 1 : text->spans.size();
  return 1;
}

FormulaCheck add_spans(std::vector<FormulaRichTextSpan>& spans, const FormulaValue& operand, const std::string& text,
                       FormulaConstructionBudget& budget) {
  if (is_rich_text(operand)) {
    for (const auto& span : std::get<value::Text>(operand).spans) {
      QX_TRY_VOID(charge_construction_memory(budget, span.text.size()));
      QX_TRY_VOID(charge_construction_memory(budget, span.href ? span.href->size() : 0));
      spans.push_back(span);
    }
    return {};
  }
  if (text.empty()) return {};
  QX_TRY_VOID(charge_construction_memory(budget, text.size()));
  // A plain operand next to a rich one becomes a single span without style or link.
  spans.push_back({text, std::nullopt, std::nullopt});
  return {};
}

}  // namespace

ValueResult concatenate_formula_text(const FormulaValue& left, const FormulaValue& right,
                                     FormulaConstructionBudget& budget) {
  std::string left_text = QX_TRY(formula_value_text(left, budget));
  std::string right_text = QX_TRY(formula_value_text(right, budget));
  std::string joined;
  for (const std::string* part : {&left_text, &right_text}) {
    QX_TRY_VOID(check_formula_text_length(joined.size() + part->size()));
    QX_TRY_VOID(charge_construction_memory(budget, part->size()));
    joined += *part;
  }
  // Two plain operands need no spans, so the result stays plain text.
  if (!is_rich_text(left) && !is_rich_text(right)) return make_text_value(std::move(joined));
  QX_TRY_VOID(charge_construction_memory(budget, saturating_mul(56, span_slots(left) + span_slots(right))));
  std::vector<FormulaRichTextSpan> spans;
  QX_TRY_VOID(add_spans(spans, left, left_text, budget));
  QX_TRY_VOID(add_spans(spans, right, right_text, budget));
  return FormulaValue{value::Text{std::move(joined), std::move(spans)}};
}

FormulaRichTextStyle merge_span_style(const std::optional<FormulaRichTextStyle>& present,
                                      const FormulaRichTextStyle& added) {
  // A missing style starts from the defaults. Flags can only be switched on by the added style,
  // whereas its colours replace those present.
  FormulaRichTextStyle out = present.value_or(FormulaRichTextStyle{});
  out.bold = out.bold || added.bold;
  out.italic = out.italic || added.italic;
  out.underline = out.underline || added.underline;
  out.strikethrough = out.strikethrough || added.strikethrough;
  out.code = out.code || added.code;
  if (added.color) out.color = added.color;
  if (added.background) out.background = added.background;
  return out;
}

}  // namespace quorex::formula
