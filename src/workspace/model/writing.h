#pragma once

// How the workspace records are written: each record has one `write_json` routine, run on the
// compact text writer or on the value-tree writer, so both outputs hold the same keys under
// the same omission rules.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/json.h"
#include "json/record_writing.h"

namespace quorex::workspace {

using json::to_json_text;
using json::to_json_value;

namespace writing {

template <class W>
void text(W& w, std::string_view key, std::string_view value) {
  w.key(key);
  w.string(value);
}

template <class W>
void optional_text(W& w, std::string_view key, const std::optional<std::string>& value) {
  if (value) text(w, key, *value);
}

template <class W>
void texts(W& w, const std::vector<std::string>& values) {
  w.begin_array();
  for (const auto& value : values) w.string(value);
  w.end_array();
}

template <class W, class T>
void list(W& w, const std::vector<T>& items) {
  w.begin_array();
  for (const auto& item : items) write_json(w, item);
  w.end_array();
}

template <class W, class T>
void optional_integer(W& w, std::string_view key, const std::optional<T>& value) {
  w.key(key);
  if (value) {
    w.integer(*value);
  } else {
    w.null();
  }
}

}  // namespace writing

}  // namespace quorex::workspace

#define QX_WORKSPACE_WRITE(T) \
  template <>                 \
  struct quorex::json::Write<T> : quorex::json::RecordWrite<T> {};

// Instantiates a unit's `write_json` for a record type `T` (a parameter type) on both outputs.
#define QX_WORKSPACE_WRITERS(T)               \
  template void write_json(json::Writer&, T); \
  template void write_json(json::TreeWriter&, T);
