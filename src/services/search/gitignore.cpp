/*
 * Turns ignore-file text into a pattern list and lets the last matching pattern decide about a
 * path. `parse` strips each line of its markers, keeps them as flags and picks the simplest
 * comparison that fits; `match` walks the list from the end and sends just the patterns of shape
 * Wild through `wildmatch`. Below that, `dowild` recurses at stars and uses the abort values of
 * `Wild` to end hopeless retries early. `core_excludes_file_setting` stands apart and reads one
 * key from config text.
 */
#include "services/search/gitignore.h"

#include <cctype>
#include <cstring>

namespace quorex::search {

namespace {

// NoMatch fails this starting point alone, so an enclosing star may retry one byte further on.
// AbortAll says no later start can help; AbortToStarStar says only a "**" that may cross the slash
// can go on.
enum class Wild { Match, NoMatch, AbortAll, AbortToStarStar };

// Takes an unsigned char because the <cctype> functions are undefined for the negative values a
// plain char can hold.
bool class_member(std::string_view name, unsigned char c) {
  if (name == "alnum") return std::isalnum(c);
  if (name == "alpha") return std::isalpha(c);
  if (name == "blank") return c == ' ' || c == '\t';
  if (name == "cntrl") return std::iscntrl(c);
  if (name == "digit") return std::isdigit(c);
  if (name == "graph") return std::isgraph(c);
  if (name == "lower") return std::islower(c);
  if (name == "print") return std::isprint(c);
  if (name == "punct") return std::ispunct(c);
  if (name == "space") return std::isspace(c);
  if (name == "upper") return std::isupper(c);
  if (name == "xdigit") return std::isxdigit(c);
  return false;
}

// One bracket expression starting after "["; `p` ends past its "]". AbortAll when unclosed or
// a character class name is unknown.
Wild match_class(std::string_view pat, std::size_t& p, unsigned char t) {
  bool negated = false;
  if (p < pat.size() && (pat[p] == '!' || pat[p] == '^')) {
    negated = true;
    ++p;
  }
  bool matched = false;
  // A "]" in first place is a member: "[]a]" matches "]" or "a".
  bool first = true;
  // Low end of a possible range, zero after a finished range or a named class. In "[a-c-e]" the
  // second "-" is therefore a plain member.
  unsigned char prev = 0;
  while (true) {
    if (p >= pat.size()) return Wild::AbortAll;
    unsigned char c = static_cast<unsigned char>(pat[p]);
    if (c == ']' && !first) {
      ++p;
      break;
    }
    first = false;
    if (c == '\\') {
      ++p;
      if (p >= pat.size()) return Wild::AbortAll;
      c = static_cast<unsigned char>(pat[p]);
      if (c == t) matched = true;
      prev = c;
      ++p;
      continue;
    }
    if (c == '-' && prev != 0 && p + 1 < pat.size() && pat[p + 1] != ']') {
      ++p;
      unsigned char hi = static_cast<unsigned char>(pat[p]);
      if (hi == '\\') {
        ++p;
        if (p >= pat.size()) return Wild::AbortAll;
        hi = static_cast<unsigned char>(pat[p]);
      }
      if (t <= hi && t >= prev) matched = true;
      prev = 0;
      ++p;
      continue;
    }
    if (c == '[' && p + 1 < pat.size() && pat[p + 1] == ':') {
      std::size_t end = pat.find(":]", p + 2);
      if (end == std::string_view::npos) return Wild::AbortAll;
      std::string_view name = pat.substr(p + 2, end - p - 2);
      static constexpr std::string_view kNames[] = {"alnum", "alpha", "blank", "cntrl", "digit", "graph",
                                                    "lower", "print", "punct", "space", "upper", "xdigit"};
      bool known = false;
      for (auto n : kNames) known = known || n == name;
      if (!known) return Wild::AbortAll;
      if (class_member(name, t)) matched = true;
      p = end + 2;
      prev = 0;
      continue;
    }
    if (c == t) matched = true;
    prev = c;
    ++p;
  }
  // Equal flags are a failure for plain and negated sets alike. The slash test comes on top, so
  // even "[!a]" cannot match "/".
  if (matched == negated || t == '/') return Wild::NoMatch;
  return Wild::Match;
}

Wild dowild(std::string_view pat, std::size_t p, std::string_view text, std::size_t t) {
  for (; p < pat.size(); ++p, ++t) {
    const char pc = pat[p];
    // Only a star can match nothing, so any other pattern character fails here for good. This also
    // guards the reads of text[t] in the cases below.
    if (t >= text.size() && pc != '*') return Wild::AbortAll;
    switch (pc) {
      case '\\':
        ++p;
        if (p >= pat.size()) return Wild::NoMatch;
        if (text[t] != pat[p]) return Wild::NoMatch;
        break;
      case '?':
        if (text[t] == '/') return Wild::NoMatch;
        break;
      case '*': {
        bool match_slash = false;
        if (p + 1 < pat.size() && pat[p + 1] == '*') {
          const std::size_t star = p;
          while (p + 1 < pat.size() && pat[p + 1] == '*') ++p;
          // "**" crosses folders only when it fills a whole component; in "a**b" it acts like a
          // single star.
          const bool after_slash = star == 0 || pat[star - 1] == '/';
          const std::size_t next = p + 1;
          const bool before_slash = next >= pat.size() || pat[next] == '/' ||
                                    (pat[next] == '\\' && next + 1 < pat.size() && pat[next + 1] == '/');
          if (after_slash && before_slash) {
            // "**/" may match no folder at all. When the rest cannot match here for want of
            // text, it cannot match further on either: stopping keeps runs of "**/" linear.
            if (next < pat.size() && pat[next] == '/') {
              const Wild none = dowild(pat, next + 1, text, t);
              if (none == Wild::Match || none == Wild::AbortAll) return none;
            }
            match_slash = true;
          }
        }
        ++p;
        if (p >= pat.size()) {
          if (!match_slash && text.find('/', t) != std::string_view::npos) return Wild::AbortToStarStar;
          return Wild::Match;
        }
        if (!match_slash && pat[p] == '/') {
          // A "*" before a slash can only end at the next slash, so the text position jumps there
          // without trying the bytes between.
          std::size_t slash = text.find('/', t);
          if (slash == std::string_view::npos) return Wild::AbortAll;
          t = slash;
          // The loop's increments step over the two slashes.
          break;
        }
        while (true) {
          if (t >= text.size()) break;
          Wild m = dowild(pat, p, text, t);
          if (m != Wild::NoMatch) {
            // Under a "**", an inner star's stop at a slash is not final: a later start may lie in
            // a deeper folder.
            if (!match_slash || m != Wild::AbortToStarStar) return m;
          } else if (!match_slash && text[t] == '/') {
            return Wild::AbortToStarStar;
          }
          ++t;
        }
        // The text ran out before any start worked, and an outer star moving on would leave even
        // less of it.
        return Wild::AbortAll;
      }
      case '[': {
        ++p;
        Wild m = match_class(pat, p, static_cast<unsigned char>(text[t]));
        if (m != Wild::Match) return m;
        --p;  // the loop steps past the "]"
        break;
      }
      default:
        if (text[t] != pc) return Wild::NoMatch;
        break;
    }
  }
  return t < text.size() ? Wild::NoMatch : Wild::Match;
}

// "**/**/" matches what one "**/" does; runs of such components become one.
std::string collapse_double_stars(std::string_view text) {
  std::string out;
  std::size_t at = 0;
  bool last_was_stars = false;
  while (at <= text.size()) {
    std::size_t end = text.find('/', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view component = text.substr(at, end - at);
    const bool stars = component == "**";
    if (!(stars && last_was_stars)) {
      if (at > 0) out += '/';
      out += component;
    }
    last_was_stars = stars;
    at = end + 1;
  }
  return out;
}

bool has_wildcard(std::string_view text) { return text.find_first_of("*?[\\") != std::string_view::npos; }

// Trailing spaces go unless the first of them is escaped by a backslash.
std::string_view trim_trailing_spaces(std::string_view line) {
  // Start of the current run of unescaped spaces. After "a\" and two spaces, the first is skipped
  // together with its backslash and only the second is cut.
  std::optional<std::size_t> last_space;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == ' ') {
      if (!last_space) last_space = i;
      continue;
    }
    last_space.reset();
    if (line[i] == '\\') {
      ++i;
      if (i >= line.size()) return line;
    }
  }
  return last_space ? line.substr(0, *last_space) : line;
}

}  // namespace

