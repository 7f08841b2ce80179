/*
 * Checks the link preview in two halves: parsing HTML into title, description, image and icon, and
 * fetching pages over HTTP. The parsing tests compare results for fixed snippets. The fetching
 * tests run against a local server whose request path selects the answer, such as a redirect
 * chain, a body of a given size or a stalled page. The fixture keeps the requests it receives, so
 * a test can also check what the client sent.
 */
#include "services/net/link_preview.h"

#include <gtest/gtest.h>

#include <mutex>

#include "support/http_test_server.h"

namespace quorex::net {
namespace {

using testing::HttpTestServer;

TEST(LinkPreviewParse, ExtractsByThePagesRules) {
  struct Case {
    std::string html;
    LinkPreview expected;
  };
  // The page lies in a subfolder, yet the default icon and links such as "/i.png" resolve from the
  // root of the site.
  const std::string page = "https://site.example/a/b";
  const std::string fallback = "https://site.example/favicon.ico";
  // Attribute order matters: a tag with its key before content beats an earlier one written the
  // other way round, hence "KF" over "CF", and the same goes for rel and href in icon links. Empty
  // or blank values are passed over. A value ends at either kind of quote, so "Ann's page" gives
  // "Ann". The rel text must match as a whole, ignoring case and repeated spaces: "SHORTCUT  ICON"
  // counts, while "icon shortcut" and "mask-icon" do not.
  const std::vector<Case> cases{
      {"<html></html>", {std::nullopt, std::nullopt, std::nullopt, fallback}},
      {"<title>  \n </title>", {std::nullopt, std::nullopt, std::nullopt, fallback}},
      {"<TITLE lang=en>Line one\n  line two</TITLE>", {"Line one\n  line two", std::nullopt, std::nullopt, fallback}},
      {R"(<meta name="twitter:image:alt" content="Alt"><meta property="og:title" content="OG">)",
       {"Alt", std::nullopt, std::nullopt, fallback}},
      {R"(<meta property="og:title" content=""><meta name=" TWITTER:Title " content="Second">)",
       {"Second", std::nullopt, std::nullopt, fallback}},
      {R"(<meta content="CF" property="og:title"><meta name="twitter:title" content="KF">)",
       {"KF", std::nullopt, std::nullopt, fallback}},
      {R"(<meta property="og:title" content="Ann's page">)", {"Ann", std::nullopt, std::nullopt, fallback}},
      {R"(<meta name="description" content=" a &amp;lt;b&amp;gt; &amp;amp; &nbsp; &#x27; &quot;q&quot; ">)",
       {std::nullopt, "a <b> &amp; &nbsp; &#x27; \"q\"", std::nullopt, fallback}},
      {R"(<meta property="og:image" content="/i.png?a=1&amp;b=2">)",
       {std::nullopt, std::nullopt, "https://site.example/i.png?a=1&b=2", fallback}},
      {R"(<link href="/early.ico" rel="icon"><link rel="SHORTCUT  ICON" href="//cdn.example/f.ico">)",
       {std::nullopt, std::nullopt, std::nullopt, "https://cdn.example/f.ico"}},
      {R"(<link rel="icon shortcut" href="/a.ico"><link rel="mask-icon" href="/b.ico">)",
       {std::nullopt, std::nullopt, std::nullopt, fallback}},
      {R"(<link rel="icon" href="  "><link href="/second.ico" rel="apple-touch-icon">)",
       {std::nullopt, std::nullopt, std::nullopt, "https://site.example/second.ico"}},
      {"<title>\xef\xbf\xbd caf\xc3\xa9\xe3\x80\x80</title>", {"\xef\xbf\xbd caf\xc3\xa9", std::nullopt, std::nullopt, fallback}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_link_preview(page, c.html), c.expected) << c.html;
}

TEST(LinkPreviewParse, EntitiesPassOneAfterAnother) {
  // The ampersand is decoded first and only once: "&amp;lt;" becomes "&lt;" and then "<", while
  // "&amp;amp;" stops at "&amp;".
  EXPECT_EQ(unescape_html_entities("&amp;lt;x&amp;gt; &amp;amp; &quot;&#39;&lt;&gt;"), "<x> &amp; \"'<>");
}

// A page server whose answers the tests choose by path; it records what it was sent.
class LinkPreviewFetch : public ::testing::Test {
 protected:
  HttpTestServer server{HttpTestServer::RequestHandler([this](const HttpTestServer::Request& request,
                                                              const HttpTestServer::Connection& out) {
    {
      // The lock covers only the recording and is released before the answer is sent, so a slow
      // answer such as "/stall" does not hold it.
      std::lock_guard lock(mutex);
      requests.push_back(request);
    }
    answer(request.path, out);
  })};
  std::mutex mutex;
  std::vector<HttpTestServer::Request> requests;

  void answer(const std::string& path, const HttpTestServer::Connection& out) {
    const std::string page = "<title>Found</title><meta property=\"og:image\" content=\"/i.png\">";
    if (path.starts_with("/hop/")) {
      // "/hop/4" leads through 3, 2, 1 and 0 to "/page", which makes five redirects; "/hop/5"
      // makes six.
      int left = std::stoi(path.substr(5));
      out.send("HTTP/1.1 302 Found\r\nLocation: " +
               (left == 0 ? std::string("/page") : "/hop/" + std::to_string(left - 1)) +
               "\r\nContent-Length: 0\r\n\r\n");
    } else if (path == "/ftp") {
      out.send("HTTP/1.1 302 Found\r\nLocation: ftp://127.0.0.1/x\r\nContent-Length: 0\r\n\r\n");
    } else if (path == "/page") {
      out.send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(page.size()) + "\r\n\r\n" + page);
    } else if (path == "/299") {
      // An unusual status in the 2xx range, which the client must accept like 200.
      out.send("HTTP/1.1 299 Whatever\r\nContent-Length: " + std::to_string(page.size()) + "\r\n\r\n" + page);
    } else if (path == "/latin1") {
      // The body is 19 bytes: 7 for the opening tag, 4 for the text and 8 for the closing tag. Its
      // last letter is a single Latin-1 byte, which is not valid UTF-8 here.
      out.send("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=iso-8859-1\r\nContent-Length: 19\r\n\r\n<title>Caf\xe9</title>");
    } else if (path.starts_with("/size/")) {
      const bool chunked = path.ends_with("/chunked");
      // stoul stops at the first character that is not a digit, so a trailing "/chunked" does no
      // harm.
      const std::size_t size = std::stoul(path.substr(6));
      // The title markup is 18 characters long, so the body comes to exactly the size asked for.
      // Sizes below 18 would wrap around in the subtraction and must not be used.
      std::string body = "<title>Big</title>" + std::string(size - 18, ' ');
      if (chunked) {
        out.send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n");
        // 1048576 bytes make 16 full pieces; one byte more adds a 17th piece of a single byte, so
        // the limit is crossed only at the very end.
        for (std::size_t at = 0; at < body.size(); at += 65536) {
          auto piece = body.substr(at, 65536);
          char head[32];
          // Chunk sizes are written in hexadecimal, as HTTP requires: a full piece is announced as
          // 10000.
          std::snprintf(head, sizeof head, "%zx\r\n", piece.size());
          // A failed send ends the answer, since the client may hang up once it has read too much.
          if (!out.send(head + piece + "\r\n")) return;
        }
        out.send("0\r\n\r\n");
      } else {
        out.send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
      }
    } else if (path == "/stall") {
      // Announces 100 bytes but sends 7, so the client has the headers and goes on waiting for the
      // body.
      out.send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n<title>");
      out.stall(std::chrono::seconds(3));
    } else {
      out.send("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
    }
  }

  // Flattens a result to one line so that successes and errors can share one table of expected
  // strings.
  static std::string shown(const Result<LinkPreview>& result) {
    if (!result) return "error: " + result.error();
    return result->title.value_or("<no title>") + " | " + result->image.value_or("<no image>");
  }
};

TEST_F(LinkPreviewFetch, AnswersAndRefusals) {
  const std::string base = server.url("");
  struct Case {
    std::string url;
    std::string expected;
  };
  // Five redirects are followed, and white space around the URL is ignored. The size limit is
  // inclusive: 1048576 bytes pass and 1048577 fail, whether the length is announced or the body
  // comes in chunks. The declared Latin-1 charset is not applied, so the stray byte turns into the
  // replacement character.
  const std::vector<Case> cases{
      {" \n" + server.url("/hop/4") + " ", "Found | " + base + "/i.png"},
      {server.url("/299"), "Found | " + base + "/i.png"},
      {server.url("/latin1"), "Caf\xef\xbf\xbd | <no image>"},
      {server.url("/size/1048576"), "Big | <no image>"},
      {server.url("/size/1048576/chunked"), "Big | <no image>"},
      {server.url("/size/1048577"), "error: Response exceeded size limit"},
      {server.url("/size/1048577/chunked"), "error: Response exceeded size limit"},
      {server.url("/missing"), "error: URL returned HTTP 404 Not Found"},
      {"", "error: Only http(s) URLs are supported"},
      {"ftp://127.0.0.1/x", "error: Only http(s) URLs are supported"},
      {"127.0.0.1/page", "error: Only http(s) URLs are supported"},
  };
  for (const auto& c : cases) EXPECT_EQ(shown(fetch_link_preview(c.url)), c.expected) << c.url;
  // A sixth redirect and a redirect to another scheme both fail. Only the start of the message is
  // compared, so the detail after it may vary.
  for (const auto& url : {server.url("/hop/5"), server.url("/ftp")}) {
    auto refused = shown(fetch_link_preview(url));
    EXPECT_TRUE(refused.starts_with("error: Failed to fetch URL: ")) << url << " -> " << refused;
  }
  // Nothing of the program's own goes out: no cookie, no program header.
  std::lock_guard lock(mutex);
  // Without this check the loop below would pass even if no request had been recorded.
  ASSERT_FALSE(requests.empty());
  for (const auto& request : requests) {
    EXPECT_EQ(request.field("Cookie"), "");
    // Only the length is pinned, so changing the User-Agent to one of another length means
    // updating this number.
    EXPECT_EQ(request.field("User-Agent").size(), 117u);
    for (const auto& [name, value] : request.fields) EXPECT_FALSE(name.starts_with("X-") || name.starts_with("x-")) << name;
  }
}

TEST_F(LinkPreviewFetch, StalledPageFailsWhileReading) {
  LinkPreviewLimits limits;
  // Far shorter than the three seconds passed to the server's stall, so the client's own limit
  // should end the wait.
  limits.stall = std::chrono::milliseconds(300);
  auto result = fetch_link_preview(server.url("/stall"), limits);
  ASSERT_FALSE(result);
  // The headers did arrive, so the failure must be reported as one of reading the body, not of
  // fetching the URL.
  EXPECT_TRUE(result.error().starts_with("Failed to read response body: ")) << result.error();
}

}  // namespace
}  // namespace quorex::net
