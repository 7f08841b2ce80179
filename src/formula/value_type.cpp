/*
 * Builds, compares and writes result types, in which a list is the one alternative with contents.
 * Comparison walks down nested lists in a loop, while writing recurses.
 */
#include "formula/value_type.h"

namespace quorex::formula {

FormulaValueType FormulaValueType::list_of(FormulaValueType element) {
  FormulaValueType out(std::in_place_type<value_type::List>);
  std::get<value_type::List>(out).element = Box<FormulaValueType>(std::move(element));
  return out;
}

bool operator==(const FormulaValueType& a, const FormulaValueType& b) {
  const FormulaValueType* x = &a;
  const FormulaValueType* y = &b;
  // Strips one list layer from both sides per pass. A list of lists of numbers against a list of
  // numbers reaches index 7 against 3 on the second test and is unequal.
  while (x->index() == y->index()) {
    auto* list = std::get_if<value_type::List>(x);
    // Kinds other than list have no fields, so the same index means equal.
    if (!list) return true;
    x = &*list->element;
    y = &*std::get<value_type::List>(*y).element;
  }
  return false;
}

template <class W>
void write_json(W& w, const FormulaValueType& type) {
  static constexpr std::string_view kinds[] = {"unknown", "empty", "boolean", "number",
                                               "text",    "date",  "date-range", "list"};
  w.begin_object();
  w.key("kind");
  w.string(kinds[type.index()]);
  if (auto* list = std::get_if<value_type::List>(&type.base())) {
    w.key("element");
    write_json(w, *list->element);
  }
  w.end_object();
}

QX_FORMULA_WRITERS(const FormulaValueType&)

}  // namespace quorex::formula

QX_JSON_READER(quorex::formula::FormulaValueType)
