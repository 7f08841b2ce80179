/*
 * Builds the matcher for a search query and applies it to file names or to file content.
 * `build_search_matchers` chooses the builder by target; `name_matches` then tests one name in
 * memory, while `search_file_content` streams a file through `Buffer`, and through `Utf16Decoder`
 * where a byte order mark asks for it. Content is searched in blocks of complete lines, and the
 * first hit ends the read with a preview cut by `receive_content_match`. Simple and Glob name
 * searches ignore case by lowering both sides, so builder and matcher have to fold alike.
 */
#include "services/search/matchers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <re2/re2.h>

#include "core/io_error.h"
#include "core/unicode.h"
#include "core/utf8.h"

namespace quorex::search {

namespace {

constexpr std::size_t kReadChunk = std::size_t{256} << 10;
constexpr std::size_t kPreviewCharacters = 240;

// Logging is off because a bad pattern is reported through ok() and error() by the builders.
RE2::Options quiet_options() {
  RE2::Options options;
  options.set_log_errors(false);
  options.set_encoding(RE2::Options::EncodingUTF8);
  return options;
}

std::string lower(std::string_view text, bool case_sensitive) {
  return case_sensitive ? std::string(text) : to_lower_full(text);
}

// Does not check for surrogates; `Utf16Decoder` replaces them before calling. U+20AC, for example,
// takes the three-byte branch and becomes E2 82 AC.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// UTF-16 to UTF-8, fed piece by piece; unpaired surrogates and an odd last byte give U+FFFD.
class Utf16Decoder {
 public:
  explicit Utf16Decoder(bool big_endian) : big_endian_(big_endian) {}

  void feed(std::string_view bytes, std::string& out) {
    std::size_t i = 0;
    // The last piece ended in the middle of a code unit, so its byte is joined with the first one
    // of this piece.
    if (odd_) {
      if (bytes.empty()) return;
      unit(pair(*odd_, static_cast<unsigned char>(bytes[0])), out);
      odd_.reset();
      i = 1;
    }
    for (; i + 1 < bytes.size(); i += 2) {
      unit(pair(static_cast<unsigned char>(bytes[i]), static_cast<unsigned char>(bytes[i + 1])), out);
    }
    if (i < bytes.size()) odd_ = static_cast<unsigned char>(bytes[i]);
  }

  // Has to follow the last `feed`: a half pair or half unit still waiting is written out only
  // here.
  void finish(std::string& out) {
    if (high_) append_utf8(out, 0xFFFD);
    if (odd_) append_utf8(out, 0xFFFD);
    high_.reset();
    odd_.reset();
  }

 private:
  char16_t pair(unsigned char a, unsigned char b) const {
    return static_cast<char16_t>(big_endian_ ? (a << 8) | b : (b << 8) | a);
  }

  void unit(char16_t u, std::string& out) {
    if (high_) {
      if (u >= 0xDC00 && u <= 0xDFFF) {
        // D83D followed by DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        append_utf8(out, 0x10000 + ((static_cast<char32_t>(*high_) - 0xD800) << 10) + (u - 0xDC00));
        high_.reset();
        return;
      }
      // The waiting high half had no partner. The current unit is still handled below, so nothing
      // after the break is lost.
      append_utf8(out, 0xFFFD);
      high_.reset();
    }
    if (u >= 0xD800 && u <= 0xDBFF) {
      high_ = u;
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      append_utf8(out, 0xFFFD);
    } else {
      append_utf8(out, u);
    }
  }

