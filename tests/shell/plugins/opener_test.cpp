/*
 * Checks which URLs and paths the opener plug-in lets through, at three levels. The matching
 * functions are called directly with hand-built scopes, the capability tables bundled with the
 * program are checked against a list of URLs, and the plug-in itself is run for calls it must
 * refuse. A scope holds a list of allow entries followed by a list of deny entries, and an access
 * joins the scopes of a command with an optional global one. No test here expects a successful
 * launch.
 */
#include <gtest/gtest.h>

#include "shell/plugins/opener_scope.h"
#include "shell/plugins/plugin_harness.h"
#include "shell/plugins/plugins.h"

namespace quorex::config {
std::string_view capabilities_json();
}

namespace quorex::shell {
namespace {

const CapabilityTables& shipped() {
  // Parsed once, on first use, and shared by the tests after that. The dereference requires that
  // the bundled JSON parses into valid tables.
  static const CapabilityTables tables =
      *CapabilityTables::from_json(nlohmann::json::parse(config::capabilities_json()));
  return tables;
}

struct UrlCase {
  const char* url;
  bool allowed;
};

// The last case pins down that schemes are compared by case: HTTPS in capitals is refused although
// https is allowed.
class ShippedUrlScopes : public ::testing::TestWithParam<UrlCase> {};

TEST_P(ShippedUrlScopes, DecideWhatTheMainWindowMayOpen) {
  auto access = shipped().check("plugin:opener|open_url", "main");
  // A check that finds no access stops the test here, since the next line dereferences it.
  ASSERT_TRUE(access);
  EXPECT_EQ(url_allowed(*access, GetParam().url), GetParam().allowed) << GetParam().url;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShippedUrlScopes,
    ::testing::Values(UrlCase{"https://quorex.app/docs?x=1", true}, UrlCase{"http://127.0.0.1:8080/", true},
                      UrlCase{"mailto:team@quorex.app", true}, UrlCase{"tel:+4930123", true},
                      UrlCase{"x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles", true},
                      UrlCase{"file:///etc/passwd", false}, UrlCase{"javascript:alert(1)", false},
                      UrlCase{"ftp://example.com/", false}, UrlCase{"HTTPS://upper.case/", false}));

TEST(OpenerScopes, DenyWinsOverAnyAllow) {
  Scope command{{{{"url", "https://*"}}}, {}};
  Scope global{{{{"url", "*"}}}, {{{"url", "https://evil.example/*"}}}};
  ResolvedAccess access{{&command}, &global};
  EXPECT_TRUE(url_allowed(access, "https://good.example/"));
  EXPECT_FALSE(url_allowed(access, "https://evil.example/x"));
  EXPECT_FALSE(url_allowed(ResolvedAccess{}, "https://good.example/"));  // no scope, no permission
  Scope paths{{{{"path", "/home/*/Documents/**"}}}, {{{"path", "**/.ssh/**"}}}};
  ResolvedAccess path_access{{&paths}, nullptr};
  EXPECT_TRUE(path_allowed(path_access, "/home/ann/Documents/a/b.pdf"));
  EXPECT_FALSE(path_allowed(path_access, "/home/ann/Documents/.ssh/id"));
  // A single star stands for one path segment: it matches "ann" but not "ann/x", so this path
  // falls outside the allow entry.
  EXPECT_FALSE(path_allowed(path_access, "/home/ann/x/Documents/b.pdf"));
  EXPECT_FALSE(url_allowed(path_access, "/home/ann/Documents/a"));  // path entries say nothing of urls
}

TEST(OpenerScopes, PathGlobs) {
  const std::tuple<const char*, const char*, bool> cases[] = {
      {"**", "/any/where/at.all", true}, {"/a/*", "/a/b", true},
      {"/a/*", "/a/b/c", false},         {"/a/**", "/a/b/c", true},
      {"/a/**/z", "/a/z", false},        {"/a/**/z", "/a/b/c/z", true},
      {"/a/?.txt", "/a/b.txt", true},    {"/a/?.txt", "/a//.txt", false},
      {"*.png", "x/y.png", false},       {"/a/b", "/a/b", true},
      {"/a/b", "/a/bc", false},          {"", "", true}};
  for (const auto& [pattern, path, expected] : cases) {
    EXPECT_EQ(path_glob_match(pattern, path), expected) << pattern << " ~ " << path;
  }
}

TEST(OpenerPlugin, RefusesBeforeLaunching) {
  testing::PluginHarness harness(make_opener_plugin());
  auto url_access = *shipped().check("plugin:opener|open_url", "main");
  EXPECT_EQ(harness.call("open_url", {{"url", "file:///etc/passwd"}}, url_access),
            "error: Not allowed to open url file:///etc/passwd");
  Scope documents{{{{"path", "/srv/docs/**"}}}, {}};
  ResolvedAccess path_access{{&documents}, nullptr};
  EXPECT_EQ(harness.call("open_path", {{"path", "/srv/docs/../secret/key"}}, path_access),
            "error: Not allowed to open path /srv/docs/../secret/key");
  // A relative path gets its own message, which tells the caller that the form of the path is the
  // trouble and not the scope.
  EXPECT_EQ(harness.call("open_path", {{"path", "docs/a"}}, path_access),
            "error: Failed to open docs/a: the path is not absolute");
  // No access is passed here, so the answer shows that a missing file is reported from the file
  // system and not as a scope refusal.
  EXPECT_EQ(harness.call("reveal_item_in_dir", {{"paths", {"/no/such/quorex/file"}}}),
            "error: Failed to reveal /no/such/quorex/file: No such file or directory (os error 2)");
}

}  // namespace
}  // namespace quorex::shell
