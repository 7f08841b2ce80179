/*
 * Turns a pasted address into a title, description, image and icon. fetch_link_preview checks the
 * address, has http_fetch bring in the page under the caller's limits, and passes the decoded body
 * to parse_link_preview, which works on text alone and touches no network. The parser searches the
 * raw HTML with regular expressions instead of building a tree; a part it cannot find stays empty,
 * save that the icon falls back to a fixed path. Addresses found in the page go through
 * resolve_link_preview_url, with the page's address as the base.
 */
#include "services/net/link_preview.h"

#include <curl/curl.h>
#include <re2/re2.h>

#include <boost/beast/http/status.hpp>
#include <memory>

#include "core/unicode.h"
#include "core/utf8.h"
#include "services/net/http_fetch.h"
#include "services/net/web_url.h"

namespace quorex::net {

namespace {

constexpr const char* kUserAgent =
    "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 "
    "Safari/537.36";

// RE2's \s is ASCII only; this is Unicode white space.
#define QX_WS "[\\t-\\r\\x{85}\\p{Z}]"

// The page's expressions, compiled for each call; RE2 runs in time linear in the page.
struct Expressions {
  RE2 title{"(?is)<title[^>]*>(?P<title>.*?)</title>"};
  // Needs property or name to stand before content in the tag; content_first takes the other
  // order. The [^>] between the attributes keeps a match from running into the next tag.
  RE2 key_first{"(?is)<meta[^>]+(?:property|name)" QX_WS "*=" QX_WS "*[\"'](?P<key>[^\"']+)[\"'][^>]+content" QX_WS
                "*=" QX_WS "*[\"'](?P<content>[^\"']*)[\"'][^>]*>"};
  RE2 content_first{"(?is)<meta[^>]+content" QX_WS "*=" QX_WS "*[\"'](?P<content>[^\"']*)[\"'][^>]+(?:property|name)" QX_WS
                    "*=" QX_WS "*[\"'](?P<key>[^\"']+)[\"'][^>]*>"};
  RE2 rel_first{"(?is)<link[^>]+rel" QX_WS "*=" QX_WS "*[\"'](?:shortcut" QX_WS "+icon|icon|apple-touch-icon)[\"'][^>]+href" QX_WS
                "*=" QX_WS "*[\"'](?P<href>[^\"']+)[\"'][^>]*>"};
  RE2 href_first{"(?is)<link[^>]+href" QX_WS "*=" QX_WS "*[\"'](?P<href>[^\"']+)[\"'][^>]+rel" QX_WS "*=" QX_WS
                 "*[\"'](?:shortcut" QX_WS "+icon|icon|apple-touch-icon)[\"'][^>]*>"};
};

#undef QX_WS

// Works left to right and does not look again at what it has put in. `from` must not be empty, or
// the search would stay in one place without end.
std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  std::string out;
  std::size_t start = 0;
  while (true) {
    auto found = text.find(from, start);
    if (found == std::string::npos) break;
    out.append(text, start, found - start);
    out.append(to);
    start = found + from.size();
  }
  out.append(text, start);
  return out;
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Each match of `re` in order, with the named groups asked for; `visit` returns true to stop.
template <class Visit>
void for_each_match(const RE2& re, std::string_view text, const std::vector<std::string>& groups, Visit visit) {
  // Slot 0 holds the whole match, hence the extra one. `at` throws for a group name the expression
  // does not have, so callers must ask for names it defines.
  const auto& names = re.NamedCapturingGroups();
  int count = re.NumberOfCapturingGroups() + 1;
  std::vector<re2::StringPiece> found(static_cast<std::size_t>(count));
  std::size_t position = 0;
  re2::StringPiece input(text.data(), text.size());
  while (position <= text.size() &&
         re.Match(input, position, text.size(), RE2::UNANCHORED, found.data(), count)) {
    std::vector<std::string_view> values;
    for (const auto& group : groups) {
      const auto& piece = found[static_cast<std::size_t>(names.at(group))];
      // A group that took no part in the match has a null pointer and is handed on as an empty
      // view. The views point into `text`, so a visitor that keeps a value copies it.
      values.emplace_back(piece.data() == nullptr ? std::string_view() : std::string_view(piece.data(), piece.size()));
    }
    if (visit(values)) return;
    std::size_t end = static_cast<std::size_t>(found[0].data() - text.data()) + found[0].size();
    // An empty match would leave the position where it was; moving on by one byte then makes sure
    // the loop ends.
    position = end > position ? end : position + 1;
  }
}

std::optional<std::string> first_group(const RE2& re, std::string_view text, const std::string& group) {
  std::optional<std::string> result;
  for_each_match(re, text, {group}, [&](const std::vector<std::string_view>& values) {
    result = std::string(values[0]);
    return true;
  });
  return result;
}

// The first usable meta value for any of the lower-case `keys`.
std::optional<std::string> extract_html_meta(const Expressions& e, std::string_view html,
                                             const std::vector<std::string_view>& keys) {
  // The whole page is searched with the attributes in one order before the other order is tried.
  // Within one order the first usable tag in the page wins, whatever its place in `keys`: an
  // earlier twitter:title is taken over a later og:title.
  for (const RE2* re : {&e.key_first, &e.content_first}) {
    std::optional<std::string> result;
    for_each_match(*re, html, {"key", "content"}, [&](const std::vector<std::string_view>& values) {
      std::string key = ascii_lower(trim_unicode_space(values[0]));
      bool wanted = false;
      for (auto k : keys) wanted = wanted || key == k;
      if (!wanted) return false;
      std::string content = unescape_html_entities(trim_unicode_space(values[1]));
      // An empty value does not end the search, so a later tag can still supply one.
      if (content.empty()) return false;
      result = std::move(content);
      return true;
    });
    if (result) return result;
  }
  return std::nullopt;
}

// Resolves the first match's href: an address, none to try the next expression, or a
// reference that does not resolve (which ends the search).
enum class IconOutcome { Found, Next, Fallback };
IconOutcome icon_from(const RE2& re, std::string_view page, std::string_view html, std::optional<std::string>& icon) {
  auto href = first_group(re, html, "href");
  if (!href) return IconOutcome::Next;
  auto trimmed = trim_unicode_space(*href);
  // A blank href counts as no match and leads to the other expression, whereas an href that fails
  // to resolve goes straight to the default icon.
  if (trimmed.empty()) return IconOutcome::Next;
  icon = resolve_link_preview_url(page, trimmed);
  return icon ? IconOutcome::Found : IconOutcome::Fallback;
}

std::string status_text(long status) {
  auto code = boost::beast::http::int_to_status(static_cast<unsigned>(status));
  std::string reason = code == boost::beast::http::status::unknown
                           ? "<unknown status code>"
                           : std::string(boost::beast::http::obsolete_reason(code));
  return std::to_string(status) + " " + reason;
}

}  // namespace

std::string unescape_html_entities(std::string_view text) {
  std::string out(text);
  // The ampersand goes first, so its result takes part in the later passes: "&amp;lt;" becomes
  // "&lt;" and then "<".
  out = replace_all(std::move(out), "&amp;", "&");
  out = replace_all(std::move(out), "&quot;", "\"");
  out = replace_all(std::move(out), "&#39;", "'");
  out = replace_all(std::move(out), "&lt;", "<");
  out = replace_all(std::move(out), "&gt;", ">");
  return out;
}

LinkPreview parse_link_preview(std::string_view page_url, std::string_view html) {
  Expressions e;
  LinkPreview preview;
  preview.title = extract_html_meta(e, html, {"og:title", "twitter:title", "twitter:image:alt"});
  if (!preview.title) {
    if (auto title = first_group(e.title, html, "title")) {
      auto trimmed = trim_unicode_space(*title);
      if (!trimmed.empty()) preview.title = unescape_html_entities(trimmed);
    }
  }
  preview.description = extract_html_meta(e, html, {"og:description", "twitter:description", "description"});
  if (auto image = extract_html_meta(e, html, {"og:image", "og:image:url", "twitter:image", "twitter:image:src"})) {
    preview.image = resolve_link_preview_url(page_url, *image);
  }
  auto outcome = icon_from(e.rel_first, page_url, html, preview.favicon);
  if (outcome == IconOutcome::Next) outcome = icon_from(e.href_first, page_url, html, preview.favicon);
  // Reached both when neither expression gave an href and when one did not resolve. For a page at
  // path /a/b this gives /favicon.ico on the same host.
  if (outcome != IconOutcome::Found) preview.favicon = resolve_link_preview_url(page_url, "/favicon.ico");
  return preview;
}

Result<LinkPreview> fetch_link_preview(std::string url, const LinkPreviewLimits& limits) {
  std::string trimmed(trim_unicode_space(url));
  auto parsed_text = parse_url(trimmed);
  if (!parsed_text || !is_http_url(trimmed)) return fail("Only http(s) URLs are supported");
  // Owns the parsed handle for the whole call; http_fetch gets a bare pointer, so the handle has
  // to outlive it.
  std::unique_ptr<CURLU, void (*)(CURLU*)> parsed(curl_url(), curl_url_cleanup);
  if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, parsed_text->c_str(), 0) != CURLUE_OK) {
    return fail("Only http(s) URLs are supported");
  }
  HttpFetchOptions options;
  options.connect_timeout = limits.connect;
  options.stall_timeout = limits.stall;
  options.total_timeout = limits.total;
  options.max_redirects = 5;
  options.max_body_bytes = kLinkPreviewMaxBytes;
  options.too_large = "Response exceeded size limit";
  options.user_agent = kUserAgent;
  ResponseChecks checks;
  // Only the status is checked, and `headers` stays unset. 200 to 299 pass, so a 204 with an empty
  // body still gives a preview, with just the default icon.
  checks.status = [](long status) -> std::optional<std::string> {
    if (status < 200 || status > 299) return "URL returned HTTP " + status_text(status);
    return std::nullopt;
  };
  auto fetched = http_fetch(parsed.get(), options, checks);
  if (!fetched) {
    switch (fetched.error().stage) {
      case HttpFetchError::Stage::Refused: return fail(fetched.error().text);
      case HttpFetchError::Stage::BeforeResponse: return fail("Failed to fetch URL: " + fetched.error().text);
      case HttpFetchError::Stage::WhileReading: return fail("Failed to read response body: " + fetched.error().text);
    }
  }
  // RE2 reads its input as UTF-8 by default, so the bytes are decoded before the search.
  return parse_link_preview(trimmed, to_utf8_lossy(fetched->body));
}

}  // namespace quorex::net
