/*
 * Walks a formula pattern once, left to right, and rewrites it as RE2 syntax or, with `icu` set,
 * as ICU syntax. Each step reads at `pos`, appends to `out` and returns false once an error is
 * recorded, which ends the walk. Bracket classes and Unicode properties are evaluated to ICU code
 * point sets and written back as plain ranges, so both engines get the same members. For RE2 most
 * flags stay in the text; for ICU the flag stack decides how each construct is spelled. The RE2
 * pass also reports whether the pattern needs ICU to match.
 */
#include "formula/engine/formula_regex_syntax.h"

#include <algorithm>
#include <fmt/format.h>
#include <unicode/uniset.h>
#include <unicode/unistr.h>
#include <vector>

#include "formula/engine/formula_regex.h"

namespace quorex::formula {

namespace {

// Groups and classes share this limit: 250 open at once pass, the 251st fails. It also bounds the
// recursion between `char_class` and `class_item`.
constexpr std::size_t kNestingLimit = 250;
// Without brackets, so that \w and \W can wrap it as [ ] or [^ ]. It has to list the same
// categories as `perl_class`, or \w and [\w] would match different characters.
constexpr std::string_view kWordClass = "\\p{L}\\p{M}\\p{Nd}\\p{Pc}";
// Unicode White_Space.
constexpr std::string_view kSpaceClass =
    "\\x{9}-\\x{D}\\x{20}\\x{85}\\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}";

constexpr std::string_view kIcuWord = "[\\p{L}\\p{M}\\p{Nd}\\p{Pc}]";

using Set = icu::UnicodeSet;

// RE2 has no x or R, so these two never reach its text: x is used up while translating and R sends
// the pattern to ICU. The other four are passed on to RE2, but spelled out for ICU.
struct Flags {
  bool x = false;
  bool i = false;
  bool m = false;
  bool s = false;
  bool R = false;
  bool U = false;
};

// Into RE2 syntax, or with `icu` into ICU syntax where every flag is spelled out by hand.
struct Translator {
  std::string_view in;
  bool icu = false;
  std::size_t pos = 0;
  std::string out;
  // Never empty: the first entry belongs to the pattern outside all groups, and a stray ) does not
  // pop it, so `flags.back()` is valid throughout.
  std::vector<Flags> flags{Flags{}};  // the flags of each open group
  std::size_t depth = 0;
  std::string error;
  bool needs_icu = false;  // a word boundary or the R flag: RE2 cannot match it

  bool fail_with(std::string message) {
    // Keeps the first message, the one nearest the cause; the false result lets callers fail in
    // one statement.
    if (error.empty()) error = std::move(message);
    return false;
  }
  bool at_end() const { return pos >= in.size(); }
  // Past the end it yields '\0', so looking ahead needs no bounds check of its own.
  char peek(std::size_t ahead = 0) const { return pos + ahead < in.size() ? in[pos + ahead] : '\0'; }

  bool enter() {
    if (++depth > kNestingLimit) return fail_with(fmt::format("nesting exceeds the limit of {}", kNestingLimit));
    return true;
  }

  // One UTF-8 character starting at `pos`.
  char32_t take_char() {
    // Needs at least one byte left. The first byte gives the length, cut to what remains. For E2
    // 82 AC the length is 3, and 2, then 0x82, then 0x20AC build up in `cp`.
    auto c = static_cast<unsigned char>(in[pos]);
    std::size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    len = std::min(len, in.size() - pos);
    char32_t cp = len == 1 ? c : len == 2 ? c & 0x1F : len == 3 ? c & 0x0F : c & 0x07;
    for (std::size_t i = 1; i < len; ++i) cp = (cp << 6) | (static_cast<unsigned char>(in[pos + i]) & 0x3F);
    pos += len;
    return cp;
  }

  bool run() {
    while (!at_end()) {
      if (!atom()) return false;
    }
    return true;
  }

