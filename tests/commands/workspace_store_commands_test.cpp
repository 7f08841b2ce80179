/*
 * Drives the workspace store commands by name, with JSON argument text, and checks the reply text
 * or the JSON parsed from it. A fixture builds a real folder on disk and registers it in a store,
 * then each test opens the store's access gate and sends commands that write and read back through
 * the same store. Properties, formulas and relations are set up by calling the folder store
 * writers directly, which needs the access object taken after the gate opens. Because refusals
 * arrive as plain text starting with "error:", the tests compare raw text for failures and parsed
 * JSON for successes.
 */
#include "commands/workspace_store_commands.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "folder_store/folder_registry.h"
#include "folder_store/workspace_access/property_writers.h"
#include "folder_store/workspace_access/relation_writers.h"
#include "folder_store/workspace_data/workspace_schema.h"
#include "formula/engine/workspace_support.h"
#include "support/folder_store_app.h"

namespace quorex::commands {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using folder_store::WorkspaceChangeKind;
using workspace::PropertyType;

// Refusals are compared as whole strings, so a change to either wording has to be made here as
// well.
const std::string kNotReady = "error: Workspace access is unavailable until Ready";
const std::string kOutside = "error: File is outside the resolved Workspace root";

// A local Workspace Folder "content" with a.md, b.md and sub/c.md, made before the store is
// Ready; each test marks it Ready when it needs the gate open.
class WorkspaceStoreCommands : public testing::FolderStoreApp {
 protected:
  // A fatal assertion in the base SetUp only leaves that function, so the check for one stops this
  // setup from using a store that was not built. The parent directory of the workspace is kept in
  // canonical form as a folder that exists but was never registered.
  void SetUp() override {
    FolderStoreApp::SetUp();
    if (HasFatalFailure()) return;
    root = make_workspace("content");
    plain = fs::canonical(env.root());
  }

  // Creates the folder tree, then registers it in the store under its canonical path. The sub
  // directory has to exist first, or opening sub/c.md for writing would fail. Each file holds its
  // own relative path as content. The function returns a value, so it uses EXPECT, not ASSERT, and
  // hands back an empty string on failure; callers use the returned root path instead of
  // rebuilding it.
  std::string make_workspace(const std::string& name) {
    fs::create_directories(env.root() / name / "sub");
    for (const char* file : {"a.md", "b.md", "sub/c.md"}) std::ofstream(env.root() / name / file) << file;
    auto made = folder_store::initialize_structured_folder(*store, fs::canonical(env.root() / name).native(), name,
                                                           1000);
    EXPECT_TRUE(made) << made.error().message();
    return made ? made->root_path : std::string();
  }

  // Opens the gate and then takes the access object, in that order, since access is refused until
  // the store is Ready. Until this runs access is null, so the helpers that dereference it must
  // come later in a test.
  void ready() {
    folder_store::mark_folder_store_ready(*store);
    access = folder_store::require_workspace_access(*store).value();
  }

  // Creates a property through the writer, not through a command, and returns its id. The same
  // name is passed twice, and an empty folder argument means the fixture's own root. Call ready()
  // first, because the access pointer is dereferenced.
  std::string property(const std::string& name, PropertyType type,
                       std::optional<workspace::PropertyConfig> config = std::nullopt,
                       const std::string& in = {}) {
    auto made = folder_store::create_property_writer(*access, in.empty() ? root : in, WorkspaceChangeKind::Properties,
                                                     std::nullopt, name, name, type, config);
    EXPECT_TRUE(made) << made.error();
    return made ? made->id : std::string();
  }
  // Creates a number formula. The text refers to other properties by id, as in prop("<id>"), so
  // those properties must be created first.
  std::string formula(const std::string& name, const std::string& text) {
    workspace::PropertyConfig config;
    config.formula = formula::testing::definition(text, formula::testing::number_type());
    return property(name, PropertyType::Formula, config);
  }

