/*
 * Calls the workspace, property and relation commands by name with JSON bodies and compares the
 * answers, error texts included, so a changed message or key fails here. The fixtures build on
 * each other: the later ones mark the store ready and make one Workspace Folder, then a second one
 * with member files, so that links between the two can be checked from both sides. Readiness comes
 * before the property and relation commands, which otherwise answer an error. Library functions
 * are called directly for some set-up, such as damaging a bundle, adding member files or removing
 * one half of a relation pair, and the result is then read back through the commands.
 */
#include "commands/workspace_property_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "folder_store/folder_registry.h"
#include "folder_store/workspace_access/property_writers.h"
#include "folder_store/workspace_access/value_writers.h"
#include "folder_store/workspace_health.h"
#include "formula/engine/workspace_support.h"
#include "json/json.h"
#include "folder_store/registered_folders.h"
#include "support/folder_store_app.h"
#include "support/temp_dir.h"

namespace quorex::commands {
namespace {

namespace fs = std::filesystem;

// Does not mark the store ready itself: neither the creation below nor the cleanup preview asks
// for it.
class WorkspaceHealthCommands : public testing::FolderStoreApp {
 protected:
  // A local Workspace Folder at `dir/name`; its bundle directory.
  fs::path workspace(const std::string& name) {
    fs::create_directories(dir.path() / name);
    // The library is called instead of the command because its result carries `storage_root`, the
    // bundle directory that the tests damage.
    auto made = folder_store::initialize_structured_folder(*store, (dir.path() / name).string(), std::nullopt, 1000);
    // An ASSERT macro returns without a value, so it cannot stand in a function that returns a
    // path. EXPECT records the failure and the caller goes on with an empty path.
    EXPECT_TRUE(made) << (made ? "" : made.error().message());
    return made ? fs::path(made->storage_root) : fs::path();
  }
  std::string preview() { return call("preview_missing_workspace_cleanup_cmd", "{}"); }