bool wildmatch(std::string_view pattern, std::string_view text) {
  return dowild(pattern, 0, text, 0) == Wild::Match;
}

IgnoreFile IgnoreFile::parse(std::string_view text) {
  IgnoreFile file;
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    // Tested on the raw line, so "\#x" passes; its backslash makes it a Wild pattern, and `dowild`
    // then takes the "#" literally.
    if (line.empty() || line.front() == '#') continue;
    line = trim_trailing_spaces(line);
    Pattern pattern;
    if (!line.empty() && line.front() == '!') {
      pattern.negated = true;
      line.remove_prefix(1);
    }
    if (!line.empty() && line.back() == '/') {
      pattern.dir_only = true;
      line.remove_suffix(1);
    }
    if (line.empty()) continue;
    // Decided after the trailing slash is gone but before the leading one goes: "build/" is tested
    // against names at any depth, "/build" and "src/build" against the relative path.
    pattern.anchored = line.find('/') != std::string_view::npos;
    if (line.front() == '/') line.remove_prefix(1);
    if (line.empty()) continue;
    if (!has_wildcard(line)) {
      pattern.shape = Shape::Literal;
    } else if (!pattern.anchored && line.front() == '*' && !has_wildcard(line.substr(1))) {
      // "*.log" is kept as ".log" and compared by ending. A lone "*" leaves an empty text, which
      // ends every name. Anchored patterns are excluded because their star must stop at slashes.
      pattern.shape = Shape::Suffix;
      line.remove_prefix(1);
    }
    pattern.text = collapse_double_stars(line);
    file.patterns_.push_back(std::move(pattern));
  }
  return file;
}

