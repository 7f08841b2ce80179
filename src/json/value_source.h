#pragma once

// Reading from a parsed tree. ValueSource and TextSource offer the same operations, so each
// reader is written once for both.

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "json/content.h"
#include "json/errors.h"

namespace quorex::json {

class ValueSource;

// Arrays and objects nest at most this many levels deep, in text and in a parsed tree alike.
inline constexpr unsigned kNestingLimit = 127;

// Walks the items of a parsed array, or the elements of tagged content, in place; `depth` is
// the nesting depth of the items.
class ValueSeq {
 public:
  ValueSeq(const Value::array_t& items, unsigned depth) : items_(items.data()), size_(items.size()), depth_(depth) {}
  ValueSeq(const std::vector<const Value*>& items, unsigned depth)
      : pointers_(items.data()), size_(items.size()), depth_(depth) {}
  Result<std::optional<ValueSource>, ReadError> next();
  std::size_t size() const { return size_; }
  std::size_t remaining() const { return size_ - index_; }

 private:
  const Value* items_ = nullptr;
  const Value* const* pointers_ = nullptr;
  std::size_t size_;
  std::size_t index_ = 0;
  unsigned depth_;
};

// Walks the entries of a parsed object (sorted) or of tagged content (input order), in place.
class ValueMap {
 public:
  ValueMap(const Value::object_t& object, unsigned depth) : it_(object.begin()), end_(object.end()), depth_(depth) {}
  ValueMap(const std::vector<std::pair<std::string_view, const Value*>>& entries, unsigned depth)
      : entries_(&entries), depth_(depth) {}
  Result<std::optional<std::string_view>, ReadError> next_key() {
    if (entries_) {
      if (index_ == entries_->size()) return std::optional<std::string_view>{};
      return std::optional<std::string_view>{(*entries_)[index_].first};
    }
    if (it_ == end_) return std::optional<std::string_view>{};
    return std::optional<std::string_view>{it_->first};
  }
  Result<ValueSource, ReadError> value();
  ReadStatus skip() {
    if (entries_) ++index_; else ++it_;
    return {};
  }

 private:
  Value::object_t::const_iterator it_, end_;
  const std::vector<std::pair<std::string_view, const Value*>>* entries_ = nullptr;
  std::size_t index_ = 0;
  unsigned depth_;
};

// A tree may come from another parser, so opening an array or object counts toward the
// nesting limit here too: a deep tree is refused instead of exhausting the stack.
class ValueSource {
 public:
  static constexpr bool parsed_tree = true;

  // `depth`: how many arrays and objects enclose the value.
  explicit ValueSource(const Value& value, unsigned depth = 0) : v_(&value), depth_(depth) {}

  Result<std::string, ReadError> string(std::string_view expected) const {
    if (!v_->is_string()) return fail(found_instead(expected));
    return v_->get_ref<const std::string&>();
  }
  Result<bool, ReadError> boolean(std::string_view expected) const {
    if (!v_->is_boolean()) return fail(found_instead(expected));
    return v_->get<bool>();
  }
  Result<Number, ReadError> number(std::string_view expected) const {
    if (v_->is_number_unsigned()) return Number{v_->get<std::uint64_t>()};
    if (v_->is_number_integer()) return Number{v_->get<std::int64_t>()};
    if (v_->is_number_float()) return Number{v_->get<double>()};
    return fail(found_instead(expected));
  }
  Result<bool, ReadError> take_null() const { return v_->is_null(); }

  // How many arrays and objects enclose the value, for readers that walk the tree themselves.
  unsigned depth() const { return depth_; }

  template <class F>
  auto with_value(F&& f) const {
    return f(*v_);
  }

  template <class F>
  auto sequence(std::string_view expected, F&& f) const -> std::invoke_result_t<F&, ValueSeq&> {
    if (!v_->is_array()) return fail(found_instead(expected));
    QX_TRY_VOID(enter());
    ValueSeq seq(v_->get_ref<const Value::array_t&>(), depth_ + 1);
    return f(seq);
  }

