/*
 * Compiles formula patterns and runs tests, match counts and replacements with them.
 * `compile_formula_regex` checks each new pattern with RE2 and adds an ICU program only when the
 * syntax needs one; a null `icu` therefore means that RE2 does the matching. Counting, estimating
 * and replacing go through `for_each_formula_match`, which drives one `Searcher` over the text and
 * hides which engine is at work. Group counts and names come from the RE2 program even when ICU
 * matches. Group views point into the searched text, which must outlive them, and match offsets
 * are computed from those pointers.
 */
#include "formula/engine/formula_regex.h"

#include <algorithm>
#include <chrono>
#include <fmt/format.h>
#include <re2/re2.h>
#include <unicode/regex.h>
#include <unicode/utext.h>

#include "formula/engine/formula_regex_syntax.h"

namespace quorex::formula {

struct IcuFormulaRegex {
  std::unique_ptr<icu::RegexPattern> pattern;
};

namespace {

// RE2 gives two thirds of max_mem to the forward program and its automaton cache, so this
// keeps each of them within 262,144 bytes.
constexpr std::int64_t kRe2MaxMem = 262144 * 3 / 2;

// ICU's match steps are on the order of a millisecond; one operation (every match of one
// text) also ends at kIcuOperationTime. The backtracking stack is bounded like RE2's cache.
constexpr std::int32_t kIcuTimeLimit = 1000;
constexpr auto kIcuOperationTime = std::chrono::seconds(1);
constexpr std::int32_t kIcuStackLimit = 262144;

// Reads only the lead byte, so `pos` must be the start of a character: 0xC3 gives 2. At the end of
// the text it returns 1, which lets a caller step past the end and stop; a cut-off sequence is
// capped at the bytes left.
std::size_t utf8_length_at(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return 1;
  auto c = static_cast<unsigned char>(text[pos]);
  std::size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
  return std::min(len, text.size() - pos);
}

// A text searched by RE2 or, for an ICU pattern, by one matcher over the UTF-8 bytes, whose
// native indexes are the byte offsets.
class Searcher {
 public:
  Searcher(const FormulaRegex& re, std::string_view text) : re_(re), text_(text) {
    groups_ = re.re2->NumberOfCapturingGroups() + 1;
    if (!re.icu) return;
    UErrorCode status = U_ZERO_ERROR;
    utext_ = utext_openUTF8(nullptr, text.data(), static_cast<std::int64_t>(text.size()), &status);
    matcher_.reset(re.icu->pattern->matcher(status));
    if (U_SUCCESS(status)) {
      matcher_->reset(utext_);
      matcher_->setTimeLimit(kIcuTimeLimit, status);
      matcher_->setStackLimit(kIcuStackLimit, status);
      // The time limit above applies to a single search, so this deadline, set once per
      // `Searcher`, is what bounds many short matches over one text.
      deadline_ = std::chrono::steady_clock::now() + kIcuOperationTime;
      matcher_->setMatchCallback(&Searcher::in_time, this, status);
    }
    // A constructor cannot return the error, so it is kept here and reported by `next`.
    status_ = status;
  }
  ~Searcher() {
    // The matcher reads through `utext_`, so it is released first.
    matcher_.reset();
    if (utext_) utext_close(utext_);
  }
  Searcher(const Searcher&) = delete;
  Searcher& operator=(const Searcher&) = delete;

  int group_count() const { return groups_; }

  // The leftmost match at or after `pos`, with its groups; false when there is none.
  FormulaResult<bool> next(std::size_t pos, std::vector<std::string_view>& groups) {
    // Clears the views of the previous match; a group that takes no part in this one stays a view
    // with null data.
    groups.assign(static_cast<std::size_t>(groups_), std::string_view());
    if (!re_.icu) {
      std::vector<re2::StringPiece> pieces(static_cast<std::size_t>(groups_));
      re2::StringPiece whole(text_.data(), text_.size());
      // The whole text goes in with an offset, not its tail, so that `^` and `\b` still see what
      // stands before `pos`.
      if (!re_.re2->Match(whole, pos, text_.size(), re2::RE2::UNANCHORED, pieces.data(), groups_)) return false;
      for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (pieces[i].data()) groups[i] = std::string_view(pieces[i].data(), pieces[i].size());
      }
      return true;
    }
    UErrorCode status = status_;
    bool found = U_SUCCESS(status) && matcher_->find(static_cast<std::int64_t>(pos), status);
    if (U_FAILURE(status)) {
      return fail(formula_errors::regex(fmt::format("matching stopped at its limits ({})", u_errorName(status))));
    }
    if (!found) return false;
    int icu_groups = matcher_->groupCount();
    for (int i = 0; i < groups_ && i <= icu_groups; ++i) {
      std::int64_t start = matcher_->start64(i, status);
      std::int64_t end = matcher_->end64(i, status);
      if (U_SUCCESS(status) && start >= 0) {
        groups[static_cast<std::size_t>(i)] = text_.substr(static_cast<std::size_t>(start),
                                                           static_cast<std::size_t>(end - start));
      }
    }
    return true;
  }

