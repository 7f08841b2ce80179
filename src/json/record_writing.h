#pragma once

// Records written by one `write_json(W&, const T&)` routine (found by argument-dependent lookup)
// on the compact text writer or the value-tree writer, so both outputs hold the same keys under
// the same omission rules.

#include <string>

#include "json/json.h"

namespace quorex::json {

template <class T>
std::string to_json_text(const T& record) {
  Writer w;
  write_json(w, record);
  return std::move(w).take();
}

// The value tree; its objects keep their keys in byte order.
template <class T>
Value to_json_value(const T& record) {
  TreeWriter w;
  write_json(w, record);
  return std::move(w).take();
}

// For Write specialisations, so such a record nests in records written through their
// descriptions and answers commands through the binding's reply step.
template <class T>
struct RecordWrite {
  static Status write(Writer& w, const T& record) {
    write_json(w, record);
    return {};
  }
};

}  // namespace quorex::json
