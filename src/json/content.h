#pragma once

// The buffered entries of a tagged record read from JSON text: unlike a parsed tree, objects
// keep their entries in text order, repeated keys included, so the fields read from them
// later follow the rules of the text reader.

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "json/errors.h"

namespace quorex::json {

struct Content {
  enum class Kind : unsigned char { null, boolean, number, string, sequence, map };

  Kind kind = Kind::null;
  bool flag = false;
  Number number{};
  std::string text;
  std::vector<Content> items;
  std::vector<std::pair<std::string, Content>> entries;

  // Defaulted after the class: clang would otherwise define them while `entries` still
  // holds an incomplete type.
  Content();
  Content(const Content&);
  Content(Content&&) noexcept;
  Content& operator=(const Content&);
  Content& operator=(Content&&) noexcept;
  ~Content();

  // The parsed tree of the same value: keys sorted, a repeated key keeping its later value.
  Value to_value() const;
};

inline Content::Content() = default;
inline Content::Content(const Content&) = default;
inline Content::Content(Content&&) noexcept = default;
inline Content& Content::operator=(const Content&) = default;
inline Content& Content::operator=(Content&&) noexcept = default;
inline Content::~Content() = default;

std::string describe_found(const Content& content);

// The entries of a tagged record other than the tag, kept for the variant's reader: pointers
// into a parsed tree (`values`), pointers into buffered content (`held`), or the content
// buffered from JSON text (`owned`).
struct TaggedContent {
  enum class Form : unsigned char { values, held, owned };
  std::size_t variant = 0;
  bool array_form = false;
  Form form = Form::values;
  unsigned depth = 0;  // the nesting depth of the entries, for a parsed tree
  std::vector<std::pair<std::string_view, const Value*>> entries;
  std::vector<const Value*> elements;
  std::vector<std::pair<std::string_view, const Content*>> held;
  std::vector<const Content*> held_elements;
  Content owned;
};

class ContentSource;

class ContentSeq {
 public:
  explicit ContentSeq(const std::vector<Content>& items) : items_(items.data()), size_(items.size()) {}
  explicit ContentSeq(const std::vector<const Content*>& items) : pointers_(items.data()), size_(items.size()) {}
  Result<std::optional<ContentSource>, ReadError> next();
  std::size_t size() const { return size_; }
  std::size_t remaining() const { return size_ - index_; }

 private:
  const Content* items_ = nullptr;
  const Content* const* pointers_ = nullptr;
  std::size_t size_;
  std::size_t index_ = 0;
};

class ContentMap {
 public:
  explicit ContentMap(const std::vector<std::pair<std::string, Content>>& entries) : entries_(&entries) {}
  explicit ContentMap(const std::vector<std::pair<std::string_view, const Content*>>& held) : held_(&held) {}
  Result<std::optional<std::string_view>, ReadError> next_key() {
    std::size_t n = entries_ ? entries_->size() : held_->size();
    if (index_ == n) return std::optional<std::string_view>{};
    return std::optional<std::string_view>{entries_ ? std::string_view((*entries_)[index_].first)
                                                    : (*held_)[index_].first};
  }
  Result<ContentSource, ReadError> value();
  ReadStatus skip() {
    ++index_;
    return {};
  }

 private:
  const std::vector<std::pair<std::string, Content>>* entries_ = nullptr;
  const std::vector<std::pair<std::string_view, const Content*>>* held_ = nullptr;
  std::size_t index_ = 0;
};

// Reads buffered content with the operations of ValueSource and TextSource. The content was
// parsed under the text reader's nesting limit, so its depth needs no count of its own.
class ContentSource {
 public:
  static constexpr bool parsed_tree = false;

  explicit ContentSource(const Content& content) : c_(&content) {}

  Result<std::string, ReadError> string(std::string_view expected) const {
    if (c_->kind != Content::Kind::string) return fail(found_instead(expected));
    return c_->text;
  }
  Result<bool, ReadError> boolean(std::string_view expected) const {
    if (c_->kind != Content::Kind::boolean) return fail(found_instead(expected));
    return c_->flag;
  }
  Result<Number, ReadError> number(std::string_view expected) const {
    if (c_->kind != Content::Kind::number) return fail(found_instead(expected));
    return c_->number;
  }
  Result<bool, ReadError> take_null() const { return c_->kind == Content::Kind::null; }

