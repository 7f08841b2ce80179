/*
 * Lets typed readers pull values straight from JSON text through one shared cursor, without
 * building a tree unless they ask for one. A source stands for the value at the cursor: its
 * methods check the first byte, then consume the value or return a type error. Arrays and objects
 * are handed to a callback through an access object, which yields a source per element or entry.
 * Since everything moves the same cursor, each value must be read or skipped before the next one
 * is requested.
 */
#pragma once

// Reading from JSON text as it goes: errors come in text order, each with its position.

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "json/errors.h"
#include "json/text_cursor.h"
#include "json/value_source.h"

namespace quorex::json {

class TextSource;

class TextSeqAccess {
 public:
  explicit TextSeqAccess(Cursor& cursor) : cursor_(cursor), seq_(cursor) {}
  // The source returned has to be consumed before the next call, because it marks the cursor's
  // current place and not a saved one.
  Result<std::optional<TextSource>, ReadError> next();

 private:
  Cursor& cursor_;
  TextSeq seq_;
};

// After each key, call either `value` or `skip`, and just once: both begin by reading the colon,
// which `next_key` leaves in place.
class TextMapAccess {
 public:
  explicit TextMapAccess(Cursor& cursor) : cursor_(cursor), map_(cursor) {}
  Result<std::optional<std::string_view>, ReadError> next_key() { return map_.next_key(); }
  Result<TextSource, ReadError> value();
  ReadStatus skip() { return map_.skip_value(); }

 private:
  Cursor& cursor_;
  TextMap map_;
};

// Reading moves the shared cursor although the methods are const, so a source is good for one
// value, and a copy does not rewind.
class TextSource {
 public:
  static constexpr bool parsed_tree = false;

  explicit TextSource(Cursor& cursor) : c_(&cursor) {}

  Result<std::string, ReadError> string(std::string_view expected) const {
    QX_TRY_VOID(start());
    if (c_->peek() != '"') return fail(c_->invalid_type(expected));
    c_->eat();
    return c_->string_body();
  }
  Result<bool, ReadError> boolean(std::string_view expected) const {
    QX_TRY_VOID(start());
    int c = c_->peek();
    if (c != 't' && c != 'f') return fail(c_->invalid_type(expected));
    c_->eat();
    QX_TRY_VOID(c_->literal(c == 't' ? "rue" : "alse"));
    return c == 't';
  }
  Result<Number, ReadError> number(std::string_view expected) const {
    QX_TRY_VOID(start());
    int c = c_->peek();
    if (c != '-' && (c < '0' || c > '9')) return fail(c_->invalid_type(expected));
    return c_->number();
  }
  Result<bool, ReadError> take_null() const {
    // At the end of the text this also answers false, leaving the end-of-text error to whichever
    // read comes next.
    if (c_->peek_after_whitespace() != 'n') return false;
    c_->eat();
    QX_TRY_VOID(c_->literal("ull"));
    return true;
  }

  template <class F>
  // The value is the reader's own: `f` may take it (the tree is never copied).
  auto with_value(F&& f) const -> std::invoke_result_t<F&, Value&> {
    Value value = QX_TRY(c_->value());
    return f(value);
  }

  template <class F>
  auto sequence(std::string_view expected, F&& f) const -> std::invoke_result_t<F&, TextSeqAccess&> {
    QX_TRY_VOID(start());
    if (c_->peek() != '[') return fail(c_->invalid_type(expected));
    return nested([&] {
      TextSeqAccess seq(*c_);
      return f(seq);
    }, false);
  }

  template <class F>
  auto mapping(std::string_view expected, F&& f) const -> std::invoke_result_t<F&, TextMapAccess&> {
    QX_TRY_VOID(start());
    if (c_->peek() != '{') return fail(c_->invalid_type(expected));
    return nested([&] {
      TextMapAccess map(*c_);
      return f(map);
    }, true);
  }

  template <class OnMap, class OnSeq>
  auto record(std::string_view expecting, bool arrays, OnMap&& on_map, OnSeq&& on_seq) const
      -> std::invoke_result_t<OnMap&, TextMapAccess&> {
    using R = std::invoke_result_t<OnMap&, TextMapAccess&>;
    QX_TRY_VOID(start());
    if (c_->peek() == '{') return mapping(expecting, on_map);
    if (c_->peek() != '[') return fail(c_->invalid_type(expecting));
    return nested([&]() -> R {
      // Refused inside `nested`, once the bracket is consumed, so the position comes out
      // differently from a plain type mismatch: "[1]" reports column 1, and "[]" reports column 2
      // because its closing bracket is read too.
      if (!arrays) return fail(invalid_type("sequence", expecting));
      TextSeqAccess seq(*c_);
      return on_seq(seq);
    }, false);
  }