 private:
  // Returning false makes ICU abandon the search with an error status, which `next` turns into a
  // failure rather than a missing match.
  static UBool in_time(const void* self, int32_t) {
    return std::chrono::steady_clock::now() < static_cast<const Searcher*>(self)->deadline_;
  }

  const FormulaRegex& re_;
  std::string_view text_;
  int groups_ = 1;
  UText* utext_ = nullptr;
  std::unique_ptr<icu::RegexMatcher> matcher_;
  std::chrono::steady_clock::time_point deadline_;
  UErrorCode status_ = U_ZERO_ERROR;
};

}  // namespace

FormulaResult<std::string> regex_pattern_text(const FormulaValue& pattern, FormulaConstructionBudget& budget) {
  std::string text = QX_TRY(formula_value_text(pattern, budget));
  if (text.size() > kFormulaRegexLimit) return fail(formula_errors::regex_limit());
  return text;
}

FormulaResult<const FormulaRegex*> compile_formula_regex(const std::string& pattern, FormulaConstructionBudget& budget,
                                                     FormulaRegexCache& cache) {
  // A cached pattern is free. A new one is charged before any compiling, and since a pattern that
  // fails is not stored, using it again charges it again.
  if (auto it = cache.find(pattern); it != cache.end()) return it->second.get();
  QX_TRY_VOID(charge_construction_memory(budget, 524288));
  QX_TRY_VOID(charge_construction_memory(budget, pattern.size() + 112));
  // RE2 checks the syntax and the limits even of a pattern that ICU matches.
  auto syntax = translate_formula_regex_syntax(pattern);
  if (!syntax) return fail(formula_errors::regex(syntax.error()));
  re2::RE2::Options options;
  options.set_log_errors(false);
  options.set_max_mem(kRe2MaxMem);
  auto compiled = std::make_shared<FormulaRegex>();
  compiled->re2 = std::make_unique<const re2::RE2>(syntax->re2, options);
  if (!compiled->re2->ok()) return fail(formula_errors::regex(compiled->re2->error()));
  if (syntax->needs_icu) {
    auto translated = translate_formula_regex_for_icu(pattern);
    if (!translated) return fail(formula_errors::regex(translated.error()));
    UParseError where;
    UErrorCode status = U_ZERO_ERROR;
    auto icu = std::make_shared<IcuFormulaRegex>();
    icu->pattern.reset(icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(*translated), 0, where, status));
    if (U_FAILURE(status)) {
      // The offset counts in the translated pattern, which can differ from the one passed in.
      return fail(formula_errors::regex(fmt::format("{} at offset {}", u_errorName(status), where.offset)));
    }
    compiled->icu = std::move(icu);
  }
  // Taken before the move below; the cache entry shares ownership of the object, so the pointer is
  // good while that entry exists.
  const FormulaRegex* out = compiled.get();
  cache.emplace(pattern, std::move(compiled));
  return out;
}

FormulaResult<bool> formula_regex_is_match(const FormulaRegex& re, std::string_view text) {
  if (!re.icu) {
    return re.re2->Match(re2::StringPiece(text.data(), text.size()), 0, text.size(), re2::RE2::UNANCHORED, nullptr,
                         0);
  }
  Searcher searcher(re, text);
  std::vector<std::string_view> groups;
  return searcher.next(0, groups);
}

// Visits matches from left to right without overlap until `visit` returns false, which ends the
// walk as a success. For `a*` over "baac" it visits the empty match at 0, then "aa" from 1 to 3;
// the empty match at 3 touches the previous end and is skipped, and the one at 4 is visited,
// giving three.
FormulaResult<void> for_each_formula_match(
    const FormulaRegex& re, std::string_view text,
    const std::function<bool(const std::vector<std::string_view>& groups)>& visit) {
  Searcher searcher(re, text);
  std::vector<std::string_view> groups;
  std::size_t pos = 0;
  std::size_t last_end = std::string_view::npos;
  // `<=` admits an empty match at the very end of the text; the step after it takes `pos` beyond
  // the size and ends the loop.
  while (pos <= text.size()) {
    if (!QX_TRY(searcher.next(pos, groups))) return {};
    auto start = static_cast<std::size_t>(groups[0].data() - text.data());
    std::size_t end = start + groups[0].size();
    if (start == end && start == last_end) {
      // An empty match where the previous match ended is skipped.
      pos = start + utf8_length_at(text, start);
      continue;
    }
    if (!visit(groups)) return {};
    last_end = end;
    // An empty match must move on by a whole character, or the next search would find it again or
    // start inside a multi-byte one.
    pos = start == end ? end + utf8_length_at(text, end) : end;
  }
  return {};
}