  bool atom() {
    char c = peek();
    // Applies outside classes only, since `char_class` reads its own characters and keeps spaces
    // and #. A comment stops before its newline, which the next call drops as white space.
    if (flags.back().x) {
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
        ++pos;
        return true;
      }
      if (c == '#') {
        while (!at_end() && peek() != '\n') ++pos;
        return true;
      }
    }
    switch (c) {
      case '\\': return escape_outside();
      case '[': {
        Set set;
        bool negated = false;
        if (!char_class(set, negated)) return false;
        emit_class(set, negated);
        return true;
      }
      case '(': return open_group();
      case ')':
        ++pos;
        out += ')';
        // Restores the flags from before the group: in (a(?i)b)c only b ignores case. An unmatched
        // ) is still copied, for RE2 to refuse.
        if (flags.size() > 1) flags.pop_back();
        if (depth > 0) --depth;
        return true;
      default: {
        // RE2 gives anchors, the dot and quantifiers the wanted meaning under the flags it was
        // passed, so for it the character is copied as it stands.
        if (icu) return icu_atom(c);
        std::size_t start = pos;
        take_char();
        out.append(in.substr(start, pos - start));
        return true;
      }
    }
  }

  // Anchors, the dot, quantifiers and literals as the flags in force mean them.
  bool icu_atom(char c) {
    const Flags& f = flags.back();
    switch (c) {
      case '.':
        ++pos;
        // Spelled out because ICU's own dot also stops at other line terminators, such as U+2028.
        out += f.s ? "[\\x{0}-\\x{10FFFF}]" : f.R ? "[^\\n\\r]" : "[^\\n]";
        return true;
      case '^':
        ++pos;
        // With m, the look-behind accepts the text start and any place after a line end. With R,
        // the second look-around refuses the place between \r and \n: in "a\r\nb" the anchor holds
        // at 0 and 3, not at 2.
        out += !f.m ? "\\A" : f.R ? "(?<![^\\n\\r])(?!(?<=\\r)\\n)" : "(?<![^\\n])";
        return true;
      case '$':
        ++pos;
        // \z and not $, because ICU's $ also matches before a final line end. With m and R,
        // "a\r\nb" has line ends at 1 and 4; the place inside \r\n is refused again.
        out += !f.m ? "\\z" : f.R ? "(?![^\\n\\r])(?!(?<=\\r)\\n)" : "(?![^\\n])";
        return true;
      case '|':
        ++pos;
        out += '|';
        return true;
      case '*':
      case '+':
      case '?':
        ++pos;
        out += c;
        greed_suffix();
        return true;
      case '{':
        // A brace that opens no repetition leaves the switch and becomes a literal, as in a{,3}.
        if (std::size_t end = repetition_end()) {
          out.append(in.substr(pos, end - pos));
          pos = end;
          greed_suffix();
          return true;
        }
        break;
      default: break;
    }
    // Literals are written as hex escapes, so ICU cannot read any of them as syntax.
    emit_literal(take_char());
    return true;
  }

  // {n}, {n,} or {n,m} at `pos`: the index after it, or 0 when the brace is a literal.
  std::size_t repetition_end() const {
    // For {2,5} at 0 the digits end at 2, the comma moves to 3, the digits end at 4 and the result
    // is 5. A real repetition ends past 0, which leaves 0 free to mean none.
    std::size_t i = pos + 1;
    auto digits = [&]() {
      std::size_t from = i;
      while (i < in.size() && in[i] >= '0' && in[i] <= '9') ++i;
      return i - from;
    };
    if (digits() == 0) return 0;
    if (i < in.size() && in[i] == ',') {
      ++i;
      digits();
    }
    return i < in.size() && in[i] == '}' ? i + 1 : 0;
  }

  void greed_suffix() {
    // Call right after writing a quantifier. The U flag swaps the meaning of the suffix: under U,
    // a* becomes a*? and a*? becomes a*.
    bool lazy = peek() == '?';
    if (lazy) ++pos;
    if (lazy != flags.back().U) out += '?';
  }

  void emit_literal(char32_t cp) {
    // Case folding goes through a one-character set, which `emit_class` widens: k becomes K, k and
    // the Kelvin sign.
    if (flags.back().i) {
      emit_class(Set(static_cast<UChar32>(cp), static_cast<UChar32>(cp)), false);
    } else {
      out += fmt::format("\\x{{{:X}}}", static_cast<std::uint32_t>(cp));
    }
  }