  bool big_endian_;
  // High surrogate waiting for its low half, which may come with the next piece.
  std::optional<char16_t> high_;
  // First byte of a code unit that a piece boundary cut in two.
  std::optional<unsigned char> odd_;
};

// Owns the file descriptor and closes it on every way out of the search. Copying is ruled out
// because two owners would close it twice; a negative value from a failed open is left alone.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// A growable byte buffer that is never zero-filled.
class Buffer {
 public:
  char* data() { return data_.get(); }
  std::size_t size() const { return size_; }
  // Makes room without changing the size. It may move the storage, so pointers from `data()` and
  // `tail()` must be fetched again afterwards. Doubling keeps the copying cheap as a long line
  // builds up.
  void reserve_tail(std::size_t more) {
    if (size_ + more <= capacity_) return;
    std::size_t capacity = std::max(capacity_ * 2, size_ + more);
    auto grown = std::make_unique_for_overwrite<char[]>(capacity);
    if (size_ > 0) std::memcpy(grown.get(), data_.get(), size_);
    data_ = std::move(grown);
    capacity_ = capacity;
  }
  char* tail() { return data_.get() + size_; }
  // Counts bytes already written at `tail()`; the room must have been reserved before, as nothing
  // is checked here.
  void grow(std::size_t n) { size_ += n; }
  void shrink_to(std::size_t n) { size_ = n; }
  void drop_front(std::size_t n) {
    // Source and target overlap, which memcpy does not allow.
    std::memmove(data_.get(), data_.get() + n, size_ - n);
    size_ -= n;
  }
  void append(std::string_view bytes) {
    reserve_tail(bytes.size());
    std::memcpy(tail(), bytes.data(), bytes.size());
    size_ += bytes.size();
  }
  void erase_front_bytes(std::size_t n) { drop_front(n); }