  std::string file(const std::string& relative) const { return root + "/" + relative; }
  // Turns text into a JSON string literal with its surrounding quotes and escapes. Callers
  // therefore add no quotes around the result, while property ids, which are spliced in directly,
  // do get quotes by hand.
  static std::string q(const std::string& text) { return json(text).dump(); }
  // Sends a command that is expected to succeed. An error text is not JSON and would make the
  // parser throw, so it is reported as a test failure and a null value is returned instead.
  json reply(const std::string& name, const std::string& body) {
    const std::string text = call(name, body);
    EXPECT_FALSE(text.starts_with("error:")) << name << ": " << text;
    return text.starts_with("error:") ? json() : json::parse(text);
  }
  // Builds the three keys shared by the value commands, without braces, so the caller adds "{" in
  // front and further keys behind. For "sub/c.md" the path is the full one under the root and the
  // filename is just "c.md".
  std::string value_args(const std::string& relative) {
    return R"("workspacePath":)" + q(root) + R"(,"filePath":)" + q(file(relative)) + R"(,"filename":)" +
           q(fs::path(relative).filename().native());
  }

  // Path of the "content" workspace as the store reported it, or empty if registration failed.
  std::string root;
  // Parent directory of the workspaces. It has no descriptor of its own, so it serves both as a
  // place outside the root and as a folder that is not a workspace.
  fs::path plain;
  std::shared_ptr<folder_store::WorkspaceAccess> access;
};

struct Call {
  std::string name;
  std::string body;  // "{ws}" is the workspace root, "{f}" a file path, "{p}" a property id
};

// Replaces each placeholder until none is left. The search restarts at the beginning after each
// replacement, so the inserted text must not contain the placeholder itself, or the loop would not
// end. Paths go in unescaped, between the quotes of the template, so they must need no JSON
// escaping.
std::string filled(std::string text, const std::string& ws, const std::string& file) {
  for (auto at = text.find("{ws}"); at != std::string::npos; at = text.find("{ws}")) text.replace(at, 4, ws);
  for (auto at = text.find("{f}"); at != std::string::npos; at = text.find("{f}")) text.replace(at, 3, file);
  return text;
}

// Every command that names a file, with that file at "{f}".
const std::vector<Call> kFileCalls{
    {"get_file_property_value_cmd", R"({"workspacePath":"{ws}","filePath":"{f}","propertyId":"tags"})"},
    {"get_all_file_property_values_cmd", R"({"workspacePath":"{ws}","filePath":"{f}"})"},
    {"set_file_property_value_cmd",
     R"({"workspacePath":"{ws}","filePath":"{f}","filename":"x.md","propertyId":"rating","value":{}})"},
    {"clear_file_property_value_cmd", R"({"workspacePath":"{ws}","filePath":"{f}","propertyId":"rating"})"},
    {"set_file_property_values_atomic_cmd",
     R"({"workspacePath":"{ws}","filePath":"{f}","filename":"x.md","mutations":[{"propertyId":"rating"}]})"},
    {"set_workspace_folder_tags_cmd", R"({"workspacePath":"{ws}","filePath":"{f}","filename":"x.md","tags":["a"]})"},
    {"get_file_note_cmd", R"({"workspacePath":"{ws}","filePath":"{f}"})"},
    {"set_file_note_cmd", R"({"workspacePath":"{ws}","filePath":"{f}","content":"n"})"},
    {"add_file_to_workspace_cmd", R"({"workspacePath":"{ws}","filePath":"{f}","filename":"x.md"})"},
};

// The rest of the gated commands.
const std::vector<Call> kWorkspaceCalls{
    {"get_all_property_values_cmd", R"({"workspacePath":"{ws}"})"},
    {"get_workspace_property_values_batch_cmd", R"({"workspacePath":"{ws}","filePaths":[],"propertyIds":[]})"},
    {"save_workspace_schema_cmd", R"({"path":"{ws}","schema":{"version":15,"properties":[],"savedViews":[]}})"},
    {"save_workspace_view_cmd", R"({"path":"{ws}","view":{"id":"v","name":"V","viewMode":"list"}})"},
    {"reorder_saved_views_cmd", R"({"path":"{ws}","viewIds":[]})"},
    {"delete_workspace_view_cmd", R"({"path":"{ws}","viewId":"v"})"},
    {"update_workspace_page_config_cmd", R"({"path":"{ws}","page":{}})"},
    {"get_noted_file_ids_cmd", R"({"workspacePath":"{ws}"})"},
    {"get_backlinks_cmd", R"({"workspacePath":"{ws}","targetCollection":"{ws}","targetFileId":"x"})"},
    {"get_workspace_files_cmd", R"({"path":"{ws}"})"},
    {"get_workspace_files_brief_cmd", R"({"path":"{ws}"})"},
    {"get_workspace_files_for_dir_cmd", R"({"workspacePath":"{ws}","dirPath":"{ws}"})"},
};

// Collects refusals in a table and runs it in two rounds, one before the store is Ready and one
// after. The first round has to run before ready() is called, because the gate is not closed again
// within the test.
TEST_F(WorkspaceStoreCommands, RefusalTexts) {
  struct Case {
    std::string name;
    std::string body;
    std::string expected;
  };
  std::vector<Case> cases;
  for (const auto& calls : {kFileCalls, kWorkspaceCalls}) {
    // Workspace and file both exist here, so the closed gate is the only reason to refuse. The
    // bodies must still be complete, since a missing argument would be reported in place of the
    // gate.
    for (const Call& c : calls) cases.push_back({c.name, filled(c.body, root, file("a.md")), kNotReady});
  }
  // Arguments are read before the gate, the first missing one named.
  cases.push_back({"set_file_note_cmd", R"({"workspacePath":"/w"})",
                   "error: invalid args `filePath` for command `set_file_note_cmd`: command set_file_note_cmd "
                   "missing required key filePath"});
  cases.push_back({"set_file_property_value_cmd",
                   R"({"workspacePath":"/w","filePath":"/w/a","filename":"a","propertyId":"p"})",
                   "error: invalid args `value` for command `set_file_property_value_cmd`: command "
                   "set_file_property_value_cmd missing required key value"});
  // List elements are type checked too: the number 1 among the tags is refused while the store is
  // not yet Ready.
  cases.push_back({"set_workspace_folder_tags_cmd", R"({"workspacePath":"/w","filePath":"/w/a","filename":"a","tags":[1]})",
                   "error: invalid args `tags` for command `set_workspace_folder_tags_cmd`: invalid type: integer "
                   "`1`, expected a string"});
  // The two schema reads need no gate.
  cases.push_back({"get_saved_views_cmd", R"({"path":)" + q(root) + "}", "[]"});
  for (const Case& c : cases) EXPECT_EQ(call(c.name, c.body), c.expected) << c.name << " " << c.body;
  EXPECT_EQ(reply("get_workspace_schema_cmd", R"({"path":)" + q(root) + "}")["name"], "content");

  ready();
  // The first round expects the gate text, which no longer applies once the store is Ready, so the
  // table starts afresh.
  cases.clear();
  const std::string outside = plain.native() + "/elsewhere.md";
  // This path begins with the root as text but resolves to the same place as the path above.
  // Comparing string prefixes alone would accept it.
  const std::string climbing = root + "/../elsewhere.md";
  for (const Call& c : kFileCalls) {
    cases.push_back({c.name, filled(c.body, root, outside), kOutside});
    cases.push_back({c.name, filled(c.body, root, climbing), kOutside});
    // The root itself does not count as a file inside the workspace.
    cases.push_back({c.name, filled(c.body, root, root), kOutside});
    // Here the file does lie below the given folder, so the refusal comes from the folder having
    // no descriptor.
    cases.push_back({c.name, filled(c.body, plain.native(), outside),
                     "error: Not a Quorex Workspace Folder (descriptor not found)"});
  }
  for (const Call& c : kWorkspaceCalls) {
    if (c.name == "get_backlinks_cmd") continue;  // the workspace searched is the one read
    cases.push_back({c.name, filled(c.body, plain.native(), outside),
                     "error: Not a Quorex Workspace Folder (descriptor not found)"});
  }
  const std::string text = property("Title", PropertyType::Text);
  const std::string links = property("Links", PropertyType::Relation);
  // A batch that touches a relation is refused even though the relation entry carries no value and
  // the other entry is a plain text write.
  cases.push_back({"set_file_property_values_atomic_cmd",
                   "{" + value_args("a.md") + R"(,"mutations":[{"propertyId":")" + links +
                       R"("},{"propertyId":")" + text + R"(","value":{"valueText":"t"}}]})",
                   "error: Relation values must be written separately so Two-way Relations stay consistent"});
  cases.push_back({"clear_file_property_value_cmd",
                   R"({"workspacePath":)" + q(root) + R"(,"filePath":"/","propertyId":")" + links + R"("})",
                   kOutside});
  // No view has been saved at this point, so one id is given for zero views. The mismatch in
  // number is reported, not the unknown id.
  cases.push_back({"reorder_saved_views_cmd", R"({"path":)" + q(root) + R"(,"viewIds":["x"]})",
                   "error: Reorder must include every saved view id"});
  cases.push_back({"delete_workspace_view_cmd", R"({"path":)" + q(root) + R"(,"viewId":"x"})",
                   "error: View with ID 'x' not found"});
  for (const Case& c : cases) EXPECT_EQ(call(c.name, c.body), c.expected) << c.name << " " << c.body;
  // Nothing above made a member of an outside file.
  for (const json& member : reply("get_workspace_files_brief_cmd", R"({"path":)" + q(root) + "}")) {
    EXPECT_NE(member["filename"], "elsewhere.md");
  }
}

