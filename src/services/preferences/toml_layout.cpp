/*
 * Walks TOML text once, front to back, recording where statements and values stand rather than
 * what the values mean. Scanner::run reads one statement at a time: a header goes to open_table,
 * which selects the table that the following lines belong to, and a key/value line goes to
 * add_value, which files the value under that table. Both store the cursor p_ as an insertion
 * point, so the statement's line must be consumed before they run. has_prefix and end_of_subtree
 * then answer questions about a finished layout by comparing key paths.
 */
#include "services/preferences/toml_layout.h"

#include <algorithm>
#include <cstring>

#include <fmt/format.h>

namespace quorex::preferences {

// The pointer aims into the entries vector, so adding an entry to the same table can leave it
// dangling.
LayoutEntry* LayoutTable::find(std::string_view key) {
  for (auto& entry : entries) {
    if (entry.key == key) return &entry;
  }
  return nullptr;
}

// The size test comes first because std::equal reads as many elements of path as prefix holds.
// Whole segments are compared: {"a", "b"} has the prefix {"a"}, {"ab"} does not, and an empty
// prefix matches every path.
bool has_prefix(const std::vector<std::string>& path, const std::vector<std::string>& prefix) {
  return path.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), path.begin());
}

// The tables of a subtree may lie apart in the text. With `[a]`, `[b]` and `[a.c]` on three lines,
// the statements end at 4, 8 and 14, so {"a"} gives 14 and {"b"} gives 8. Elements of an array of
// tables share one path and count together.
std::size_t end_of_subtree(const LayoutDocument& doc, const std::vector<std::string>& path) {
  std::size_t end = 0;
  bool found = false;
  for (const auto& statement : doc.statements) {
    if (!has_prefix(statement.path, path)) continue;
    end = std::max(end, statement.lines.end);
    found = true;
  }
  // A path that no statement carries gives the end of the text.
  return found ? end : doc.text.size();
}

namespace {

// The lead byte marks the length and holds the top bits; each byte after it holds six more. U+00E9
// becomes C3 A9: 0xE9 >> 6 is 3, and 0xE9 & 0x3F is 0x29.
void append_utf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool is_bare_key_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Good for one run, since nothing resets the cursor. The scanner and the document it returns both
// hold a view of the caller's text, which must outlive them.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : t_(text) {}

  Result<LayoutDocument> run() {
    LayoutDocument doc;
    doc.text = t_;
    // Key lines before the first header belong to the root.
    current_ = &doc.root;
    bool root_has_lines = false;
    std::size_t first_header = std::string_view::npos;
    while (true) {
      skip_trivia();
      if (p_ >= t_.size()) break;
      // skip_trivia has already passed the indentation, so the start is moved back to cover it:
      // for `  a = 1` at the top of the text, p_ is 2 and start is 0.
      std::size_t start = line_start(p_);
      if (peek() == '[') {
        bool array = peek(1) == '[';
        p_ += array ? 2 : 1;
        skip_ws();
        auto path = QX_TRY(key_path(nullptr));
        skip_ws();
        QX_TRY_VOID(expect(array ? "]]" : "]"));
        QX_TRY_VOID(end_of_line());
        if (first_header == std::string_view::npos) first_header = start;
        doc.statements.push_back({{start, p_}, path, true});
        QX_TRY_VOID(open_table(doc.root, path, array));
      } else {
        TomlSpan key_span;
        auto key = QX_TRY(key_path(&key_span));
        skip_ws();
        QX_TRY_VOID(expect("="));
        skip_ws();
        LayoutEntry entry;
        entry.value = QX_TRY(value(&entry.inline_entries, &entry.inline_table));
        // Must run before the statement's range is taken, so that the range includes a trailing
        // comment and the newline.
        QX_TRY_VOID(end_of_line());
        entry.statement = {start, p_};
        // Statement paths are absolute: `b.c = 1` under `[a]` is stored as {"a", "b", "c"}, which
        // lets end_of_subtree match headers and key lines alike.
        std::vector<std::string> path = current_->path;
        path.insert(path.end(), key.begin(), key.end());
        doc.statements.push_back({{start, p_}, std::move(path), false});
        if (current_ == &doc.root) root_has_lines = true;
        QX_TRY_VOID(add_value(key, std::move(entry)));
      }
    }
    // If the root has key lines, add_value has already set the mark just past the last of them.
    if (!root_has_lines) doc.root.line_insert = root_anchor(first_header);
    doc.root_needs_gap = !root_has_lines && first_header != std::string_view::npos;
    return doc;
  }

