/*
 * Drives the plugin store commands through the app's JSON entry point and compares each reply as
 * text, with failures shown as "error: ..." strings. The fixture gives a test its own home and
 * app, so the plugins folder and the state files under that home are the shared ground between
 * calls. Tests install through one helper body, then follow a plugin through finalizing, enabling,
 * reading, rollback and uninstall, where each step relies on what the previous call left on disk.
 * Others send malformed input and check both the wording of the refusal and that nothing was
 * stored.
 */
#include "commands/plugin_store_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/home_env.h"
#include "support/test_app.h"
#include "support/tree_snapshot.h"

namespace quorex::commands {
namespace {

namespace fs = std::filesystem;
using testing::shown;

// Kept as raw text because reads are compared with this exact string, so key order and spacing
// matter. It ends in the closing brace, which the deep nesting test relies on when it inserts
// another key.
const std::string kManifest =
    R"({"id":"acme.tool","name":"Tool","version":"1.0.0","minAppVersion":"0.1.0","pluginApiVersion":"1.0.0","author":"Ada","description":"A tool"})";

// The manifest id stays acme.tool whatever id is passed, so a call with another id would send a
// manifest that disagrees with pluginId.
std::string install_body(const std::string& id, const std::string& main_js) {
  json::Value body = {{"pluginId", id},
                      {"files", json::Value::array({{{"filename", "manifest.json"}, {"content", kManifest}},
                                                    {{"filename", "main.js"}, {"content", main_js}}})}};
  return body.dump();
}

// Members are built in declaration order, so env_ exists before app_ starts and outlives it.
// Swapping them would start the app before the test home is set up.
class PluginStoreCommands : public ::testing::Test {
 protected:
  std::string call(const std::string& name, const std::string& body) { return shown(app_.call_json(name, body)); }
  fs::path plugins() const { return env_.home() / "plugins"; }
  testing::HomeEnv env_;
  testing::TestApp app_;
};

TEST_F(PluginStoreCommands, InstallListEnableReadAndUninstall) {
  EXPECT_EQ(call("list_installed_plugins_cmd", "{}"), "[]");
  EXPECT_EQ(call("set_plugin_enabled_cmd", R"({"pluginId":"acme.tool","enabled":true})"),
            "error: Plugin not installed: acme.tool");
  // This id is not installed either, yet the answer is about its format, which shows that the
  // format check comes before the lookup.
  EXPECT_EQ(call("set_plugin_enabled_cmd", R"({"pluginId":"sample","enabled":true})"),
            "error: Invalid plugin id format: sample");
  // Neither refused call above may leave an id in the enabled list.
  EXPECT_EQ(call("get_plugins_state_cmd", "{}"), R"({"enabled":[]})");
  EXPECT_EQ(call("install_plugin_files_cmd", install_body("acme.tool", "export default 1;")), "null");
  EXPECT_EQ(call("finalize_plugin_install_cmd", R"({"pluginId":"acme.tool"})"), "null");
  EXPECT_EQ(call("list_installed_plugins_cmd", "{}"), R"(["acme.tool"])");
  // The expected reply is the bare path in quotes, which holds as long as the path has no
  // character that JSON must escape.
  EXPECT_EQ(call("get_plugins_dir_cmd", "{}"), "\"" + plugins().string() + "\"");
  EXPECT_EQ(call("read_plugin_file_cmd", R"({"pluginId":"acme.tool","filename":"main.js"})"), R"("export default 1;")");
  // The manifest comes back as a JSON string holding the installed text, not as a nested object,
  // so its inner quotes are escaped in the expected value.
  EXPECT_EQ(call("read_plugin_manifest_cmd", R"({"pluginId":"acme.tool"})"), json::Value(kManifest).dump());
  EXPECT_EQ(call("set_plugin_enabled_cmd", R"({"pluginId":"acme.tool","enabled":true})"), "null");
  EXPECT_EQ(call("get_plugins_state_cmd", "{}"), R"({"enabled":["acme.tool"]})");
  // Preparing an uninstall already takes the plugin off the list while it can still be brought
  // back. The rollback then restores it, which the following direct uninstall needs.
  EXPECT_EQ(call("prepare_plugin_uninstall_cmd", R"({"pluginId":"acme.tool"})"), "null");
  EXPECT_EQ(call("list_installed_plugins_cmd", "{}"), "[]");
  EXPECT_EQ(call("rollback_plugin_uninstall_cmd", R"({"pluginId":"acme.tool"})"), "null");
  EXPECT_EQ(call("uninstall_plugin_cmd", R"({"pluginId":"acme.tool"})"), "null");
  // The rollback used up the staged copy and the direct uninstall staged no new one, so there is
  // nothing left to finalize.
  EXPECT_EQ(call("finalize_plugin_uninstall_cmd", R"({"pluginId":"acme.tool"})"),
            "error: No staged uninstall for plugin acme.tool");
  // The folder itself must survive, since is_empty throws on a path that does not exist. Empty
  // also means that no backup or staging entry stays behind.
  EXPECT_TRUE(fs::is_empty(plugins()));
}

// The manifest check walked the parsed tree recursively and overflowed the stack.
TEST_F(PluginStoreCommands, AManifestNestedTwoHundredThousandDeepIsRefused) {
  // Inserting at size() - 1 lands just before the closing brace, so the result is still
  // well-formed JSON with one more key. Only the depth, 200,000 against a limit of 64, is left to
  // object to.
  std::string manifest = kManifest;
  manifest.insert(manifest.size() - 1, R"(,"icons":)" + std::string(200'000, '[') + std::string(200'000, ']'));
  // The manifest travels as a string inside a shallow body, so the request itself parses and the
  // refusal comes from the manifest check.
  json::Value body = {{"pluginId", "acme.tool"},
                      {"files", json::Value::array({{{"filename", "manifest.json"}, {"content", manifest}}})}};
  EXPECT_EQ(call("install_plugin_files_cmd", body.dump()),
            "error: Invalid plugin manifest: JSON nested deeper than 64 levels");
  EXPECT_EQ(call("list_installed_plugins_cmd", "{}"), "[]");
}

TEST_F(PluginStoreCommands, TrustStateRoundTripsInItsReplyForm) {
  EXPECT_EQ(call("get_plugin_trust_state_cmd", "{}"), R"({"approvedPermissions":{},"installMeta":{},"keptData":{}})");
  // The input is partial and out of order on purpose. The reply sorts the ids, keeps the empty
  // list of a.bc, fills the unset install fields with null and adds an empty keptData.
  EXPECT_EQ(call("set_plugin_trust_state_cmd",
                 R"({"state":{"installMeta":{"b.cd":{"installedAt":"t"}},"approvedPermissions":{"b.cd":["x"],"a.bc":[]}}})"),
            "null");
  EXPECT_EQ(call("get_plugin_trust_state_cmd", "{}"),
            R"({"approvedPermissions":{"a.bc":[],"b.cd":["x"]},"installMeta":{"b.cd":{"installedAt":"t","updatedAt":null,"sourceRepo":null,"lastReleaseUrl":null,"candidateChecksum":null,"candidateInventory":null}},"keptData":{}})");
  // An empty array is accepted as a state with no fields set, and it replaces the stored state
  // instead of merging with it. A null state is refused, as the case table below shows.
  EXPECT_EQ(call("set_plugin_trust_state_cmd", R"({"state":[]})"), "null");
  EXPECT_EQ(call("get_plugin_trust_state_cmd", "{}"), R"({"approvedPermissions":{},"installMeta":{},"keptData":{}})");
}

TEST_F(PluginStoreCommands, ArgumentsAreBoundBeforeAnythingRuns) {
  // Shared start of the binding errors for the state argument; the rows append just the reason.
  const std::string state = "invalid args `state` for command `set_plugin_trust_state_cmd`: ";
  struct Case {
    std::string name, body, answer;
  };
  // Rows mix two stages: arguments that fail to bind, and well-formed arguments that the command
  // itself refuses. They share one home and no row installs a plugin, so README.md is refused for
  // its name although acme.tool is absent, and finalizing an install that never happened still
  // answers null. For an empty file entry, filename is reported before content.
  const Case cases[] = {
      {"set_plugin_trust_state_cmd", R"({"state":{"installMeta":null}})",
       "error: " + state + "invalid type: null, expected a map"},
      {"set_plugin_trust_state_cmd", R"({"state":{"approvedPermissions":{"a.b":5}}})",
       "error: " + state + "invalid type: integer `5`, expected a sequence"},
      {"set_plugin_trust_state_cmd", R"({"state":null})",
       "error: " + state + "invalid type: null, expected struct PluginTrustState"},
      {"set_plugin_trust_state_cmd", R"({})",
       "error: " + state + "command set_plugin_trust_state_cmd missing required key state"},
      {"set_plugin_trust_state_cmd", R"({"state":{"installMeta":{"a.b":null}}})",
       "error: " + state + "invalid type: null, expected struct PluginInstallMeta"},
      {"set_plugin_enabled_cmd", R"({"pluginId":"acme.tool","enabled":"yes"})",
       "error: invalid args `enabled` for command `set_plugin_enabled_cmd`: invalid type: string \"yes\", expected a "
       "boolean"},
      {"set_plugin_enabled_cmd", R"({"pluginId":"sample","enabled":true})", "error: Invalid plugin id format: sample"},
      {"install_plugin_files_cmd", R"({"pluginId":"acme.tool","files":{"filename":"main.js","content":""}})",
       "error: invalid args `files` for command `install_plugin_files_cmd`: invalid type: map, expected a sequence"},
      {"install_plugin_files_cmd", R"({"pluginId":"acme.tool","files":[{"filename":"main.js"}]})",
       "error: invalid args `files` for command `install_plugin_files_cmd`: missing field `content`"},
      {"install_plugin_files_cmd", R"({"pluginId":"acme.tool","files":[{}]})",
       "error: invalid args `files` for command `install_plugin_files_cmd`: missing field `filename`"},
      {"read_plugin_file_cmd", R"({"pluginId":"acme.tool","filename":"README.md"})",
       "error: Install filename not allowed (must be one of [\"manifest.json\", \"main.js\", \"styles.css\"] or "
       "themes/<slug>/theme.json|theme.css): README.md"},
      {"read_plugin_file_cmd", R"({"pluginId":"acme.tool"})",
       "error: invalid args `filename` for command `read_plugin_file_cmd`: command read_plugin_file_cmd missing "
       "required key filename"},
      {"rollback_plugin_install_cmd", R"({"pluginId":"acme.tool"})",
       "error: No install backup for plugin acme.tool - cannot rollback"},
      {"uninstall_plugin_cmd", R"({"pluginId":"Example.Plugin"})", "error: Invalid plugin id format: Example.Plugin"},
      {"prepare_plugin_uninstall_cmd", R"({"pluginId":5})",
       "error: invalid args `pluginId` for command `prepare_plugin_uninstall_cmd`: invalid type: integer `5`, expected "
       "a string"},
      {"finalize_plugin_install_cmd", R"({"pluginId":"acme.tool"})", "null"},
  };
  // A mismatch does not stop the loop, so the command and body are printed to identify the failing
  // row.
  for (const auto& c : cases) EXPECT_EQ(call(c.name, c.body), c.answer) << c.name << " " << c.body;
  // Neither state file may appear, which proves that the refused setters stopped before saving.
  EXPECT_FALSE(fs::exists(env_.home() / "state" / "plugin_trust_state.json"));
  EXPECT_FALSE(fs::exists(env_.home() / "state" / "plugins.json"));
}

TEST_F(PluginStoreCommands, MainJsLinkedToAPrivateKeyIsNotServed) {
  ASSERT_EQ(call("install_plugin_files_cmd", install_body("acme.tool", "x")), "null");
  fs::create_directories(env_.root() / "ssh");
  std::ofstream(env_.root() / "ssh" / "id_rsa") << "PRIVATE KEY";
  // The regular file has to go first, because create_symlink fails when the link path already
  // exists.
  fs::remove(plugins() / "acme.tool" / "main.js");
  fs::create_symlink(env_.root() / "ssh" / "id_rsa", plugins() / "acme.tool" / "main.js");
  EXPECT_EQ(call("read_plugin_file_cmd", R"({"pluginId":"acme.tool","filename":"main.js"})"),
            "error: Plugin file not found: acme.tool/main.js");
}

// The second install is not finalized, so the first version is still held as a backup when the
// rollback asks for it. Finalizing in between would be a different case.
TEST_F(PluginStoreCommands, RollbackLeavesTheExactPreviousFolder) {
  ASSERT_EQ(call("install_plugin_files_cmd", install_body("acme.tool", "old")), "null");
  // The snapshot covers the whole plugins folder, not just acme.tool, so leftovers beside the
  // plugin would also break the comparison.
  const auto before = testing::tree_snapshot(plugins());
  ASSERT_EQ(call("install_plugin_files_cmd", install_body("acme.tool", "new")), "null");
  EXPECT_EQ(call("read_plugin_file_cmd", R"({"pluginId":"acme.tool","filename":"main.js"})"), R"("new")");
  ASSERT_EQ(call("rollback_plugin_install_cmd", R"({"pluginId":"acme.tool"})"), "null");
  EXPECT_EQ(testing::tree_snapshot(plugins()), before);
}

}  // namespace
}  // namespace quorex::commands