  bool open_group() {
    if (!enter()) return false;
    ++pos;
    if (peek() != '?') {
      out += '(';
      // The group starts with a copy of the flags, so changes inside it end at its parenthesis.
      flags.push_back(flags.back());
      return true;
    }
    // (?<name>…) is RE2's (?P<name>…); look-behind stays for RE2 to refuse. ICU gets a plain
    // group: the names are looked up through RE2, whose groups have the same numbers.
    bool angle = peek(1) == '<' && peek(2) != '=' && peek(2) != '!';
    if (angle || (icu && peek(1) == 'P' && peek(2) == '<')) {
      if (icu) {
        pos = in.find('>', pos) + 1;
        out += '(';
      } else {
        pos += 2;
        out += "(?P<";
      }
      flags.push_back(flags.back());
      return true;
    }
    // Scans ahead without moving `pos`, so a group that turns out not to hold flags can still be
    // copied from its start.
    std::size_t scan = pos + 1;
    std::string re2_flags;
    bool negate = false;
    Flags next = flags.back();
    while (scan < in.size() && in[scan] != ')' && in[scan] != ':') {
      char f = in[scan];
      bool on = !negate;
      switch (f) {
        case '-': negate = true; re2_flags += f; break;
        case 'x': next.x = on; break;
        case 'R':
          next.R = on;
          // Stays set even if a later group turns R off, since part of the pattern was under it.
          needs_icu = needs_icu || on;
          break;
        case 'i': next.i = on; re2_flags += f; break;
        case 'm': next.m = on; re2_flags += f; break;
        case 's': next.s = on; re2_flags += f; break;
        case 'U': next.U = on; re2_flags += f; break;
        default:
          // Not a flag group: (?:, (?P<, (?=… go to RE2 as written.
          out += "(?";
          ++pos;
          flags.push_back(flags.back());
          return true;
      }
      ++scan;
    }
    if (scan >= in.size()) return fail_with("missing closing ) of a flag group");
    // x and R are left out, which can strand the minus: (?i-x) gathers "i-" and becomes "i".
    if (!re2_flags.empty() && re2_flags.back() == '-') re2_flags.pop_back();
    // ICU is given no flags: each construct is written out under `flags`.
    if (icu) re2_flags.clear();
    bool scoped = in[scan] == ':';
    pos = scan + 1;
    if (scoped) {
      out += "(?" + re2_flags + ":";
      flags.push_back(next);
      return true;
    }
    // A bare (?i) has consumed its own parenthesis, so the level taken by `enter` is given back
    // and no entry is pushed. The new flags replace the current ones up to the end of the
    // enclosing group.
    --depth;
    if (!re2_flags.empty()) out += "(?" + re2_flags + ")";
    flags.back() = next;
    return true;
  }

  // A word boundary between Unicode word characters and the rest.
  void icu_word_boundary(bool at_boundary) {
    std::string w(kIcuWord);
    // A boundary has a word character on exactly one side, a non-boundary on both or neither. Text
    // ends count as non-word, because negative look-arounds succeed there: "ab" has boundaries at
    // 0 and 2, a non-boundary at 1.
    out += at_boundary ? "(?:(?<=" + w + ")(?!" + w + ")|(?<!" + w + ")(?=" + w + "))"
                       : "(?:(?<=" + w + ")(?=" + w + ")|(?<!" + w + ")(?!" + w + "))";
  }

  // \d, \w, \s and their negations as Unicode classes; \u{…} as \x{…}.
  bool escape_outside() {
    char e = peek(1);
    if (icu) {
      switch (e) {
        case 'b':
        case 'B':
          icu_word_boundary(e == 'b');
          pos += 2;
          return true;
        case 'A':
        case 'z':
          out.append(in.substr(pos, 2));
          pos += 2;
          return true;
        // Classes mean the same in both outputs, so they go on to the shared switch below. Other
        // escapes are reduced to one code point, which lets case folding apply to them.
        case 'd': case 'D': case 'w': case 'W': case 's': case 'S': case 'p': case 'P': case '\0':
          break;
        default: {
          char32_t cp;
          if (!escaped_char(cp)) return false;
          emit_literal(cp);
          return true;
        }
      }
    }
    // The escape itself is still copied below, so that RE2 can check the syntax of the whole
    // pattern.
    if (e == 'b' || e == 'B') needs_icu = true;
    switch (e) {
      // RE2's own \d, \w and \s know ASCII only, hence the Unicode classes.
      case 'd': out += "\\p{Nd}"; pos += 2; return true;
      case 'D': out += "\\P{Nd}"; pos += 2; return true;
      case 'w': out += "[" + std::string(kWordClass) + "]"; pos += 2; return true;
      case 'W': out += "[^" + std::string(kWordClass) + "]"; pos += 2; return true;
      case 's': out += "[" + std::string(kSpaceClass) + "]"; pos += 2; return true;
      case 'S': out += "[^" + std::string(kSpaceClass) + "]"; pos += 2; return true;
      case 'u': {
        pos += 2;
        char32_t cp;
        if (!braced_hex(cp)) return false;
        out += fmt::format("\\x{{{:X}}}", static_cast<std::uint32_t>(cp));
        return true;
      }
      case 'p':
      case 'P': {
        std::size_t start = pos;
        Set set;
        if (!property_class(set)) return false;
        (void)start;
        emit_class(set, false);
        return true;
      }
      case '\0': return fail_with("trailing backslash");
      default: {
        std::size_t start = pos;
        ++pos;
        // Takes a whole character, not a byte, so a multibyte one after the backslash is not
        // split.
        take_char();
        out.append(in.substr(start, pos - start));
        return true;
      }
    }
  }