  testing::TempDir dir;
};

// The counts are taken twice, with nothing registered and with one intact folder, so a listing
// that reported every registered root would fail the second check.
TEST_F(WorkspaceHealthCommands, NoBrokenWorkspaceCountsNothing) {
  EXPECT_EQ(preview(), R"({"candidateCount":0,"trashBundleCount":0,"registryOnlyCount":0})");
  workspace("a");
  EXPECT_EQ(preview(), R"({"candidateCount":0,"trashBundleCount":0,"registryOnlyCount":0})");
}

// Each root is classified on its own: a root whose bundle cannot even be located is counted
// with the others instead of failing the listing that reports it.
TEST_F(WorkspaceHealthCommands, EachBrokenRootIsCountedAndOneThatCannotBeLocatedFailsNothing) {
  // All are made before any is broken: a folder made after a removal could take its inode.
  workspace("healthy");
  const fs::path bundle_gone = workspace("bundle-gone");
  workspace("root-gone");
  const fs::path legacy = workspace("legacy");
  const fs::path no_db = workspace("no-db");
  fs::remove_all(bundle_gone);                     // registry only
  fs::remove_all(dir.path() / "root-gone");        // root missing, bundle kept
  // Opening the stream truncates the file, so `schema.json` is still there but holds an empty
  // object. The listing must therefore judge the content: presence alone would not give "missing
  // schema".
  std::ofstream(legacy / "schema.json") << "{}";  // missing schema
  fs::remove(no_db / "metadata.db");               // missing database
  fs::create_directories(dir.path() / "unlocatable");
  // Puts an entry in the registry for a directory that exists but never had a bundle made for it.
  // Its root is present, so it is expected below without the ":gone" suffix.
  testing::register_folder(*store, (dir.path() / "unlocatable").string(), "structured-local", std::nullopt,
                           std::nullopt, std::nullopt, "elsewhere");
  // Three broken roots still have a bundle to trash (root-gone, legacy, no-db) and two have a
  // registry entry alone (bundle-gone, unlocatable), which makes 3 + 2 = 5. The healthy folder
  // adds nothing.
  EXPECT_EQ(preview(), R"({"candidateCount":5,"trashBundleCount":3,"registryOnlyCount":2})");

  auto listed = folder_store::list_missing_workspaces(*store);
  ASSERT_TRUE(listed) << listed.error();
  std::vector<std::string> seen;
  for (const auto& entry : *listed) {
    // Bundle health and a missing root are separate facts, so both go into the text. The folder
    // whose root was removed reads "root-gone:healthy:gone": its bundle is intact and the root
    // alone makes it a candidate.
    seen.push_back(fs::path(entry.root_path).filename().string() + ":" +
                   std::string(folder_store::bundle_health_name(entry.health)) + (entry.root_missing ? ":gone" : ""));
  }
  // Compared without sorting, so the order of the listing is checked too. It is by path, not by
  // creation: root-gone was made before legacy and no-db but comes after them.
  EXPECT_EQ(seen, (std::vector<std::string>{"bundle-gone:missing bundle", "legacy:missing schema",
                                            "no-db:missing database", "root-gone:healthy:gone",
                                            "unlocatable:missing bundle"}));
}

// The database of b is itself intact, as b does not appear in the listing. It becomes an error by
// lying in the bundle of a, so the check has to tie a database to its workspace and not merely
// open it.
TEST_F(WorkspaceHealthCommands, ABundleOfAnotherWorkspaceIsADatabaseError) {
  const fs::path a = workspace("a");
  const fs::path b = workspace("b");
  // The old file has to go first: `copy_file` without options throws when the destination exists.
  fs::remove(a / "metadata.db");
  fs::copy_file(b / "metadata.db", a / "metadata.db");
  auto listed = folder_store::list_missing_workspaces(*store);
  ASSERT_TRUE(listed) << listed.error();
  // Stops the test before the `[0]` reads below if the list is empty, and shows that b is not
  // listed.
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ((*listed)[0].health, folder_store::BundleHealth::DatabaseError);
  // The bundle directory still exists, so cleaning up this entry concerns more than the registry.
  EXPECT_FALSE((*listed)[0].registry_only);
}

// Leaves the store unready on purpose, so a test can see the commands before and after
// `mark_folder_store_ready`.
class WorkspaceCreationCommands : public testing::FolderStoreApp {
 protected:
  // `quoted` supplies the surrounding quotes of the JSON string, so the literals around it have
  // none.
  std::string path_arg(const fs::path& path) { return R"({"path":)" + quoted(path.string()) + "}"; }
  testing::TempDir dir;
};

TEST_F(WorkspaceCreationCommands, InitAnswersTheFreshSchemaAndTheIdentityCommandsNeedReadiness) {
  fs::create_directories(dir.path() / "w");
  const std::string w = (dir.path() / "w").string();
  // The directory is not a Workspace Folder yet, but the answer speaks of readiness: that check
  // comes before the one on the path.
  EXPECT_EQ(call("get_workspace_id_cmd", path_arg(w)), "error: Workspace access is unavailable until Ready");
  EXPECT_EQ(call("get_workspace_storage_mode_cmd", path_arg(w)), "error: Workspace access is unavailable until Ready");
  // No readiness is asked by the creation.
  const std::string schema = call("init_workspace_cmd", R"({"path":)" + quoted(w) + R"(,"name":"Notes"})");
  // `rfind("{", 0)` looks at position 0 alone, which makes it a starts-with test. A success is a
  // JSON object here, while a refusal starts with "error: ".
  ASSERT_EQ(schema.rfind("{", 0), 0u) << schema;
  EXPECT_NE(schema.find(R"("name":"Notes")"), std::string::npos) << schema;
  // A second creation on the same directory is refused instead of answering the existing schema,
  // so `init_workspace_cmd` cannot be used as an open-or-create call.
  EXPECT_EQ(call("init_workspace_cmd", path_arg(w)), "error: invalid profile store: Directory is already a Structured Folder");

  // Comes after both creations; done earlier, the test could not show that creating a folder works
  // on an unready store.
  folder_store::mark_folder_store_ready(*store);
  const std::string id = call("get_workspace_id_cmd", path_arg(w));
  // `id` is the raw answer, a JSON string with its quotes, so it can be appended to the key as it
  // stands.
  EXPECT_NE(schema.find(R"("workspaceId":)" + id), std::string::npos) << schema << " " << id;
  EXPECT_EQ(call("get_workspace_storage_mode_cmd", path_arg(w)), R"("local")");
  // The parent of a Workspace Folder is not one itself: the lookup does not go down into
  // subdirectories.
  EXPECT_EQ(call("get_workspace_id_cmd", path_arg(dir.path())),
            "error: Not a Quorex Workspace Folder (descriptor not found)");
}

TEST_F(WorkspaceCreationCommands, AFolderInTheHomeTrashCannotBecomeAWorkspaceFolder) {
  // Trash inside the fixture's data directory. The folder is created first, so the refusal is
  // about where it lies and not about a path that does not exist.
  const fs::path trashed = env.data() / "Trash" / "files" / "w";
  fs::create_directories(trashed);
  EXPECT_EQ(call("init_workspace_cmd", path_arg(trashed)),
            "error: A folder in the system Trash cannot become a Workspace Folder");
  // A second layout, a `.Trash-0` directory with its own `files`, is refused with the same text.
  fs::create_directories(dir.path() / ".Trash-0" / "files" / "w");
  EXPECT_EQ(call("init_workspace_cmd", path_arg(dir.path() / ".Trash-0" / "files" / "w")),
            "error: A folder in the system Trash cannot become a Workspace Folder");
  // A refused creation must leave nothing behind: a registry entry without a bundle would be
  // counted here as a candidate.
  EXPECT_EQ(call("preview_missing_workspace_cleanup_cmd", "{}"),
            R"({"candidateCount":0,"trashBundleCount":0,"registryOnlyCount":0})");
}

TEST_F(WorkspaceCreationCommands, NavContextNamesTheCanonicalRootOfAWorkspaceFolderOnly) {
  fs::create_directories(dir.path() / "w" / "inner");
  fs::create_directory_symlink(dir.path() / "w", dir.path() / "link");
  ASSERT_EQ(call("init_workspace_cmd", path_arg(dir.path() / "w")).rfind("{", 0), 0u);
  // The expected root is made canonical as well, because the temporary directory may itself be
  // reached through a symlink.
  const std::string root = fs::canonical(dir.path() / "w").string();
  // Three spellings of one directory: the plain path, a symlink to it, and a detour through
  // `inner/..`. All must answer the same root, or one folder would show up under several names.
  for (const fs::path& given : {dir.path() / "w", dir.path() / "link", dir.path() / "w" / "inner" / ".."}) {
    EXPECT_EQ(call("resolve_workspace_nav_context_cmd", path_arg(given)), R"({"workspaceRoot":)" + quoted(root) + "}")
        << given;
  }
  // A directory inside a Workspace Folder answers null, not the folder around it: the command does
  // not search upwards. Null is also the answer for an ordinary directory, so being no Workspace
  // Folder is not an error.
  EXPECT_EQ(call("resolve_workspace_nav_context_cmd", path_arg(dir.path() / "w" / "inner")), "null");
  EXPECT_EQ(call("resolve_workspace_nav_context_cmd", path_arg(dir.path())), "null");
  std::ofstream(dir.path() / "file") << "x";
  // A path that exists but is a file is an error, unlike an ordinary directory, and the message
  // repeats the path as it was given.
  EXPECT_EQ(call("resolve_workspace_nav_context_cmd", path_arg(dir.path() / "file")),
            "error: invalid profile store: Folder path is not a directory: " + (dir.path() / "file").string());
  // Compares the start of the message alone; the text after the prefix is left open.
  EXPECT_EQ(call("resolve_workspace_nav_context_cmd", path_arg(dir.path() / "absent")).rfind(
                "error: failed to resolve Folder path: ", 0),
            0u);
}

// A started home with one Workspace Folder, called through the channel.
class WorkspacePropertyCommands : public testing::FolderStoreApp {
 protected:
  void SetUp() override {
    FolderStoreApp::SetUp();
    // Without this the property and relation commands would answer "Workspace access is
    // unavailable until Ready". Derived fixtures inherit it by calling this `SetUp` first.
    folder_store::mark_folder_store_ready(*store);
    root = make_workspace("w");
  }

  std::string make_workspace(const std::string& name) {
    fs::create_directories(dir.path() / name);
    // Canonical, so that `root` and `other` can be compared directly with paths in answers, such
    // as a relation's `targetCollection` or the file keys of `get_all_file_relations_cmd`.
    const std::string path = fs::canonical(dir.path() / name).string();
    const std::string made = call("init_workspace_cmd", R"({"path":)" + quoted(path) + "}");
    EXPECT_EQ(made.rfind("{", 0), 0u) << made;
    return path;
  }

  // The arguments with "workspacePath" first.
  std::string args(const std::string& rest, const std::string& workspace = "") {
    // An empty `workspace` stands for the fixture's own folder. `rest` is raw JSON members without
    // a leading comma: `args("")` gives an object with the path alone, and
    // `args("\"propertyId\":\"p\"")` adds one member after it.
    const std::string path = quoted(workspace.empty() ? root : workspace);
    return "{\"workspacePath\":" + path + (rest.empty() ? "" : "," + rest) + "}";
  }

  // For answers that are objects, arrays or null. An error text is no valid JSON and fails the
  // check with the text shown; a JSON string fails too, so commands that answer a bare string go
  // through `call` instead. After a failure the caller gets a null value.
  json::Value answer(const std::string& name, const std::string& body) {
    const std::string text = call(name, body);
    auto parsed = json::parse(text);
    EXPECT_TRUE(parsed && !parsed->is_string()) << name << ": " << text;
    return parsed ? *parsed : json::Value();
  }

