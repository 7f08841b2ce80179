#pragma once

namespace quorex::json {

// A type is read and written through its description, found by argument-dependent lookup:
//   inline auto json_description(json::Tag<Foo>) { return json::record<Foo>("Foo", ...); }
// The description is a record, a name table, a tagged record or an untagged choice.
template <class T>
struct Tag {};

void json_description() = delete;

template <class T>
concept Described = requires { json_description(Tag<T>{}); };

template <Described T>
const auto& description_of() {
  static const auto description = json_description(Tag<T>{});
  return description;
}

}  // namespace quorex::json