TEST_F(WorkspaceStoreCommands, ValuesAreSetClearedAndBatchSetWithThePendingFormulaCells) {
  ready();
  const std::string title = property("Title", PropertyType::Text);
  const std::string count = property("Count", PropertyType::Number);
  // Twice reads only Count, while Label reads both Title and Count. Setting Count therefore
  // affects both formulas, and setting Title affects Label alone.
  const std::string twice = formula("Twice", "prop(\"" + count + "\") * 2");
  const std::string label = formula("Label", "if(empty(prop(\"" + title + "\")), prop(\"" + count + "\"), 0)");

  json set = reply("set_file_property_value_cmd",
                   "{" + value_args("a.md") + R"(,"propertyId":")" + count + R"(","value":{"valueNumber":2}})");
  EXPECT_EQ(set["cell"]["operation"], "set");
  EXPECT_EQ(set["cell"]["value"]["valueNumber"], 2);
  const auto version = set["cell"]["mutationVersion"];
  ASSERT_EQ(set["dependentDeltas"].size(), 2u) << set.dump();
  // Dependents come in the order the formulas were created, Twice and then Label. Each is
  // announced as pending, with the file id and mutation version of the cell that caused it, so a
  // reader can tie it to that write.
  for (std::size_t i = 0; i < 2; ++i) {
    const json& delta = set["dependentDeltas"][i];
    EXPECT_EQ(delta["propertyId"], i == 0 ? twice : label);
    EXPECT_EQ(delta["operation"], "pending");
    EXPECT_EQ(delta["fileId"], set["cell"]["fileId"]);
    EXPECT_EQ(delta["mutationVersion"], version);
    EXPECT_TRUE(delta["value"].is_object());
  }

  // This is an open JSON object: each use appends its remaining keys and the closing brace.
  const std::string a = R"({"workspacePath":)" + q(root) + R"(,"filePath":)" + q(file("a.md"));
  EXPECT_EQ(reply("get_file_property_value_cmd", a + R"(,"propertyId":")" + count + R"("})")["valueNumber"], 2);
  // A property that was never written reads as the text "null", which is a normal reply and not an
  // error.
  EXPECT_EQ(call("get_file_property_value_cmd", a + R"(,"propertyId":")" + title + R"("})"), "null");
  EXPECT_EQ(reply("get_all_file_property_values_cmd", a + "}")[count]["valueNumber"], 2);
  // The result is keyed by full file path first and by property id second.
  EXPECT_EQ(reply("get_all_property_values_cmd", R"({"workspacePath":)" + q(root) + "}")[file("a.md")][count]
                 ["valueNumber"],
            2);
  json batch = reply("get_workspace_property_values_batch_cmd",
                     R"({"workspacePath":)" + q(root) + R"(,"filePaths":[)" + q(file("a.md")) + "," +
                         q(file("b.md")) + R"(],"propertyIds":[")" + count + R"(",")" + title + R"("]})");
  // Two files times two properties could give four rows, but only a.md counts, which leaves two.
  // They follow the requested property order, Count and then Title, and the unset Title still gets
  // a row with a null value.
  ASSERT_EQ(batch.size(), 2u) << batch.dump();  // b.md is no member yet
  EXPECT_EQ(batch[0]["value"]["valueNumber"], 2);
  EXPECT_TRUE(batch[1]["value"].is_null());

  json cleared = reply("clear_file_property_value_cmd", a + R"(,"propertyId":")" + count + R"("})");
  EXPECT_EQ(cleared["cell"]["operation"], "clear");
  EXPECT_EQ(cleared["dependentDeltas"].size(), 2u);
  EXPECT_EQ(call("get_file_property_value_cmd", a + R"(,"propertyId":")" + count + R"("})"), "null");
  // A cleared cell disappears from the map instead of staying as null. The formula cells do not
  // appear in it either.
  EXPECT_EQ(call("get_all_file_property_values_cmd", a + "}"), "{}");

  // Both written properties feed Label: it is announced once, with the later version.
  json atomic = reply("set_file_property_values_atomic_cmd",
                      "{" + value_args("b.md") + R"(,"mutations":[{"propertyId":")" + title +
                          R"(","value":{"valueText":"x"}},{"propertyId":")" + count +
                          R"(","value":{"valueNumber":5}}]})");
  ASSERT_EQ(atomic["cells"].size(), 2u) << atomic.dump();
  // Title comes first and affects Label; Count comes second and affects Twice and Label. Label
  // keeps its first place but takes the version of the second cell, giving Label and then Twice,
  // two entries instead of three.
  ASSERT_EQ(atomic["dependentDeltas"].size(), 2u) << atomic.dump();
  EXPECT_EQ(atomic["dependentDeltas"][0]["propertyId"], label);
  EXPECT_EQ(atomic["dependentDeltas"][0]["mutationVersion"], atomic["cells"][1]["mutationVersion"]);
  EXPECT_EQ(atomic["dependentDeltas"][1]["propertyId"], twice);
  json all = reply("get_all_property_values_cmd", R"({"workspacePath":)" + q(root) + "}");
  // The file was not a member before the batch, so its values showing up here also proves that the
  // write added it.
  EXPECT_EQ(all[file("b.md")][title]["valueText"], "x");
  EXPECT_EQ(all[file("b.md")][count]["valueNumber"], 5);

  // Folder tags write the built-in Tags cell.
  json tagged = reply("set_workspace_folder_tags_cmd", "{" + value_args("sub/c.md") + R"(,"tags":[" Red ","red"]})");
  ASSERT_EQ(tagged["cells"].size(), 1u) << tagged.dump();
  EXPECT_EQ(tagged["cells"][0]["propertyId"], "tags");
  // " Red " and "red" differ only in outer spaces and letter case, and they end up as one selected
  // option.
  EXPECT_EQ(tagged["cells"][0]["value"]["selectedOptions"].size(), 1u);
}