  // Creates a property with the same name and display name and returns its id, or an empty string
  // if the answer has none. `more` must begin with a comma, as it follows the closed
  // `propertyType` string. `name` goes in unescaped, so it must hold no quotes or backslashes.
  std::string create(const std::string& type, const std::string& name, const std::string& more = "") {
    auto def = answer("create_property_cmd", args(R"("name":")" + name + R"(","displayName":")" + name +
                                                  R"(","propertyType":")" + type + "\"" + more));
    return def.contains("id") ? def["id"].get<std::string>() : "";
  }

  // Display names in the order of the listing, which lets the tests check both a rename and a
  // reorder with it.
  std::vector<std::string> property_names() {
    std::vector<std::string> names;
    for (const auto& def : answer("get_properties_cmd", args(""))) names.push_back(def["displayName"].get<std::string>());
    return names;
  }

  testing::TempDir dir;
  std::string root;
};

TEST_F(WorkspacePropertyCommands, EveryPropertyKindIsCreatedAndListed) {
  struct Kind {
    std::string type;
    std::string more;  // further arguments
  };
  // The relation is pointed at its own workspace, which is allowed for a relation made by the
  // general creation command.
  const std::string relation_config = R"(,"config":{"targetCollection":)" + quoted(root) + "}";
  const std::vector<Kind> kinds{{"text", ""},     {"select", ""},   {"multi-select", ""}, {"status", ""},
                                {"url", ""},      {"date", ""},     {"time", ""},         {"number", ""},
                                {"boolean", ""},  {"relation", relation_config}};
  for (const Kind& kind : kinds) {
    auto def = answer("create_property_cmd", args(R"("name":")" + kind.type + R"(","displayName":")" + kind.type +
                                                  R"(","propertyType":")" + kind.type + "\"" + kind.more));
    EXPECT_EQ(def["type"], kind.type);
    // Ordinary properties get a UUID as their id, in contrast to the global ones below, whose id
    // is their type name.
    EXPECT_TRUE(parse_uuid(def["id"].get<std::string>())) << def.dump();
  }
  // The built-in global properties keep their fixed ids and are created once.
  for (const char* global : {"tags", "rating", "calendar", "tags"}) {
    // "tags" stands twice in the list. The second request has to answer the existing property
    // instead of failing, and the count at the end of the test shows that no second entry was
    // made.
    auto def = answer("create_property_cmd",
                      args(R"("name":"g","displayName":"G","propertyType":")" + std::string(global) + "\""));
    EXPECT_EQ(def["id"], global);
  }
  // Rollups need their source Relation.
  EXPECT_EQ(call("create_property_cmd", args(R"("name":"r","displayName":"R","propertyType":"rollup")")),
            "error: Rollup configuration is required");
  // Holds the whole property list despite its name. It is taken after the global properties were
  // requested, which the count of "tags" at the end relies on.
  const auto relation = answer("get_properties_cmd", args(""));
  std::string relation_id;
  for (const auto& def : relation) {
    if (def["type"] == "relation") relation_id = def["id"].get<std::string>();
  }
  // The rollup names its relation by id, so the relation has to exist and be looked up first.
  const std::string rollup = create("rollup", "Total", R"(,"config":{"rollupRelationPropertyId":")" + relation_id +
                                                           R"(","rollupCalculation":"count"})");
  EXPECT_FALSE(rollup.empty());
  // The config is built as a `PropertyConfig` and serialised, so the text sent follows that type's
  // own JSON form.
  auto formula = workspace::PropertyConfig{};
  formula.formula = formula::testing::definition("1", formula::testing::number_type());
  const std::string formula_id = create("formula", "F", ",\"config\":" + *json::to_json(formula));
  EXPECT_FALSE(formula_id.empty());
  // A given id is used.
  EXPECT_EQ(create("text", "Given", R"(,"propertyId":"00000000-0000-4000-8000-00000000000a")"),
            "00000000-0000-4000-8000-00000000000a");

  const auto names = property_names();
  for (const char* name : {"text", "select", "multi-select", "status", "url", "date", "time", "number", "boolean",
                           "relation", "Total", "F", "Given"}) {
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
  }
  // Reads the earlier snapshot, in which both requests for "tags" have already been made, and
  // expects a single entry.
  EXPECT_EQ(std::count_if(relation.begin(), relation.end(), [](const auto& d) { return d["id"] == "tags"; }), 1);
}

TEST_F(WorkspacePropertyCommands, OptionsOfSelectLikePropertiesAreAddedChangedOrderedAndDeleted) {
  auto status = answer("create_property_cmd", args(R"("name":"s","displayName":"S","propertyType":"status")"));
  std::vector<std::string> defaults;
  for (const auto& option : status["config"]["options"]) defaults.push_back(option["value"].get<std::string>());
  // A status property is given three options at creation. The select kinds below start with none,
  // as their list holds exactly the two options added.
  EXPECT_EQ(defaults, (std::vector<std::string>{"Not Started", "In Progress", "Done"}));

  for (const char* type : {"select", "multi-select"}) {
    const std::string id = create(type, type);
    auto plain = answer("add_property_option_cmd", args(R"("propertyId":")" + id + R"(","value":"Red")"));
    EXPECT_EQ(plain["color"].dump(), R"({"kind":"theme","token":"gray"})") << type;
    // The id ends in a digit taken from the length of the type name, so the two rounds do not
    // reuse one id: "select" has 6 letters and gives b6, "multi-select" has 12 and 12 % 10 gives
    // b2.
    auto rgb = answer("add_property_option_cmd",
                      args(R"("propertyId":")" + id +
                           R"(","value":"Mine","color":{"kind":"rgb","r":1,"g":2,"b":3},"icon":"star",)"
                           R"("optionId":"00000000-0000-4000-8000-0000000000b)" + std::to_string(std::string(type).size() % 10) + "\""));
    EXPECT_EQ(rgb["id"], "00000000-0000-4000-8000-0000000000b" + std::to_string(std::string(type).size() % 10));
    EXPECT_EQ(rgb["icon"], "star");
    const std::string first = plain["id"].get<std::string>();
    const std::string second = rgb["id"].get<std::string>();

    // Puts the option added last in front. The `sortOrder` of 0 expected for it below comes from
    // this call, and the update in between must not disturb it.
    EXPECT_EQ(call("reorder_property_options_cmd",
                   args(R"("propertyId":")" + id + R"(","optionIds":[")" + second + R"(",")" + first + R"("])")),
              "null");
    // Without an icon the icon goes; without a colour it is gray again.
    EXPECT_EQ(call("update_property_option_cmd", args(R"("optionId":")" + second + R"(","value":"Ours")")), "null");
    std::vector<std::string> seen;
    for (auto def : answer("get_properties_cmd", args(""))) {
      // The status property and, in the second round, the select property are listed too, each
      // with options of its own.
      if (def["id"] != id) continue;
      for (const auto& option : def["config"]["options"]) seen.push_back(option.dump());
    }
    ASSERT_EQ(seen.size(), 2u) << type;
    // The expected text is parsed and dumped again, so that both sides are written by the same
    // serialiser. Comparing the whole option proves that the "icon" key is gone and not merely
    // empty.
    EXPECT_EQ(seen[0], json::parse(R"({"id":")" + second +
                                   R"(","value":"Ours","color":{"kind":"theme","token":"gray"},"sortOrder":0})")
                           ->dump());
    EXPECT_NE(seen[1].find(R"("value":"Red")"), std::string::npos);
    // An option is deleted by its own id, without naming the property it belongs to.
    EXPECT_EQ(call("delete_property_option_cmd", args(R"("optionId":")" + first + "\"")), "null");
    size_t left = 0;
    for (auto def : answer("get_properties_cmd", args(""))) {
      if (def["id"] == id) left = def["config"]["options"].size();
    }
    EXPECT_EQ(left, 1u) << type;
  }
}