  bool braced_hex(char32_t& cp) {
    if (peek() != '{') return fail_with("\\u must be followed by {hex digits}");
    std::size_t close = in.find('}', pos);
    // Allows one to eight digits: `close - pos` counts the opening brace too, so {1F600} gives 6.
    if (close == std::string_view::npos || close == pos + 1 || close - pos > 9) {
      return fail_with("invalid \\u{…} escape");
    }
    std::uint32_t v = 0;
    for (std::size_t i = pos + 1; i < close; ++i) {
      char h = in[i];
      int d = h >= '0' && h <= '9' ? h - '0' : h >= 'a' && h <= 'f' ? h - 'a' + 10 : h >= 'A' && h <= 'F' ? h - 'A' + 10 : -1;
      if (d < 0) return fail_with("invalid \\u{…} escape");
      v = v * 16 + static_cast<std::uint32_t>(d);
      // Checked after every digit, so `v` is small before each multiplication and cannot overflow.
      if (v > 0x10FFFF) return fail_with("\\u{…} escape beyond U+10FFFF");
    }
    pos = close + 1;
    cp = v;
    return true;
  }

  // \p{Name}, \pL, \P…, at `pos`; evaluated by ICU.
  bool property_class(Set& set) {
    bool negated = peek(1) == 'P';
    pos += 2;
    std::string name;
    if (peek() == '{') {
      std::size_t close = in.find('}', pos);
      if (close == std::string_view::npos) return fail_with("missing } of a Unicode class");
      name = std::string(in.substr(pos + 1, close - pos - 1));
      pos = close + 1;
    } else if (!at_end()) {
      name = std::string(1, peek());
      ++pos;
    }
    if (name.empty()) return fail_with("empty Unicode class name");
    // The name is pasted into a set expression, so characters such as ] or } that could end it
    // early are refused first. Names like Script=Greek pass.
    for (char c : name) {
      bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '=' ||
                c == ' ' || c == '-' || c == '.';
      if (!ok) return fail_with("invalid Unicode class name: " + name);
    }
    UErrorCode status = U_ZERO_ERROR;
    Set p(icu::UnicodeString::fromUTF8("[\\p{" + name + "}]"), status);
    if (U_FAILURE(status)) return fail_with("unknown Unicode class: " + name);
    if (negated) p.complement();
    set = p;
    return true;
  }

  // The status is not passed on, so give it only constant patterns that are known to parse.
  static Set icu_set(const char* pattern) {
    UErrorCode status = U_ZERO_ERROR;
    return Set(icu::UnicodeString(pattern, -1, US_INV), status);
  }

  void perl_class(char e, Set& set) {
    switch (e) {
      case 'd': set = icu_set("[\\p{Nd}]"); break;
      case 'D': set = icu_set("[\\P{Nd}]"); break;
      case 'w': set = icu_set("[\\p{L}\\p{M}\\p{Nd}\\p{Pc}]"); break;
      case 'W': set = icu_set("[^\\p{L}\\p{M}\\p{Nd}\\p{Pc}]"); break;
      case 's': set = icu_set("[\\p{White_Space}]"); break;
      default: set = icu_set("[\\P{White_Space}]"); break;
    }
  }