TEST_F(WorkspaceStoreCommands, ASchemaSaveOverAStaleRevisionIsRefusedAndKeepsTheNewerDocument) {
  ready();
  const std::string path = R"({"path":)" + q(root);
  json schema = reply("get_workspace_schema_cmd", path + "}");
  schema["name"] = "Renamed";
  EXPECT_EQ(call("save_workspace_schema_cmd", path + R"(,"schema":)" + schema.dump() + "}"), "null");
  EXPECT_EQ(reply("get_workspace_schema_cmd", path + "}")["name"], "Renamed");

  // Another writer commits between the save's read and its commit.
  workspace::set_workspace_schema_save_hook([&] {
    workspace::set_workspace_schema_save_hook({});
    auto other = workspace::load_workspace_schema(*store, root).value();
    other.name = "Theirs";
    ASSERT_TRUE(workspace::save_workspace_schema(*store, root, other, 5000));
  });
  schema["name"] = "Mine";
  const std::string stale = call("save_workspace_schema_cmd", path + R"(,"schema":)" + schema.dump() + "}");
  // Clears the hook even if it never ran, since it captures this test's locals by reference and
  // must not outlive them.
  workspace::set_workspace_schema_save_hook({});
  // Only the beginning of the message is checked, which leaves the text after "changed from" open.
  EXPECT_TRUE(stale.starts_with("error: invalid profile store: Structured Folder conflict: presentation revision "
                                "changed from "))
      << stale;
  EXPECT_EQ(reply("get_workspace_schema_cmd", path + "}")["name"], "Theirs");

  // A save made after the conflict goes through, so the refusal does not block later writes.
  EXPECT_EQ(call("update_workspace_page_config_cmd", path + R"(,"page":{"fullWidth":true}})"), "null");
  EXPECT_EQ(reply("get_workspace_schema_cmd", path + "}")["page"]["fullWidth"], true);
}