TEST_F(WorkspacePropertyCommands, UpdatesKeepWhatTheyAreNotGivenAndRefuseWhatBelongsToOtherCommands) {
  const std::string text = create("text", "Title");
  EXPECT_EQ(call("update_property_cmd", args(R"("propertyId":")" + text + R"(","displayName":"Heading","icon":"h")")),
            "null");
  // An update that names nothing but the property succeeds and changes nothing. The icon read
  // below must still be "h", and the name set just before must survive as well.
  EXPECT_EQ(call("update_property_cmd", args(R"("propertyId":")" + text + R"(")")), "null");
  // Tells a property without an icon from one that is not listed, so a property that got lost
  // cannot pass for one whose icon was cleared.
  auto icon_of = [&](const std::string& id) {
    for (const auto& def : answer("get_properties_cmd", args(""))) {
      if (def["id"] == id) return def.contains("icon") ? def["icon"].get<std::string>() : std::string("<none>");
    }
    return std::string("<missing>");
  };
  EXPECT_EQ(icon_of(text), "h");
  // An explicit null clears the icon, whereas leaving the key out keeps it. The command has to
  // tell the two apart.
  EXPECT_EQ(call("update_property_cmd", args(R"("propertyId":")" + text + R"(","icon":null)")), "null");
  EXPECT_EQ(icon_of(text), "<none>");
  // Title is the one property so far, so it is at the front. The name has outlived two updates
  // that did not mention it.
  EXPECT_EQ(property_names().front(), "Heading");

  auto formula = workspace::PropertyConfig{};
  formula.formula = formula::testing::definition("1", formula::testing::number_type());
  const std::string formula_text = *json::to_json(formula);
  const std::string f = create("formula", "F", ",\"config\":" + formula_text);
  // The general command may rename a formula property; it is the "config" key that it refuses,
  // below, even when the config sent equals the stored one.
  EXPECT_EQ(call("update_property_cmd", args(R"("propertyId":")" + f + R"(","displayName":"G")")), "null");
  EXPECT_EQ(call("update_property_cmd", args(R"("propertyId":")" + f + R"(","config":)" + formula_text)),
            "error: Formula configuration updates must use update_formula_property_cmd");
  // `formulaConfigs` maps property ids to configs. The same formula is sent back with a new
  // display name, and a rename does not count as a semantic change, hence false.
  EXPECT_EQ(call("update_formula_property_cmd",
                 args(R"("propertyId":")" + f + R"(","displayName":"Sum","formulaConfigs":{")" + f + "\":" +
                      formula_text + "}")),
            R"({"semanticChanged":false})");

  // Created without a config, so it has no target. The next call shows that even setting one for
  // the first time is refused.
  const std::string relation = create("relation", "Link");
  EXPECT_EQ(call("update_property_cmd",
                 args(R"("propertyId":")" + relation + R"(","config":{"targetCollection":)" + quoted(root) + "}")),
            "error: A Relation Property target cannot be changed after creation");
  // The pair id is part of what links two properties across workspaces, so the general update does
  // not accept it, not even on a relation that is in no pair.
  EXPECT_EQ(call("update_property_cmd",
                 args(R"("propertyId":")" + relation + R"(","config":{"relationPairId":"p"})")),
            "error: Relation direction changes require the paired lifecycle command");
  EXPECT_EQ(call("update_property_cmd", args(R"("propertyId":"00000000-0000-4000-8000-000000000001","config":{})")),
            "error: Property was not found: 00000000-0000-4000-8000-000000000001");
}

TEST_F(WorkspacePropertyCommands, DeletionAndReorderRefuseWhatWouldBreak) {
  const std::string relation = create("relation", "Link", R"(,"config":{"targetCollection":)" + quoted(root) + "}");
  // Two dependents, so that the refusal below has to name both of them, in the order they were
  // created, and not stop at the first.
  for (const char* name : {"Total", "Count"}) {
    create("rollup", name, R"(,"config":{"rollupRelationPropertyId":")" + relation + R"(","rollupCalculation":"count"})");
  }
  EXPECT_EQ(call("delete_property_cmd", args(R"("propertyId":")" + relation + "\"")),
            "error: Delete or reassign dependent Rollups first: Total, Count");
  const std::string text = create("text", "Title");
  const auto before = property_names();
  // One id out of four (Link, Total, Count, Title). A partial list is refused as a whole, and the
  // comparison after it shows that the order was left alone.
  EXPECT_EQ(call("reorder_properties_cmd", args(R"("propertyIds":[")" + text + "\"]")),
            "error: invalid profile store: property reorder must include every property exactly once");
  EXPECT_EQ(property_names(), before);
  std::vector<std::string> ids;
  // Inserting at the front reverses the list as it is read: Link, Total, Count, Title becomes
  // Title, Count, Total, Link. This gives a complete list in a new order.
  for (const auto& def : answer("get_properties_cmd", args(""))) ids.insert(ids.begin(), def["id"].get<std::string>());
  std::string list;
  // The first id gets an opening quote and the later ones a comma before it, so the list has no
  // leading or trailing comma.
  for (const auto& id : ids) list += (list.empty() ? "\"" : ",\"") + id + "\"";
  EXPECT_EQ(call("reorder_properties_cmd", args(R"("propertyIds":[)" + list + "]")), "null");
  auto reversed = before;
  std::reverse(reversed.begin(), reversed.end());
  EXPECT_EQ(property_names(), reversed);
  // Nothing depends on the text property, so the command that refused the relation above now
  // succeeds.
  EXPECT_EQ(call("delete_property_cmd", args(R"("propertyId":")" + text + "\"")), "null");
  const auto after = property_names();
  EXPECT_EQ(std::count(after.begin(), after.end(), "Title"), 0);
}

