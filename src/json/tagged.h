/*
 * Describes variants for reading and writing, in two ways. With a tag, the source finds the tag
 * and collects the remaining content, the tag's name selects an alternative, and that
 * alternative's record description reads the fields. Without one, the whole value is offered to
 * the alternatives in turn until one reads. Writing follows the same split: the tagged form puts
 * the tag ahead of the fields in one object, the untagged form writes the bare alternative.
 */
#pragma once

// Internally tagged records: a std::variant whose alternatives are records, told apart by a
// tag key holding the variant's name. Untagged choices: the first alternative that reads.
//
//   inline auto json_description(json::Tag<OptionColor>) {   // std::variant<Theme, Rgb>
//     return json::tagged<OptionColor>("OptionColor", "kind", {"theme", "rgb"});
//   }

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "json/record.h"

namespace quorex::json {

template <class V>
class TaggedDescription;

// Ties each alternative to a name by position: names_[i] belongs to alternative i, for reading and
// writing alike, so reordering the variant means reordering the names.
template <class... A>
class TaggedDescription<std::variant<A...>> {
 public:
  using V = std::variant<A...>;

  // The name, tag and variant names are kept as views, so their text must outlive the description;
  // string literals do. Only expecting_ owns its text.
  TaggedDescription(std::string_view name, std::string_view tag, std::array<std::string_view, sizeof...(A)> names)
      : name_(name), tag_(tag), names_(names), expecting_("internally tagged enum " + std::string(name)) {}

  // The array form (tag first, then the variant's fields) is refused.
  TaggedDescription objects_only() const {
    auto d = *this;
    d.arrays_ = Arrays::never;
    return d;
  }
  // The array form is read from a parsed tree only; in text it is refused.
  TaggedDescription arrays_in_trees_only() const {
    auto d = *this;
    d.arrays_ = Arrays::in_trees;
    return d;
  }

  template <class S>
  Result<V, ReadError> read(S source) const {
    TaggedContent content;
    // Maps the tag's text to the index of its alternative. The parameter is generic because the
    // tag may come from different kinds of source.
    auto pick = [this](auto tag_source) -> Result<std::size_t, ReadError> {
      std::string name = QX_TRY(tag_source.string("variant identifier"));
      for (std::size_t i = 0; i < names_.size(); ++i) {
        if (names_[i] == name) return i;
      }
      return fail(unknown_variant(name, names_));
    };
    bool arrays = arrays_ == Arrays::always || (arrays_ == Arrays::in_trees && S::parsed_tree);
    QX_TRY_VOID(source.tagged(tag_, expecting_, arrays, pick, content));
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
      // Turns the runtime index into a compile-time one: the fold visits each I, but only the
      // match calls read_variant. The initial failure is a placeholder that the match replaces.
      Result<V, ReadError> result = fail(ReadError{});
      ((I == content.variant ? (void)(result = read_variant<I>(content)) : void()), ...);
      return result;
    }(std::index_sequence_for<A...>{});
  }

  Status write(Writer& w, const V& value) const {
    w.begin_object();
    w.key(tag_);
    w.string(names_[value.index()]);
    QX_TRY_VOID(std::visit(
        [&](const auto& alternative) {
          // Calls write_fields rather than write, because the object is already open and the
          // alternative's keys belong beside the tag, not in a nested object.
          return description_of<std::decay_t<decltype(alternative)>>().write_fields(w, alternative);
        },
        value));
    w.end_object();
    return {};
  }

 private:
  // Wraps the collected content in the map and sequence types that suit its form, so that one
  // routine can read them all. The owned form leaves the switch for the return below it.
  template <std::size_t I>
  Result<V, ReadError> read_variant(const TaggedContent& content) const {
    switch (content.form) {
      case TaggedContent::Form::values:
        return read_variant_from<I>(content, ValueMap(content.entries, content.depth),
                                    ValueSeq(content.elements, content.depth));
      case TaggedContent::Form::held:
        return read_variant_from<I>(content, ContentMap(content.held), ContentSeq(content.held_elements));
      case TaggedContent::Form::owned: break;
    }
    return read_variant_from<I>(content, ContentMap(content.owned.entries), ContentSeq(content.owned.items));
  }

  // Receives both views of the content but walks just one, chosen by array_form.
  template <std::size_t I, class Map, class Seq>
  Result<V, ReadError> read_variant_from(const TaggedContent& content, Map map, Seq seq) const {
    using Alternative = std::variant_alternative_t<I, V>;
    const auto& d = description_of<Alternative>();
    if (!content.array_form) return V(std::in_place_index<I>, QX_TRY(d.read_object(map)));
    // Names the variant by its record description's name, not by the tag text.
    std::string expecting = "struct variant " + std::string(name_) + "::" + std::string(d.name());
    // An alternative limited to objects refuses the array form even where the enum itself accepts
    // it.
    if (!d.accepts_arrays()) return fail(invalid_type("sequence", expecting));
    auto alternative = QX_TRY(d.read_array(seq, expecting));
    // read_array stops after d.size elements, so leftovers have to be checked here; a variant with
    // two fields then reports "expected 2 elements in sequence".
    if (seq.remaining() > 0) return fail(invalid_length(seq.size(), elements_in_sequence(d.size)));
    // Building by index keeps the chosen alternative even when two share a type.
    return V(std::in_place_index<I>, std::move(alternative));
  }

  enum class Arrays { always, in_trees, never };

  std::string_view name_;
  std::string_view tag_;
  std::array<std::string_view, sizeof...(A)> names_;
  std::string expecting_;
  Arrays arrays_ = Arrays::always;
};

template <class V>
TaggedDescription<V> tagged(std::string_view name, std::string_view tag,
                            std::array<std::string_view, std::variant_size_v<V>> names) {
  return TaggedDescription<V>(name, tag, names);
}

template <class V>
class UntaggedDescription;

// The order of alternatives decides the result, since the first that reads wins. In
// std::variant<double, std::uint64_t> the number 3 becomes a double, because the double reader
// accepts integers too; put the stricter alternative first.
template <class... A>
class UntaggedDescription<std::variant<A...>> {
 public:
  using V = std::variant<A...>;

  explicit UntaggedDescription(std::string_view name) : name_(name) {}

  template <class S>
  Result<V, ReadError> read(S source) const {
    // Works on a whole value rather than the source itself, as several alternatives may each need
    // to read it from the start.
    return source.with_value([this](const Value& value) -> Result<V, ReadError> {
      return [&]<std::size_t... I>(std::index_sequence<I...>) -> Result<V, ReadError> {
        // Once found is set, the remaining alternatives are skipped.
        std::optional<V> found;
        ((found ? void() : attempt<I>(value, found)), ...);
        // The separate failures are dropped, so the message names the enum but not why each
        // alternative refused.
        if (!found) return fail(untagged_mismatch(name_));
        return std::move(*found);
      }(std::index_sequence_for<A...>{});
    });
  }

  Status write(Writer& w, const V& value) const {
    // No trace of the chosen alternative is written, so reading the output back can yield an
    // earlier one that also accepts it.
    return std::visit([&](const auto& alternative) { return write_with(w, alternative); }, value);
  }

 private:
  template <std::size_t I>
  static void attempt(const Value& value, std::optional<V>& found) {
    if (auto r = from_value<std::variant_alternative_t<I, V>>(value)) found.emplace(std::in_place_index<I>, std::move(*r));
  }

  std::string_view name_;
};

template <class V>
UntaggedDescription<V> untagged(std::string_view name) {
  // V has to be named by the caller, as it cannot be deduced from the name.
  return UntaggedDescription<V>(name);
}

}  // namespace quorex::json