  bool ascii_class(std::string_view name, Set& set) {
    // [:^digit:] arrives as "^digit" and yields everything outside 0-9, non-ASCII characters
    // included.
    bool negated = !name.empty() && name[0] == '^';
    if (negated) name.remove_prefix(1);
    // Spaces are escaped because ICU ignores bare white space in a set pattern.
    static const std::pair<std::string_view, const char*> classes[] = {
        {"alnum", "[0-9A-Za-z]"}, {"alpha", "[A-Za-z]"},        {"ascii", "[\\u0000-\\u007F]"},
        {"blank", "[\\t\\ ]"},    {"cntrl", "[\\u0000-\\u001F\\u007F]"}, {"digit", "[0-9]"},
        {"graph", "[!-~]"},       {"lower", "[a-z]"},           {"print", "[\\ -~]"},
        {"punct", "[!-/\\:-@\\[-`\\{-~]"}, {"space", "[\\t\\n\\u000B\\f\\r\\ ]"}, {"upper", "[A-Z]"},
        {"word", "[0-9A-Za-z_]"}, {"xdigit", "[0-9A-Fa-f]"}};
    for (const auto& [n, p] : classes) {
      if (n == name) {
        set = icu_set(p);
        if (negated) set.complement();
        return true;
      }
    }
    return fail_with("unknown ASCII class: " + std::string(name));
  }

  // One member of a class: a character, a range, an escape class or a nested class.
  bool class_item(Set& set) {
    char c = peek();
    if (c == '[') {
      if (peek(1) == ':') {
        std::size_t close = in.find(":]", pos + 2);
        if (close != std::string_view::npos) {
          std::string_view name = in.substr(pos + 2, close - pos - 2);
          pos = close + 2;
          return ascii_class(name, set);
        }
      }
      bool negated = false;
      if (!char_class(set, negated)) return false;
      // A nested class is negated here, since the outer one combines finished sets. The outermost
      // class leaves its negation to `emit_class`.
      if (negated) set.complement();
      return true;
    }
    char32_t lo;
    if (c == '\\') {
      char e = peek(1);
      // A class escape returns at once and cannot begin a range: [\d-z] holds the digits, the
      // hyphen and z.
      if (e == 'd' || e == 'D' || e == 'w' || e == 'W' || e == 's' || e == 'S') {
        perl_class(e, set);
        pos += 2;
        return true;
      }
      if (e == 'p' || e == 'P') return property_class(set);
      if (!escaped_char(lo)) return false;
    } else {
      lo = take_char();
    }
    char32_t hi = lo;
    // The hyphen is a plain member before ], and part of the subtraction operator when doubled.
    // The size check is needed because `peek(1)` at the end gives '\0', which would pass as a
    // range end.
    if (peek() == '-' && peek(1) != ']' && peek(1) != '-' && pos + 1 < in.size()) {
      ++pos;
      if (peek() == '\\') {
        if (!escaped_char(hi)) return false;
      } else if (peek() == '[') {
        return fail_with("invalid class range");
      } else {
        hi = take_char();
      }
      if (hi < lo) return fail_with("invalid class range");
    }
    set = Set(static_cast<UChar32>(lo), static_cast<UChar32>(hi));
    return true;
  }

  bool escaped_char(char32_t& cp) {
    pos += 1;
    if (at_end()) return fail_with("trailing backslash");
    char e = peek();
    ++pos;
    switch (e) {
      case 'n': cp = '\n'; return true;
      case 't': cp = '\t'; return true;
      case 'r': cp = '\r'; return true;
      case 'f': cp = '\f'; return true;
      case 'v': cp = '\v'; return true;
      case 'a': cp = '\a'; return true;
      case 'u': return braced_hex(cp);
      case 'x': {
        if (peek() == '{') return braced_hex(cp);
        if (pos + 2 > in.size()) return fail_with("invalid \\x escape");
        std::uint32_t v = 0;
        for (int i = 0; i < 2; ++i) {
          char h = in[pos + static_cast<std::size_t>(i)];
          int d = h >= '0' && h <= '9' ? h - '0' : h >= 'a' && h <= 'f' ? h - 'a' + 10 : h >= 'A' && h <= 'F' ? h - 'A' + 10 : -1;
          if (d < 0) return fail_with("invalid \\x escape");
          v = v * 16 + static_cast<std::uint32_t>(d);
        }
        pos += 2;
        cp = v;
        return true;
      }
      default:
        // An unknown letter or digit is an error and not a silent literal; punctuation stands for
        // itself.
        if ((e >= 'a' && e <= 'z') || (e >= 'A' && e <= 'Z') || (e >= '0' && e <= '9')) {
          return fail_with(fmt::format("invalid escape \\{} in a class", e));
        }
        // Steps back to the first byte, as the escaped character may be several bytes long.
        --pos;
        cp = take_char();
        return true;
    }
  }