// Two Workspace Folders, A (the fixture's) and B, with files made members.
class RelationCommands : public WorkspacePropertyCommands {
 protected:
  void SetUp() override {
    WorkspacePropertyCommands::SetUp();
    other = make_workspace("b");
    // `ids` is keyed by file name alone for both folders, so the names must differ between them;
    // hence the a and b prefixes.
    for (const char* name : {"a1", "a2"}) ids[name] = member(root, name);
    for (const char* name : {"b1", "b2"}) ids[name] = member(other, name);
  }

  // Writes a small file and adds it to the workspace, returning its file id. Membership matters: a
  // two-way link can be mirrored only into a file that is a member of the other workspace.
  std::string member(const std::string& workspace, const std::string& name) {
    std::ofstream(fs::path(workspace) / name) << name;
    auto access = folder_store::require_workspace_access(*store);
    auto id = folder_store::add_file_to_workspace_writer(**access, workspace, folder_store::WorkspaceChangeKind::Catalog,
                                                         (fs::path(workspace) / name).string(), name);
    EXPECT_TRUE(id) << id.error();
    return id ? *id : "";
  }

  // One entry of a "targets" list. It carries its own workspace path, which may differ from that
  // of the request. `ids.at` throws for a name that `SetUp` did not add, so a misspelt file fails
  // at once.
  std::string target(const std::string& workspace, const std::string& name) {
    return R"({"workspacePath":)" + quoted(workspace) + R"(,"fileId":")" + ids.at(name) + R"(","filePath":)" +
           quoted((fs::path(workspace) / name).string()) + R"(,"filename":")" + name + "\"}";
  }

  // A two-way pair from A to B: A's property id and B's.
  std::pair<std::string, std::string> pair(const std::string& name) {
    // The display name is sent with a space on either side, and a test expects "Refs" back, so
    // this also checks that names are trimmed. The counterpart is named after it, as in "Refs
    // back".
    auto made = answer("create_relation_property_cmd",
                       args(R"("targetWorkspacePath":)" + quoted(other) + R"(,"displayName":" )" + name +
                            R"( ","counterpartDisplayName":")" + name + R"( back","direction":"two-way")"));
    return {made["property"]["id"].get<std::string>(), made["counterpart"]["id"].get<std::string>()};
  }

  // Replaces the whole cell: targets left out are unlinked, and an empty list clears it. The raw
  // answer is returned, so a test can parse it or just check that it starts with a brace.
  std::string set_links(const std::string& workspace, const std::string& file, const std::string& property,
                        const std::string& targets) {
    return call("set_file_relations_cmd", args(R"("filePath":)" + quoted((fs::path(workspace) / file).string()) +
                                                   R"(,"filename":")" + file + R"(","propertyId":")" + property +
                                                   R"(","targets":[)" + targets + "]",
                                               workspace));
  }

  // The file names a cell links to, in answer order.
  std::vector<std::string> links(const std::string& workspace, const std::string& file, const std::string& property) {
    std::vector<std::string> names;
    for (const auto& t : answer("get_file_relations_cmd",
                                args(R"("filePath":)" + quoted((fs::path(workspace) / file).string()) +
                                         R"(,"propertyId":")" + property + "\"",
                                     workspace))) {
      names.push_back(t["filename"].get<std::string>());
    }
    // Sorted, so callers compare which files are linked and not their order. The test about order
    // reads the answers itself for that reason.
    std::sort(names.begin(), names.end());
    return names;
  }

  // Returns a null value when the property is not listed, so the tests can use `is_null` to check
  // that one is gone.
  json::Value find(const std::string& workspace, const std::string& id) {
    for (const auto& def : answer("get_properties_cmd", args("", workspace))) {
      if (def["id"] == id) return def;
    }
    return json::Value();
  }

  std::string other;
  std::map<std::string, std::string> ids;
};

using Names = std::vector<std::string>;

TEST_F(RelationCommands, TwoWayValuesAreMirroredInTheCounterpartWorkspace) {
  auto [mine, theirs] = pair("Refs");
  EXPECT_EQ(find(root, mine)["displayName"], "Refs");
  // Each side can find the other: the counterpart stores the id of this property, and both hold
  // the same pair id.
  EXPECT_EQ(find(other, theirs)["config"]["relationCounterpartPropertyId"], mine);
  EXPECT_EQ(find(other, theirs)["config"]["relationPairId"], find(root, mine)["config"]["relationPairId"]);

  auto written = json::parse(set_links(root, "a1", mine, target(other, "b1") + "," + target(other, "b2")));
  ASSERT_TRUE(written);
  EXPECT_EQ((*written)["cell"]["operation"], "set");
  // One delta for each counterpart cell that changed, here those of b1 and b2. The cell written
  // directly is reported apart, under "cell".
  EXPECT_EQ((*written)["dependentDeltas"].size(), 2u);
  EXPECT_EQ(links(other, "b1", theirs), Names{"a1"});
  // With a start position of 0, `rfind` answers 0 or `npos`, so this too asks whether the answer
  // starts with a brace.
  ASSERT_NE(set_links(root, "a2", mine, target(other, "b1")).rfind("{", 0), std::string::npos);
  // Mirroring adds to the cell of b1 and does not replace it: the link from a1 is still there
  // after a2 is written.
  EXPECT_EQ(links(other, "b1", theirs), (Names{"a1", "a2"}));

  // Only the files added or removed change on the other side.
  auto again = json::parse(set_links(root, "a1", mine, target(other, "b2")));
  ASSERT_TRUE(again);
  // The cell goes from {b1, b2} to {b2}. b2 is in both, so b1 is the one file whose counterpart
  // cell is rewritten.
  EXPECT_EQ((*again)["dependentDeltas"].size(), 1u);
  EXPECT_EQ(links(other, "b1", theirs), Names{"a2"});
  EXPECT_EQ(links(other, "b2", theirs), Names{"a1"});

  // Built-in global properties in the list are no Relation and are walked past.
  ASSERT_EQ(answer("create_property_cmd", args(R"("name":"t","displayName":"T","propertyType":"tags")"))["id"], "tags");
  answer("create_property_cmd", args(R"("name":"r","displayName":"R","propertyType":"rating")"));
  auto all = answer("get_all_file_relations_cmd", args(""));
  // The answer is keyed by file path, then by property id. Both a1 and a2 hold links, which makes
  // two entries, and a1 is left with one target after the previous write.
  EXPECT_EQ(all.size(), 2u) << all.dump();
  EXPECT_EQ(all[(fs::path(root) / "a1").string()][mine].size(), 1u) << all.dump();

  // Clearing removes the file from every previous target's cell.
  auto cleared = json::parse(set_links(root, "a1", mine, ""));
  ASSERT_TRUE(cleared);
  // An empty target list is reported as "clear" and not as a "set" with nothing in it.
  EXPECT_EQ((*cleared)["cell"]["operation"], "clear");
  EXPECT_EQ(links(other, "b2", theirs), Names{});
}

