/*
 * Checks manifest validation, version comparison and the install check against fixed inputs. Two
 * tests draw their inputs and expected results from one JSON table, which is loaded once and must
 * be an object before they go on. The install test instead starts from a small accepted manifest
 * and changes one field at a time, so a refusal can only come from that field.
 */
#include "services/plugins/plugin_manifest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace quorex::services::plugins {
namespace {

using Json = nlohmann::ordered_json;

Json valid() {
  return Json::parse(R"({"id":"acme.tool","name":"Tool","version":"1.2.3","minAppVersion":"0.1.0",
                        "pluginApiVersion":"1.0.0","author":"Ada","description":"Does things"})");
}

// Sets one field on a fresh copy of the accepted manifest, adding the key or replacing its value,
// so no change carries over between checks.
Json with(const char* key, Json value) {
  Json manifest = valid();
  manifest[key] = std::move(value);
  return manifest;
}

// The interface's manifest check reads the same table, so the two checks agree case by case.
const Json& shared_cases() {
  static const Json cases = [] {
    const auto file = std::filesystem::path(__FILE__).parent_path() /
                      "../../../ui/src/lib/plugins/manifest/tests/fixtures/manifest-cases.json";
    std::ifstream in(file);
    // With exceptions turned off, a missing or malformed file gives a discarded value instead of a
    // throw. That value is not an object, so the callers' is_object check stops the test with a
    // readable message.
    return Json::parse(in, nullptr, false);
  }();
  return cases;
}

TEST(PluginManifest, SharedCaseTable) {
  const Json& cases = shared_cases();
  ASSERT_TRUE(cases.is_object()) << "the shared manifest case table cannot be read";
  ASSERT_FALSE(cases.at("manifests").empty());
  for (const auto& c : cases.at("manifests")) {
    Json manifest;
    if (c.contains("manifest")) {
      manifest = c.at("manifest");
    } else {
      manifest = cases.at("base");
      // A patch replaces or adds top-level fields of the base only; a case that needs a field
      // absent has to give a whole manifest.
      for (const auto& [key, value] : c.at("patch").items()) manifest[key] = value;
    }
    // The lists are compared as vectors, so the order of the errors counts as well as their text.
    EXPECT_EQ(validate_manifest(manifest), c.at("errors").get<std::vector<std::string>>()) << c.at("name");
  }
  for (const auto& [id, valid] : cases.at("ids").items()) {
    Json manifest = cases.at("base");
    manifest["id"] = id;
    EXPECT_EQ(validate_manifest(manifest).empty(), valid.get<bool>()) << id;
  }
}

TEST(PluginManifest, SemverGrammarAndOrder) {
  const Json& cases = shared_cases();
  ASSERT_TRUE(cases.is_object());
  for (const auto& bad : cases.at("semverInvalid")) EXPECT_FALSE(is_valid_semver(bad.get<std::string>())) << bad;
  for (const auto& good : cases.at("semverValid")) EXPECT_TRUE(is_valid_semver(good.get<std::string>())) << good;
  const auto ascending = cases.at("semverOrder").get<std::vector<std::string>>();
  for (std::size_t i = 0; i < ascending.size(); ++i) {
    ASSERT_TRUE(is_valid_semver(ascending[i])) << ascending[i];
    for (std::size_t j = 0; j < ascending.size(); ++j) {
      // Each version is compared with each one in the list, itself included, so the sign is
      // checked both ways round and equality on the diagonal. For i=0, j=2 the result must be -1,
      // for i=2, j=0 it must be 1.
      EXPECT_EQ(compare_semver(ascending[i], ascending[j]), i < j ? -1 : (i > j ? 1 : 0))
          << ascending[i] << " vs " << ascending[j];
    }
  }
  for (const auto& pair : cases.at("semverEqual")) {
    EXPECT_EQ(compare_semver(pair.at(0).get<std::string>(), pair.at(1).get<std::string>()), 0) << pair;
  }
}

TEST(PluginManifest, InstallCheckJoinsFaultsAndTestsCompatibility) {
  EXPECT_TRUE(check_install_manifest(valid().dump(), "0.1.12"));
  EXPECT_EQ(check_install_manifest("[", "0.1.12").error(), "Invalid plugin manifest: Invalid JSON");
  EXPECT_EQ(check_install_manifest(with("version", "x").dump(), "0.1.12").error(),
            "Invalid plugin manifest: Invalid \"version\" format. Must be semver (e.g., \"1.0.0\")");
  EXPECT_EQ(check_install_manifest(with("minAppVersion", "0.2.0").dump(), "0.1.12").error(),
            "Plugin is not compatible with this Quorex build (app \u2265 0.2.0, plugin API \u2264 supported contract).");
  // The lower bound is inclusive: an app at 0.1.12 meets a minimum of 0.1.12, while 0.2.0 above is
  // refused.
  EXPECT_TRUE(check_install_manifest(with("minAppVersion", "0.1.12").dump(), "0.1.12"));
}

}  // namespace
}  // namespace quorex::services::plugins