 private:
  // Reads past the end give NUL, so lookahead tests need no bounds check of their own.
  char peek(std::size_t k = 0) const { return p_ + k < t_.size() ? t_[p_ + k] : '\0'; }

  Status problem(std::string_view what) const {
    return fail(fmt::format("cannot follow the TOML text at byte {}: {}", p_, what));
  }

  Status expect(std::string_view token) {
    if (t_.substr(p_, token.size()) != token) return problem(fmt::format("expected `{}`", token));
    p_ += token.size();
    return {};
  }

  // The search begins one byte before `at`, so for a newline the result is the start of the line
  // it ends. root_anchor relies on this to step back a line.
  std::size_t line_start(std::size_t at) const {
    std::size_t nl = at == 0 ? std::string_view::npos : t_.rfind('\n', at - 1);
    return nl == std::string_view::npos ? 0 : nl + 1;
  }

  void skip_ws() {
    while (peek() == ' ' || peek() == '\t') ++p_;
  }

  void skip_comment() {
    if (peek() != '#') return;
    while (p_ < t_.size() && t_[p_] != '\n') ++p_;
  }

  void skip_trivia() {
    while (true) {
      skip_ws();
      skip_comment();
      if (peek() == '\r' || peek() == '\n') {
        ++p_;
        continue;
      }
      return;
    }
  }

  // Anything but blanks, a comment and the line break is an error, so two statements cannot share
  // a line. On a last line without a newline, p_ stops at the size of the text.
  Status end_of_line() {
    skip_ws();
    skip_comment();
    if (peek() == '\r') ++p_;
    if (p_ >= t_.size()) return {};
    if (peek() != '\n') return problem("expected the end of the line");
    ++p_;
    return {};
  }

  // Just after the key statements of the root: before the first header and the comment
  // lines that sit directly above it, unless those comments open the file.
  std::size_t root_anchor(std::size_t first_header) const {
    if (first_header == std::string_view::npos) return t_.size();
    std::size_t anchor = first_header;
    // Each round takes in the line above while it is a comment. In "\n# c\n[a]\n" the header is at
    // 5, the comment line at 1 is taken in, and the blank line at 0 ends the walk with 1.
    while (anchor > 0) {
      std::size_t previous = line_start(anchor - 1);
      std::string_view line = t_.substr(previous, anchor - previous);
      std::size_t first = line.find_first_not_of(" \t");
      if (first == std::string_view::npos || line[first] != '#') break;
      anchor = previous;
    }
    return anchor == 0 ? first_header : anchor;
  }

  // Decodes the key so that `"a"`, `'a'` and `a` give the same path segment. A backslash starts an
  // escape only between double quotes.
  Result<std::string> quoted_key() {
    char quote = peek();
    ++p_;
    std::string out;
    while (true) {
      if (p_ >= t_.size() || t_[p_] == '\n') return fail(problem("unterminated key").error());
      char c = t_[p_];
      if (c == quote) {
        ++p_;
        return out;
      }
      if (quote == '"' && c == '\\') {
        char e = peek(1);
        p_ += 2;
        switch (e) {
          case 'b': out += '\b'; break;
          case 't': out += '\t'; break;
          case 'n': out += '\n'; break;
          case 'f': out += '\f'; break;
          case 'r': out += '\r'; break;
          case 'e': out += '\x1B'; break;
          case '"': out += '"'; break;
          case '\\': out += '\\'; break;
          case 'u':
          case 'U': {
            std::size_t digits = e == 'u' ? 4 : 8;
            if (p_ + digits > t_.size()) return fail(problem("short escape").error());
            auto cp = static_cast<std::uint32_t>(std::stoul(std::string(t_.substr(p_, digits)), nullptr, 16));
            p_ += digits;
            append_utf8(out, cp);
            break;
          }
          default: return fail(problem("unknown escape").error());
        }
        continue;
      }
      out += c;
      ++p_;
    }
  }

  Result<std::string> key_segment() {
    if (peek() == '"' || peek() == '\'') return quoted_key();
    std::size_t begin = p_;
    while (p_ < t_.size() && is_bare_key_char(t_[p_])) ++p_;
    if (p_ == begin) return fail(problem("expected a key").error());
    return std::string(t_.substr(begin, p_ - begin));
  }