 private:
  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// May return fewer bytes than asked for; only zero means the end of the file. A read interrupted
// by a signal is repeated.
Result<std::size_t> read_some(int fd, char* into, std::size_t size, const std::string& path) {
  while (true) {
    ssize_t n = ::read(fd, into, size);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno == EINTR) continue;
    return fail(io_error_text(std::error_code(errno, std::system_category())) + ": " + path);
  }
}

}  // namespace

Result<std::string> compile_glob(std::string_view glob) {
  // The "s" flag lets "." match a line end too, which a file name may contain. "*.tx?" becomes
  // "(?s:.*\.tx.)"; unlike in `wildmatch`, a star here also matches "/".
  std::string out = "(?s:";
  std::size_t i = 0;
  auto quote = [](std::string_view piece) { return RE2::QuoteMeta(re2::StringPiece(piece.data(), piece.size())); };
  auto char_length = [&](std::size_t at) {
    unsigned char c = static_cast<unsigned char>(glob[at]);
    // Length of a UTF-8 character from its lead byte, cut to what is left so that a truncated
    // sequence cannot run past the end.
    std::size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    return std::min(n, glob.size() - at);
  };
  while (i < glob.size()) {
    char c = glob[i];
    if (c == '*') {
      out += ".*";
      ++i;
    } else if (c == '?') {
      out += '.';
      ++i;
    } else if (c == '\\') {
      if (i + 1 >= glob.size()) return fail(std::string("dangling '\\'"));
      std::size_t n = char_length(i + 1);
      out += quote(glob.substr(i + 1, n));
      i += 1 + n;
    } else if (c == '[') {
      std::size_t j = i + 1;
      std::string set = "[";
      if (j < glob.size() && glob[j] == '!') {
        set += '^';
        ++j;
      }
      // A "]" in first place is a member, so "[]a]" becomes "[\]a]".
      bool first = true;
      bool closed = false;
      while (j < glob.size()) {
        char d = glob[j];
        if (d == ']' && !first) {
          closed = true;
          ++j;
          break;
        }
        first = false;
        // A "-" stays a range sign only with a member on each side. At the start or just before
        // "]" it falls through and is escaped as a plain character.
        if (d == '-' && set.back() != '[' && set.back() != '^' && j + 1 < glob.size() && glob[j + 1] != ']') {
          set += '-';
          ++j;
          continue;
        }
        std::size_t n = char_length(j);
        std::string_view member = glob.substr(j, n);
        if (n == 1 && std::string_view("\\^[]-").find(d) != std::string_view::npos) set += '\\';
        set += member;
        j += n;
      }
      if (!closed) return fail(std::string("unclosed character class; missing ']'"));
      out += set + "]";
      i = j;
    } else {
      std::size_t n = char_length(i);
      out += quote(glob.substr(i, n));
      i += n;
    }
  }
  out += ")";
  return out;
}

Result<NameMatcher> build_name_matcher(const std::string& text, SearchMode mode, bool case_sensitive) {
  NameMatcher matcher;
  matcher.case_sensitive = case_sensitive;
  switch (mode) {
    case SearchMode::Simple:
      matcher.kind = NameMatcher::Kind::Simple;
      matcher.needle = lower(text, case_sensitive);
      return matcher;
    case SearchMode::Glob: {
      matcher.kind = NameMatcher::Kind::Glob;
      // The glob is lowered before it is compiled, and `name_matches` lowers the name in the same
      // way.
      auto pattern = compile_glob(lower(text, case_sensitive));
      if (!pattern) return fail("Invalid glob pattern: " + pattern.error());
      matcher.regex = std::make_shared<RE2>(*pattern, quiet_options());
      if (!matcher.regex->ok()) return fail("Invalid glob pattern: " + matcher.regex->error());
      return matcher;
    }
    case SearchMode::Regex: {
      matcher.kind = NameMatcher::Kind::Regex;
      // The flag is used instead of lowering the text, which would turn "\W" into "\w" and change
      // its meaning.
      matcher.regex = std::make_shared<RE2>(case_sensitive ? text : "(?i)" + text, quiet_options());
      if (!matcher.regex->ok()) return fail("Invalid regex pattern: " + matcher.regex->error());
      return matcher;
    }
  }
  return fail(std::string("unknown search mode"));
}

Result<ContentMatcher> build_content_matcher(const std::string& text, SearchMode mode, bool case_sensitive) {
  RE2::Options options = quiet_options();
  // Keeps a match within one line; `search_file_content` relies on this when it widens a match to
  // its line.
  options.set_never_nl(true);
  options.set_case_sensitive(case_sensitive);
  // Outside Regex mode the text is searched for as it stands: a Glob query "a*b" looks for those
  // three characters.
  const std::string pattern = mode == SearchMode::Regex ? text : RE2::QuoteMeta(text);
  ContentMatcher matcher;
  // Multi-line: "^" and "$" at every line's ends.
  matcher.line = std::make_shared<RE2>("(?m)" + pattern, options);
  if (!matcher.line->ok()) {
    RE2 alone(pattern, options);  // its message, without the flag added here
    return fail(alone.ok() ? matcher.line->error() : alone.error());
  }
  return matcher;
}

Result<SearchMatchers> build_search_matchers(const SearchQuery& query, bool has_text) {
  SearchMatchers matchers;
  if (!has_text) return matchers;
  if (query.target == SearchTarget::Content) {
    matchers.content = QX_TRY(build_content_matcher(query.text, query.mode, query.caseSensitive));
  } else {
    matchers.name = QX_TRY(build_name_matcher(query.text, query.mode, query.caseSensitive));
  }
  return matchers;
}

bool name_matches(const NameMatcher& matcher, std::string_view name) {
  switch (matcher.kind) {
    case NameMatcher::Kind::Simple: {
      if (matcher.case_sensitive) return name.find(matcher.needle) != std::string_view::npos;
      return to_lower_full(name).find(matcher.needle) != std::string::npos;
    }
    case NameMatcher::Kind::Glob: {
      const std::string candidate = lower(name, matcher.case_sensitive);
      // A glob must cover the whole name: "*.txt" takes "a.txt" but not "a.txt.bak". A regex may
      // match anywhere in it.
      return RE2::FullMatch(candidate, *matcher.regex);
    }
    case NameMatcher::Kind::Regex:
      return RE2::PartialMatch(re2::StringPiece(name.data(), name.size()), *matcher.regex);
  }
  return false;
}

bool receive_content_match(ContentMatchPreview& receiver, std::string_view line, std::optional<std::uint64_t> number) {
  // Only the first match is kept; later calls leave the receiver unchanged.
  if (receiver.found) return false;
  receiver.line_number = number.value_or(0);
  std::string text = to_utf8_lossy(line);
  while (!text.empty() && text.back() == '\n') text.pop_back();
  while (!text.empty() && text.back() == '\r') text.pop_back();
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Continuation bytes are not counted, so the limit is in code points and the cut falls between
    // them. A text of exactly 240 stays whole; the 241st is replaced by an ellipsis.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (characters == kPreviewCharacters) {
      text.resize(i);
      text += "\xE2\x80\xA6";
      break;
    }
    ++characters;
  }
  receiver.preview = std::move(text);
  receiver.found = true;
  return false;
}

