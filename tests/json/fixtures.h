/*
 * Supplies sample types for the JSON tests and two helpers that turn a read into a string, either
 * "ok" or the error's text. Each sample type is tied to its rules by a json_description overload
 * chosen through Tag. Tests compare whole messages, so names, key order and flags set here show up
 * in their expected strings.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "json/json.h"

namespace quorex::json::testing {

// Reads `text` both ways: parsed first and walked as a tree, and straight from the text.
template <class T>
std::string tree_result(std::string_view text) {
  auto value = parse(text);
  // The prefix separates text that never became a tree from a tree that does not fit T.
  if (!value) return "unparsable: " + value.error().display();
  auto r = from_value<T>(*value);
  return r ? "ok" : r.error().display();
}

template <class T>
std::string text_result(std::string_view text) {
  auto r = from_text<T>(text);
  return r ? "ok" : r.error().display();
}

// Declared as name, count: the reverse of the sorted key order.
struct Item {
  std::string name;
  std::uint32_t count = 0;
  std::optional<std::string> note;
  std::vector<std::string> tags;
  // Starts as false while the description defaults it to true, so a read that leaves the key out
  // shows which of the two defaults was applied.
  bool hidden = false;
  std::optional<std::int64_t> extra;
  friend bool operator==(const Item&, const Item&) = default;
};

inline auto json_description(Tag<Item>) {
  return record<Item>("Item", required("name", &Item::name), required("count", &Item::count),
                      optional("note", &Item::note), defaulted("tags", &Item::tags),
                      defaulted("hidden", &Item::hidden, true), optional_defaulted("extra", &Item::extra));
}

struct Single {
  std::string id;
};
inline auto json_description(Tag<Single>) { return record<Single>("Single", required("id", &Single::id)); }

struct Strict {
  std::optional<bool> a;
  std::optional<bool> b;
};
inline auto json_description(Tag<Strict>) {
  // Both keys may be absent, so {} reads; the flags below turn away [true] and any key besides a
  // and b.
  return record<Strict>("Strict", optional("a", &Strict::a), optional("b", &Strict::b))
      .objects_only()
      .refusing_unknown_keys();
}

struct Empty {
  friend bool operator==(const Empty&, const Empty&) = default;
};
inline auto json_description(Tag<Empty>) { return record<Empty>("Empty").refusing_unknown_keys(); }

enum class Mode { a, b, c };
inline auto json_description(Tag<Mode>) { return names<Mode>({{Mode::a, "a"}, {Mode::b, "b"}, {Mode::c, "c"}}); }

enum class Order { asc, desc };
inline auto json_description(Tag<Order>) { return names<Order>({{Order::asc, "asc"}, {Order::desc, "desc"}}); }

enum class Lone { only };
inline auto json_description(Tag<Lone>) { return names<Lone>({{Lone::only, "only"}}); }

enum class Nothing {};
// With no names listed, every string is refused.
inline auto json_description(Tag<Nothing>) { return names<Nothing>({}); }

struct Theme {
  std::string token;
  friend bool operator==(const Theme&, const Theme&) = default;
};
struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};
inline auto json_description(Tag<Theme>) { return record<Theme>("Theme", required("token", &Theme::token)); }
inline auto json_description(Tag<Rgb>) {
  return record<Rgb>("Rgb", required("r", &Rgb::r), required("g", &Rgb::g), required("b", &Rgb::b));
}

using OptionColor = std::variant<Theme, Rgb>;
// Tags pair with the variant's alternatives by position, "theme" with Theme and "rgb" with Rgb, so
// both lists must keep the same order.
inline auto json_description(Tag<OptionColor>) { return tagged<OptionColor>("OptionColor", "kind", {"theme", "rgb"}); }

}  // namespace quorex::json::testing