  // Blanks around the dots are allowed and fall inside the span, those after the last segment do
  // not: `a . "b c" = 1` gives {"a", "b c"} and a span of 9 bytes.
  Result<std::vector<std::string>> key_path(TomlSpan* span) {
    std::size_t begin = p_;
    std::vector<std::string> path;
    while (true) {
      path.push_back(QX_TRY(key_segment()));
      std::size_t after = p_;
      skip_ws();
      if (peek() == '.') {
        ++p_;
        skip_ws();
        continue;
      }
      p_ = after;
      break;
    }
    if (span) *span = {begin, p_};
    return path;
  }

  // Finds the end of the string without decoding it. Three quotes must be seen to choose the
  // multi-line form, as two alone are an empty string.
  Status string_value() {
    char quote = peek();
    if (peek(1) == quote && peek(2) == quote) {
      p_ += 3;
      while (true) {
        if (p_ >= t_.size()) return problem("unterminated string");
        // Passing the backslash together with the next byte keeps an escaped quote from closing
        // the string.
        if (quote == '"' && t_[p_] == '\\') {
          p_ += 2;
          continue;
        }
        if (t_[p_] == quote && peek(1) == quote && peek(2) == quote) {
          p_ += 3;
          // Up to two quotes may belong to the content just before the closing three. In
          // `"""a"""""` the first three after the letter match, and the loop adds the other two to
          // the span.
          for (int extra = 0; extra < 2 && peek() == quote; ++extra) ++p_;
          return {};
        }
        ++p_;
      }
    }
    ++p_;
    while (true) {
      if (p_ >= t_.size() || t_[p_] == '\n') return problem("unterminated string");
      if (quote == '"' && t_[p_] == '\\') {
        p_ += 2;
        continue;
      }
      if (t_[p_] == quote) {
        ++p_;
        return {};
      }
      ++p_;
    }
  }

  // Elements are passed over, not recorded, hence the null arguments. Testing for `]` at the top
  // of each round covers both an empty array and a trailing comma.
  Status array_value() {
    ++p_;
    while (true) {
      skip_trivia();
      if (peek() == ']') {
        ++p_;
        return {};
      }
      QX_TRY_VOID(value(nullptr, nullptr));
      skip_trivia();
      if (peek() == ',') {
        ++p_;
        continue;
      }
      if (peek() == ']') {
        ++p_;
        return {};
      }
      return problem("expected `,` or `]`");
    }
  }

  Status inline_table(std::vector<InlineEntry>& entries) {
    ++p_;
    skip_trivia();
    if (peek() == '}') {
      ++p_;
      return {};
    }
    while (true) {
      InlineEntry entry;
      entry.key = QX_TRY(key_path(&entry.key_text));
      skip_ws();
      QX_TRY_VOID(expect("="));
      skip_ws();
      // Recursion fills entry.inner for a nested inline table, so this must precede the move into
      // entries.
      entry.value = QX_TRY(value(&entry.inner, &entry.value_inline_table));
      entries.push_back(std::move(entry));
      skip_trivia();
      if (peek() == ',') {
        ++p_;
        skip_trivia();
        if (peek() == '}') {
          ++p_;
          return {};
        }
        continue;
      }
      if (peek() == '}') {
        ++p_;
        return {};
      }
      return problem("expected `,` or `}`");
    }
  }

  bool at_delimiter() const {
    char c = peek();
    return p_ >= t_.size() || std::strchr(" \t\r\n,]}#", c) != nullptr;
  }

  Status scalar() {
    std::size_t begin = p_;
    while (!at_delimiter()) ++p_;
    std::string_view text = t_.substr(begin, p_ - begin);
    // A date and a time may be parted by a blank: 1979-05-27 07:32:00.
    bool date = text.size() == 10 && text[4] == '-' && text[7] == '-' && is_digit(text[0]) && is_digit(text[9]);
    // Two digits and a colon must follow the blank, so in `1979-05-27 # note` the value ends with
    // the date.
    if (date && peek() == ' ' && is_digit(peek(1)) && is_digit(peek(2)) && peek(3) == ':') {
      ++p_;
      while (!at_delimiter()) ++p_;
    }
    if (p_ == begin) return problem("expected a value");
    return {};
  }

  // The span runs from the first to the last byte of the value, without surrounding blanks or
  // comment. With null `entries` an inline table is still scanned, because its end has to be
  // found.
  Result<TomlSpan> value(std::vector<InlineEntry>* entries, bool* inline_table_out) {
    std::size_t begin = p_;
    char c = peek();
    if (c == '"' || c == '\'') {
      QX_TRY_VOID(string_value());
    } else if (c == '[') {
      QX_TRY_VOID(array_value());
    } else if (c == '{') {
      std::vector<InlineEntry> ignored;
      QX_TRY_VOID(inline_table(entries ? *entries : ignored));
      if (inline_table_out) *inline_table_out = true;
    } else {
      QX_TRY_VOID(scalar());
    }
    return TomlSpan{begin, p_};
  }

