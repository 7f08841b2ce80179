/*
 * Turns untrimmed text into a lower-case scheme and a normalized href, or into nothing when a rule
 * is broken. The text is cleaned, then cut from the outside in: scheme, fragment, query,
 * authority, path. A special scheme, or "//" after another scheme, leads to the host and port
 * steps; otherwise the rest is a rooted or an opaque path. Hosts go through percent decoding and
 * ICU before the IPv4 test, because the mapping can change which characters are present. The
 * pieces are appended to one string in URL order, with percent-encoding chosen by component.
 */
#include "formula/engine/url.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include <fmt/format.h>
#include <unicode/idna.h>

namespace quorex::formula {

namespace {

// These tests cover ASCII alone and ignore the locale, so bytes of a multi-byte UTF-8 character
// match none of them.
bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }
// The caller must have checked is_hex first; another character gives a meaningless number. 'B'
// becomes 'b' - 'a' + 10 = 11.
int hex_value(char c) { return is_digit(c) ? c - '0' : lower(c) - 'a' + 10; }

enum class EncodeSet { c0, fragment, query, special_query, path, userinfo };

// Tells whether a byte must be escaped in a given component. Controls, DEL and bytes above 0x7E
// are escaped in all the sets, and c0 stops there. The query, path and userinfo sets grow from one
// another, while fragment stands apart: it escapes '`', which query leaves, and leaves '#', which
// query escapes.
bool in_set(unsigned char c, EncodeSet set) {
  if (c < 0x20 || c > 0x7E) return true;
  if (set == EncodeSet::c0) return false;
  if (set == EncodeSet::fragment) return c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
  bool query = c == ' ' || c == '"' || c == '#' || c == '<' || c == '>';
  if (set == EncodeSet::query) return query;
  if (set == EncodeSet::special_query) return query || c == '\'';
  bool path = query || c == '?' || c == '`' || c == '{' || c == '}';
  if (set == EncodeSet::path) return path;
  return path || c == '/' || c == ':' || c == ';' || c == '=' || c == '@' || c == '[' || c == '\\' || c == ']' ||
         c == '^' || c == '|';
}

// Works byte by byte, so a UTF-8 "é" becomes "%C3%A9". '%' is in none of the sets, which keeps
// escapes already in the text: "%20" stays "%20" and is not turned into "%2520".
std::string encode(std::string_view text, EncodeSet set) {
  std::string out;
  for (unsigned char c : text) {
    if (in_set(c, set)) {
      out += fmt::format("%{:02X}", c);
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// A '%' without two hex digits after it is copied as it stands: "%41" gives "A", but "%4x" stays
// "%4x". The result may hold any byte, including NUL, so the caller has to check it afterwards.
std::string percent_decode(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && is_hex(text[i + 1]) && is_hex(text[i + 2])) {
      out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Special schemes get a host step in parse_absolute_url even without slashes, and '\' counts as
// '/' in them.
bool is_special(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" || scheme == "ftp" ||
         scheme == "file";
}

// No value means there is no port to leave out, which holds for "file" and for schemes that are
// not special.
std::optional<std::uint16_t> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

// One IPv4 part: decimal, 0x hex or leading-zero octal.
std::optional<std::uint64_t> ipv4_number(std::string_view part) {
  // An empty part, as in "1..2", is refused, while a bare "0x" passes the later test and counts as
  // 0. "0x7f" gives 127, "010" gives 8, and "08" is refused because 8 is no octal digit.
  if (part.empty()) return std::nullopt;
  int base = 10;
  if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
    part.remove_prefix(2);
    base = 16;
  } else if (part.size() >= 2 && part[0] == '0') {
    part.remove_prefix(1);
    base = 8;
  }
  if (part.empty()) return 0;
  std::uint64_t v = 0;
  for (char c : part) {
    int d;
    if (base == 16 && is_hex(c)) {
      d = hex_value(c);
    } else if (is_digit(c) && c - '0' < base) {
      d = c - '0';
    } else {
      return std::nullopt;
    }
    v = v * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(d);
    // The cap is above 256^4, the largest limit parse_ipv4 uses, and small enough that the next
    // multiplication by 16 cannot overflow 64 bits. Any number of digits can therefore be read.
    if (v > 0xFFFFFFFFFFull) v = 0xFFFFFFFFFFull;  // large enough to fail the range test
  }
  return v;
}

// Returns one part more than there are dots, so the result is never empty and callers may read
// back(). The parts are views into `host` and must not outlive it.
std::vector<std::string_view> split_dots(std::string_view host) {
  std::vector<std::string_view> parts;
  std::size_t from = 0;
  while (true) {
    std::size_t at = host.find('.', from);
    parts.push_back(host.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
    if (at == std::string_view::npos) break;
    from = at + 1;
  }
  return parts;
}

bool ends_in_number(std::string_view host) {
  auto parts = split_dots(host);
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  std::string_view last = parts.back();
  if (!last.empty() && std::all_of(last.begin(), last.end(), is_digit)) return true;
  if (last.size() >= 2 && last[0] == '0' && (last[1] == 'x' || last[1] == 'X')) {
    return std::all_of(last.begin() + 2, last.end(), is_hex);
  }
  return false;
}

std::optional<std::string> parse_ipv4(std::string_view host) {
  auto parts = split_dots(host);
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return std::nullopt;
  std::vector<std::uint64_t> numbers;
  for (auto part : parts) {
    auto n = ipv4_number(part);
    if (!n) return std::nullopt;
    numbers.push_back(*n);
  }
  // Each part but the last stands for one byte; the last one fills all the bytes that remain.
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
    if (numbers[i] > 255) return std::nullopt;
  }
  std::uint64_t limit = 1;
  for (std::size_t i = 0; i < 5 - numbers.size(); ++i) limit *= 256;
  if (numbers.back() >= limit) return std::nullopt;
  std::uint64_t address = numbers.back();
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
  return fmt::format("{}.{}.{}.{}", address >> 24, (address >> 16) & 255, (address >> 8) & 255, address & 255);
}

// Reads the text between the brackets into eight 16-bit pieces, then writes them back in shortest
// form. `piece` is the next slot to fill, and `compress` is the slot just after a "::", if one was
// seen.
std::optional<std::string> parse_ipv6(std::string_view input) {
  std::array<std::uint16_t, 8> pieces{};
  std::size_t piece = 0;
  std::optional<std::size_t> compress;
  std::size_t i = 0;
  // Reading past the end gives NUL, which matches none of the characters tested below, so the
  // steps need no bounds checks of their own.
  auto at = [&](std::size_t k) { return k < input.size() ? input[k] : '\0'; };
  // A leading colon is valid only as part of "::".
  if (at(0) == ':') {
    if (at(1) != ':') return std::nullopt;
    i = 2;
    compress = ++piece;
  }
  while (i < input.size()) {
    // "::" advances `piece` as well, so it stands for at least one zero piece: "1:2:3:4:5:6:7::8"
    // is refused here.
    if (piece == 8) return std::nullopt;
    if (at(i) == ':') {
      if (compress) return std::nullopt;
      ++i;
      compress = ++piece;
      continue;
    }
    std::uint32_t value = 0;
    std::size_t length = 0;
    while (length < 4 && is_hex(at(i))) {
      value = value * 16 + static_cast<std::uint32_t>(hex_value(at(i)));
      ++i;
      ++length;
    }
    if (at(i) == '.') {
      // A dotted IPv4 tail fills two pieces, so it can start no later than piece 6.
      if (length == 0 || piece > 6) return std::nullopt;
      // The first decimal number was already read as hex digits; step back and read it again in
      // base 10.
      i -= length;
      std::size_t seen = 0;
      while (i < input.size()) {
        std::optional<std::uint32_t> part;
        if (seen > 0) {
          if (at(i) == '.' && seen < 4) {
            ++i;
          } else {
            return std::nullopt;
          }
        }
        if (!is_digit(at(i))) return std::nullopt;
        while (is_digit(at(i))) {
          std::uint32_t d = static_cast<std::uint32_t>(at(i) - '0');
          // A digit after a leading zero is refused, so "01" is no valid part here, unlike in
          // parse_ipv4.
          if (part && *part == 0) return std::nullopt;
          part = part ? *part * 10 + d : d;
          if (*part > 255) return std::nullopt;
          ++i;
        }
        pieces[piece] = static_cast<std::uint16_t>(pieces[piece] * 256 + *part);
        ++seen;
        if (seen == 2 || seen == 4) ++piece;
      }
      if (seen != 4) return std::nullopt;
      break;
    }
    if (at(i) == ':') {
      ++i;
      // A single colon must be followed by something, so "1:" is refused; in "1::" the second
      // colon is handled at the top of the loop.
      if (i >= input.size()) return std::nullopt;
    } else if (i < input.size()) {
      return std::nullopt;
    }
    pieces[piece++] = static_cast<std::uint16_t>(value);
  }
  if (compress) {
    // Moves the pieces read after "::" to the end, last one first, leaving zeros in the gap. For
    // "1::2", compress is 2 and piece is 3, so one swap exchanges slots 7 and 2.
    std::size_t swaps = piece - *compress;
    piece = 7;
    while (piece != 0 && swaps > 0) {
      std::swap(pieces[piece], pieces[*compress + swaps - 1]);
      --piece;
      --swaps;
    }
  } else if (piece != 8) {
    return std::nullopt;
  }
  // The first longest run of two or more zero pieces is compressed.
  std::optional<std::size_t> run_start;
  // Starting at 1 with a strict comparison keeps a lone zero piece written as "0" and lets the
  // first of two equal runs win.
  std::size_t run_length = 1;
  for (std::size_t k = 0; k < 8;) {
    if (pieces[k] != 0) {
      ++k;
      continue;
    }
    std::size_t end = k;
    while (end < 8 && pieces[end] == 0) ++end;
    if (end - k > run_length) {
      run_start = k;
      run_length = end - k;
    }
    k = end;
  }
  std::string out = "[";
  bool ignore0 = false;
  for (std::size_t k = 0; k < 8; ++k) {
    if (ignore0 && pieces[k] == 0) continue;
    ignore0 = false;
    if (run_start && *run_start == k) {
      // A piece before the run has already written its colon, so one more completes the "::"; at
      // the start of the address both are needed.
      out += k == 0 ? "::" : ":";
      ignore0 = true;
      continue;
    }
    out += fmt::format("{:x}", pieces[k]);
    if (k != 7) out += ':';
  }
  return out + "]";
}

bool forbidden_host_char(unsigned char c) {
  return c == 0 || c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == '#' || c == '/' || c == ':' || c == '<' ||
         c == '>' || c == '?' || c == '@' || c == '[' || c == '\\' || c == ']' || c == '^' || c == '|';
}

// '%' is refused here but allowed by forbidden_host_char, since a host outside the special schemes
// keeps its escapes undecoded.
bool forbidden_domain_char(unsigned char c) { return forbidden_host_char(c) || c <= 0x1F || c == '%' || c == 0x7F; }

std::optional<std::string> domain_to_ascii(const std::string& domain) {
  UErrorCode status = U_ZERO_ERROR;
  // Built once, on the first call, and shared by later ones. If the build fails the pointer stays
  // null and each domain is refused.
  static const icu::IDNA* idna = [] {
    UErrorCode s = U_ZERO_ERROR;
    return icu::IDNA::createUTS46Instance(UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ, s);
  }();
  if (!idna) return std::nullopt;
  std::string out;
  icu::StringByteSink<std::string> sink(&out);
  icu::IDNAInfo info;
  // ICU reports a failed call through `status` and a bad name through `info`, so both have to be
  // checked.
  idna->nameToASCII_UTF8(domain, sink, info, status);
  if (U_FAILURE(status)) return std::nullopt;
  // CheckHyphens and VerifyDnsLength are off in the URL Standard.
  constexpr std::uint32_t ignored = UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4 |
                                    UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                    UIDNA_ERROR_DOMAIN_NAME_TOO_LONG;
  if (info.getErrors() & ~ignored) return std::nullopt;
  // A name can vanish in the mapping, for example one made of soft hyphens alone.
  if (out.empty()) return std::nullopt;
  return out;
}

// Brackets mean IPv6 whatever the scheme is. Other hosts of schemes that are not special are only
// checked and escaped: they are neither decoded nor mapped, nor read as IPv4.
std::optional<std::string> parse_host(std::string_view input, bool special) {
  if (!input.empty() && input.front() == '[') {
    if (input.back() != ']') return std::nullopt;
    return parse_ipv6(input.substr(1, input.size() - 2));
  }
  if (!special) {
    for (unsigned char c : input) {
      if (forbidden_host_char(c)) return std::nullopt;
    }
    return encode(input, EncodeSet::c0);
  }
  std::string decoded = percent_decode(input);
  auto ascii = domain_to_ascii(decoded);
  if (!ascii) return std::nullopt;
  // Checked after decoding and mapping, because either can bring in a delimiter: "a%2Fb" becomes
  // "a/b" and is refused here.
  for (unsigned char c : *ascii) {
    if (forbidden_domain_char(c)) return std::nullopt;
  }
  if (ends_in_number(*ascii)) return parse_ipv4(*ascii);
  return ascii;
}

bool single_dot(std::string_view s) { return s == "." || s == "%2e" || s == "%2E"; }
// Escaped dots count as dots, in either letter case, so "%2E." also climbs one segment.
bool double_dot(std::string_view s) {
  if (s == "..") return true;
  std::string l;
  for (char c : s) l += lower(c);
  return l == ".%2e" || l == "%2e." || l == "%2e%2e";
}

bool windows_drive_letter(std::string_view s) { return s.size() == 2 && is_alpha(s[0]) && (s[1] == ':' || s[1] == '|'); }

// A path starting at a '/' (or empty), with its dot segments applied. In a file URL a first
// segment that is a drive letter is written "C:" and ".." never climbs above it.
std::string parse_path(std::string_view input, bool special, bool file = false) {
  std::vector<std::string> segments;
  std::size_t i = 0;
  if (!input.empty() && (input[0] == '/' || (special && input[0] == '\\'))) i = 1;
  std::string buffer;
  // Runs one step past the last character so that the final segment goes through the same branch
  // as the others.
  for (;; ++i) {
    bool end = i >= input.size();
    char c = end ? '\0' : input[i];
    if (end || c == '/' || (special && c == '\\')) {
      if (double_dot(buffer)) {
        // With "C:" as the sole segment, ".." removes nothing: "/C:/../x" in a file URL gives
        // "/C:/x".
        const bool at_drive = file && segments.size() == 1 && segments[0].size() == 2 &&
                              is_alpha(segments[0][0]) && segments[0][1] == ':';
        if (!segments.empty() && !at_drive) segments.pop_back();
        // A dot segment at the end leaves a trailing slash: "/a/b/.." gives "/a/" and "/a/." gives
        // "/a/".
        if (end) segments.emplace_back();
      } else if (single_dot(buffer)) {
        if (end) segments.emplace_back();
      } else {
        if (file && segments.empty() && windows_drive_letter(buffer)) buffer[1] = ':';
        segments.push_back(encode(buffer, EncodeSet::path));
      }
      buffer.clear();
      if (end) break;
      continue;
    }
    buffer += c;
  }
  std::string out;
  for (const auto& s : segments) out += "/" + s;
  return out;
}

}  // namespace

// There is no base URL, so text without a scheme and colon is refused. Later steps depend on the
// order of the cuts, and any refused component refuses the whole URL.
std::optional<ParsedUrl> parse_absolute_url(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= 0x20) text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20) text.remove_suffix(1);
  // Tabs and line breaks are dropped wherever they stand, even inside the scheme. The views taken
  // below point into this string, so it must not change after them.
  std::string input;
  for (char c : text) {
    if (c != '\t' && c != '\n' && c != '\r') input += c;
  }
  if (input.empty() || !is_alpha(input[0])) return std::nullopt;
  std::size_t colon = 1;
  while (colon < input.size() && (is_alpha(input[colon]) || is_digit(input[colon]) || input[colon] == '+' ||
                                  input[colon] == '-' || input[colon] == '.')) {
    ++colon;
  }
  if (colon >= input.size() || input[colon] != ':') return std::nullopt;
  ParsedUrl url;
  for (std::size_t k = 0; k < colon; ++k) url.scheme += lower(input[k]);
  const bool special = is_special(url.scheme);
  std::string_view rest = std::string_view(input).substr(colon + 1);

  std::string_view fragment, query;
  bool has_fragment = false, has_query = false;
  // The fragment is cut before the query, so a '?' after '#' belongs to the fragment. The flags
  // keep an empty part apart from an absent one: "a:b?" keeps its "?".
  if (auto hash = rest.find('#'); hash != std::string_view::npos) {
    fragment = rest.substr(hash + 1);
    rest = rest.substr(0, hash);
    has_fragment = true;
  }
  if (auto q = rest.find('?'); q != std::string_view::npos) {
    query = rest.substr(q + 1);
    rest = rest.substr(0, q);
    has_query = true;
  }

  std::string serialized = url.scheme + ":";
  auto is_slash = [&](char c) { return c == '/' || (special && c == '\\'); };
  bool has_authority = special || (rest.size() >= 2 && rest[0] == '/' && rest[1] == '/');
  if (has_authority) {
    bool file_host = true;
    if (url.scheme == "file") {
      int slashes = 0;
      while (slashes < 2 && !rest.empty() && is_slash(rest.front())) {
        rest.remove_prefix(1);
        ++slashes;
      }
      // "file:x" and "file:/x" have no host: all of it is the path.
      file_host = slashes == 2;
    } else if (special) {
      while (!rest.empty() && is_slash(rest.front())) rest.remove_prefix(1);
    } else {
      rest.remove_prefix(2);
    }
    std::size_t end = 0;
    while (file_host && end < rest.size() && !is_slash(rest[end])) ++end;
    // A drive letter where a file URL's host would be ("file://C:/x") begins the path.
    if (url.scheme == "file" && windows_drive_letter(rest.substr(0, end))) end = 0;
    std::string_view authority = rest.substr(0, end);
    rest = rest.substr(end);
    std::string userinfo;
    // The last '@' ends the credentials. Earlier ones belong to them and are written "%40".
    if (auto at = authority.rfind('@'); at != std::string_view::npos) {
      if (url.scheme == "file") return std::nullopt;  // a file host takes no credentials
      std::string_view credentials = authority.substr(0, at);
      authority = authority.substr(at + 1);
      auto colon_at = credentials.find(':');
      std::string user = encode(credentials.substr(0, colon_at), EncodeSet::userinfo);
      std::string password =
          colon_at == std::string_view::npos ? "" : encode(credentials.substr(colon_at + 1), EncodeSet::userinfo);
      if (!user.empty() || !password.empty()) userinfo = user + (password.empty() ? "" : ":" + password) + "@";
      if (authority.empty()) return std::nullopt;
    }
    std::string_view host_text = authority;
    std::string port;
    std::size_t bracket = authority.rfind(']');
    std::size_t port_colon = authority.rfind(':');
    // A file URL has no port: its whole authority is the host.
    const bool file = url.scheme == "file";
    // A colon inside IPv6 brackets is not a port separator: in "[::1]:80" only the one after ']'
    // counts.
    if (!file && port_colon != std::string_view::npos &&
        (bracket == std::string_view::npos || port_colon > bracket)) {
      host_text = authority.substr(0, port_colon);
      std::string_view digits = authority.substr(port_colon + 1);
      if (!std::all_of(digits.begin(), digits.end(), is_digit)) return std::nullopt;
      if (!digits.empty()) {
        std::uint64_t p = 0;
        for (char c : digits) {
          p = p * 10 + static_cast<std::uint64_t>(c - '0');
          // Tested after each digit, so a long run of digits cannot overflow `p`, and leading
          // zeros do no harm.
          if (p > 65535) return std::nullopt;
        }
        // An empty default differs from any number, so a scheme without one keeps its port.
        // "https" with 443 drops it, and "https" with 80 keeps ":80".
        if (p != default_port(url.scheme)) port = ":" + std::to_string(p);
      }
    }
    if (host_text.empty()) {
      if (special && url.scheme != "file") return std::nullopt;
      if (!userinfo.empty() || !port.empty()) return std::nullopt;
    }
    std::string host;
    if (!host_text.empty()) {
      auto parsed = parse_host(host_text, special);
      if (!parsed) return std::nullopt;
      host = *parsed;
      if (file && host == "localhost") host.clear();
    }
    serialized += "//" + userinfo + host + port;
    std::string path = parse_path(rest, special, file);
    if (path.empty() && special) path = "/";
    serialized += path;
  } else if (!rest.empty() && rest[0] == '/') {
    // Without a host, a path that starts with an empty segment would read back as a host.
    std::string path = parse_path(rest, false);
    // "a:/.//b" has the path "//b" once its dot segment is gone; the "/." put in front gives
    // "a:/.//b" again.
    if (path.starts_with("//")) serialized += "/.";
    serialized += path;
  } else {
    serialized += encode(rest, EncodeSet::c0);
    // An opaque path's space just before the query or fragment is written "%20", so the
    // serialization reads back as the same path.
    if ((has_query || has_fragment) && serialized.ends_with(' ')) serialized.replace(serialized.size() - 1, 1, "%20");
  }
  if (has_query) serialized += "?" + encode(query, special ? EncodeSet::special_query : EncodeSet::query);
  if (has_fragment) serialized += "#" + encode(fragment, EncodeSet::fragment);
  url.href = std::move(serialized);
  return url;
}

}  // namespace quorex::formula