  template <class F>
  auto with_value(F&& f) const {
    Value value = c_->to_value();
    return f(value);
  }

  template <class F>
  auto sequence(std::string_view expected, F&& f) const -> std::invoke_result_t<F&, ContentSeq&> {
    if (c_->kind != Content::Kind::sequence) return fail(found_instead(expected));
    ContentSeq seq(c_->items);
    return f(seq);
  }

  template <class F>
  auto mapping(std::string_view expected, F&& f) const -> std::invoke_result_t<F&, ContentMap&> {
    if (c_->kind != Content::Kind::map) return fail(found_instead(expected));
    ContentMap map(c_->entries);
    return f(map);
  }

  template <class OnMap, class OnSeq>
  auto record(std::string_view expecting, bool arrays, OnMap&& on_map, OnSeq&& on_seq) const
      -> std::invoke_result_t<OnMap&, ContentMap&> {
    if (c_->kind == Content::Kind::map) {
      ContentMap map(c_->entries);
      return on_map(map);
    }
    if (c_->kind == Content::Kind::sequence && arrays) {
      ContentSeq seq(c_->items);
      auto result = on_seq(seq);
      if (result && seq.remaining() > 0) return fail(invalid_length(seq.size(), "fewer elements in array"));
      return result;
    }
    return fail(found_instead(expecting));
  }

  template <class F>
  auto enumeration(F&& pick) const -> std::invoke_result_t<F&, std::string_view> {
    if (c_->kind == Content::Kind::string) return pick(c_->text);
    if (c_->kind != Content::Kind::map) return fail(found_instead("string or map"));
    if (c_->entries.size() != 1) return fail(invalid_value("map", "map with a single key"));
    auto result = pick(c_->entries.front().first);
    const Content& unit = c_->entries.front().second;
    if (result && unit.kind != Content::Kind::null) return fail(invalid_type(describe_found(unit), "unit"));
    return result;
  }

  // The tag and the other entries, in text order; a repeated tag is refused as in text.
  template <class F>
  ReadStatus tagged(std::string_view tag, std::string_view expecting, bool arrays, F&& pick,
                    TaggedContent& out) const {
    out.form = TaggedContent::Form::held;
    if (c_->kind == Content::Kind::map) {
      bool found = false;
      for (const auto& [key, value] : c_->entries) {
        if (key == tag) {
          if (found) return fail(duplicate_field(tag));
          out.variant = QX_TRY(pick(ContentSource(value)));
          found = true;
        } else {
          out.held.emplace_back(key, &value);
        }
      }
      if (!found) return fail(missing_field(tag));
      return {};
    }
    if (c_->kind == Content::Kind::sequence && arrays) {
      if (c_->items.empty()) return fail(missing_field(tag));
      out.variant = QX_TRY(pick(ContentSource(c_->items.front())));
      out.array_form = true;
      for (auto it = c_->items.begin() + 1; it != c_->items.end(); ++it) out.held_elements.push_back(&*it);
      return {};
    }
    return fail(found_instead(expecting));
  }

  void locate(ReadError&) const {}

 private:
  ReadError found_instead(std::string_view expected) const {
    return invalid_type(describe_found(*c_), expected);
  }
  const Content* c_;
};

inline Result<std::optional<ContentSource>, ReadError> ContentSeq::next() {
  if (index_ == size_) return std::optional<ContentSource>{};
  std::size_t i = index_++;
  return std::optional<ContentSource>{ContentSource(items_ ? items_[i] : *pointers_[i])};
}

inline Result<ContentSource, ReadError> ContentMap::value() {
  const Content& c = entries_ ? (*entries_)[index_].second : *(*held_)[index_].second;
  ++index_;
  return ContentSource(c);
}

}  // namespace quorex::json
