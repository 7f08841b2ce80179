#include "services/plugins/plugin_manifest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorex::services::plugins {
namespace {

using Json = nlohmann::ordered_json;

Json valid() {
  return Json::parse(R"({"id":"acme.tool","name":"Tool","version":"1.2.3","minAppVersion":"0.1.0",
                        "pluginApiVersion":"1.0.0","author":"Ada","description":"Does things"})");
}

Json with(const char* key, Json value) {
  Json manifest = valid();
  manifest[key] = std::move(value);
  return manifest;
}

TEST(PluginManifest, ValidationMessagesInCheckOrder) {
  struct Case {
    Json manifest;
    std::vector<std::string> errors;
  };
  const Case cases[] = {
      {valid(), {}},
      {with("permissions", Json::array({"filesystem.write"})), {}},
      {with("icons", Json::array({"lucide:file-text", "mdi:a1"})), {}},
      {with("repository", "https://github.com/acme/tool"), {}},
      {Json(5), {"Manifest must be an object"}},
      {Json(nullptr), {"Manifest must be an object"}},
      {with("id", "quorex.tools"),
       {"Invalid or reserved \"id\". Use lowercase vendor.plugin-name and do not use the \"quorex.\" namespace"}},
      {with("id", "Vendor.tool"),
       {"Invalid or reserved \"id\". Use lowercase vendor.plugin-name and do not use the \"quorex.\" namespace"}},
      {with("id", "   "), {"Missing or invalid \"id\" field"}},
      {with("name", "\u00A0"), {"Missing or invalid \"name\" field"}},
      {with("version", "01.0.0"), {"Invalid \"version\" format. Must be semver (e.g., \"1.0.0\")"}},
      {with("minAppVersion", "1.0"), {"Invalid \"minAppVersion\" format. Must be semver (e.g., \"0.1.0\")"}},
      {with("pluginApiVersion", "1.0.1"), {"Invalid \"pluginApiVersion\": expected exactly \"1.0.0\""}},
      {with("authorUrl", "http://acme.example"), {"Invalid \"authorUrl\" field - must be a public HTTPS URL"}},
      {with("repository", "https://user:pw@acme.example/x"),
       {"Invalid \"repository\" field - must be a public HTTPS URL"}},
      {with("authorUrl", ""), {"Invalid \"authorUrl\" field - must be a non-empty HTTPS URL"}},
      {with("icons", "lucide:x"), {"Invalid \"icons\" field - must be an array"}},
      {with("icons", Json::array({"lucide:x", "Lucide:x", 3, "lucide:x"})),
       {"Invalid icon: \"Lucide:x\"", "Invalid icon: \"3\"", "Duplicate icon: \"lucide:x\""}},
      {with("permissions", Json::array({"filesystem.write", "filesystem.read", "shell.exec", "filesystem.read"})),
       {"Invalid permission: \"shell.exec\"", "Duplicate permission: \"filesystem.read\"",
        "Redundant permissions: \"filesystem.write\" already implies \"filesystem.read\""}},
      {Json::parse(R"({"zeta":1,"id":"acme.tool","alpha":2})"),
       {"Unknown manifest field(s): zeta, alpha", "Missing or invalid \"name\" field",
        "Missing or invalid \"version\" field", "Missing or invalid \"minAppVersion\" field",
        "Missing or invalid \"pluginApiVersion\" field", "Missing or invalid \"author\" field",
        "Missing or invalid \"description\" field"}},
      {Json::array({1}),
       {"Unknown manifest field(s): 0", "Missing or invalid \"id\" field", "Missing or invalid \"name\" field",
        "Missing or invalid \"version\" field", "Missing or invalid \"minAppVersion\" field",
        "Missing or invalid \"pluginApiVersion\" field", "Missing or invalid \"author\" field",
        "Missing or invalid \"description\" field"}},
  };
  for (const auto& c : cases) EXPECT_EQ(validate_manifest(c.manifest), c.errors) << c.manifest.dump();
}

TEST(PluginManifest, SemverGrammarAndOrder) {
  for (const char* bad : {"01.0.0", "1.0", "1.0.0-01", "1.0.0-1a", "1.0.0+", "1.0.0-", "v1.0.0", ""}) {
    EXPECT_FALSE(is_valid_semver(bad)) << bad;
  }
  const std::vector<std::string> ascending = {"1.0.0-alpha",  "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta",
                                              "1.0.0-beta.2", "1.0.0-beta.11", "1.0.0-rc.1",       "1.0.0",
                                              "1.2.0",        "1.10.0",        "2.0.0"};
  for (std::size_t i = 0; i < ascending.size(); ++i) {
    ASSERT_TRUE(is_valid_semver(ascending[i])) << ascending[i];
    for (std::size_t j = 0; j < ascending.size(); ++j) {
      EXPECT_EQ(compare_semver(ascending[i], ascending[j]), i < j ? -1 : (i > j ? 1 : 0))
          << ascending[i] << " vs " << ascending[j];
    }
  }
  EXPECT_EQ(compare_semver("1.0.0+a", "1.0.0+b"), 0);
}

TEST(PluginManifest, InstallCheckJoinsFaultsAndTestsCompatibility) {
  EXPECT_TRUE(check_install_manifest(valid().dump(), "0.1.12"));
  EXPECT_EQ(check_install_manifest("[", "0.1.12").error(), "Invalid plugin manifest: Invalid JSON");
  EXPECT_EQ(check_install_manifest(with("version", "x").dump(), "0.1.12").error(),
            "Invalid plugin manifest: Invalid \"version\" format. Must be semver (e.g., \"1.0.0\")");
  EXPECT_EQ(check_install_manifest(with("minAppVersion", "0.2.0").dump(), "0.1.12").error(),
            "Plugin is not compatible with this Quorex build (app \u2265 0.2.0, plugin API \u2264 supported contract).");
  EXPECT_TRUE(check_install_manifest(with("minAppVersion", "0.1.12").dump(), "0.1.12"));
}

}  // namespace
}  // namespace quorex::services::plugins
