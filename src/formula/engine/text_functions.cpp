// The text functions: format, length, case, trim, search, repeat, substring, split and the
// four that take a regular expression.

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>

#include "core/unicode.h"
#include "formula/engine/arguments.h"
#include "formula/engine/builtins.h"

namespace quorex::formula {

namespace {

// Counts the bytes that don't continue a UTF-8 sequence, so "é", stored in two bytes, counts once.
// A combining mark is a character of its own.
std::size_t char_count(std::string_view text) {
  std::size_t n = 0;
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

// Byte offsets of each character start, plus the end.
std::vector<std::size_t> char_offsets(std::string_view text) {
  // "aé" gives 0, 1, 3. The list is one longer than the number of characters, and empty text gives
  // just 0, so any position up to and including the count can be looked up.
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) out.push_back(i);
  }
  out.push_back(text.size());
  return out;
}

ValueResult text_value(std::string text) { return make_text_value(std::move(text)); }
ValueResult boolean(bool b) { return FormulaValue{value::Boolean{b}}; }

ValueResult change_case(BuiltinArguments& args, BuiltinContext& ctx, bool upper) {
  std::string text = QX_TRY(text_argument(args[0], ctx.budget));
  // Charged before either path is chosen, because the case mapping can lengthen the text.
  QX_TRY_VOID(charge_construction_memory(ctx.budget, saturating_mul(3, text.size())));
  if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    // ASCII maps to ASCII alone in the root locale.
    for (char& c : text) {
      if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text_value(std::move(text));
  }
  // One character outside ASCII sends the whole text through ICU, whose full mapping may turn one
  // character into several: "ß" in upper case is "SS". The root locale keeps the result the same
  // whatever language the process runs in.
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(text);
  if (upper) {
    u.toUpper(icu::Locale::getRoot());
  } else {
    u.toLower(icu::Locale::getRoot());
  }
  std::string out;
  u.toUTF8String(out);
  return text_value(std::move(out));
}

// A list counts its items, text its characters and an empty value 0; anything else is measured by
// its text form. Text is counted in place, without the copy that the default case makes.
ValueResult length(const FormulaValue& value, BuiltinContext& ctx) {
  switch (value.index()) {
    case 0: return finite_number(0, "length");
    case 3: return finite_number(static_cast<double>(char_count(std::get<value::Text>(value).value)), "length");
    case 5: return finite_number(static_cast<double>(std::get<value::List>(value).items.size()), "length");
    default: {
      std::string text = QX_TRY(text_argument(value, ctx.budget));
      return finite_number(static_cast<double>(char_count(text)), "length");
    }
  }
}

ValueResult replace(BuiltinArguments& args, BuiltinContext& ctx, bool all) {
  std::string text = QX_TRY(text_argument(args[0], ctx.budget));
  std::string pattern = QX_TRY(regex_pattern_text(args[1], ctx.budget));
  std::string replacement = QX_TRY(text_argument(args[2], ctx.budget));
  // The order matters from here on: the pattern is compiled, the length of the result estimated
  // and charged, and only then is the result built. Both the estimate and the replacement get the
  // same all, so they concern the same matches.
  const FormulaRegex* re = QX_TRY(compile_formula_regex(pattern, ctx.budget, ctx.regex_cache));
  std::uint64_t estimate = QX_TRY(estimate_regex_replacement_length(*re, text, replacement, all));
  QX_TRY_VOID(charge_construction_memory(ctx.budget, estimate));
  return text_value(QX_TRY(formula_regex_replace(*re, text, replacement, all)));
}

// For a list it looks for an item equal to the second argument, not for text within the items. For
// anything else it searches the text form, where an empty search text is found at once and gives
// true.
ValueResult contains(BuiltinArguments& args, BuiltinContext& ctx) {
  if (const auto* list = std::get_if<value::List>(&args[0])) {
    for (const auto& item : list->items) {
      if (formula_values_eq(item, args[1])) return boolean(true);
    }
    return boolean(false);
  }
  std::string text = QX_TRY(text_argument(args[0], ctx.budget));
  std::string search = QX_TRY(text_argument(args[1], ctx.budget));
  return boolean(text.find(search) != std::string::npos);
}

ValueResult repeat(BuiltinArguments& args, BuiltinContext& ctx) {
  std::string text = QX_TRY(text_argument(args[0], ctx.budget));
  std::int64_t count = QX_TRY(integer_argument(args[1]));
  // The count needs a limit of its own: empty text makes 0 bytes however often it is repeated, so
  // the text limit alone would not bound the loop below.
  if (count > static_cast<std::int64_t>(kFormulaListLimit)) return fail(formula_errors::list_limit());
  if (count < 0) count = 0;
  // The size is worked out and tested before anything is reserved; a negative count has become 0
  // by now and gives empty text.
  std::uint64_t bytes = saturating_mul(text.size(), static_cast<std::uint64_t>(count));
  if (bytes > kFormulaTextLimit) return fail(formula_errors::text_limit());
  QX_TRY_VOID(charge_construction_memory(ctx.budget, bytes));
  std::string out;
  out.reserve(bytes);
  for (std::int64_t i = 0; i < count; ++i) out += text;
  return text_value(std::move(out));
}

// Positions count characters and are turned into byte offsets only for the cut, so a multi-byte
// character is never split. In "aéb" the offsets are 0, 1, 3, 4, and positions 1 to 2 take bytes 1
// up to 3, which is "é".
ValueResult substring(BuiltinArguments& args, BuiltinContext& ctx) {
  std::string text = QX_TRY(text_argument(args[0], ctx.budget));
  std::vector<std::size_t> offsets = char_offsets(text);
  std::size_t n = offsets.size() - 1;
  QX_TRY_VOID(charge_construction_memory(ctx.budget, saturating_mul(4, n)));
  std::size_t start = resolve_formula_position(QX_TRY(integer_argument(args[1])), n);
  std::size_t end = args.size() > 2 ? resolve_formula_position(QX_TRY(integer_argument(args[2])), n) : n;
  // Reversed bounds are swapped as in slice, so the byte length below can't wrap round. Equal
  // bounds give empty text.
  if (start > end) std::swap(start, end);
  std::string out = text.substr(offsets[start], offsets[end] - offsets[start]);
  QX_TRY_VOID(charge_construction_memory(ctx.budget, out.size()));
  return text_value(std::move(out));
}

// Finds the pieces as byte ranges first, so the list limit and the charge for the list are settled
// before any text is copied.
ValueResult split(BuiltinArguments& args, BuiltinContext& ctx) {
  std::string text = QX_TRY(text_argument(args[0], ctx.budget));
  std::string separator = QX_TRY(text_argument(args[1], ctx.budget));
  std::vector<std::pair<std::size_t, std::size_t>> pieces;  // byte ranges
  if (separator.empty()) {
    std::vector<std::size_t> offsets = char_offsets(text);
    // With an empty separator every character is a piece, and empty text has none. The loop may go
    // one piece past the limit, which is enough for the length check below to refuse the list
    // without a scan of the rest.
    for (std::size_t i = 0; i + 1 < offsets.size() && pieces.size() <= kFormulaListLimit; ++i) {
      pieces.emplace_back(offsets[i], offsets[i + 1]);
    }
  } else {
    std::size_t from = 0;
    while (pieces.size() <= kFormulaListLimit) {
      std::size_t at = text.find(separator, from);
      if (at == std::string::npos) {
        // The rest after the last separator is a piece even when empty: "a,b," gives "a", "b" and
        // "", and empty text gives one empty piece.
        pieces.emplace_back(from, text.size());
        break;
      }
      pieces.emplace_back(from, at);
      // The search resumes after the whole separator, so matches don't overlap: "aaa" split at
      // "aa" gives "" and "a". As the separator isn't empty here, each round moves forward.
      from = at + separator.size();
    }
  }
  QX_TRY_VOID(check_formula_list_length(pieces.size()));
  QX_TRY_VOID(charge_construction_memory(ctx.budget, saturating_mul(48, pieces.size())));
  std::vector<FormulaValue> items;
  items.reserve(pieces.size());
  for (auto [from, to] : pieces) {
    QX_TRY_VOID(charge_construction_memory(ctx.budget, to - from));
    items.push_back(QX_TRY(text_value(text.substr(from, to - from))));
  }
  return FormulaValue{value::List{std::move(items)}};
}

ValueResult test(BuiltinArguments& args, BuiltinContext& ctx) {
  std::string text = QX_TRY(text_argument(args[0], ctx.budget));
  std::string pattern = QX_TRY(regex_pattern_text(args[1], ctx.budget));
  const FormulaRegex* re = QX_TRY(compile_formula_regex(pattern, ctx.budget, ctx.regex_cache));
  return boolean(QX_TRY(formula_regex_is_match(*re, text)));
}

// Goes over the text twice: first to count the matches, so that an oversized list is refused
// before it is built, then to collect them. Each item is the text of a whole match; capture groups
// are not returned.
ValueResult match(BuiltinArguments& args, BuiltinContext& ctx) {
  std::string text = QX_TRY(text_argument(args[0], ctx.budget));
  std::string pattern = QX_TRY(regex_pattern_text(args[1], ctx.budget));
  const FormulaRegex* re = QX_TRY(compile_formula_regex(pattern, ctx.budget, ctx.regex_cache));
  // Counting up to one above the limit is enough to tell that the limit is passed.
  std::size_t count = QX_TRY(count_formula_matches(*re, text, kFormulaListLimit + 1));
  QX_TRY_VOID(check_formula_list_length(count));
  QX_TRY_VOID(charge_construction_memory(ctx.budget, saturating_mul(48, count)));
  std::vector<FormulaValue> items;
  // The callback can only answer whether to go on, so a failed charge is kept here and the walk
  // stopped.
  std::optional<FormulaError> error;
  QX_TRY_VOID(for_each_formula_match(*re, text, [&](const std::vector<std::string_view>& groups) {
    auto charged = charge_construction_memory(ctx.budget, groups[0].size());
    if (!charged) {
      error = charged.error();
      return false;
    }
    items.push_back(FormulaValue{value::Text{std::string(groups[0]), {}}});
    return true;
  }));
  // Without this test a walk cut short by the budget would return a partial list as if it were
  // complete.
  if (error) return fail(std::move(*error));
  return FormulaValue{value::List{std::move(items)}};
}

}  // namespace

