/*
 * Checks how the enabled list and the trust record are parsed, written and kept on disk. The
 * document tests work on strings alone and fix exact results, error positions and layout. The file
 * tests run in a home folder of their own and go through the load, set and save calls, then read
 * the files directly to see what was really written. Together they show that missing, unparsable
 * and unreadable files are three separate cases with different outcomes.
 */
#include "services/plugins/plugin_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "support/home_env.h"

namespace quorex::services::plugins {
namespace {

namespace fs = std::filesystem;

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_text(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Covers the accepted forms first, then the errors with their exact line and column.
TEST(PluginStateDocuments, EnabledListReaderTable) {
  struct Case {
    std::string text;
    std::string result;  // the list joined by ",", or "error: <message>"
  };
  // Three hundred nested arrays placed in an unknown field, which the reader has to skip without a
  // depth error.
  const std::string deep = std::string(300, '[') + std::string(300, ']');
  // The document may be an object or an array with the fields in order, so [["x.yz"]] gives x.yz.
  // Repeated ids are kept as read. Columns count from 1 and often mark where the reader stopped:
  // in the trailing comma row the closing bracket is character 22. Empty text reports column 0,
  // and a byte order mark is refused at column 1.
  const Case cases[] = {
      {R"({"enabled":[]})", ""},
      {R"({"enabled":["a.bc","a.bc"]})", "a.bc,a.bc"},
      {R"({"enabled":["a.bc"],"n":1,"deep":)" + deep + "}", "a.bc"},
      {R"([["x.yz"]])", "x.yz"},
      {"{\"enabled\":[]}\n  \n", ""},
      {R"({"enabled":[],"x":[1,]})", "error: trailing comma at line 1 column 22"},
      {R"({"enabled":[],"x":{"a" 1}})", "error: expected `:` at line 1 column 24"},
      {"{}", "error: missing field `enabled` at line 1 column 2"},
      {R"({"enabled":null})", "error: invalid type: null, expected a sequence at line 1 column 15"},
      {R"({"enabled":[[]]})", "error: invalid type: sequence, expected a string at line 1 column 12"},
      {R"({"enabled":[],"enabled":[]})", "error: duplicate field `enabled` at line 1 column 23"},
      {"[]", "error: invalid length 0, expected struct PluginsState with 1 element at line 1 column 2"},
      {"[[],[]]", "error: trailing characters at line 1 column 5"},
      {R"({"enabled":[]}x)", "error: trailing characters at line 1 column 15"},
      {"", "error: EOF while parsing a value at line 1 column 0"},
      {"\xEF\xBB\xBF{\"enabled\":[]}", "error: expected value at line 1 column 1"},
  };
  for (const auto& c : cases) {
    auto state = parse_plugins_state(c.text);
    std::string shown;
    if (state) {
      for (std::size_t i = 0; i < state->enabled.size(); ++i) shown += (i > 0 ? "," : "") + state->enabled[i];
    } else {
      shown = "error: " + state.error().display();
    }
    // The input is cut in the failure text because the nested row is over 600 characters long.
    EXPECT_EQ(shown, c.result) << c.text.substr(0, 60);
  }
}

// Parses each text and writes the result back compactly, so one string shows the values, the
// defaults filled in and the order of the keys.
TEST(PluginStateDocuments, TrustStateReaderTable) {
  struct Case {
    std::string text;
    std::string result;  // the record written compactly, or "error: <message>"
  };
  const std::string empty = R"({"approvedPermissions":{},"installMeta":{},"keptData":{}})";
  // An install record is written with its six keys even when none has a value, so {} and a record
  // of explicit nulls give the same output.
  const std::string six_nulls =
      R"({"installedAt":null,"updatedAt":null,"sourceRepo":null,"lastReleaseUrl":null,"candidateChecksum":null,"candidateInventory":null})";
  // Top-level fields may be absent, so both {} and [] are accepted here, but null in place of a
  // map is not. A field given twice is an error, whereas an id given twice inside a map keeps its
  // last value: b.c ends as y and z. An install record in array form needs exactly six elements.
  // An empty candidateInventory stays [] and is not turned into null, and a keptData entry must
  // have a name.
  const Case cases[] = {
      {"{}", empty},
      {"[]", empty},
      {R"({"approvedPermissions":{"b.c":["x"],"a.b":[],"b.c":["y","z"]}})",
       R"({"approvedPermissions":{"a.b":[],"b.c":["y","z"]},"installMeta":{},"keptData":{}})"},
      {R"({"installMeta":{"a.b":{}}})", R"({"approvedPermissions":{},"installMeta":{"a.b":)" + six_nulls + R"(},"keptData":{}})"},
      {R"({"installMeta":{"a.b":{"installedAt":null,"candidateInventory":null,"other":[1]}}})",
       R"({"approvedPermissions":{},"installMeta":{"a.b":)" + six_nulls + R"(},"keptData":{}})"},
      {R"({"installMeta":{"a.b":[null,null,null,null,null,null]}})",
       R"({"approvedPermissions":{},"installMeta":{"a.b":)" + six_nulls + R"(},"keptData":{}})"},
      {R"({"installMeta":{"a.b":{"candidateInventory":[],"sourceRepo":"o/r"}}})",
       R"({"approvedPermissions":{},"installMeta":{"a.b":{"installedAt":null,"updatedAt":null,"sourceRepo":"o/r","lastReleaseUrl":null,"candidateChecksum":null,"candidateInventory":[]}},"keptData":{}})"},
      {R"({"installMeta":{"a.b":[null,null,null,null,null]}})",
       "error: invalid length 5, expected struct PluginInstallMeta with 6 elements at line 1 column 48"},
      {R"({"approvedPermissions":null})", "error: invalid type: null, expected a map at line 1 column 27"},
      {R"({"approvedPermissions":{},"approvedPermissions":{}})",
       "error: duplicate field `approvedPermissions` at line 1 column 47"},
      {R"({"keptData":{"a.b":{"name":"Old","sourceRepo":"o/r"},"c.d":{"name":"Copied"}}})",
       R"({"approvedPermissions":{},"installMeta":{},"keptData":{"a.b":{"name":"Old","sourceRepo":"o/r"},"c.d":{"name":"Copied","sourceRepo":null}}})"},
      {R"({"keptData":{"a.b":{}}})", "error: missing field `name` at line 1 column 21"},
      {R"({"installMeta":{"a.b":{"installedAt":5}}})",
       "error: invalid type: integer `5`, expected a string at line 1 column 38"},
      {R"({"approvedPermissions":{"a.b":["x",1]}})",
       "error: invalid type: integer `1`, expected a string at line 1 column 36"},
  };
  for (const auto& c : cases) {
    auto state = parse_plugin_trust_state(c.text);
    // The error is read only when parsing failed; a parsed state has to be writable, or value()
    // would fail the test.
    const std::string shown = state ? json::to_json(*state).value() : "error: " + state.error().display();
    EXPECT_EQ(shown, c.result) << c.text;
  }
}

// Compares the text character by character. The ids are added with b.cd first and come out sorted,
// and empty lists and maps stay on one line as [] and {}.
TEST(PluginStateDocuments, WrittenFormIsIndentedWithoutFinalLineBreak) {
  PluginTrustState state;
  state.approved_permissions["b.cd"] = {"filesystem.read"};
  state.approved_permissions["acme.tool"] = {};
  state.install_meta["acme.tool"].installed_at = "2026-01-01T00:00:00Z";
  EXPECT_EQ(format_plugin_trust_state(state).value(),
            "{\n"
            "  \"approvedPermissions\": {\n"
            "    \"acme.tool\": [],\n"
            "    \"b.cd\": [\n"
            "      \"filesystem.read\"\n"
            "    ]\n"
            "  },\n"
            "  \"installMeta\": {\n"
            "    \"acme.tool\": {\n"
            "      \"installedAt\": \"2026-01-01T00:00:00Z\",\n"
            "      \"updatedAt\": null,\n"
            "      \"sourceRepo\": null,\n"
            "      \"lastReleaseUrl\": null,\n"
            "      \"candidateChecksum\": null,\n"
            "      \"candidateInventory\": null\n"
            "    }\n"
            "  },\n"
            "  \"keptData\": {}\n"
            "}");
  EXPECT_EQ(format_plugins_state({}).value(), "{\n  \"enabled\": []\n}");
  EXPECT_EQ(format_plugin_trust_state({}).value(), "{\n  \"approvedPermissions\": {},\n  \"installMeta\": {},\n  \"keptData\": {}\n}");
}

// The calls under test take no path, so these tests depend on env_ providing the home, and look
// for the files in its state folder.
class PluginStateFiles : public ::testing::Test {
 protected:
  fs::path state_dir() const { return env_.home() / "state"; }
  testing::HomeEnv env_;
};

// A missing file counts as an empty state and not as an error, and reading must not create it.
TEST_F(PluginStateFiles, FreshHomeReadsEmptyAndCreatesNoFile) {
  EXPECT_EQ(load_plugins_state().value(), PluginsState{});
  EXPECT_EQ(load_plugin_trust_state().value(), PluginTrustState{});
  EXPECT_FALSE(fs::exists(state_dir() / "plugins.json"));
  EXPECT_FALSE(fs::exists(state_dir() / "plugin_trust_state.json"));
}

TEST_F(PluginStateFiles, EnablingKeepsOrderAndOneEntryPerId) {
  ASSERT_TRUE(set_plugin_enabled("acme.tool", true));
  ASSERT_TRUE(set_plugin_enabled("b.cd", true));
  // Enabling an id that is already listed succeeds and leaves it in its first place, so the result
  // is not b.cd followed by acme.tool.
  ASSERT_TRUE(set_plugin_enabled("acme.tool", true));
  EXPECT_EQ(load_plugins_state()->enabled, (std::vector<std::string>{"acme.tool", "b.cd"}));
  // A file written by other means can hold an id twice. Disabling must remove both copies of b.cd,
  // or it would still count as enabled; the unknown field is dropped when the file is rewritten.
  write_text(state_dir() / "plugins.json", R"({"enabled":["b.cd","acme.tool","b.cd"],"extra":1})");
  ASSERT_TRUE(set_plugin_enabled("b.cd", false));
  EXPECT_EQ(read_text(state_dir() / "plugins.json"), "{\n  \"enabled\": [\n    \"acme.tool\"\n  ]\n}");
  // The id has no dot, so it is refused before anything is written, and the file must read the
  // same afterwards.
  EXPECT_EQ(set_plugin_enabled("sample", true).error(), "Invalid plugin id format: sample");
  EXPECT_EQ(read_text(state_dir() / "plugins.json"), "{\n  \"enabled\": [\n    \"acme.tool\"\n  ]\n}");
}

TEST_F(PluginStateFiles, UnparsableFilesAreKeptAsDamagedBeforeASetReplacesThem) {
  write_text(state_dir() / "plugins.json", "{}");
  EXPECT_EQ(load_plugins_state().error(), "Failed to parse state: missing field `enabled` at line 1 column 2");
  // Loading reports the error, but setting goes on from an empty list. The old text is first put
  // aside under the .damaged name, so nothing a person wrote is lost.
  ASSERT_TRUE(set_plugin_enabled("acme.tool", true));
  EXPECT_EQ(load_plugins_state()->enabled, std::vector<std::string>{"acme.tool"});
  EXPECT_EQ(read_text(state_dir() / "plugins.json.damaged"), "{}");

  // The comma after the list makes this invalid JSON although the permissions in it are plain to a
  // reader, which is why the kept copy must match it exactly.
  const std::string hand_edited = "{\"approvedPermissions\": {\"acme.tool\": [\"network.fetch\"],}}";
  write_text(state_dir() / "plugin_trust_state.json", hand_edited);
  EXPECT_TRUE(load_plugin_trust_state().error().starts_with("Failed to parse plugin trust state: "));
  PluginTrustState replacement;
  replacement.approved_permissions["b.cd"] = {};
  // Saving replaces the whole record, yet it still has to look at the old file first to find out
  // that it needs keeping.
  ASSERT_TRUE(save_plugin_trust_state(replacement));
  EXPECT_EQ(load_plugin_trust_state().value(), replacement);
  EXPECT_EQ(read_text(state_dir() / "plugin_trust_state.json.damaged"), hand_edited);
  // Only the files of the two documents and their kept copies remain; no temporary is left.
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(state_dir())) names.insert(entry.path().filename().string());
  // Comparing the complete set of names would also reveal a leftover temporary file or a second
  // damaged copy.
  EXPECT_EQ(names, (std::set<std::string>{"plugins.json", "plugins.json.damaged", "plugin_trust_state.json",
                                          "plugin_trust_state.json.damaged"}));
}

// Enabling reads the list, changes it and writes it back. If two threads could interleave those
// steps, the later write would drop the other's id. Six threads make ten calls each, and the
// repeats must not add entries.
TEST_F(PluginStateFiles, ConcurrentEnablesLoseNoId) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < 10; ++i) ASSERT_TRUE(set_plugin_enabled("vendor.id" + std::to_string(t), true));
    });
  }
  for (auto& thread : threads) thread.join();
  auto enabled = load_plugins_state()->enabled;
  // The order in which the threads got their turn is not fixed, so the list is sorted before it is
  // compared.
  std::sort(enabled.begin(), enabled.end());
  EXPECT_EQ(enabled, (std::vector<std::string>{"vendor.id0", "vendor.id1", "vendor.id2", "vendor.id3", "vendor.id4",
                                               "vendor.id5"}));
}