TEST_F(RelationCommands, FormulasReadingAChangedCellAreAnnouncedPending) {
  auto [mine, theirs] = pair("Refs");
  // Creates, in the given workspace, a formula that reads one relation by id and yields a list of
  // text. The first 8 characters of that id go into its name. Returns an empty string if the
  // creation gave no id.
  auto formula_over = [&](const std::string& workspace, const std::string& property) {
    workspace::PropertyConfig config;
    config.formula = formula::testing::definition(
        "prop(\"" + property + "\")",
        formula::value_type::List{formula::FormulaValueType(formula::value_type::Text{})});
    auto def = answer("create_property_cmd", args(R"("name":"f)" + property.substr(0, 8) +
                                                      R"(","displayName":"F","propertyType":"formula","config":)" +
                                                      *json::to_json(config),
                                                  workspace));
    return def.contains("id") ? def["id"].get<std::string>() : std::string();
  };
  // One formula on each side: `here` reads the property written below, `there` reads its
  // counterpart. A write in A must therefore reach a formula in B through the mirrored cells.
  const std::string here = formula_over(root, mine);
  const std::string there = formula_over(other, theirs);
  ASSERT_FALSE(here.empty());
  ASSERT_FALSE(there.empty());
  auto written = json::parse(set_links(root, "a1", mine, target(other, "b1") + "," + target(other, "b2")));
  ASSERT_TRUE(written);
  std::vector<std::string> seen;
  // Five deltas are expected from one write: "set" for the counterpart cells of b1 and b2,
  // "pending" for `there` on the same two files, and "pending" for `here` on a1. The written cell
  // is not among them.
  for (auto delta : (*written)["dependentDeltas"]) {
    seen.push_back(delta["operation"].get<std::string>() + " " + delta["propertyId"].get<std::string>() + " " +
                   delta["fileId"].get<std::string>());
  }
  // The two counterpart cells, and the formulas over them and over this cell.
  Names expected{"pending " + here + " " + ids["a1"], "pending " + there + " " + ids["b1"],
                 "pending " + there + " " + ids["b2"], "set " + theirs + " " + ids["b1"],
                 "set " + theirs + " " + ids["b2"]};
  // Both lists are sorted, because the ids in the texts differ from run to run and the order of
  // the deltas is not part of the check.
  std::sort(seen.begin(), seen.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(seen, expected);
}

TEST_F(RelationCommands, TheValueCommandsWriteARelationThroughTheRelationWriter) {
  auto [mine, theirs] = pair("Refs");
  const std::string a1 = R"("filePath":)" + quoted(root + "/a1") + R"(,"filename":"a1","propertyId":")" + mine + "\"";
  // The general value command takes the targets inside a "relations" member of the value. The
  // check on b1 below shows that the write is mirrored, which storing it as a plain value would
  // not do.
  auto set = json::parse(call("set_file_property_value_cmd", args(a1 + R"(,"value":{"relations":[)" + target(other, "b1") + "]}")));
  ASSERT_TRUE(set);
  EXPECT_EQ((*set)["cell"]["operation"], "set");
  EXPECT_EQ(links(root, "a1", mine), Names{"b1"});
  EXPECT_EQ(links(other, "b1", theirs), Names{"a1"});

  // Built anew because the clear request is sent without a "filename" member.
  const std::string clear = R"("filePath":)" + quoted(root + "/a1") + R"(,"propertyId":")" + mine + "\"";
  ASSERT_TRUE(json::parse(call("clear_file_property_value_cmd", args(clear))));
  EXPECT_EQ(links(root, "a1", mine), Names{});
  EXPECT_EQ(links(other, "b1", theirs), Names{});

  // One relation mutation alone is written as a relation; its cell is the batch's one cell.
  auto batch = json::parse(call("set_file_property_values_atomic_cmd",
                                args(R"("filePath":)" + quoted(root + "/a1") + R"(,"filename":"a1","mutations":[{"propertyId":")" +
                                     mine + R"(","value":{"relations":[)" + target(other, "b2") + "]}}]")));
  ASSERT_TRUE(batch);
  // The counterpart cell of b2 changed as well, as the next check shows, but it is not counted
  // among the cells of the batch.
  EXPECT_EQ((*batch)["cells"].size(), 1u);
  EXPECT_EQ(links(other, "b2", theirs), Names{"a1"});
}

TEST_F(RelationCommands, ACellsLinksComeBackInTheOrderTheyWereWritten) {
  auto [mine, theirs] = pair("Refs");
  const std::string a1 = R"("filePath":)" + quoted(root + "/a1") + R"(,"propertyId":")" + mine + "\"";
  // Keeps the order of the answer, unlike `links`, which sorts and would hide what is tested here.
  const auto names = [](const json::Value& list) {
    Names out;
    for (const auto& t : list) out.push_back(t["filename"].get<std::string>());
    return out;
  };
  // The same two files in each round, with the order turned around each time. A write that adds or
  // removes no file must still store the new order, so comparing the targets as sets would not be
  // enough.
  for (const Names& order : {Names{"b2", "b1"}, Names{"b1", "b2"}, Names{"b2", "b1"}}) {
    ASSERT_NE(set_links(root, "a1", mine, target(other, order[0]) + "," + target(other, order[1])).rfind("{", 0),
              std::string::npos);
    EXPECT_EQ(names(answer("get_file_relations_cmd", args(a1))), order);
    // The order must hold on three ways of reading: one cell, all cells of the workspace, and the
    // general value command.
    EXPECT_EQ(names(answer("get_all_file_relations_cmd", args(""))[root + "/a1"][mine]), order);
    EXPECT_EQ(names(answer("get_file_property_value_cmd", args(a1))["relations"]), order)
        << answer("get_file_property_value_cmd", args(a1)).dump();
  }
}

