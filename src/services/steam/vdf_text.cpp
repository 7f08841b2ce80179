/*
 * Turns Steam's key-value text into a tree of VdfValue in one forward pass. Tokens cuts the text
 * into braces and strings and drops comments, conditions and directives; object_body calls itself
 * for each nested object, and parse_vdf_text wraps the root pair. The depth limit bounds the
 * recursion and the token limit the work. quoted_values_after stands apart: it searches the raw
 * text without parsing, so it can find values in a text that the parser refuses.
 */
#include "services/steam/vdf_text.h"

#include "core/file_bytes.h"
#include "core/unicode.h"
#include "core/utf8.h"

namespace quorex::steam {

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

class Tokens {
 public:
  explicit Tokens(std::string_view text) : text_(text) {}

  enum class Kind { End, Open, Close, Text };
  struct Token {
    Kind kind;
    std::string text;
    bool quoted = false;
  };

  // A directive and the token after it (the file it names, never read) are passed over; a
  // directive standing where that token should be claims one more.
  Result<Token> next() {
    // Counts the tokens still to be dropped. In #base #include "a" "b" "k" it rises to 2, "a" and
    // "b" bring it back to 0, and "k" is returned.
    std::size_t operands = 0;
    while (true) {
      Token token = QX_TRY(raw_next());
      if (token.kind == Kind::End) return token;
      // A quoted "#base" is an ordinary string and may serve as a key.
      if (token.kind == Kind::Text && !token.quoted && (token.text == "#include" || token.text == "#base")) {
        ++operands;
        continue;
      }
      if (operands > 0) {
        --operands;
        continue;
      }
      return token;
    }
  }

 private:
  Result<Token> raw_next() {
    while (true) {
      skip_blank();
      if (at_ >= text_.size()) return Token{Kind::End, {}};
      // The end is tested first, so a text of exactly kVdfTokenLimit tokens still passes.
      if (++count_ > kVdfTokenLimit) return fail("too many tokens");
      const char c = text_[at_];
      if (c == '{' || c == '}') {
        ++at_;
        return Token{c == '{' ? Kind::Open : Kind::Close, {}};
      }
      if (c == '[') {
        // A platform condition: ignored wherever it stands.
        const auto end = text_.find(']', at_);
        if (end == std::string_view::npos) return fail("unterminated condition");
        at_ = end + 1;
        continue;
      }
      if (c == '"') return Token{Kind::Text, QX_TRY(quoted()), true};
      return Token{Kind::Text, bare()};
    }
  }

  void skip_blank() {
    while (at_ < text_.size()) {
      if (is_space(text_[at_])) {
        ++at_;
      } else if (text_.substr(at_, 2) == "//") {
        const auto end = text_.find('\n', at_);
        // A comment on the last line may have no newline and then runs to the end of the text.
        at_ = end == std::string_view::npos ? text_.size() : end + 1;
      } else {
        return;
      }
    }
  }

  Result<std::string> quoted() {
    ++at_;
    std::string out;
    while (at_ < text_.size()) {
      const char c = text_[at_++];
      if (c == '"') return out;
      // A backslash as the very last character has nothing to escape; it is kept, and the string
      // then fails as unterminated.
      if (c == '\\' && at_ < text_.size()) {
        const char e = text_[at_++];
        switch (e) {
          case '"': out += '"'; break;
          case '\\': out += '\\'; break;
          case 'n': out += '\n'; break;
          case 't': out += '\t'; break;
          default:
            // An unknown escape keeps its backslash, so both C:\Steam and C:\\Steam come out as
            // C:\Steam.
            out += '\\';
            out += e;
        }
        continue;
      }
      out += c;
    }
    return fail("unterminated string");
  }

  // Called on a character that is no space, brace or quote, so it takes at least one and the
  // tokenizer moves on. A slash pair or "[" inside the word does not end it: a//b is one token.
  std::string bare() {
    const auto start = at_;
    while (at_ < text_.size()) {
      const char c = text_[at_];
      if (is_space(c) || c == '{' || c == '}' || c == '"') break;
      ++at_;
    }
    return std::string(text_.substr(start, at_ - start));
  }

