/*
 * Turns rich text runs into compact JSON and names their colours. A span writes its style, which
 * in turn writes its colours through `rich_text_color_name`. The same template code serves text,
 * measuring and tree output, through the instantiations at the end.
 */
#include "formula/rich_text.h"

namespace quorex::formula {

std::string_view rich_text_color_name(FormulaRichTextColor color) {
  // Indexed by the enum's value: `orange` is 3 and gives names[3]. A colour added to the enum
  // needs its name at the same position, or later colours get wrong names.
  static constexpr std::string_view names[] = {"default", "gray",   "brown", "orange", "yellow",
                                               "green",   "blue",   "purple", "pink",  "red"};
  return names[static_cast<int>(color)];
}

bool rich_text_spans_equal(const std::vector<FormulaRichTextSpan>& a, const std::vector<FormulaRichTextSpan>& b) {
  return a == b;
}

template <class W>
void write_json(W& w, FormulaRichTextColor color) {
  w.string(rich_text_color_name(color));
}

template <class W>
void write_json(W& w, const FormulaRichTextStyle& style) {
  w.begin_object();
  auto flag = [&](std::string_view key, bool set) {
    if (!set) return;
    w.key(key);
    w.boolean(true);
  };
  flag("bold", style.bold);
  flag("italic", style.italic);
  flag("underline", style.underline);
  flag("strikethrough", style.strikethrough);
  flag("code", style.code);
  if (style.color) {
    w.key("color");
    write_json(w, *style.color);
  }
  if (style.background) {
    w.key("background");
    write_json(w, *style.background);
  }
  w.end_object();
}

template <class W>
void write_json(W& w, const FormulaRichTextSpan& span) {
  w.begin_object();
  w.key("text");
  w.string(span.text);
  // A style that is present but has nothing set still writes "style":{}, which keeps it distinct
  // from no style.
  if (span.style) {
    w.key("style");
    write_json(w, *span.style);
  }
  if (span.href) {
    w.key("href");
    w.string(*span.href);
  }
  w.end_object();
}

QX_FORMULA_WRITERS(FormulaRichTextColor)
QX_FORMULA_WRITERS(const FormulaRichTextStyle&)
QX_FORMULA_WRITERS(const FormulaRichTextSpan&)

}  // namespace quorex::formula

QX_JSON_READER(quorex::formula::FormulaRichTextColor)
QX_JSON_READER(quorex::formula::FormulaRichTextStyle)
QX_JSON_READER(quorex::formula::FormulaRichTextSpan)