Result<std::optional<SearchMatchPreview>> search_file_content(const ContentMatcher& matcher, const std::string& path) {
  // O_NONBLOCK keeps the open from waiting on a pipe without a writer, and O_NOFOLLOW refuses a
  // symbolic link as the last component. The type is then checked on the open descriptor, so it
  // concerns the very file that is read.
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
  if (fd.get() < 0) return fail(io_error_text(std::error_code(errno, std::system_category())) + ": " + path);
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return fail("Not a regular file: " + path);

  const RE2& line_matcher = *matcher.line;
  Buffer buffer;
  std::optional<Utf16Decoder> utf16;
  std::string raw;
  std::string decoded;
  bool first = true;
  bool end = false;
  // Number of the first line still in the buffer, counted from 1.
  std::uint64_t line_base = 1;
  while (true) {
    // Where this round's bytes begin; the scan for a zero byte need not repeat older ones.
    std::size_t before = buffer.size();
    if (utf16) {
      raw.resize(kReadChunk);
      std::size_t n = QX_TRY(read_some(fd.get(), raw.data(), raw.size(), path));
      decoded.clear();
      if (n == 0) {
        end = true;
        utf16->finish(decoded);
      } else {
        utf16->feed(std::string_view(raw.data(), n), decoded);
      }
      buffer.append(decoded);
    } else {
      buffer.reserve_tail(kReadChunk);
      std::size_t n = QX_TRY(read_some(fd.get(), buffer.tail(), kReadChunk, path));
      buffer.grow(n);
      end = n == 0;
      if (first) {
        std::string_view head(buffer.data(), buffer.size());
        if (head.starts_with("\xEF\xBB\xBF")) {
          buffer.drop_front(3);
        } else if (head.starts_with("\xFF\xFE") || head.starts_with("\xFE\xFF")) {
          utf16.emplace(head[0] == '\xFE');
          decoded.clear();
          // `head` points into the buffer, so its text is decoded aside before the buffer is
          // emptied and refilled.
          utf16->feed(head.substr(2), decoded);
          buffer.shrink_to(0);
          buffer.append(decoded);
        }
        before = 0;
      }
    }
    first = false;
    if (buffer.size() > before) {
      // A zero byte ends the search there: what precedes it is still searched, the rest of the
      // file is not read.
      if (const void* nul = std::memchr(buffer.data() + before, '\0', buffer.size() - before)) {
        buffer.shrink_to(static_cast<std::size_t>(static_cast<const char*>(nul) - buffer.data()));
        end = true;
      }
    }
    std::size_t searchable = buffer.size();
    // Before the end, only text up to the last line end is searched. With "foo\nba" in the buffer,
    // "foo\n" is searched and "ba" waits for its remainder, so no match is lost at a chunk
    // boundary.
    if (!end) {
      const void* last = ::memrchr(buffer.data(), '\n', buffer.size());
      if (last == nullptr) {
        // Without this limit a file with no line ends would be gathered in memory whole.
        if (buffer.size() > kMaxLineBytes) return fail("Line longer than 64 MiB: " + path);
        continue;
      }
      searchable = static_cast<std::size_t>(static_cast<const char*>(last) - buffer.data()) + 1;
    }
    if (searchable > 0) {
      const char* data = buffer.data();
      re2::StringPiece text(data, searchable);
      re2::StringPiece found;
      if (line_matcher.Match(text, 0, searchable, RE2::UNANCHORED, &found, 1)) {
        std::size_t at = static_cast<std::size_t>(found.data() - data);
        // An empty match after the last line end is no line of its own.
        if (!(at == searchable && data[searchable - 1] == '\n')) {
          std::size_t start = at;
          while (start > 0 && data[start - 1] != '\n') --start;
          const void* stop = std::memchr(data + at, '\n', searchable - at);
          std::size_t finish = stop ? static_cast<std::size_t>(static_cast<const char*>(stop) - data) : searchable;
          std::uint64_t line = line_base + static_cast<std::uint64_t>(std::count(data, data + start, '\n'));
          ContentMatchPreview receiver;
          receive_content_match(receiver, std::string_view(data + start, finish - start), line);
          return SearchMatchPreview{receiver.line_number, std::move(receiver.preview)};
        }
      }
      // Must be counted before `drop_front`, which moves other bytes to where `data` points.
      line_base += static_cast<std::uint64_t>(std::count(data, data + searchable, '\n'));
      buffer.drop_front(searchable);
    }
    // An empty optional is a completed search without a match, distinct from the failures above.
    if (end) return std::optional<SearchMatchPreview>();
  }
}

}  // namespace quorex::search
