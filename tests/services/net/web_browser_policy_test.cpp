/*
 * Checks the rules the built-in web browser applies to navigation, new windows and downloads. The
 * first two tests are tables of URLs with the decision or file name expected for them. The last
 * one works on a real temporary folder, because the chosen download path depends on which files
 * are already there.
 */
#include "services/net/web_browser_policy.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/temp_dir.h"

namespace quorex::net {
namespace {

TEST(WebBrowserPolicy, NavigationsByScheme) {
  struct Case {
    std::string url;
    bool allow;
    std::optional<std::string> os_url;
  };
  // Only http, https and the exact text "about:blank" may load; even "about:blank#x" is refused.
  // The mailto and tel links are refused as well, but come back in os_url, while other refused
  // schemes leave it empty.
  for (const auto& c : std::vector<Case>{{"https://a.example/", true, {}},
                                         {"http://a.example/x", true, {}},
                                         {"about:blank", true, {}},
                                         {"about:config", false, {}},
                                         {"about:blank#x", false, {}},
                                         {"file:///etc/passwd", false, {}},
                                         {"data:text/html,hi", false, {}},
                                         {"mailto:someone@a.example", false, "mailto:someone@a.example"},
                                         {"tel:+1555", false, "tel:+1555"},
                                         {"custom://x", false, {}}}) {
    auto decided = allow_web_browser_navigation(c.url);
    EXPECT_EQ(decided.allow, c.allow) << c.url;
    EXPECT_EQ(decided.os_url, c.os_url) << c.url;
  }
  EXPECT_EQ(web_browser_new_window_url("https://a.example/p"), "https://a.example/p");
  // A mailto link yields no URL for a new window, although navigation hands it back in os_url.
  EXPECT_EQ(web_browser_new_window_url("mailto:x@a.example"), std::nullopt);
}

TEST(WebBrowserPolicy, DownloadNames) {
  const std::string long_name(250, 'n');
  // The name is the last path segment without query or fragment. Leading dots are dropped, a colon
  // becomes a dash, percent escapes stay encoded, and 250 characters are cut to 200. When nothing
  // is left, as with "..." or a path ending in a slash, the name is "download".
  for (const auto& [url, expected] : std::vector<std::pair<std::string, std::string>>{
           {"https://a.example/files/report.pdf?x=1#y", "report.pdf"},
           {"https://a.example/dir/", "download"},
           {"https://a.example", "download"},
           {"data:text/plain,hi", "download"},
           {"https://a.example/.htaccess", "htaccess"},
           {"https://a.example/a:b", "a-b"},
           {"https://a.example/a%20b.txt", "a%20b.txt"},
           {"https://a.example/" + long_name, std::string(200, 'n')},
           {"https://a.example/...", "download"}}) {
    EXPECT_EQ(web_browser_download_name(url), expected) << url;
  }
}

TEST(WebBrowserPolicy, DownloadNeverReplacesAFile) {
  testing::TempDir dir;
  // The temporary stream closes at once, so the file exists before the next path is chosen.
  auto touch = [&](const std::string& name) { std::ofstream(dir.path() / name) << "x"; };
  auto chosen = [&](const std::string& url) {
    auto path = choose_web_browser_download_path(dir.path(), url);
    return path ? path->filename().string() : std::string("<cancelled>");
  };
  EXPECT_EQ(chosen("https://a.example/report.pdf"), "report.pdf");
  touch("report.pdf");
  EXPECT_EQ(chosen("https://a.example/report.pdf"), "report (1).pdf");
  touch("report (1).pdf");
  EXPECT_EQ(chosen("https://a.example/report.pdf"), "report (2).pdf");
  // The number goes before the last extension only, giving "archive.tar (1).gz"; a name without an
  // extension gets it at the end.
  touch("archive.tar.gz");
  EXPECT_EQ(chosen("https://a.example/archive.tar.gz"), "archive.tar (1).gz");
  touch("README");
  EXPECT_EQ(chosen("https://a.example/README"), "README (1)");
  touch("full");
  // Takes the plain name and the numbers 1 to 9999, after which no path is returned instead of an
  // existing file being reused.
  for (int i = 1; i <= 9999; ++i) touch("full (" + std::to_string(i) + ")");
  EXPECT_EQ(chosen("https://a.example/full"), "<cancelled>");
}

}  // namespace
}  // namespace quorex::net
