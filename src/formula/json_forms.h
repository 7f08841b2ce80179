#pragma once

// The three outputs every formula record is written to by one routine (`write_json`): compact
// text in a growable buffer, a measuring count that refuses past a limit, and a parsed tree.

#include <string>
#include <string_view>

#include "json/json.h"
#include "json/record_writing.h"

namespace quorex::formula {

// The message of the measuring writer once its limit is passed.
inline constexpr std::string_view kOutputLimitMessage = "Formula output limit exceeded";

using json::to_json_text;
using json::to_json_value;

// The length of the record's text, or "Formula output limit exceeded" as soon as it passes
// `limit` bytes; the writing stops there.
template <class T>
Result<std::size_t> measure_json(const T& record, std::size_t limit) {
  json::MeasuringWriter w(limit, std::string(kOutputLimitMessage));
  write_json(w, record);
  QX_TRY_VOID(w.status());
  return w.size();
}

}  // namespace quorex::formula

// Instantiates a unit's `write_json` for its record type `T` (a parameter type) on the three
// outputs.
#define QX_FORMULA_WRITERS(T)                          \
  template void write_json(json::Writer&, T);          \
  template void write_json(json::MeasuringWriter&, T); \
  template void write_json(json::TreeWriter&, T);
