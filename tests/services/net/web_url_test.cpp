/*
 * Drives the web URL functions through tables of inputs and expected results. The first table pins
 * parse_web_browser_url by its serialised output or its error text, the second is_http_url by a
 * plain yes or no, and the third resolve_link_preview_url by an optional result. Each loop streams
 * the input into the assertion, so a failing row names itself.
 */
#include "services/net/web_url.h"

#include <gtest/gtest.h>

namespace quorex::net {
namespace {

struct UrlCase {
  std::string text;
  std::string expected;  // the serialised URL, or "error: <message>"
};

// Folds success and failure into one string, so a single table column can hold either; a refusal
// is told apart by its "error: " prefix.
std::string shown(const Result<std::string>& result) { return result ? *result : "error: " + result.error(); }

TEST(WebBrowserUrl, ParsesAndRefusesAsTheStandardDoes) {
  // The second row shows several rules at once: scheme and host are lowercased, port 80 goes
  // because it is the default for http, and "a/.." cancels out, which leaves "/b?q=1#f".
  const std::vector<UrlCase> cases{
      {"https://example.com", "https://example.com/"},
      {"HTTP://Example.COM:80/a/../b?q=1#f", "http://example.com/b?q=1#f"},
      {"https://example.com:443/", "https://example.com/"},
      {"http://example.com:8080/x", "http://example.com:8080/x"},
      {"  https://example.com/\n", "https://example.com/"},
      {"https://exa\tmple.com/", "https://example.com/"},
      {"https://b\xc3\xbc" "cher.de/", "https://xn--bcher-kva.de/"},
      {"http://example.com/a b", "http://example.com/a%20b"},
      {"example.com", "error: relative URL without a base"},
      {"", "error: relative URL without a base"},
      {"https://", "error: empty host"},
      {"http://example.com:99999/", "error: invalid port number"},
      {"http://1.2.3.256/", "error: invalid IPv4 address"},
      {"http://[::1/", "error: invalid IPv6 address"},
      {"http://exa mple.com/", "error: invalid domain character"},
      {"file:///etc/passwd", "error: Unsupported Web Browser URL: file:///etc/passwd"},
      {"ftp://example.com/x", "error: Unsupported Web Browser URL: ftp://example.com/x"},
      {"about:blank", "error: Unsupported Web Browser URL: about:blank"},
      {"javascript:alert(1)", "error: Unsupported Web Browser URL: javascript:alert(1)"},
  };
  for (const auto& c : cases) EXPECT_EQ(shown(parse_web_browser_url(c.text)), c.expected) << c.text;
}

TEST(WebBrowserUrl, KnowsHttpAddresses) {
  for (const char* yes : {"http://a.example/", "HTTPS://a.example", " https://a.example/x "}) EXPECT_TRUE(is_http_url(yes)) << yes;
  for (const char* no : {"", "   ", "ftp://a.example/", "a.example", "https://", "mailto:a@b.example"})
    EXPECT_FALSE(is_http_url(no)) << no;
}

TEST(LinkPreviewUrl, ResolvesReferencesAgainstThePage) {
  struct Case {
    std::string page, reference;
    std::optional<std::string> expected;
  };
  const std::vector<Case> cases{
      {"https://site.example/a/b", "/img.png", "https://site.example/img.png"},
      {"https://site.example/a/b", "c.png", "https://site.example/a/c.png"},
      {"https://site.example/a/b", "  //cdn.example/i.png ", "https://cdn.example/i.png"},
      {"https://site.example/a/b", "http://Other.example/X", "http://Other.example/X"},
      {"https://site.example/a/b", "HTTP://Other.example/X", "http://other.example/X"},
      {"https://site.example:8443/deep/path?x=1", "/favicon.ico", "https://site.example:8443/favicon.ico"},
      {"http://site.example:80/deep/", "/favicon.ico", "http://site.example/favicon.ico"},
      {"https://site.example/", "data:image/png;base64,AA", "data:image/png;base64,AA"},
      {"https://site.example/", "   ", std::nullopt},
      {"not a url", "/x", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(resolve_link_preview_url(c.page, c.reference), c.expected) << c.reference;
}

}  // namespace
}  // namespace quorex::net
