/*
 * Holds the place of a piece of formula source, with its JSON form and equality, for diagnostics,
 * errors and syntax tree nodes to share.
 */
#pragma once

#include <concepts>
#include <cstdint>

#include "formula/json_forms.h"
#include "json/json.h"
#include "json/reader_once.h"

namespace quorex::formula {

// Offsets into a formula's source in UTF-16 code units, `end` exclusive.
struct FormulaSourceSpan {
  // With the end exclusive, the length is `end - start`: in "a + b" the "b" has start 4 and end 5.
  // The type itself doesn't enforce that `start` is at most `end`.
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  friend bool operator==(const FormulaSourceSpan&, const FormulaSourceSpan&) = default;
};

template <class W>
void write_json(W& w, const FormulaSourceSpan& span) {
  w.begin_object();
  w.key("start");
  w.integer(span.start);
  w.key("end");
  w.integer(span.end);
  w.end_object();
}

template <std::same_as<FormulaSourceSpan> T>
auto json_description(json::Tag<T>) {
  return json::record<T>("FormulaSourceSpan", json::required("start", &T::start), json::required("end", &T::end))
      .objects_only();
}

}  // namespace quorex::formula

template <>
struct quorex::json::Write<quorex::formula::FormulaSourceSpan>
    : quorex::json::RecordWrite<quorex::formula::FormulaSourceSpan> {};

QX_JSON_READ_ONCE(quorex::formula::FormulaSourceSpan)
