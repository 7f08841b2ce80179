/*
 * Builds a tree by placing each value at the root or in the innermost open container.
 */
#include "json/tree_writer.h"

#include <cmath>

namespace quorex::json {

// JSON has no infinity or NaN, so they become null.
void TreeWriter::number(double value) { put(std::isfinite(value) ? Value(value) : Value(nullptr)); }

Value* TreeWriter::put(Value value) {
  if (stack_.empty()) {
    root_ = std::move(value);
    return &root_;
  }
  Value& top = *stack_.back();
  if (top.is_array()) {
    top.push_back(std::move(value));
    return &top.back();
  }
  auto& object = top.get_ref<Value::object_t&>();
  // A repeated key takes the later value.
  auto [it, inserted] = object.insert_or_assign(std::move(key_), std::move(value));
  key_.clear();
  return &it->second;
}

}  // namespace quorex::json