  template <class F>
  auto mapping(std::string_view expected, F&& f) const -> std::invoke_result_t<F&, ValueMap&> {
    if (!v_->is_object()) return fail(found_instead(expected));
    QX_TRY_VOID(enter());
    ValueMap map(v_->get_ref<const Value::object_t&>(), depth_ + 1);
    return f(map);
  }

  // A record in object or array form; `arrays` false refuses the array form.
  template <class OnMap, class OnSeq>
  auto record(std::string_view expecting, bool arrays, OnMap&& on_map, OnSeq&& on_seq) const
      -> std::invoke_result_t<OnMap&, ValueMap&> {
    if (v_->is_object()) {
      QX_TRY_VOID(enter());
      ValueMap map(v_->get_ref<const Value::object_t&>(), depth_ + 1);
      return on_map(map);
    }
    if (v_->is_array() && arrays) {
      QX_TRY_VOID(enter());
      ValueSeq seq(v_->get_ref<const Value::array_t&>(), depth_ + 1);
      auto result = on_seq(seq);
      if (result && seq.remaining() > 0) return fail(invalid_length(seq.size(), "fewer elements in array"));
      return result;
    }
    return fail(found_instead(expecting));
  }

  // A unit enumeration: `pick` maps the name to the value.
  template <class F>
  auto enumeration(F&& pick) const -> std::invoke_result_t<F&, std::string_view> {
    if (v_->is_string()) return pick(v_->get_ref<const std::string&>());
    if (!v_->is_object()) return fail(found_instead("string or map"));
    const auto& object = v_->get_ref<const Value::object_t&>();
    if (object.size() != 1) return fail(invalid_value("map", "map with a single key"));
    auto result = pick(object.begin()->first);
    if (result && !object.begin()->second.is_null()) {
      return fail(invalid_type(describe_found(object.begin()->second), "unit"));
    }
    return result;
  }

  // Finds the tag (read by `pick` into a variant index) and gathers the other entries.
  template <class F>
  ReadStatus tagged(std::string_view tag, std::string_view expecting, bool arrays, F&& pick,
                    TaggedContent& out) const {
    out.form = TaggedContent::Form::values;
    out.depth = depth_ + 1;
    if (v_->is_object()) {
      QX_TRY_VOID(enter());
      bool found = false;
      for (const auto& [key, value] : v_->get_ref<const Value::object_t&>()) {
        if (key == tag) {
          out.variant = QX_TRY(pick(ValueSource(value, depth_ + 1)));
          found = true;
        } else {
          out.entries.emplace_back(key, &value);
        }
      }
      if (!found) return fail(missing_field(tag));
      return {};
    }
    if (v_->is_array() && arrays) {
      QX_TRY_VOID(enter());
      if (v_->empty()) return fail(missing_field(tag));
      out.variant = QX_TRY(pick(ValueSource(v_->front(), depth_ + 1)));
      out.array_form = true;
      for (auto it = v_->begin() + 1; it != v_->end(); ++it) out.elements.push_back(&*it);
      return {};
    }
    return fail(found_instead(expecting));
  }

  void locate(ReadError&) const {}

 private:
  ReadStatus enter() const {
    if (depth_ >= kNestingLimit) return fail(ReadError{"recursion limit exceeded"});
    return {};
  }
  ReadError found_instead(std::string_view expected) const {
    return invalid_type(describe_found(*v_), expected);
  }
  const Value* v_;
  unsigned depth_;
};

inline Result<std::optional<ValueSource>, ReadError> ValueSeq::next() {
  if (index_ == size_) return std::optional<ValueSource>{};
  std::size_t i = index_++;
  return std::optional<ValueSource>{ValueSource(items_ ? items_[i] : *pointers_[i], depth_)};
}

inline Result<ValueSource, ReadError> ValueMap::value() {
  if (entries_) return ValueSource(*(*entries_)[index_++].second, depth_);
  return ValueSource((it_++)->second, depth_);
}

}  // namespace quorex::json