// Works as the other dispatchers do: nullopt means the name isn't one of these, and arguments are
// indexed on the understanding that their count already fits.
std::optional<ValueResult> call_text_function(std::string_view name, BuiltinArguments& args, BuiltinContext& ctx) {
  if (name == "format") {
    return [&]() -> ValueResult { return text_value(QX_TRY(text_argument(args[0], ctx.budget))); }();
  }
  if (name == "length") return length(args[0], ctx);
  if (name == "lower") return change_case(args, ctx, false);
  if (name == "upper") return change_case(args, ctx, true);
  if (name == "trim") {
    return [&]() -> ValueResult {
      std::string text = QX_TRY(text_argument(args[0], ctx.budget));
      std::string trimmed(trim_unicode_space(text));
      QX_TRY_VOID(charge_construction_memory(ctx.budget, trimmed.size()));
      return text_value(std::move(trimmed));
    }();
  }
  if (name == "replace") return replace(args, ctx, false);
  if (name == "replaceAll") return replace(args, ctx, true);
  if (name == "contains") return contains(args, ctx);
  if (name == "startsWith" || name == "endsWith") {
    return [&]() -> ValueResult {
      std::string text = QX_TRY(text_argument(args[0], ctx.budget));
      std::string part = QX_TRY(text_argument(args[1], ctx.budget));
      // Compares bytes, with no folding of case; an empty part matches at either end.
      return boolean(name == "startsWith" ? text.starts_with(part) : text.ends_with(part));
    }();
  }
  if (name == "repeat") return repeat(args, ctx);
  if (name == "substring") return substring(args, ctx);
  if (name == "split") return split(args, ctx);
  if (name == "test") return test(args, ctx);
  if (name == "match") return match(args, ctx);
  return std::nullopt;
}

}  // namespace quorex::formula
