/*
 * Compares formula values by content and writes them as tagged JSON. Both operations visit the
 * active alternative and call themselves again for list items, so their recursion follows the
 * nesting of the value. The keys written here must agree with the descriptions in value.h, which
 * read them back.
 */
#include "formula/value.h"

namespace quorex::formula {

bool formula_values_eq(const FormulaValue& a, const FormulaValue& b) {
  // Makes the std::get below valid, as it would throw on another alternative. Nothing is converted
  // either: the number 1 never equals the boolean true.
  if (a.index() != b.index()) return false;
  return std::visit(
      [&](const auto& x) -> bool {
        using T = std::decay_t<decltype(x)>;
        const T& y = std::get<T>(b);
        if constexpr (std::is_same_v<T, value::Empty>) {
          return true;
        } else if constexpr (std::is_same_v<T, value::Boolean> || std::is_same_v<T, value::Number>) {
          // A NaN number is unequal even to itself, while 0.0 equals -0.0.
          return x.value == y.value;
        } else if constexpr (std::is_same_v<T, value::Text>) {
          return x.value == y.value && rich_text_spans_equal(x.spans, y.spans);
        } else if constexpr (std::is_same_v<T, value::Date>) {
          // A missing end equals only another missing end, so a single date differs from a range
          // that ends where it starts.
          return x.start == y.start && x.includeTime == y.includeTime && x.end == y.end;
        } else {
          // Keeps y.items[i] in bounds below; two empty lists are equal.
          if (x.items.size() != y.items.size()) return false;
          for (std::size_t i = 0; i < x.items.size(); ++i) {
            if (!formula_values_eq(x.items[i], y.items[i])) return false;
          }
          return true;
        }
      },
      a.base());
}

template <class W>
void write_json(W& w, const FormulaValue& v) {
  // Indexed by the variant's index, so the order must follow FormulaValue's alternatives: a Date
  // has index 4 and writes "date".
  static constexpr std::string_view kinds[] = {"empty", "boolean", "number", "text", "date", "list"};
  w.begin_object();
  w.key("kind");
  w.string(kinds[v.index()]);
  std::visit(
      [&](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, value::Boolean>) {
          w.key("value");
          w.boolean(x.value);
        } else if constexpr (std::is_same_v<T, value::Number>) {
          w.key("value");
          w.number(x.value);
        } else if constexpr (std::is_same_v<T, value::Text>) {
          w.key("value");
          w.string(x.value);
          if (!x.spans.empty()) {
            w.key("spans");
            w.begin_array();
            for (const auto& span : x.spans) {
              // Stops a long list once the writer refuses more. The return leaves only the
              // visitor, so end_object below still runs.
              if (w.refused()) return;
              write_json(w, span);
            }
            w.end_array();
          }
        } else if constexpr (std::is_same_v<T, value::Date>) {
          w.key("start");
          w.integer(x.start);
          // Tests for presence, not for zero: an end of 0 is still written.
          if (x.end) {
            w.key("end");
            w.integer(*x.end);
          }
          w.key("includeTime");
          w.boolean(x.includeTime);
        } else if constexpr (std::is_same_v<T, value::List>) {
          w.key("items");
          w.begin_array();
          for (const auto& item : x.items) {
            if (w.refused()) return;
            write_json(w, item);
          }
          w.end_array();
        }
      },
      v.base());
  w.end_object();
}

// The body of write_json is in this file alone, so other files can link only to instantiations
// made here.
QX_FORMULA_WRITERS(const FormulaValue&)

}  // namespace quorex::formula

QX_JSON_READER(quorex::formula::FormulaValue)