// Unlike text that does not parse, content that cannot be read cannot be kept as a copy either, so
// the save must fail and leave what is there in place.
TEST_F(PluginStateFiles, TrustStateThatCannotBeReadIsNotWrittenOver) {
  fs::create_directories(state_dir() / "plugin_trust_state.json");  // a read fails: it is a folder
  auto saved = save_plugin_trust_state({});
  ASSERT_FALSE(saved);
  EXPECT_TRUE(saved.error().starts_with("Failed to read plugin trust state: ")) << saved.error();
  EXPECT_TRUE(fs::is_directory(state_dir() / "plugin_trust_state.json"));
}

TEST_F(PluginStateFiles, TrustStateIsReadBackExactly) {
  PluginTrustState state;
  state.approved_permissions["b.cd"] = {"network.fetch", "clipboard.read"};
  state.approved_permissions["acme.tool"] = {"filesystem.write"};
  auto& meta = state.install_meta["acme.tool"];
  meta.installed_at = "2026-01-01T00:00:00.000Z";
  meta.source_repo = "acme/tool";
  meta.candidate_checksum = std::string(64, 'a');
  // The vector type is spelled out to set the inventory to a list; the empty record for b.cd below
  // leaves it unset, so the round trip covers both.
  meta.candidate_inventory = std::vector<std::string>{"manifest.json", "main.js"};
  state.install_meta["b.cd"] = {};
  ASSERT_TRUE(save_plugin_trust_state(state));
  EXPECT_EQ(load_plugin_trust_state().value(), state);
  // The file must hold exactly what the formatter gives, with no line break added at the end by
  // the writing step.
  EXPECT_EQ(read_text(state_dir() / "plugin_trust_state.json"), format_plugin_trust_state(state).value());
}

}  // namespace
}  // namespace quorex::services::plugins