  // A bracket class at `pos`, with nesting and the && -- ~~ operations, evaluated to a set.
  bool char_class(Set& result, bool& negated) {
    // `operand` gathers the union of members up to the next operator, then `apply` folds it into
    // `acc`, strictly left to right. [a-z&&[^aeiou]] first makes `acc` a-z, then keeps the
    // consonants. Negation is only reported, for the caller to apply.
    if (!enter()) return false;
    ++pos;
    negated = false;
    if (peek() == '^') {
      negated = true;
      ++pos;
    }
    Set acc;
    Set operand;
    char op = 0;
    bool first = true;
    auto apply = [&]() {
      switch (op) {
        case 0: acc.addAll(operand); break;
        case '&': acc.retainAll(operand); break;
        case '-': acc.removeAll(operand); break;
        default: {
          // Symmetric difference: the common part is saved before `acc` grows. With {a,b} and
          // {b,c} it is {b}, and {a,c} remains.
          Set both = acc;
          both.retainAll(operand);
          acc.addAll(operand);
          acc.removeAll(both);
        }
      }
      operand.clear();
    };
    while (true) {
      if (at_end()) return fail_with("missing ] of a class");
      char c = peek();
      // A ] right after the opening, or after its ^, is a member: []a] holds ] and a.
      if (c == ']' && !first) {
        ++pos;
        break;
      }
      if ((c == '&' || c == '-' || c == '~') && peek(1) == c) {
        apply();
        op = c;
        pos += 2;
        first = false;
        continue;
      }
      Set item;
      if (first && c == ']') {
        ++pos;
        item = Set(']', ']');
      } else if (!class_item(item)) {
        return false;
      }
      operand.addAll(item);
      first = false;
    }
    // The last operand has no operator after it, so it is folded in here.
    apply();
    --depth;
    result = acc;
    return true;
  }

  void emit_class(Set set, bool negated) {
    // RE2 folds case itself through its i flag. The widening comes before negation, so [^k]
    // excludes K too; multi-character foldings cannot stand in a range and are dropped.
    if (icu && flags.back().i) {
      set.closeOver(USET_CASE_INSENSITIVE);
      set.removeAllStrings();
    }
    set.remove(0xD800, 0xDFFF);
    // Empty brackets are not valid syntax, so a class without members, like [a&&b], is written as
    // the negation of all characters, and its negation as all of them.
    if (set.isEmpty()) {
      out += negated ? "[\\x{0}-\\x{10FFFF}]" : "[^\\x{0}-\\x{10FFFF}]";
      return;
    }
    out += negated ? "[^" : "[";
    for (int32_t i = 0; i < set.getRangeCount(); ++i) {
      auto lo = static_cast<std::uint32_t>(set.getRangeStart(i));
      auto hi = static_cast<std::uint32_t>(set.getRangeEnd(i));
      out += fmt::format("\\x{{{:X}}}", lo);
      if (hi != lo) out += fmt::format("-\\x{{{:X}}}", hi);
    }
    out += ']';
  }
};

}  // namespace

Result<FormulaRegexSyntax> translate_formula_regex_syntax(std::string_view pattern) {
  Translator t;
  t.in = pattern;
  if (!t.run()) return fail(t.error);
  return FormulaRegexSyntax{std::move(t.out), t.needs_icu};
}

// Drops `needs_icu`; a caller that has to choose the engine needs the function above.
Result<std::string> translate_formula_regex(std::string_view pattern) {
  return QX_TRY(translate_formula_regex_syntax(pattern)).re2;
}

Result<std::string> translate_formula_regex_for_icu(std::string_view pattern) {
  Translator t;
  t.in = pattern;
  // The result already carries the effect of every flag, so it is to be compiled without ICU's own
  // match flags.
  t.icu = true;
  if (!t.run()) return fail(t.error);
  return std::move(t.out);
}

}  // namespace quorex::formula