  // Takes either "name" or {"name": null}. The object form does its own enter and leave instead of
  // using `nested`, because it allows exactly one entry and has its own errors for the closing
  // brace.
  template <class F>
  auto enumeration(F&& pick) const -> std::invoke_result_t<F&, std::string_view> {
    auto peek = c_->peek_after_whitespace();
    if (!peek) return fail(c_->peek_error("EOF while parsing a value"));
    if (*peek == '"') return pick_name(pick);
    if (*peek != '{') return fail(c_->peek_error("expected value"));
    QX_TRY_VOID(c_->enter());
    c_->eat();
    QX_TRY_VOID(start());
    if (c_->peek() == '}') return fail(c_->peek_error("expected value"));
    // The name is the object's key.
    if (c_->peek() != '"') return fail(c_->peek_error("key must be a string"));
    // The name is judged before the colon and the null are read, so an unknown name is reported
    // ahead of a fault in what follows it.
    auto result = QX_TRY(pick_name(pick));
    QX_TRY_VOID(c_->object_colon());
    QX_TRY_VOID(start());
    if (c_->peek() != 'n') return fail(c_->invalid_type("unit"));
    c_->eat();
    QX_TRY_VOID(c_->literal("ull"));
    c_->leave();
    auto close = c_->peek_after_whitespace();
    if (!close) return fail(c_->error("EOF while parsing an object"));
    if (*close != '}') return fail(c_->error("expected value"));
    c_->eat();
    return result;
  }

  // Buffers the entries other than the tag as content, in text order, so that the variant's
  // reader meets them as the text reader would (repeated keys included).
  template <class F>
  ReadStatus tagged(std::string_view tag, std::string_view expecting, bool arrays, F&& pick,
                    TaggedContent& out) const {
    QX_TRY_VOID(start());
    out.form = TaggedContent::Form::owned;
    // `pick` reads the tag's value from the cursor itself. Its error is located here, at the tag,
    // before the rest of the object or array is touched.
    auto take_tag = [&](bool& found) -> ReadStatus {
      auto picked = pick(TextSource(*c_));
      if (!picked) {
        c_->locate(picked.error());
        return fail(picked.error());
      }
      out.variant = *picked;
      found = true;
      return {};
    };
    if (c_->peek() == '{') {
      return nested([&]() -> ReadStatus {
        TextMap map(*c_);
        out.owned.kind = Content::Kind::map;
        bool found = false;
        // The tag may stand anywhere: entries before and after it are buffered, and the tag itself
        // is left out of `out.owned`. Its absence is known only at the closing brace.
        while (auto key = QX_TRY(map.next_key())) {
          if (*key == tag) {
            if (found) return fail(duplicate_field(tag));
            QX_TRY_VOID(c_->object_colon());
            QX_TRY_VOID(take_tag(found));
            continue;
          }
          std::string name(*key);
          QX_TRY_VOID(c_->object_colon());
          out.owned.entries.emplace_back(std::move(name), QX_TRY(c_->content()));
        }
        if (!found) return fail(missing_field(tag));
        return {};
      }, true);
    }
    if (c_->peek() == '[') {
      if (!arrays) return nested([&]() -> ReadStatus { return fail(invalid_type("sequence", expecting)); }, false);
      return nested([&]() -> ReadStatus {
        TextSeq seq(*c_);
        out.owned.kind = Content::Kind::sequence;
        bool found = false;
        // In array form the tag has to be the first element. ["a",1,2] picks the variant from "a"
        // and buffers 1 and 2; an empty array counts as a missing tag.
        if (!QX_TRY(seq.next())) return fail(missing_field(tag));
        QX_TRY_VOID(take_tag(found));
        out.array_form = true;
        while (QX_TRY(seq.next())) out.owned.items.push_back(QX_TRY(c_->content()));
        return {};
      }, false);
    }
    return fail(c_->invalid_type(expecting));
  }

  void locate(ReadError& error) const { c_->locate(error); }

 private:
  // Skips whitespace; fails at the end of the text.
  ReadStatus start() const {
    if (!c_->peek_after_whitespace()) return fail(c_->peek_error("EOF while parsing a value"));
    return {};
  }

  // Reads an array or object standing at the cursor. The closing bracket is read even after a
  // failure inside, so that a failure without a position is placed after it.
  template <class F>
  auto nested(F&& body, bool object) const -> std::invoke_result_t<F&> {
    QX_TRY_VOID(c_->enter());
    c_->eat();
    auto result = body();
    // Runs whether or not the body failed, so the nesting budget is restored on both paths.
    c_->leave();
    ReadStatus end = object ? c_->end_object() : c_->end_array();
    // The body's failure wins over a bad ending, which is often just a result of stopping early.
    // `locate` must come after the end check, because that check may move the cursor.
    if (!result) {
      c_->locate(result.error());
      return result;
    }
    if (!end) return fail(end.error());
    return result;
  }

  // Expects the opening quote at the cursor. `pick` gets a view of a local string, so it must not
  // keep the view after returning.
  template <class F>
  auto pick_name(F& pick) const -> std::invoke_result_t<F&, std::string_view> {
    c_->eat();
    std::string name = QX_TRY(c_->string_body());
    auto result = pick(std::string_view(name));
    if (!result) c_->locate(result.error());
    return result;
  }

  // Not owned: the cursor must outlive every source made from it.
  Cursor* c_;
};

inline Result<std::optional<TextSource>, ReadError> TextSeqAccess::next() {
  if (!QX_TRY(seq_.next())) return std::optional<TextSource>{};
  return std::optional<TextSource>{TextSource(cursor_)};
}

inline Result<TextSource, ReadError> TextMapAccess::value() {
  QX_TRY_VOID(cursor_.object_colon());
  return TextSource(cursor_);
}

}  // namespace quorex::json