  std::string_view text_;
  std::size_t at_ = 0;
  std::size_t count_ = 0;
};

// Reads pairs up to the closing brace; the caller has taken the opening one. The end of the text
// fails in either place, so an unclosed object is refused rather than returned half filled.
Result<VdfObject> object_body(Tokens& tokens, int depth) {
  // The root object is depth 1, so 64 nested objects pass and the 65th fails.
  if (depth > kVdfDepthLimit) return fail("nesting too deep");
  VdfObject object;
  while (true) {
    auto key = QX_TRY(tokens.next());
    if (key.kind == Tokens::Kind::Close) return object;
    if (key.kind != Tokens::Kind::Text) return fail("expected a key");
    auto value = QX_TRY(tokens.next());
    if (value.kind == Tokens::Kind::Text) {
      object.entries.emplace_back(std::move(key.text), VdfValue{std::move(value.text)});
    } else if (value.kind == Tokens::Kind::Open) {
      object.entries.emplace_back(std::move(key.text), VdfValue{QX_TRY(object_body(tokens, depth + 1))});
    } else {
      return fail("expected a value");
    }
  }
}

}  // namespace

// The pointer leads into `entries` and holds only until they are changed or destroyed.
const VdfValue* VdfObject::find(std::string_view key) const {
  for (const auto& [name, value] : entries) {
    if (name == key) return &value;
  }
  return nullptr;
}

Result<VdfRoot> parse_vdf_text(std::string_view text) {
  Tokens tokens(text);
  auto key = QX_TRY(tokens.next());
  if (key.kind != Tokens::Kind::Text) return fail("expected the root key");
  auto value = QX_TRY(tokens.next());
  if (value.kind == Tokens::Kind::Text) return VdfRoot{std::move(key.text), VdfValue{std::move(value.text)}};
  if (value.kind != Tokens::Kind::Open) return fail("expected the root value");
  // The body first: a failure leaving from inside the braces would skip the key's destructor.
  auto body = QX_TRY(object_body(tokens, 1));
  return VdfRoot{std::move(key.text), VdfValue{std::move(body)}};
}

std::optional<std::string> read_utf8_file(const std::filesystem::path& path, std::size_t limit) {
  auto bytes = read_file_bytes(path, limit);
  if (!bytes || !is_valid_utf8(*bytes)) return std::nullopt;
  return std::move(*bytes);
}

std::optional<VdfRoot> read_vdf_file(const std::filesystem::path& path) {
  auto text = read_utf8_file(path, kVdfTextReadLimit);
  if (!text) return std::nullopt;
  auto root = parse_vdf_text(*text);
  if (!root) return std::nullopt;
  return std::move(*root);
}

const VdfValue* vdf_path(const VdfObject& object, std::initializer_list<std::string_view> keys) {
  const VdfObject* at = &object;
  const VdfValue* found = nullptr;
  for (auto key : keys) {
    if (at == nullptr) return nullptr;
    found = at->find(key);
    if (found == nullptr) return nullptr;
    // A string makes this null, which matters only if another key follows; the last step may
    // therefore be a string or an object.
    at = found->object();
  }
  return found;
}

std::vector<std::string_view> quoted_values_after(std::string_view text, std::string_view key, std::size_t most) {
  const std::string pattern = "\"" + std::string(key) + "\"";
  std::vector<std::string_view> out;
  std::size_t from = 0;
  while (out.size() < most) {
    const auto at = text.find(pattern, from);
    if (at == std::string_view::npos) break;
    // A failed match resumes one character on, because its closing quote may open the next:
    // "path"path" "x" gives x.
    from = at + 1;
    auto rest = text.substr(at + pattern.size());
    const auto space = leading_unicode_space(rest);
    if (space == 0 || space >= rest.size() || rest[space] != '"') continue;
    rest.remove_prefix(space + 1);
    const auto close = rest.find('"');
    if (close == std::string_view::npos) continue;
    // The views point into `text`, escapes left as written, and must not outlive it.
    out.push_back(rest.substr(0, close));
    // `rest` begins at the value, so this is the offset in `text` just past the closing quote.
    from = static_cast<std::size_t>(rest.data() - text.data()) + close + 1;
  }
  return out;
}

}  // namespace quorex::steam
