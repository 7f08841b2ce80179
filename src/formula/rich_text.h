/*
 * Describes a formula text as a sequence of runs, each with its text and, where present, a style
 * and a link. Values go out through the `write_json` templates and are described for reading by
 * the `json_description` functions, so both sides must agree on keys and on which of them may be
 * absent. A new field has to be added to the struct, its writer and its description together; the
 * defaulted `==` picks it up by itself.
 */
#pragma once

// Styled runs of a formula text value.

#include <concepts>
#include <optional>
#include <string>
#include <vector>

#include "formula/json_forms.h"
#include "json/json.h"
#include "json/reader_once.h"

namespace quorex::formula {

// The order matters, since `rich_text_color_name` uses the value as an index. The underscore in
// `default_` avoids the C++ keyword; its JSON name is "default".
enum class FormulaRichTextColor { default_, gray, brown, orange, yellow, green, blue, purple, pink, red };

struct FormulaRichTextStyle {
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strikethrough = false;
  bool code = false;
  // No colour and the colour `default_` are different states: the first writes no key, the second
  // writes "color":"default", and they compare unequal.
  std::optional<FormulaRichTextColor> color;
  std::optional<FormulaRichTextColor> background;
  friend bool operator==(const FormulaRichTextStyle&, const FormulaRichTextStyle&) = default;
};

struct FormulaRichTextSpan {
  std::string text;
  // An absent style and a style with nothing set are unequal under `==`, although neither asks for
  // any formatting.
  std::optional<FormulaRichTextStyle> style;
  std::optional<std::string> href;
  friend bool operator==(const FormulaRichTextSpan&, const FormulaRichTextSpan&) = default;
};

// Same length and pairwise equal: texts, styles (all seven fields) and links.
bool rich_text_spans_equal(const std::vector<FormulaRichTextSpan>& a, const std::vector<FormulaRichTextSpan>& b);

std::string_view rich_text_color_name(FormulaRichTextColor color);

// Compact JSON: flags only when true, colours and links only when present. `W` is
// json::Writer, json::MeasuringWriter or json::TreeWriter.
template <class W>
void write_json(W& w, FormulaRichTextColor color);
template <class W>
void write_json(W& w, const FormulaRichTextStyle& style);
template <class W>
void write_json(W& w, const FormulaRichTextSpan& span);

template <std::same_as<FormulaRichTextColor> T>
auto json_description(json::Tag<T>) {
  using C = T;
  // These names repeat the list in `rich_text_color_name`; a spelling changed in one place alone
  // makes written colours unreadable.
  return json::names<C>({{C::default_, "default"},
                         {C::gray, "gray"},
                         {C::brown, "brown"},
                         {C::orange, "orange"},
                         {C::yellow, "yellow"},
                         {C::green, "green"},
                         {C::blue, "blue"},
                         {C::purple, "purple"},
                         {C::pink, "pink"},
                         {C::red, "red"}});
}

template <std::same_as<FormulaRichTextStyle> T>
auto json_description(json::Tag<T>) {
  using S = T;
  // The flags are defaulted, not required, because the writer leaves out those that are false: a
  // style that is only bold is written as {"bold":true}.
  return json::record<S>("FormulaRichTextStyle", json::defaulted("bold", &S::bold),
                         json::defaulted("italic", &S::italic), json::defaulted("underline", &S::underline),
                         json::defaulted("strikethrough", &S::strikethrough), json::defaulted("code", &S::code),
                         json::optional("color", &S::color), json::optional("background", &S::background))
      .objects_only();
}

template <std::same_as<FormulaRichTextSpan> T>
auto json_description(json::Tag<T>) {
  using S = T;
  return json::record<S>("FormulaRichTextSpan", json::required("text", &S::text), json::optional("style", &S::style),
                         json::optional("href", &S::href))
      .objects_only();
}

}  // namespace quorex::formula

template <>
struct quorex::json::Write<quorex::formula::FormulaRichTextStyle>
    : quorex::json::RecordWrite<quorex::formula::FormulaRichTextStyle> {};
template <>
struct quorex::json::Write<quorex::formula::FormulaRichTextSpan>
    : quorex::json::RecordWrite<quorex::formula::FormulaRichTextSpan> {};

QX_JSON_READ_ONCE(quorex::formula::FormulaRichTextColor)
QX_JSON_READ_ONCE(quorex::formula::FormulaRichTextStyle)
QX_JSON_READ_ONCE(quorex::formula::FormulaRichTextSpan)
