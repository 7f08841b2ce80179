// link, style and unstyle: rich text made and unmade.

#include "formula/engine/arguments.h"
#include "formula/engine/builtins.h"
#include "formula/engine/rich_text_join.h"
#include "formula/engine/url.h"

namespace quorex::formula {

namespace {

FormulaResult<std::string> validate_formula_link(const std::string& url, BuiltinContext& ctx) {
  // Charged before parsing, with saturating arithmetic so that a huge length cannot wrap to a
  // small charge. A 30-byte address costs 124.
  QX_TRY_VOID(charge_construction_memory(ctx.budget, saturating_add(64, saturating_mul(2, url.size()))));
  auto parsed = parse_absolute_url(url);
  if (!parsed) return fail(formula_errors::link_not_absolute());
  const std::string& s = parsed->scheme;
  if (s != "http" && s != "https" && s != "mailto" && s != "quorex") return fail(formula_errors::link_scheme_not_allowed());
  // Returns the address as the parser wrote it, which may differ from the argument's text.
  return std::move(parsed->href);
}

// The text of `value` as one span, charged its bytes and 56.
ValueResult single_span(const FormulaValue& value, std::optional<FormulaRichTextStyle> style,
                        std::optional<std::string> href, BuiltinContext& ctx) {
  std::string text;
  if (const auto* t = std::get_if<value::Text>(&value)) {
    text = t->value;
  } else {
    text = QX_TRY(text_argument(value, ctx.budget));
  }
  QX_TRY_VOID(charge_construction_memory(ctx.budget, text.size()));
  QX_TRY_VOID(charge_construction_memory(ctx.budget, 56));
  // The text is copied into the span and only then moved into the value, which holds it twice; the
  // order matters.
  std::vector<FormulaRichTextSpan> spans{{text, std::move(style), std::move(href)}};
  return FormulaValue{value::Text{std::move(text), std::move(spans)}};
}

ValueResult link(BuiltinArguments& args, BuiltinContext& ctx) {
  std::string url = QX_TRY(text_argument(args[1], ctx.budget));
  // Checked before the first argument is touched, so a refused address leaves its spans unchanged.
  std::string href = QX_TRY(validate_formula_link(url, ctx));
  if (auto* text = std::get_if<value::Text>(&args[0]); text && !text->spans.empty()) {
    for (auto& span : text->spans) {
      // Each span holds its own copy, so each is charged: three spans with a 20-byte address cost
      // 60. An earlier link is replaced, while the span's style stays.
      QX_TRY_VOID(charge_construction_memory(ctx.budget, href.size()));
      span.href = href;
    }
    return std::move(args[0]);
  }
  return single_span(args[0], std::nullopt, std::move(href), ctx);
}

FormulaResult<FormulaRichTextColor> style_color_from_token(std::string_view token) {
  static const std::pair<std::string_view, FormulaRichTextColor> colors[] = {
      {"default", FormulaRichTextColor::default_}, {"gray", FormulaRichTextColor::gray},
      {"grey", FormulaRichTextColor::gray},        {"brown", FormulaRichTextColor::brown},
      {"orange", FormulaRichTextColor::orange},    {"yellow", FormulaRichTextColor::yellow},
      {"green", FormulaRichTextColor::green},      {"blue", FormulaRichTextColor::blue},
      {"purple", FormulaRichTextColor::purple},    {"pink", FormulaRichTextColor::pink},
      {"red", FormulaRichTextColor::red}};
  for (auto [name, color] : colors) {
    // The comparison is exact, so the token must already be lower case.
    if (name == token) return color;
  }
  return fail(formula_errors::style_token(token));
}

FormulaResult<FormulaRichTextStyle> parse_style_tokens(BuiltinArguments& args, BuiltinContext& ctx) {
  FormulaRichTextStyle style;
  // Starts at 1 because the first argument is the text to style. Tokens add up, but a later colour
  // replaces an earlier one: "red", "blue" leaves blue, while a background is kept separately.
  for (std::size_t i = 1; i < args.size(); ++i) {
    std::string token = QX_TRY(text_argument(args[i], ctx.budget));
    QX_TRY_VOID(charge_construction_memory(ctx.budget, token.size()));
    for (char& c : token) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    }
    if (token == "b" || token == "bold") {
      style.bold = true;
    } else if (token == "i" || token == "italic") {
      style.italic = true;
    } else if (token == "u" || token == "underline") {
      style.underline = true;
    } else if (token == "s" || token == "strike" || token == "strikethrough") {
      style.strikethrough = true;
    } else if (token == "c" || token == "code") {
      style.code = true;
    } else if (token.size() >= 11 && token.ends_with("_background")) {
      // 11 is the length of "_background": "blue_background" has 15 characters, and the first 4
      // name the colour.
      style.background = QX_TRY(style_color_from_token(std::string_view(token).substr(0, token.size() - 11)));
    } else {
      // Whatever matched nothing above is tried as a colour, so this is also where an unknown
      // token fails.
      style.color = QX_TRY(style_color_from_token(token));
    }
  }
  return style;
}

ValueResult style(BuiltinArguments& args, BuiltinContext& ctx) {
  FormulaRichTextStyle added = QX_TRY(parse_style_tokens(args, ctx));
  if (auto* text = std::get_if<value::Text>(&args[0]); text && !text->spans.empty()) {
    // Text that already has spans keeps their boundaries and links; only the styles are merged,
    // the existing one passed first.
    for (auto& span : text->spans) span.style = merge_span_style(span.style, added);
    return std::move(args[0]);
  }
  return single_span(args[0], added, std::nullopt, ctx);
}

}  // namespace

// An empty optional means the name is not handled here, which differs from a held result that
// carries an error.
std::optional<ValueResult> call_link_style_function(std::string_view name, BuiltinArguments& args,
                                                    BuiltinContext& ctx) {
  if (name == "link") return link(args, ctx);
  if (name == "style") return style(args, ctx);
  if (name == "unstyle") {
    // The lambda gives `QX_TRY` a function returning `ValueResult` to leave on failure. Only the
    // text form is passed on, so spans are lost.
    return [&]() -> ValueResult { return make_text_value(QX_TRY(text_argument(args[0], ctx.budget))); }();
  }
  return std::nullopt;
}

}  // namespace quorex::formula
