// link, style and unstyle; link serializations against the ones Node's URL gives for the
// same inputs (node -e 'new URL(s).href', Node 20).

#include <optional>

#include <gtest/gtest.h>

#include "formula/engine/url.h"
#include "support.h"

namespace quorex::formula {
namespace {

using namespace testing;

struct UrlCase {
  std::string input;
  std::optional<std::string> href;  // none: Node's URL throws
};

const UrlCase kNodeUrls[] = {
    {"https://Example.COM", "https://example.com/"},
    {"HTTP://example.com:80/a/./b/../c?q=1 2#f g", "http://example.com/a/c?q=1%202#f%20g"},
    {"https://user:pa ss@example.com:8443/", "https://user:pa%20ss@example.com:8443/"},
    {"https://münchen.de/straße", "https://xn--mnchen-3ya.de/stra%C3%9Fe"},
    {"http://xn--mnchen-3ya.de", "http://xn--mnchen-3ya.de/"},
    {"https://[::1]:443/x", "https://[::1]/x"},
    {"http://[2001:db8:0:0:1:0:0:1]/", "http://[2001:db8::1:0:0:1]/"},
    {"http://0x7f.1/", "http://127.0.0.1/"},
    {"http://127.0.0.1.", "http://127.0.0.1/"},
    {"https://example.com/a b<c>\"d`{e}", "https://example.com/a%20b%3Cc%3E%22d%60%7Be%7D"},
    {"https://example.com/?a='b'&c=<d>", "https://example.com/?a=%27b%27&c=%3Cd%3E"},
    {"mailto:Someone@Example.com?subject=Hi there", "mailto:Someone@Example.com?subject=Hi%20there"},
    {"quorex://open/Some Folder?x=1#top", "quorex://open/Some%20Folder?x=1#top"},
    {"quorex:note/a b", "quorex:note/a b"},
    {"quorex:/a/../b", "quorex:/b"},
    {"https:example.com", "https://example.com/"},
    {"http:\\\\example.com\\a\\b", "http://example.com/a/b"},
    {"  https://example.com/  ", "https://example.com/"},
    {"https://ex\tample.com/", "https://example.com/"},
    {"https://example.com/%7Efoo/%2e%2E/bar", "https://example.com/bar"},
    {"https://EXAMPLE.com./", "https://example.com./"},
    {"https://a.b.c/..", "https://a.b.c/"},
    {"http://example.com:/", "http://example.com/"},
    {"https://example.com:65535/", "https://example.com:65535/"},
    {"http://1.2.3.4.5/", std::nullopt},
    {"https://example.com/#a#b", "https://example.com/#a#b"},
    {"https://example.com", "https://example.com/"},
    {"not a url", std::nullopt},
    {"/relative/path", std::nullopt},
    {"https://", std::nullopt},
    {"https://exa mple.com/", std::nullopt},
    {"http://[::1/", std::nullopt},
    {"http://example.com:99999/", std::nullopt},
    {"http://256.256.256.256/", std::nullopt},
    {"ftp://example.com/", "ftp://example.com/"},
    {"file:///etc/passwd", "file:///etc/passwd"},
    {"javascript:alert(1)", "javascript:alert(1)"},
    {"https://@example.com/", "https://example.com/"},
    {"https://%41.com/", "https://a.com/"},
    {"http://[::ffff:1.2.3.4]/", "http://[::ffff:102:304]/"},
    // Without a host, a path starting with an empty segment keeps "/." so no host appears.
    {"quorex:/.//x", "quorex:/.//x"},
    {"quorex:/a/..//x", "quorex:/.//x"},
    {"quorex://h//x", "quorex://h//x"},
    {"quorex:///x", "quorex:///x"},
    // File URLs: "localhost" is no host, and there is no port or user.
    {"file://localhost/etc", "file:///etc"},
    {"file://host:80/", std::nullopt},
    {"file://u@host/", std::nullopt},
    // A drive letter is the path's first segment, never a host, and ".." stops at it.
    {"file://C:/x", "file:///C:/x"},
    {"file:C:/x", "file:///C:/x"},
    {"file://c|/x", "file:///c:/x"},
    {"file:///C:/../../x", "file:///C:/x"},
    {"file:/C|/a/../..", "file:///C:/"},
    {"file://localhost/C:/x", "file:///C:/x"},
    {"file://C:", "file:///C:"},
    // An opaque path's space just before the query or fragment is encoded; Node 20's older
    // parser keeps it, which the current standard changed so the serialization reads back alike.
    {"mailto:a  ?q", "mailto:a %20?q"},
    {"mailto:a b #f", "mailto:a b%20#f"},
};

TEST(FormulaUrl, SerializationsMatchNodesUrl) {
  for (const auto& c : kNodeUrls) {
    auto parsed = parse_absolute_url(c.input);
    if (!c.href) {
      EXPECT_FALSE(parsed) << c.input << " → " << parsed->href;
      continue;
    }
    ASSERT_TRUE(parsed) << c.input;
    EXPECT_EQ(parsed->href, *c.href) << c.input;
  }
}

std::string spans_of(const ValueResult& result) {
  if (!result) return describe(result);
  std::string out;
  for (const auto& span : std::get<value::Text>(*result).spans) out += to_json_text(span);
  return out;
}

TEST(FormulaLinkFunctions, LinksAllowFourSchemesAndStoreTheSerialization) {
  EXPECT_EQ(eval(R"(link("Docs", "HTTPS://Example.com"))"),
            R"({"kind":"text","value":"Docs","spans":[{"text":"Docs","href":"https://example.com/"}]})");
  EXPECT_EQ(eval(R"(link(42, "mailto:a@b.c"))"),
            R"({"kind":"text","value":"42","spans":[{"text":"42","href":"mailto:a@b.c"}]})");
  EXPECT_FALSE(eval(R"(link("x", "quorex://open/a"))").starts_with("formula-"));
  const std::string not_absolute =
      "formula-link-scheme: Formula links require an absolute http(s), mailto, or quorex URL";
  EXPECT_EQ(eval(R"(link("x", "/relative"))"), not_absolute);
  EXPECT_EQ(eval(R"(link("x", "plain words"))"), not_absolute);
  EXPECT_EQ(eval(R"(link("x", "ftp://example.com/"))"), "formula-link-scheme: Formula link scheme is not allowed");
  EXPECT_EQ(eval(R"(link("x", "file:///etc/passwd"))"), "formula-link-scheme: Formula link scheme is not allowed");
  EXPECT_EQ(eval(R"(link("x", "file://C:/x"))"), "formula-link-scheme: Formula link scheme is not allowed");
  EXPECT_EQ(eval(R"x(link("x", "javascript:alert(1)"))x"), "formula-link-scheme: Formula link scheme is not allowed");
  // The URL is checked before the label.
  EXPECT_EQ(eval(R"(link(1 / 0, "x"))"), "formula-division-by-zero: Formula cannot divide by zero");
  // A styled text keeps its spans; each gets the link.
  EXPECT_EQ(spans_of(evaluate_text(R"(link(style("a", "b") + style("c", "i") + style("d", "red"), "https://x.y"))")),
            R"({"text":"a","style":{"bold":true},"href":"https://x.y/"})"
            R"({"text":"c","style":{"italic":true},"href":"https://x.y/"})"
            R"({"text":"d","style":{"color":"red"},"href":"https://x.y/"})");
}

TEST(FormulaStyleFunctions, TokensFlagsColoursAndMerging) {
  EXPECT_EQ(spans_of(evaluate_text(R"(style("a", "B", "RED"))")), R"({"text":"a","style":{"bold":true,"color":"red"}})");
  EXPECT_EQ(eval(R"(style("a", " bold"))"), "formula-style-token: Unsupported Formula style token:  bold");
  EXPECT_EQ(spans_of(evaluate_text(R"(style("a", "grey", "yellow_background"))")),
            R"({"text":"a","style":{"color":"gray","background":"yellow"}})");
  EXPECT_EQ(eval(R"(style("a", "_background"))"), "formula-style-token: Unsupported Formula style token: ");
  EXPECT_EQ(eval(R"(style("a", "teal_background"))"), "formula-style-token: Unsupported Formula style token: teal");
  EXPECT_EQ(spans_of(evaluate_text(R"(style("a", "red", "blue"))")), R"({"text":"a","style":{"color":"blue"}})");
  EXPECT_EQ(spans_of(evaluate_text(R"(style(style("a", "b", "red"), "i"))")),
            R"({"text":"a","style":{"bold":true,"italic":true,"color":"red"}})");
  EXPECT_EQ(spans_of(evaluate_text(R"(style(link("a", "https://x.y"), "u"))")),
            R"({"text":"a","style":{"underline":true},"href":"https://x.y/"})");
  EXPECT_EQ(eval(R"(style(5, "nope"))"), "formula-style-token: Unsupported Formula style token: nope");
  EXPECT_EQ(eval(R"(unstyle(link(style("a", "b"), "https://x.y")))"), text("a"));
  EXPECT_EQ(eval(R"(unstyle(12.5))"), text("12.5"));
}

TEST(FormulaRichTextJoin, AddKeepsSpansAndCountsSlots) {
  EXPECT_EQ(eval(R"(1 + "a")"), text("1a"));
  EXPECT_EQ(spans_of(evaluate_text(R"(style("a", "b") + style("c", "i") + 5)")),
            R"({"text":"a","style":{"bold":true}})"
            R"({"text":"c","style":{"italic":true}})"
            R"({"text":"5"})");
  EXPECT_EQ(eval(R"(null + style("a", "b"))"), R"({"kind":"text","value":"a","spans":[{"text":"a","style":{"bold":true}}]})");
  EXPECT_EQ(spans_of(evaluate_text(R"("x" + style("a", "b") + style("c", "b"))")),
            R"({"text":"x"})"
            R"({"text":"a","style":{"bold":true}})"
            R"({"text":"c","style":{"bold":true}})");
  EXPECT_EQ(eval(R"(length(repeat(repeat("b", 64), 2048) + ""))"), num("131072.0"));
  EXPECT_EQ(eval(R"(length("a" + repeat(repeat("b", 64), 2048)))"), "formula-text-limit: Formula text exceeds the 131072 byte limit");
}

}  // namespace
}  // namespace quorex::formula