IgnoreVerdict IgnoreFile::match(std::string_view relative, std::string_view name, bool is_dir) const {
  // The first hit from the end decides: after "*.log" and "!keep.log", the name "keep.log" gives
  // Whitelist and "a.log" gives Ignore.
  for (auto it = patterns_.rbegin(); it != patterns_.rend(); ++it) {
    const Pattern& pattern = *it;
    if (pattern.dir_only && !is_dir) continue;
    const std::string_view subject = pattern.anchored ? relative : name;
    bool matched = false;
    switch (pattern.shape) {
      case Shape::Literal: matched = subject == pattern.text; break;
      case Shape::Suffix: matched = subject.ends_with(pattern.text); break;
      case Shape::Wild: matched = wildmatch(pattern.text, subject); break;
    }
    if (matched) return pattern.negated ? IgnoreVerdict::Whitelist : IgnoreVerdict::Ignore;
  }
  return IgnoreVerdict::None;
}

std::optional<std::string> core_excludes_file_setting(std::string_view config) {
  std::optional<std::string> found;
  bool in_core = false;
  while (!config.empty()) {
    std::size_t end = config.find('\n');
    std::string_view line = config.substr(0, end);
    config = end == std::string_view::npos ? std::string_view() : config.substr(end + 1);
    auto trim = [](std::string_view s) {
      while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
      while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
      return s;
    };
    line = trim(line);
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;
    if (line.front() == '[') {
      std::size_t close = line.find(']');
      std::string_view section = trim(line.substr(1, close == std::string_view::npos ? 0 : close - 1));
      std::string lower(section);
      for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      // The whole header text is compared, so a subsection such as [core "x"] does not count. An
      // unclosed header gives an empty section and switches `in_core` off.
      in_core = lower == "core";
      if (close == std::string_view::npos) continue;
      line = trim(line.substr(close + 1));
      if (line.empty()) continue;
    }
    if (!in_core) continue;
    std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    std::string key(trim(line.substr(0, eq)));
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (key != "excludesfile") continue;
    std::string_view raw = trim(line.substr(eq + 1));
    std::string value;
    // Inside quotes "#" and ";" are data; outside they start a comment.
    bool quoted = false;
    for (std::size_t i = 0; i < raw.size(); ++i) {
      char c = raw[i];
      if (c == '"') {
        quoted = !quoted;
      } else if (c == '\\' && i + 1 < raw.size()) {
        char e = raw[++i];
        value += e == 'n' ? '\n' : e == 't' ? '\t' : e;
      } else if (!quoted && (c == '#' || c == ';')) {
        break;
      } else {
        value += c;
      }
    }
    while (!value.empty() && std::isspace(static_cast<unsigned char>(value.back()))) value.pop_back();
    // A later assignment replaces an earlier one; without any, the result stays empty rather than
    // an empty string.
    found = value;
  }
  return found;
}

}  // namespace quorex::search