TEST_F(RelationCommands, RelationRefusalsAreTheirOwnTexts) {
  auto [mine, theirs] = pair("Refs");
  const std::string text = create("text", "Title");
  // A relation in no pair, for the cases that need one. The null counterpart name goes with the
  // one-way direction.
  const std::string one_way =
      answer("create_relation_property_cmd", args(R"("targetWorkspacePath":)" + quoted(other) +
                                                  R"(,"displayName":"Plain","counterpartDisplayName":null,)"
                                                  R"("direction":"one-way")"))["property"]["id"]
          .get<std::string>();
  // Lies in the temporary directory but in neither Workspace Folder. No file is created there.
  const std::string outside = quoted((dir.path() / "elsewhere").string());
  struct Case {
    std::string name;
    std::string body;
    std::string expected;
  };
  // Several cases fix which check comes first. A blank name is reported although the target
  // "/nowhere" does not exist, and the unknown choice "This" is reported although the property is
  // missing too; it also shows that the choice is case-sensitive. A text property refuses even an
  // empty target list. "tags" is a valid property id elsewhere, but the option command needs a
  // UUID, so its first letter is already an error.
  const std::vector<Case> cases{
      {"create_relation_property_cmd",
       args(R"("targetWorkspacePath":"/nowhere","displayName":"  ","counterpartDisplayName":null,"direction":"one-way")"),
       "Relation Property name is required"},
      {"create_relation_property_cmd",
       args(R"("targetWorkspacePath":)" + quoted(other) +
            R"(,"displayName":"X","counterpartDisplayName":" ","direction":"two-way")"),
       "Counterpart Relation Property name is required"},
      {"create_property_cmd",
       args(R"("name":"x","displayName":"X","propertyType":"relation","config":{"relationDirection":"two-way"})"),
       "Two-way Relations must be created through the paired Relation command"},
      {"set_file_relations_cmd",
       args(R"("filePath":)" + outside + R"(,"filename":"e","propertyId":")" + mine + R"(","targets":[])"),
       "File is outside the resolved Workspace root"},
      {"get_file_relations_cmd", args(R"("filePath":)" + outside + R"(,"propertyId":")" + mine + "\""),
       "File is outside the resolved Workspace root"},
      {"set_file_relations_cmd",
       args(R"("filePath":)" + quoted(root + "/a1") + R"(,"filename":"a1","propertyId":")" + text +
            R"(","targets":[])"),
       "Only Relation Properties accept relation targets"},
      {"set_file_relations_cmd",
       args(R"("filePath":)" + quoted(root + "/a1") +
            R"(,"filename":"a1","propertyId":"00000000-0000-4000-8000-000000000009","targets":[])"),
       "Relation Property was not found: 00000000-0000-4000-8000-000000000009"},
      {"set_file_relations_cmd",
       args(R"("filePath":)" + quoted(root + "/a1") + R"(,"filename":"a1","propertyId":")" + mine +
            R"(","targets":[)" + target(root, "a2") + "]"),
       "Two-way Relation target belongs to another Workspace Folder"},
      {"delete_property_cmd", args(R"("propertyId":")" + mine + "\""),
       "Two-way Relation Properties require an explicit pair deletion choice"},
      {"change_two_way_relation_cmd", args(R"("propertyId":"missing","keep":"This")"),
       "Unknown Two-way Relation lifecycle choice"},
      {"change_two_way_relation_cmd", args(R"("propertyId":")" + one_way + R"(","keep":"this")"),
       "Relation Property is not two-way"},
      {"convert_relation_to_two_way_cmd", args(R"("propertyId":")" + mine + R"(","counterpartDisplayName":"C")"),
       "Relation Property is already two-way"},
      {"convert_relation_to_two_way_cmd", args(R"("propertyId":")" + text + R"(","counterpartDisplayName":"C")"),
       "Only a Relation Property can become two-way"},
      {"convert_relation_to_two_way_cmd", args(R"("propertyId":")" + one_way + R"(","counterpartDisplayName":" ")"),
       "Counterpart Relation Property name is required"},
      {"add_property_option_cmd", args(R"("propertyId":"tags","value":"x")"),
       "Invalid property ID tags: invalid character: found `t` at 1"},
  };
  for (const Case& c : cases) EXPECT_EQ(call(c.name, c.body), "error: " + c.expected) << c.name << " " << c.body;
}

TEST_F(RelationCommands, APairIsDissolvedThreeWays) {
  // What each choice should leave behind, seen from the property the command names: "this" keeps
  // that one, "counterpart" keeps the one in the other workspace.
  struct Case {
    std::string keep;
    bool property_left;
    bool counterpart_left;
  };
  for (const Case& c : std::vector<Case>{{"this", true, false}, {"counterpart", false, true}, {"none", false, false}}) {
    // Each round needs a new pair, since the one before has been dissolved. It is given a link
    // first, so there is a value whose survival can be checked.
    auto [mine, theirs] = pair("P " + c.keep);
    ASSERT_EQ(set_links(root, "a1", mine, target(other, "b1")).rfind("{", 0), 0u);
    auto result = answer("change_two_way_relation_cmd", args(R"("propertyId":")" + mine + R"(","keep":")" + c.keep + "\""));
    // Both workspaces count as affected for each choice, also when one of the two properties
    // stays.
    EXPECT_EQ(result["affectedWorkspaceIds"].size(), 2u) << c.keep;
    EXPECT_EQ(find(root, mine).is_null(), !c.property_left) << c.keep;
    EXPECT_EQ(find(other, theirs).is_null(), !c.counterpart_left) << c.keep;
    if (c.property_left) {
      EXPECT_EQ(result["property"]["config"]["relationDirection"], "one-way");
      // The surviving side must lose its pair id, or it would still look paired, but it keeps its
      // target workspace.
      EXPECT_FALSE(result["property"]["config"].contains("relationPairId"));
      EXPECT_EQ(result["property"]["config"]["targetCollection"], other);
      EXPECT_EQ(links(root, "a1", mine), Names{"b1"});  // the values stay
    }
    if (c.counterpart_left) {
      EXPECT_EQ(result["counterpart"]["config"]["relationDirection"], "one-way");
      // The mirrored value in B stays too. It was written through the link in A and is now held by
      // the counterpart alone.
      EXPECT_EQ(links(other, "b1", theirs), Names{"a1"});
    }
  }
}

// A pair whose counterpart went while the other side stayed (a half-done change) can still be
// made one-way or removed; nothing else could remove it.
TEST_F(RelationCommands, AnOrphanedSideOfAPairCanBeDissolved) {
  for (const char* keep : {"this", "none"}) {
    auto [mine, theirs] = pair(std::string("Orphan ") + keep);
    auto access = folder_store::require_workspace_access(*store);
    // Deletes one half through the library, because the delete command refuses either half of a
    // pair, as the check on `mine` below shows.
    ASSERT_TRUE(folder_store::delete_property_writer(**access, other, folder_store::WorkspaceChangeKind::Properties,
                                                     theirs));
    // Keeping the counterpart is impossible once it is gone, so this choice is an error and is
    // left out of the loop. The refusal must also change nothing, since the same property is
    // dissolved further down.
    EXPECT_EQ(call("change_two_way_relation_cmd", args(R"("propertyId":")" + mine + R"(","keep":"counterpart")")),
              "error: Two-way Relation counterpart Property is unavailable");
    EXPECT_EQ(call("delete_property_cmd", args(R"("propertyId":")" + mine + "\"")),
              "error: Two-way Relation Properties require an explicit pair deletion choice");
    auto result = answer("change_two_way_relation_cmd", args(R"("propertyId":")" + mine + R"(","keep":")" + keep + "\""));
    if (std::string(keep) == "this") {
      EXPECT_EQ(find(root, mine)["config"]["relationDirection"], "one-way");
      // Once one-way, the property is an ordinary one again, and the delete command that refused
      // it above accepts it.
      EXPECT_EQ(call("delete_property_cmd", args(R"("propertyId":")" + mine + "\"")), "null");
    } else {
      EXPECT_TRUE(find(root, mine).is_null());
    }
  }
}