  // The table lives behind a unique_ptr, so the returned pointer, and current_ with it, stays
  // valid when the parent's entries vector grows.
  static LayoutTable* new_child(LayoutTable& parent, const std::string& key, LayoutTable::Kind kind) {
    LayoutEntry entry;
    entry.key = key;
    entry.kind = LayoutEntry::Kind::Table;
    entry.table = std::make_unique<LayoutTable>();
    entry.table->kind = kind;
    entry.table->path = parent.path;
    entry.table->path.push_back(key);
    LayoutTable* child = entry.table.get();
    parent.entries.push_back(std::move(entry));
    return child;
  }

  Result<LayoutTable*> descend(LayoutTable& table, const std::string& key) {
    LayoutEntry* entry = table.find(key);
    if (entry == nullptr) return new_child(table, key, LayoutTable::Kind::Implicit);
    // `[a.b]` after `[[a]]` belongs to the newest element. The list is not empty here, as
    // open_table adds an element right after creating such an entry.
    if (entry->kind == LayoutEntry::Kind::ArrayOfTables) return entry->elements.back().get();
    if (entry->kind == LayoutEntry::Kind::Table) return entry->table.get();
    return fail(problem(fmt::format("`{}` is not a table", key)).error());
  }

  Status open_table(LayoutTable& root, const std::vector<std::string>& path, bool array) {
    LayoutTable* table = &root;
    for (std::size_t i = 0; i + 1 < path.size(); ++i) table = QX_TRY(descend(*table, path[i]));
    const std::string& last = path.back();
    LayoutEntry* entry = table->find(last);
    if (array) {
      if (entry == nullptr) {
        LayoutEntry created;
        created.key = last;
        created.kind = LayoutEntry::Kind::ArrayOfTables;
        table->entries.push_back(std::move(created));
        // Fetched only after the push, which may have moved the vector's storage.
        entry = &table->entries.back();
      }
      auto element = std::make_unique<LayoutTable>();
      element->kind = LayoutTable::Kind::ArrayElement;
      element->path = path;
      current_ = element.get();
      entry->elements.push_back(std::move(element));
    } else if (entry == nullptr) {
      current_ = new_child(*table, last, LayoutTable::Kind::Header);
    } else if (entry->kind == LayoutEntry::Kind::Table) {
      // A table first known only through `[a.b]` is Implicit until its own `[a]` turns up.
      entry->table->kind = LayoutTable::Kind::Header;
      current_ = entry->table.get();
    } else {
      return problem(fmt::format("`{}` is not a table", last));
    }
    // With no keys yet, a new line goes directly below the header; add_value moves the mark on
    // with each key line.
    current_->line_insert = p_;
    return {};
  }

  // All segments but the last name tables. Under `[a]`, `b.c.d = 1` creates b with relative {"b"}
  // and c with relative {"b", "c"}, then files d as a value in c.
  Status add_value(const std::vector<std::string>& key, LayoutEntry entry) {
    LayoutTable* table = current_;
    std::vector<std::string> relative;
    for (std::size_t i = 0; i + 1 < key.size(); ++i) {
      relative.push_back(key[i]);
      LayoutEntry* existing = table->find(key[i]);
      if (existing == nullptr) {
        table = new_child(*table, key[i], LayoutTable::Kind::Dotted);
        table->relative = relative;
      } else if (existing->kind == LayoutEntry::Kind::Table) {
        table = existing->table.get();
      } else {
        return problem(fmt::format("`{}` is not a table", key[i]));
      }
      // Each table along the dotted key gets its mark just past this line, next to the keys it
      // already has.
      table->line_insert = p_;
    }
    entry.key = key.back();
    entry.kind = LayoutEntry::Kind::Value;
    table->entries.push_back(std::move(entry));
    current_->line_insert = p_;
    return {};
  }

  std::string_view t_;
  std::size_t p_ = 0;
  // The table opened by the latest header, or the root; owned by the document being built.
  LayoutTable* current_ = nullptr;
};

}  // namespace

Result<LayoutDocument> scan_layout(std::string_view text) { return Scanner(text).run(); }

}  // namespace quorex::preferences