TEST_F(WorkspaceStoreCommands, SavedViewsAreSavedInPlaceReorderedAndDeleted) {
  ready();
  const std::string path = R"({"path":)" + q(root);
  // Lists the saved views as "id:name", so one comparison covers their order, their number and
  // their names.
  auto ids = [&] {
    std::vector<std::string> out;
    for (const json& view : reply("get_saved_views_cmd", path + "}")) {
      out.push_back(view["id"].get<std::string>() + ":" + view["name"].get<std::string>());
    }
    return out;
  };
  for (const char* id : {"A", "B", "C"}) {
    // The view text is left without its closing brace, because the request closes it with "}}" and
    // the expected reply goes on with groupDirection. The reply is compared as raw text, so key
    // order matters, and the unset groupDirection must be written out as null.
    const std::string view = std::string(R"({"id":")") + id + R"(","name":")" + id + R"(","viewMode":"list")";
    EXPECT_EQ(call("save_workspace_view_cmd", path + R"(,"view":)" + view + "}}"), view + R"(,"groupDirection":null})");
  }
  // Saving under an existing id replaces that view where it stands: B takes its new name and
  // remains second instead of moving to the end.
  EXPECT_EQ(call("save_workspace_view_cmd", path + R"(,"view":{"id":"B","name":"B2","viewMode":"list"}})"),
            R"({"id":"B","name":"B2","viewMode":"list","groupDirection":null})");
  EXPECT_EQ(ids(), (std::vector<std::string>{"A:A", "B:B2", "C:C"}));

  struct Case {
    std::string view_ids;
    std::string expected;
  };
  // Three views exist. Two ids fail on number alone. A, A, B has the right number, but the second
  // A has no view left to match, so A is named as not found. A, B, X fails on the unknown X. After
  // each refusal the old order must still hold.
  for (const Case& c : std::vector<Case>{
           {R"(["A","B"])", "error: Reorder must include every saved view id"},
           {R"(["A","A","B"])", "error: View with ID 'A' not found"},
           {R"(["A","B","X"])", "error: View with ID 'X' not found"},
       }) {
    EXPECT_EQ(call("reorder_saved_views_cmd", path + R"(,"viewIds":)" + c.view_ids + "}"), c.expected) << c.view_ids;
    EXPECT_EQ(ids(), (std::vector<std::string>{"A:A", "B:B2", "C:C"}));
  }
  EXPECT_EQ(call("reorder_saved_views_cmd", path + R"(,"viewIds":["C","A","B"]})"), "null");
  EXPECT_EQ(ids(), (std::vector<std::string>{"C:C", "A:A", "B:B2"}));

  EXPECT_EQ(call("delete_workspace_view_cmd", path + R"(,"viewId":"A"})"), "null");
  EXPECT_EQ(ids(), (std::vector<std::string>{"C:C", "B:B2"}));
}

TEST_F(WorkspaceStoreCommands, ReorderingKeepsEveryViewThatSharesAnId) {
  ready();
  const std::string path = R"({"path":)" + q(root);
  json schema = reply("get_workspace_schema_cmd", path + "}");
  // The whole schema is saved with two views under the id A. A schema save accepts this, so
  // reordering has to cope with repeated ids.
  schema["savedViews"] = json::parse(R"([{"id":"A","name":"first","viewMode":"list"},{"id":"A","name":"second","viewMode":"list"},)"
                                    R"({"id":"B","name":"b","viewMode":"list"}])");
  ASSERT_EQ(call("save_workspace_schema_cmd", path + R"(,"schema":)" + schema.dump() + "}"), "null");

  // Naming each distinct id once is not enough: two ids for three views are refused, so that
  // neither view called A can be dropped.
  EXPECT_EQ(call("reorder_saved_views_cmd", path + R"(,"viewIds":["A","B"]})"),
            "error: Reorder must include every saved view id");
  // Each mention of A takes one of the two views, in their existing order, which gives b, first,
  // second.
  EXPECT_EQ(call("reorder_saved_views_cmd", path + R"(,"viewIds":["B","A","A"]})"), "null");
  json views = reply("get_saved_views_cmd", path + "}");
  ASSERT_EQ(views.size(), 3u);
  EXPECT_EQ(views[0]["name"], "b");
  EXPECT_EQ(views[1]["name"], "first");
  EXPECT_EQ(views[2]["name"], "second");
}

TEST_F(WorkspaceStoreCommands, NotesAreStoredRemovedAndListedByMember) {
  ready();
  const std::string a = R"({"workspacePath":)" + q(root) + R"(,"filePath":)" + q(file("a.md"));
  const std::string workspace = R"({"workspacePath":)" + q(root) + "}";
  EXPECT_EQ(call("get_file_note_cmd", a + "}"), "null");
  EXPECT_EQ(call("set_file_note_cmd", a + R"(,"content":"  hello\n"})"), "null");
  // The note comes back exactly as sent, with leading spaces and the line break kept, as a JSON
  // string.
  EXPECT_EQ(call("get_file_note_cmd", a + "}"), R"("  hello\n")");
  // The note was written before this call. Adding the file afterwards returns the same id that the
  // noted list reports, so both refer to one member.
  const std::string id = json::parse(call("add_file_to_workspace_cmd", a + R"(,"filename":"a.md"})"));
  EXPECT_EQ(reply("get_noted_file_ids_cmd", workspace), json::array({id}));
  // Content made only of white space removes the note. Sending empty content when there is no note
  // is accepted too and changes nothing.
  EXPECT_EQ(call("set_file_note_cmd", a + R"(,"content":" \t "})"), "null");
  EXPECT_EQ(call("get_file_note_cmd", a + "}"), "null");
  EXPECT_EQ(call("set_file_note_cmd", a + R"(,"content":""})"), "null");
  EXPECT_EQ(call("get_file_note_cmd", a + "}"), "null");
  EXPECT_EQ(call("get_noted_file_ids_cmd", workspace), "[]");
}

TEST_F(WorkspaceStoreCommands, BacklinksNameEveryPointingCellSortedByFileName) {
  // The second workspace is the one pointed at, while the links are stored in the fixture's root.
  const std::string other = make_workspace("other");
  ready();
  const std::string target_id =
      json::parse(call("add_file_to_workspace_cmd", R"({"workspacePath":)" + q(other) + R"(,"filePath":)" +
                                                        q(other + "/a.md") + R"(,"filename":"a.md"})"));
  const std::string other_id = json::parse(call("get_workspace_schema_cmd", R"({"path":)" + q(other) + "}"))
                                   ["workspaceId"];
  const std::string links = property("Links", PropertyType::Relation);
  const std::string refs = property("Refs", PropertyType::Relation);
  const workspace::RelationTarget target{other, other_id, target_id, other + "/a.md", "a.md", false};
  // Shares the target's workspace but has another file id, so a cell that holds only this one must
  // not be counted.
  const workspace::RelationTarget elsewhere{other, other_id, "00000000-0000-4000-8000-000000000001",
                                            other + "/b.md", "b.md", false};
  // Writes relations through the writer directly. The assertion inside only leaves the lambda, so
  // a failed write is recorded and the test carries on.
  auto relate = [&](const std::string& relative, const std::string& property_id,
                    std::vector<workspace::RelationTarget> targets) {
    ASSERT_TRUE(folder_store::set_file_relations_writer(*access, root, WorkspaceChangeKind::Catalog, file(relative),
                                                        fs::path(relative).filename().native(), property_id, targets));
  };
  // The writes are deliberately not in file name order, so the sorted result cannot come from
  // insertion order. In b.md the target is second in its list and must still be found; a.md points
  // only elsewhere and must be left out.
  relate("sub/c.md", links, {target});
  relate("b.md", links, {elsewhere, target});
  relate("b.md", refs, {target});
  relate("a.md", refs, {elsewhere});

  const std::string args = R"({"workspacePath":)" + q(root) + R"(,"targetCollection":)" + q(other) +
                           R"(,"targetFileId":")" + target_id + R"("})";
  json backlinks = reply("get_backlinks_cmd", args);
  // One row per pointing cell, not per file: b.md appears twice, through Links and Refs, and c.md
  // once.
  ASSERT_EQ(backlinks.size(), 3u) << backlinks.dump();
  EXPECT_EQ(backlinks[0]["sourceFilename"], "b.md");
  EXPECT_EQ(backlinks[0]["propertyName"], "Links");
  EXPECT_EQ(backlinks[1]["sourceFilename"], "b.md");
  EXPECT_EQ(backlinks[1]["propertyName"], "Refs");
  EXPECT_EQ(backlinks[2]["sourceFilename"], "c.md");
  EXPECT_EQ(backlinks[2]["sourceFilePath"], file("sub/c.md"));
  EXPECT_EQ(backlinks[2]["sourceCollection"], root);
  // A target collection that is no Workspace Folder matches by path: nothing points there.
  EXPECT_EQ(call("get_backlinks_cmd", R"({"workspacePath":)" + q(root) + R"(,"targetCollection":)" +
                                          q(plain.native()) + R"(,"targetFileId":")" + target_id + R"("})"),
            "[]");
}

TEST_F(WorkspaceStoreCommands, ListingsShowTheMembersAddedOnce) {
  ready();
  auto add = [&](const std::string& relative) {
    return json::parse(call("add_file_to_workspace_cmd", "{" + value_args(relative) + "}")).get<std::string>();
  };
  const std::string a = add("a.md");
  // Adding the same path again returns the existing id and creates no second member.
  EXPECT_EQ(add("a.md"), a);
  const std::string c = add("sub/c.md");
  // A directory can be added as a member just like a file.
  const std::string sub = add("sub");

  json files = reply("get_workspace_files_cmd", R"({"path":)" + q(root) + "}");
  ASSERT_EQ(files.size(), 3u) << files.dump();
  // The brief listing is the root's own entries, members by their ids.
  json brief = reply("get_workspace_files_brief_cmd", R"({"path":)" + q(root) + "}");
  // The three entries are a.md, b.md and sub. b.md is listed without having been added, and
  // sub/c.md is absent because it lies one level deeper.
  ASSERT_EQ(brief.size(), 3u) << brief.dump();
  // Both sides pass through the JSON library, which sorts object keys, so this checks the exact
  // set of keys and values but not the order in which they were sent.
  EXPECT_EQ(brief[0].dump(), json({{"filename", "a.md"}, {"id", a}, {"isDir", false}, {"path", file("a.md")}}).dump());
  EXPECT_EQ(brief[1]["filename"], "b.md");
  EXPECT_EQ(brief[2]["id"], sub);
  EXPECT_EQ(brief[2]["isDir"], true);
  // The raw reply is searched to pin the key order, id and then path. Offset 1 is directly after
  // the opening bracket, so the entry for a.md must also come first.
  EXPECT_EQ(call("get_workspace_files_brief_cmd", R"({"path":)" + q(root) + "}").find(R"({"id":)" + q(a) +
                                                                                      R"(,"path":)"),
            1u);

  // Listing a subdirectory returns its own entries, and a member there carries the id it was given
  // when added.
  json in_sub = reply("get_workspace_files_for_dir_cmd",
                      R"({"workspacePath":)" + q(root) + R"(,"dirPath":)" + q(file("sub")) + "}");
  ASSERT_EQ(in_sub.size(), 1u) << in_sub.dump();
  EXPECT_EQ(in_sub[0]["filename"], "c.md");
  EXPECT_EQ(in_sub[0]["id"], c);
}

}  // namespace
}  // namespace quorex::commands
