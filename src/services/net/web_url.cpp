/*
 * Parses, normalises and joins web addresses on top of libcurl's URL handles. parse_url splits the
 * work by scheme: special schemes go through parse_into, which lets libcurl parse the text and has
 * normalise settle the host and port, while others are only given a lower-case scheme. The http
 * checks rest on parse_url and scheme_of, and resolve_link_preview_url adds a base address for
 * relative references. Handles are owned by Url and freed with it, strings from libcurl are copied
 * and then freed, and nothing is shared between calls.
 */
#include "services/net/web_url.h"

#include <curl/curl.h>
#include <unicode/uidna.h>

#include <memory>

#include "core/unicode.h"

namespace quorex::net {

namespace {

struct CurlFree {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using Url = std::unique_ptr<CURLU, CurlFree>;

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// The scheme of "<scheme>:..." text, lower-cased; empty when the text has none.
std::string scheme_of(std::string_view text) {
  const auto colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0) return {};
  for (std::size_t i = 0; i < colon; ++i) {
    const char c = text[i];
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    // The first character must be a letter; later ones may also be digits, plus, minus or a dot:
    // "svn+ssh:x" gives "svn+ssh", "1a:x" gives nothing.
    if (!letter && (i == 0 || !((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'))) return {};
  }
  return ascii_lower(text.substr(0, colon));
}

// Compares exactly, so the scheme must already be lower-case.
bool is_special(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "ftp" || scheme == "ws" || scheme == "wss" ||
         scheme == "file";
}

// What the URL standard takes off first: C0 controls and spaces at the ends, tabs and line
// breaks anywhere.
std::string strip_url_text(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= 0x20) text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20) text.remove_suffix(1);
  std::string out;
  for (char c : text) {
    if (c != '\t' && c != '\n' && c != '\r') out += c;
  }
  return out;
}

// A part that is absent and one that cannot be read both come back as an empty string.
std::string get_part(CURLU* url, CURLUPart part) {
  char* text = nullptr;
  if (curl_url_get(url, part, &text, 0) != CURLUE_OK || text == nullptr) return {};
  std::string out(text);
  curl_free(text);
  return out;
}

std::string parse_failure(CURLUcode code) {
  switch (code) {
    case CURLUE_NO_HOST: return "empty host";
    case CURLUE_BAD_PORT_NUMBER: return "invalid port number";
    case CURLUE_BAD_IPV6: return "invalid IPv6 address";
    case CURLUE_BAD_SCHEME: return "relative URL without a base";
    default: return "invalid domain character";
  }
}

// A host of digits and dots that is no valid IPv4 address; the standard refuses it.
bool is_bad_ipv4(std::string_view host) {
  if (host.empty() || host.find_first_not_of("0123456789.") != std::string_view::npos) return false;
  if (host.back() == '.') host.remove_suffix(1);
  int parts = 0;
  std::size_t start = 0;
  while (start <= host.size()) {
    auto end = host.find('.', start);
    if (end == std::string_view::npos) end = host.size();
    auto part = host.substr(start, end - start);
    if (part.empty() || part.size() > 3 || std::stoi(std::string(part)) > 255) return true;
    ++parts;
    start = end + 1;
  }
  return parts != 4;
}

Result<std::string> to_ascii_host(std::string_view host) {
  bool ascii = true;
  for (char c : host) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) return ascii_lower(host);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UIDNA, void (*)(UIDNA*)> idna(
      uidna_openUTS46(UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_CHECK_BIDI, &status), uidna_close);
  if (U_FAILURE(status)) return fail("invalid international domain name");
  UIDNAInfo info = UIDNA_INFO_INITIALIZER;
  char out[256];
  int32_t length = uidna_nameToASCII_UTF8(idna.get(), host.data(), static_cast<int32_t>(host.size()), out,
                                          sizeof out, &info, &status);
  // ICU reports faults in the name through info.errors while status can still be a success, so
  // both are looked at. "bücher" becomes "xn--bcher-kva".
  if (U_FAILURE(status) || info.errors != 0 || length <= 0 || length >= static_cast<int32_t>(sizeof out))
    return fail("invalid international domain name");
  return std::string(out, static_cast<std::size_t>(length));
}

// Brings a parsed special URL to the standard's form: ASCII lower-case host, no default port.
Status normalise(CURLU* url, std::string_view scheme) {
  std::string host = get_part(url, CURLUPART_HOST);
  // A host in brackets is an IPv6 address and skips the domain name steps.
  if (!host.empty() && host.front() != '[') {
    char* decoded = nullptr;
    std::string raw = host;
    if (curl_url_get(url, CURLUPART_HOST, &decoded, CURLU_URLDECODE) == CURLUE_OK && decoded != nullptr) {
      raw = decoded;
      curl_free(decoded);
    }
    auto ascii = QX_TRY(to_ascii_host(raw));
    // Tested after decoding, so a character that was written as %XX is caught as well.
    if (ascii.find_first_of(" #%/:<>?@[\\]^|") != std::string::npos) return fail("invalid domain character");
    if (is_bad_ipv4(ascii)) return fail("invalid IPv4 address");
    curl_url_set(url, CURLUPART_HOST, ascii.c_str(), 0);
  }
  std::string port = get_part(url, CURLUPART_PORT);
  // Only the scheme's own default goes: http with 80 loses its port, http with 443 keeps it.
  if ((scheme == "http" && port == "80") || (scheme == "https" && port == "443")) {
    curl_url_set(url, CURLUPART_PORT, nullptr, 0);
  }
  return {};
}

Result<Url> parse_into(std::string_view text, CURLU* base) {
  // With a base, the copy already holds an address, and libcurl resolves the new text against it;
  // the caller's base stays unchanged. Without one, relative text fails.
  Url url(base ? curl_url_dup(base) : curl_url());
  if (!url) return fail("out of memory");
  std::string stripped = strip_url_text(text);
  CURLUcode code = curl_url_set(url.get(), CURLUPART_URL, stripped.c_str(), CURLU_NON_SUPPORT_SCHEME | CURLU_URLENCODE);
  if (code != CURLUE_OK) return fail(parse_failure(code));
  std::string scheme = ascii_lower(get_part(url.get(), CURLUPART_SCHEME));
  QX_TRY_VOID(normalise(url.get(), scheme));
  return url;
}

}  // namespace

Result<std::string> parse_url(std::string_view text) {
  // Stripping comes before the scheme is read, so a tab or line break inside the scheme does not
  // hide it.
  std::string stripped = strip_url_text(text);
  std::string scheme = scheme_of(stripped);
  if (scheme.empty()) return fail("relative URL without a base");
  // Opaque addresses (about:, mailto:, data:) are kept as written, the scheme lower-cased.
  if (!is_special(scheme)) return scheme + stripped.substr(scheme.size());
  auto url = QX_TRY(parse_into(stripped, nullptr));
  return get_part(url.get(), CURLUPART_URL);
}

std::string url_scheme(std::string_view url) { return scheme_of(url); }

Result<std::string> parse_web_browser_url(std::string_view text) {
  auto url = QX_TRY(parse_url(text));
  std::string scheme = scheme_of(url);
  if (scheme != "http" && scheme != "https") return fail("Unsupported Web Browser URL: " + std::string(text));
  return url;
}

bool is_http_url(std::string_view text) {
  auto url = parse_url(text);
  if (!url) return false;
  std::string scheme = scheme_of(*url);
  return scheme == "http" || scheme == "https";
}

std::optional<std::string> resolve_link_preview_url(std::string_view page, std::string_view reference) {
  std::string_view trimmed = trim_unicode_space(reference);
  if (trimmed.empty()) return std::nullopt;
  // Such a reference is returned as written, without parsing, so it works even when `page` does
  // not parse. The test is case-sensitive: an upper-case scheme goes the long way and is
  // normalised.
  if (trimmed.starts_with("http://") || trimmed.starts_with("https://")) return std::string(trimmed);
  auto base = parse_into(page, nullptr);
  if (!base) return std::nullopt;
  // Here "//h/x" takes only the page's scheme.
  if (trimmed.starts_with("//")) return get_part(base->get(), CURLUPART_SCHEME) + ":" + std::string(trimmed);
  std::string scheme = scheme_of(trimmed);
  if (!scheme.empty() && !is_special(scheme)) {
    auto opaque = parse_url(trimmed);
    if (!opaque) return std::nullopt;
    return *opaque;
  }
  // For a page at /news/today, "img/a.png" gives /news/img/a.png on the same host.
  auto resolved = parse_into(trimmed, base->get());
  if (!resolved) return std::nullopt;
  return get_part(resolved->get(), CURLUPART_URL);
}

std::string percent_encode_component(std::string_view text) {
  // "a b/c" becomes "a%20b%2Fc"; a failed allocation gives an empty string.
  char* escaped = curl_easy_escape(nullptr, text.data(), static_cast<int>(text.size()));
  if (escaped == nullptr) return {};
  std::string out(escaped);
  curl_free(escaped);
  return out;
}

}  // namespace quorex::net
