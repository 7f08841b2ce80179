/*
 * Converts buffered JSON content into a parsed tree, recursing through sequences and maps, and
 * words a piece of content for error messages.
 */
#include "json/content.h"

namespace quorex::json {

Value Content::to_value() const {
  switch (kind) {
    case Kind::null: return Value(nullptr);
    case Kind::boolean: return Value(flag);
    // Visiting passes on the number in its stored type, so an integer is not turned into a double
    // on the way.
    case Kind::number: return std::visit([](auto n) { return Value(n); }, number);
    case Kind::string: return Value(text);
    case Kind::sequence: {
      Value out = Value::array();
      for (const auto& item : items) out.push_back(item.to_value());
      return out;
    }
    case Kind::map: {
      Value out = Value::object();
      auto& object = out.get_ref<Value::object_t&>();
      // Entries arrive in text order and assignment overwrites, so {"a":1,"a":2} yields 2; a plain
      // insert would keep 1.
      for (const auto& [key, value] : entries) object.insert_or_assign(key, value.to_value());
      return out;
    }
  }
  return Value(nullptr);
}

std::string describe_found(const Content& content) {
  switch (content.kind) {
    case Content::Kind::null: return "null";
    case Content::Kind::boolean: return content.flag ? "boolean `true`" : "boolean `false`";
    case Content::Kind::number: return describe_number(content.number);
    case Content::Kind::string: return describe_string(content.text);
    case Content::Kind::sequence: return "sequence";
    case Content::Kind::map: return "map";
  }
  return "null";
}

}  // namespace quorex::json