TEST_F(RelationCommands, AConversionBackFillsTheCounterpartOrUndoesItself) {
  auto one_way = [&](const std::string& name) {
    return answer("create_relation_property_cmd", args(R"("targetWorkspacePath":)" + quoted(other) +
                                                       R"(,"displayName":")" + name +
                                                       R"(","counterpartDisplayName":null,"direction":"one-way")"))
        ["property"]["id"]
            .get<std::string>();
  };
  const std::string good = one_way("Good");
  // The links to be inverted: a1 to b1 and b2, a2 to b1. Read from the other side, b1 must list a1
  // and a2, and b2 must list a1.
  ASSERT_EQ(set_links(root, "a1", good, target(other, "b1") + "," + target(other, "b2")).rfind("{", 0), 0u);
  ASSERT_EQ(set_links(root, "a2", good, target(other, "b1")).rfind("{", 0), 0u);
  auto converted = answer("convert_relation_to_two_way_cmd", args(R"("propertyId":")" + good +
                                                                  R"(","counterpartDisplayName":" Cited by ")"));
  const std::string back = converted["counterpart"]["id"].get<std::string>();
  // The counterpart name was sent with spaces around it and comes back trimmed.
  EXPECT_EQ(converted["counterpart"]["displayName"], "Cited by");
  EXPECT_EQ(converted["property"]["config"]["relationDirection"], "two-way");
  EXPECT_EQ(links(other, "b1", back), (Names{"a1", "a2"}));
  EXPECT_EQ(links(other, "b2", back), Names{"a1"});

  // A link to a file that is no member of B cannot be mirrored: the counterpart goes again.
  const std::string bad = one_way("Bad");
  // The id command answers a bare JSON string, which `answer` rejects, so the text is parsed here
  // directly.
  const std::string b_id = answer("get_properties_cmd", args("", other)).is_array()
                               ? json::parse(call("get_workspace_id_cmd", R"({"path":)" + quoted(other) + "}"))->get<std::string>()
                               : "";
  const std::string stranger = R"({"workspacePath":)" + quoted(other) + R"(,"targetWorkspaceId":")" + b_id +
                               R"(","fileId":"00000000-0000-4000-8000-0000000000ff","filePath":"x","filename":"x"})";
  // A one-way relation accepts this target although no such file is a member of B. The problem
  // shows up only when the conversion has to write into the cell of that file.
  ASSERT_EQ(set_links(root, "a1", bad, stranger).rfind("{", 0), 0u);
  // Taken after the counterpart of "Good" was added, so an equal count later means that the failed
  // conversion left no extra property in B.
  const auto before = answer("get_properties_cmd", args("", other)).size();
  EXPECT_EQ(call("convert_relation_to_two_way_cmd", args(R"("propertyId":")" + bad + R"(","counterpartDisplayName":"C")")),
            "error: Two-way Relation target is not an active Workspace Folder member "
            "(00000000-0000-4000-8000-0000000000ff)");
  EXPECT_EQ(answer("get_properties_cmd", args("", other)).size(), before);
  // The source property must be undone as well: had it stayed two-way, it would point to a
  // counterpart that no longer exists.
  EXPECT_EQ(find(root, bad)["config"]["relationDirection"], "one-way");
}

TEST_F(RelationCommands, EveryCommandWaitsForReadinessButThoseThatNeedNone) {
  // A second store opened on the fixture's home is not ready, although the fixture's own store was
  // marked: readiness belongs to the opened store and is not read back from disk.
  auto fresh = folder_store::open_folder_store(env.home());
  ASSERT_TRUE(fresh);
  testing::TestApp early;
  // The app gets a shared pointer to the new store, so the commands called on `early` use this
  // store and not the fixture's.
  early.app().manage(std::make_shared<folder_store::FolderStore>(std::move(*fresh)));
  const std::string w = args("");
  // "p" is no UUID, and some bodies below name paths that do not exist. The expected answer is
  // still the one about readiness, so that check must come before the arguments are looked at.
  const std::string wp = args(R"("propertyId":"p")");
  // A new command that needs readiness belongs in this table, with a body complete enough to be
  // accepted as its arguments.
  for (const auto& [name, body] : std::vector<std::pair<std::string, std::string>>{
           {"get_properties_cmd", w},
           {"get_workspace_id_cmd", R"({"path":"/w"})"},
           {"get_workspace_storage_mode_cmd", R"({"path":"/w"})"},
           {"create_property_cmd", args(R"("name":"n","displayName":"N","propertyType":"text")")},
           {"update_property_cmd", wp},
           {"delete_property_cmd", wp},
           {"reorder_properties_cmd", args(R"("propertyIds":[])")},
           {"add_property_option_cmd", args(R"("propertyId":"p","value":"v")")},
           {"update_property_option_cmd", args(R"("optionId":"o","value":"v")")},
           {"delete_property_option_cmd", args(R"("optionId":"o")")},
           {"reorder_property_options_cmd", args(R"("propertyId":"p","optionIds":[])")},
           {"update_formula_property_cmd", args(R"("propertyId":"p","formulaConfigs":{})")},
           {"set_file_relations_cmd", args(R"("filePath":"/w/f","filename":"f","propertyId":"p","targets":[])")},
           {"get_file_relations_cmd", args(R"("filePath":"/w/f","propertyId":"p")")},
           {"get_all_file_relations_cmd", w},
           {"create_relation_property_cmd",
            args(R"("targetWorkspacePath":"/w","displayName":"N","counterpartDisplayName":null,"direction":"one-way")")},
           {"convert_relation_to_two_way_cmd", args(R"("propertyId":"p","counterpartDisplayName":"C")")},
           {"change_two_way_relation_cmd", args(R"("propertyId":"p","keep":"none")")}}) {
    EXPECT_EQ(testing::shown(early.call_json(name, body)), "error: Workspace access is unavailable until Ready") << name;
  }
  // The cleanup preview answers without readiness. The start of the object is enough here, as the
  // counts are covered by the health tests.
  EXPECT_EQ(testing::shown(early.call_json("preview_missing_workspace_cleanup_cmd", "{}")).rfind("{\"candidateCount\":", 0), 0u);
}

}  // namespace
}  // namespace quorex::commands