FormulaResult<std::size_t> count_formula_matches(const FormulaRegex& re, std::string_view text, std::size_t cap) {
  std::size_t count = 0;
  QX_TRY_VOID(for_each_formula_match(re, text, [&](const auto&) { return ++count < cap; }));
  return count;
}

FormulaResult<std::uint64_t> estimate_regex_replacement_length(const FormulaRegex& re, std::string_view text,
                                                               std::string_view replacement, bool all) {
  std::uint64_t r = 0;
  if (!replacement.empty()) {
    // A replacement with `$` gets an upper bound: each of its bytes is taken to yield at most the
    // whole text. `$0` over 10 bytes counts as 2 * 10 = 20.
    r = replacement.find('$') == std::string_view::npos
            ? replacement.size()
            : saturating_mul(replacement.size(), std::max<std::size_t>(text.size(), 1));
  }
  std::uint64_t estimate = text.size();
  bool too_long = false;
  QX_TRY_VOID(for_each_formula_match(re, text, [&](const std::vector<std::string_view>& groups) {
    estimate -= std::min<std::uint64_t>(estimate, groups[0].size());
    // Tested before adding, so the sum cannot wrap and the walk ends at the first match that
    // breaks the limit. For "aXbX" with each X replaced by "--" the estimate goes 4, 5, 6.
    if (saturating_add(estimate, r) > kFormulaTextLimit) {
      too_long = true;
      return false;
    }
    estimate += r;
    return all;
  }));
  if (too_long) return fail(formula_errors::text_limit());
  return estimate;
}

namespace {

bool is_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

void expand_replacement(const re2::RE2& re, std::string_view replacement, const std::vector<std::string_view>& groups,
                        std::string& out) {
  auto group_text = [&](std::string_view name) -> std::string_view {
    bool numeric = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (numeric) {
      // A longer index is treated as an absent group, which also keeps `std::stoul` within range.
      if (name.size() > 6) return {};
      std::size_t index = std::stoul(std::string(name));
      return index < groups.size() ? groups[index] : std::string_view();
    }
    const auto& named = re.NamedCapturingGroups();
    auto it = named.find(std::string(name));
    if (it == named.end()) return {};
    return groups[static_cast<std::size_t>(it->second)];
  };
  for (std::size_t i = 0; i < replacement.size(); ++i) {
    char c = replacement[i];
    if (c != '$' || i + 1 >= replacement.size()) {
      out += c;
      continue;
    }
    char next = replacement[i + 1];
    if (next == '$') {
      out += '$';
      ++i;
      continue;
    }
    if (next == '{') {
      std::size_t close = replacement.find('}', i + 2);
      if (close != std::string_view::npos) {
        std::string_view name = replacement.substr(i + 2, close - i - 2);
        if (!name.empty() && std::all_of(name.begin(), name.end(), is_name_char)) {
          out += group_text(name);
          i = close;
          continue;
        }
      }
      // With no closing brace or an unfit name only the `$` is copied here; the brace and the rest
      // follow as plain text.
      out += c;
      continue;
    }
    // Takes the longest run of name characters, so `$1a` asks for a group named 1a and yields
    // nothing without one, while `${1}a` gives group 1 and then an a.
    std::size_t end = i + 1;
    while (end < replacement.size() && is_name_char(replacement[end])) ++end;
    if (end == i + 1) {
      out += c;
      continue;
    }
    out += group_text(replacement.substr(i + 1, end - i - 1));
    i = end - 1;
  }
}

}  // namespace

FormulaResult<std::string> formula_regex_replace(const FormulaRegex& re, std::string_view text,
                                                 std::string_view replacement, bool all) {
  std::string out;
  std::size_t copied = 0;
  bool literal = replacement.find('$') == std::string_view::npos;
  QX_TRY_VOID(for_each_formula_match(re, text, [&](const std::vector<std::string_view>& groups) {
    auto start = static_cast<std::size_t>(groups[0].data() - text.data());
    // A view with null data has no usable offset; taking `copied` makes the gap below empty.
    if (groups[0].data() == nullptr) start = copied;
    out.append(text.substr(copied, start - copied));
    if (literal) {
      out.append(replacement);
    } else {
      expand_replacement(*re.re2, replacement, groups, out);
    }
    copied = start + groups[0].size();
    return all;
  }));
  // Adds the text after the last replaced match; without any match this copies the whole input.
  out.append(text.substr(copied));
  return out;
}

}  // namespace quorex::formula
