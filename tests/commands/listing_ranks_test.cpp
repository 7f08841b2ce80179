#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <fstream>
#include <future>
#include <limits>
#include <map>
#include <sstream>

#include <nlohmann/json.hpp>

#include "commands/directory_runtime_commands.h"
#include "commands/workspace_data_fixture.h"
#include "folder_store/workspace_access/listing_ranks.h"
#include "folder_store/workspace_access/workspace_runtime.h"
#include "folder_store/folder_store.h"
#include "folder_store/property_definition_loader.h"
#include "folder_store/structured/catalog_readers.h"
#include "folder_store/workspace_data/stored_cells.h"
#include "formula/engine/workspace_support.h"

namespace quorex::commands {
namespace {

namespace m = folder_store::structured::mutation;
using Json = nlohmann::json;
using workspace::PropertyType;

// A Workspace Folder's listing opened in the columns form, asked in one property's order.
class ListingRanks : public testing::WorkspaceDataApp {
 protected:
  void SetUp() override {
    WorkspaceDataApp::SetUp();
    app.app().manage(std::make_shared<directory_runtime::DirectoryRuntimeState>(directory_runtime_host(app.app())));
    ws = workspace("Ranked");
    for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt"}) ids[name] = member(ws, name);
    // Listed, no member: it reads as a missing value.
    std::ofstream(ws.root / "e.txt") << "e";
  }

  Json open(const Json& body) {
    shell::Headers accept;
    accept.add("Accept", "application/vnd.quorex.listing-columns+json");
    return Json::parse(testing::shown(app.call("open_directory_cmd", body, nullptr, accept)));
  }

  // Each listed name's place in the reply, or an empty map when the reply has none.
  std::map<std::string, std::uint32_t> ranks_by(const Uuid& property) {
    Json reply = open({{"path", ws.root.native()}, {"activeWorkspaceRoot", ws.root.native()},
                       {"sortByProperty", property.to_string()}});
    std::map<std::string, std::uint32_t> out;
    if (!reply.contains("sortRanks")) return out;
    EXPECT_EQ(reply["sortRanks"]["property"], property.to_string());
    // The names joined with '/', one per entry.
    std::vector<std::string> names;
    std::stringstream joined(reply["entryColumns"]["names"].get<std::string>());
    for (std::string name; std::getline(joined, name, '/');) names.push_back(name);
    const auto& ranks = reply["sortRanks"]["ranks"];
    EXPECT_EQ(ranks.size(), names.size());
    for (std::size_t i = 0; i < names.size() && i < ranks.size(); ++i) out[names[i]] = ranks[i].get<std::uint32_t>();
    return out;
  }

  void set(const char* name, const Uuid& property, std::optional<folder_store::structured::StructuredScalarValue> value,
           std::vector<Uuid> options = {}) {
    commit(ws.db, m::SetCell{.member_id = ids[name], .property_id = property, .value = std::move(value),
                             .option_ids = std::move(options)});
  }

  Made ws;
  std::map<std::string, Uuid> ids;
};

// The places follow the interface's comparison of each kind (the same table is checked against
// the interface's sort in first-rows.test.ts): a missing number, date or count is 0, a missing
// option comes after every option, and equal values share a place.
TEST_F(ListingRanks, EachOrderedKindPlacesTheListingAsTheInterfaceSortsIt) {
  using Places = std::map<std::string, std::uint32_t>;
  namespace st = folder_store::structured;
  Uuid number = property(ws, "Cost", PropertyType::Number);
  Uuid date = property(ws, "Due", PropertyType::Date);
  Uuid done = property(ws, "Done", PropertyType::Boolean);
  const Uuid red = Uuid::random_v4(), green = Uuid::random_v4(), blue = Uuid::random_v4();
  Uuid stage = Uuid::random_v4();
  commit(ws.db, m::CreateProperty{stage, "Stage", "Stage", PropertyType::Select, std::nullopt, std::nullopt,
                                  {{red, "Red", std::nullopt}, {green, "Green", std::nullopt}, {blue, "Blue", std::nullopt}}});
  const Uuid one = Uuid::random_v4(), two = Uuid::random_v4();
  Uuid labels = Uuid::random_v4();
  commit(ws.db, m::CreateProperty{labels, "Labels", "Labels", PropertyType::MultiSelect, std::nullopt, std::nullopt,
                                  {{one, "One", std::nullopt}, {two, "Two", std::nullopt}}});
  set("a.txt", number, 5.0);
  set("b.txt", number, -2.0);
  set("c.txt", number, 5.0);
  set("a.txt", date, st::StructuredDate{.start_unix_ms = 2000});
  set("b.txt", date, st::StructuredDate{.start_unix_ms = 1000});
  set("c.txt", done, true);
  set("d.txt", done, false);
  set("a.txt", stage, std::nullopt, {blue});
  set("b.txt", stage, std::nullopt, {red});
  set("c.txt", stage, std::nullopt, {blue});
  set("a.txt", labels, std::nullopt, {one, two});
  set("b.txt", labels, std::nullopt, {two});
  EXPECT_EQ(ranks_by(number), (Places{{"a.txt", 2}, {"b.txt", 0}, {"c.txt", 2}, {"d.txt", 1}, {"e.txt", 1}}));
  EXPECT_EQ(ranks_by(date), (Places{{"a.txt", 2}, {"b.txt", 1}, {"c.txt", 0}, {"d.txt", 0}, {"e.txt", 0}}));
  EXPECT_EQ(ranks_by(done), (Places{{"a.txt", 0}, {"b.txt", 0}, {"c.txt", 1}, {"d.txt", 0}, {"e.txt", 0}}));
  EXPECT_EQ(ranks_by(stage), (Places{{"a.txt", 1}, {"b.txt", 0}, {"c.txt", 1}, {"d.txt", 2}, {"e.txt", 2}}));
  EXPECT_EQ(ranks_by(labels), (Places{{"a.txt", 2}, {"b.txt", 1}, {"c.txt", 0}, {"d.txt", 0}, {"e.txt", 0}}));
  // A value changed since is read at the next open.
  set("d.txt", number, 9.0);
  EXPECT_EQ(ranks_by(number), (Places{{"a.txt", 2}, {"b.txt", 0}, {"c.txt", 2}, {"d.txt", 3}, {"e.txt", 1}}));
}

// Text (the interface's collation), formulas and unknown properties are not ordered here: the
// reply has no places and the interface orders the listing itself; nor has an old caller's.
TEST_F(ListingRanks, KindsTheCoreDoesNotOrderAndOldCallersGetTheListingAlone) {
  Uuid title = property(ws, "Title", PropertyType::Text);
  set("a.txt", title, std::string("x"));
  workspace::PropertyConfig formula;
  formula.formula = formula::testing::definition("1");
  Uuid computed = property(ws, "One", PropertyType::Formula, formula);
  Uuid cost = property(ws, "Cost", PropertyType::Number);
  EXPECT_TRUE(ranks_by(title).empty());
  EXPECT_TRUE(ranks_by(computed).empty());
  EXPECT_TRUE(ranks_by(Uuid::random_v4()).empty());
  // Without the Workspace's root, or without the argument, the reply is the plain listing.
  EXPECT_FALSE(open({{"path", ws.root.native()}, {"sortByProperty", cost.to_string()}}).contains("sortRanks"));
  Json plain = open({{"path", ws.root.native()}, {"activeWorkspaceRoot", ws.root.native()}});
  EXPECT_FALSE(plain.contains("sortRanks"));
  EXPECT_EQ(plain["entryColumns"]["count"], 5);
}

// Asked with the view a pane restores, the places are those of the property that view is led by:
// the view named when the Workspace has it, else its first; none when it sorts by no property the
// core orders. A property named by the caller comes first.
TEST_F(ListingRanks, TheRestoredViewsLeadPlacesTheListing) {
  Uuid cost = property(ws, "Cost", PropertyType::Number);
  Uuid done = property(ws, "Done", PropertyType::Boolean);
  set("a.txt", cost, 5.0);
  set("b.txt", cost, -2.0);
  set("c.txt", done, true);
  const auto root = ws.root.native();
  const auto save = [&](Json view) {
    view["name"] = view["id"];
    view["viewMode"] = "list";
    Json body = {{"path", root}, {"view", view}};
    const auto saved = call("save_workspace_view_cmd", body.dump());
    ASSERT_FALSE(saved.starts_with("error:")) << saved;
  };
  const auto placed_by = [&](Json body) -> std::string {
    body["path"] = root;
    body["activeWorkspaceRoot"] = root;
    Json reply = open(body);
    return reply.contains("sortRanks") ? reply["sortRanks"]["property"].get<std::string>() : "";
  };
  // No saved view: nothing places it.
  EXPECT_EQ(placed_by({{"restoredView", ""}}), "");
  save({{"id", "by-name"}, {"sortCriteria", {{{"property", "name"}, {"order", "asc"}}}}});
  save({{"id", "by-cost"}, {"sortCriteria", {{{"property", cost.to_string()}, {"order", "desc"}}, {{"property", "name"}, {"order", "asc"}}}}});
  save({{"id", "by-done"}, {"sortBy", done.to_string()}, {"sortDirection", "asc"}});
  save({{"id", "unsorted"}, {"sortCriteria", Json::array()}});
  struct Case {
    Json body;
    std::string property;
  };
  const std::vector<Case> cases{
      {{{"restoredView", ""}}, ""},  // the first view, by name
      {{{"restoredView", "by-cost"}}, cost.to_string()},
      {{{"restoredView", "by-done"}}, done.to_string()},  // an older view's one sort field
      {{{"restoredView", "unsorted"}}, ""},
      {{{"restoredView", "no such view"}}, ""},
      {{{"restoredView", "by-cost"}, {"sortByProperty", done.to_string()}}, done.to_string()},
  };
  for (const auto& c : cases) EXPECT_EQ(placed_by(c.body), c.property) << c.body.dump();
  // Its places are those the property gives when named.
  EXPECT_EQ(open({{"path", root}, {"activeWorkspaceRoot", root}, {"restoredView", "by-cost"}})["sortRanks"],
            open({{"path", root}, {"activeWorkspaceRoot", root}, {"sortByProperty", cost.to_string()}})["sortRanks"]);
  // The first view leads once the view by name is gone; the Workspace's root is still needed.
  const auto deleted = call("delete_workspace_view_cmd", Json({{"path", root}, {"viewId", "by-name"}}).dump());
  ASSERT_FALSE(deleted.starts_with("error:")) << deleted;
  EXPECT_EQ(placed_by({{"restoredView", "no such view"}}), cost.to_string());
  EXPECT_FALSE(open({{"path", root}, {"restoredView", ""}}).contains("sortRanks"));
}

// An open asked before the Workspace check has answered is rooted only at a folder bound to its
// Workspace data; for any other root it answers null before it takes a reference.
TEST_F(ListingRanks, AnOpenAskedAheadOfTheCheckIsRootedOnlyAtABoundWorkspaceFolder) {
  Uuid cost = property(ws, "Cost", PropertyType::Number);
  set("a.txt", cost, 5.0);
  const auto root = ws.root.native();
  std::filesystem::create_directory(ws.root / "sub");
  const auto sub = (ws.root / "sub").native();
  const auto plain = folder("Plain").native();
  const auto runtime = app.app().state<directory_runtime::DirectoryRuntimeState>();
  struct Case {
    std::string path;
    Json root;
    bool ahead;
    bool answered;
  };
  const std::vector<Case> cases{
      {root, root, true, true},
      {sub, root, true, true},  // a folder inside, rooted at its Workspace
      {plain, plain, true, false},
      {sub, sub, true, false},  // inside a Workspace, but not its root
      {plain, nullptr, true, false},
      {plain, plain, false, true},  // asked after the check: as before
  };
  for (const auto& c : cases) {
    shell::Headers accept;
    accept.add("Accept", "application/vnd.quorex.listing-columns+json");
    Json body = {{"path", c.path}, {"activeWorkspaceRoot", c.root}, {"sortByProperty", cost.to_string()}};
    if (c.ahead) body["onlyIfWorkspace"] = true;
    const auto reply = testing::shown(app.call("open_directory_cmd", body, nullptr, accept));
    EXPECT_EQ(reply != "null", c.answered) << body.dump() << " " << reply;
    EXPECT_EQ(directory_runtime::inspect_session(*runtime, c.path).has_value(), c.answered) << body.dump();
    if (c.answered && c.path == root) EXPECT_TRUE(Json::parse(reply).contains("sortRanks"));
    if (c.answered) EXPECT_EQ(call("release_directory_cmd", Json({{"path", c.path}}).dump()), "null");
  }
}

// The Workspace reads asked beside the open, before the checks, are done only at a folder bound to
// its Workspace data, and answered null elsewhere; asked after the checks they answer as before.
TEST_F(ListingRanks, EachWorkspaceReadAskedAheadOfTheChecksIsDoneOnlyAtABoundWorkspaceFolder) {
  const auto root = ws.root.native();
  std::filesystem::create_directory(ws.root / "sub");
  const auto sub = (ws.root / "sub").native();
  const auto plain = folder("Plain").native();
  struct Case {
    std::string path;
    bool ahead;
    bool done;
  };
  const std::vector<Case> cases{{root, true, true}, {sub, true, false}, {plain, true, false}, {root, false, true}};
  for (const char* command : {"get_saved_views_cmd", "get_workspace_id_cmd"}) {
    for (const auto& c : cases) {
      Json body = {{"path", c.path}};
      if (c.ahead) body["onlyIfWorkspace"] = true;
      const auto reply = call(command, body.dump());
      EXPECT_FALSE(reply.starts_with("error:")) << command << " " << body.dump() << " " << reply;
      EXPECT_EQ(reply != "null", c.done) << command << " " << body.dump() << " " << reply;
    }
  }
  EXPECT_EQ(call("get_workspace_id_cmd", Json({{"path", root}, {"onlyIfWorkspace", true}}).dump()),
            call("get_workspace_id_cmd", Json({{"path", root}}).dump()));
  // The views asked ahead are read from the bundle itself: the same views as after the checks.
  Json view = {{"id", "mine"}, {"name", "Mine"}, {"viewMode", "list"}, {"sortCriteria", {{{"property", "name"}, {"order", "desc"}}}}};
  const auto saved = call("save_workspace_view_cmd", Json({{"path", root}, {"view", view}}).dump());
  ASSERT_FALSE(saved.starts_with("error:")) << saved;
  const auto ahead = call("get_saved_views_cmd", Json({{"path", root}, {"onlyIfWorkspace", true}}).dump());
  EXPECT_NE(ahead.find("\"Mine\""), std::string::npos) << ahead;
  EXPECT_EQ(ahead, call("get_saved_views_cmd", Json({{"path", root}}).dump()));
}

// The keys read from the stored rows alone are those each active member's whole value gives, for
// every ordered kind and every way its value is stored; a member no longer active, whatever it
// holds, neither places nor unorders the listing.
TEST_F(ListingRanks, StoredKeysAreThoseOfTheActiveMembersWholeValues) {
  namespace st = folder_store::structured;
  const Uuid red = Uuid::random_v4(), green = Uuid::random_v4();
  const std::vector<st::StructuredNewOption> options{{red, "Red", std::nullopt}, {green, "Green", std::nullopt}};
  Uuid stage = Uuid::random_v4();
  commit(ws.db, m::CreateProperty{stage, "Stage", "Stage", PropertyType::Select, std::nullopt, std::nullopt, options});
  Uuid cost = property(ws, "Cost", PropertyType::Number);
  Uuid took = property(ws, "Took", PropertyType::Time);
  Uuid due = property(ws, "Due", PropertyType::Date);
  Uuid done = property(ws, "Done", PropertyType::Boolean);
  const Uuid one = Uuid::random_v4(), two = Uuid::random_v4();
  Uuid labels = Uuid::random_v4();
  commit(ws.db, m::CreateProperty{labels, "Labels", "Labels", PropertyType::MultiSelect, std::nullopt, std::nullopt,
                                  {{one, "One", std::nullopt}, {two, "Two", std::nullopt}}});
  Uuid gone = ids["d.txt"];
  // An integer and a real number; a date and a range; true and false; two, one or no options.
  set("a.txt", cost, std::int64_t{7});
  set("b.txt", cost, -1.5);
  set("a.txt", took, 4.25);
  set("a.txt", due, st::StructuredDate{.start_unix_ms = 3000, .end_unix_ms = 9000});
  set("b.txt", due, st::StructuredDate{.start_unix_ms = -5});
  set("a.txt", done, true);
  set("b.txt", done, false);
  // A Select named by its text, or by its option.
  set("a.txt", stage, green.to_string());
  set("b.txt", stage, std::nullopt, {red});
  // The member no longer active holds a value of each, and its Select names no option.
  for (const auto& p : {cost, took, due, done}) set("d.txt", p, std::int64_t{100});
  set("d.txt", stage, std::string("no such option"));
  set("a.txt", labels, std::nullopt, {one, two});
  set("c.txt", labels, std::nullopt, {two});
  set("d.txt", labels, std::nullopt, {one});
  commit(ws.db, m::SetMemberLifecycle{gone, st::MemberLifecycle::Departed});
  auto defs = folder_store::load_property_configs(ws.db, {});
  ASSERT_TRUE(defs) << defs.error();
  auto def_of = [&](const Uuid& id) { return *std::ranges::find_if(*defs, [&](const auto& d) { return d.id == id.to_string(); }); };

  auto access = folder_store::require_workspace_access(*store);
  ASSERT_TRUE(access);
  auto members = st::list_active_member_paths(ws.db);
  ASSERT_TRUE(members);
  for (const auto& property : {cost, took, due, done, labels, stage}) {
    const auto def = def_of(property);
    SCOPED_TRACE(def.name);
    auto values = workspace::StoredCellReader(ws.db).read_property(property);
    ASSERT_TRUE(values) << values.error();
    auto keys = folder_store::read_stored_sort_keys(**access, ws.root.native(), property.to_string());
    ASSERT_TRUE(keys) << keys.error();
    ASSERT_TRUE(*keys);
    EXPECT_EQ((*keys)->missing, folder_store::listing_sort_key(def, std::nullopt));
    std::size_t valued = 0;
    for (const auto& member : *members) {
      std::optional<workspace::PropertyValue> value;
      if (auto found = values->find(member.member_id); found != values->end()) value = found->second, ++valued;
      const auto path = (ws.root / member.relative_path).native();
      EXPECT_EQ((*keys)->key_of(path).value_or((*keys)->missing), folder_store::listing_sort_key(def, value))
          << member.relative_path;
    }
    EXPECT_GT(valued, 0u);
    EXPECT_FALSE((*keys)->key_of((ws.root / "d.txt").native()));
  }
  // Active again, its Select naming no option leaves the listing unordered.
  commit(ws.db, m::SetMemberLifecycle{gone, st::MemberLifecycle::Active});
  auto keys = folder_store::read_stored_sort_keys(**access, ws.root.native(), stage.to_string());
  ASSERT_TRUE(keys) << keys.error();
  EXPECT_FALSE(*keys);
}

// While something holds the Workspace's connection (a snapshot build, a reconcile's batch), the
// places are read beside it, and show what was committed before the open, a change made since the
// last open included.
TEST_F(ListingRanks, PlacesAreReadWhileTheWorkspaceConnectionIsHeld) {
  using Places = std::map<std::string, std::uint32_t>;
  Uuid cost = property(ws, "Cost", PropertyType::Number);
  set("a.txt", cost, 5.0);
  set("b.txt", cost, -2.0);
  auto access = folder_store::require_workspace_access(*store);
  ASSERT_TRUE(access);
  auto runtime = folder_store::acquire_workspace_runtime(**access, ws.root.native());
  ASSERT_TRUE(runtime) << runtime.error();
  const auto hold = [&] {
    auto touched = folder_store::touch_workspace_runtime(**runtime);
    EXPECT_TRUE(touched);
    auto held = folder_store::check_out_workspace_connection(**runtime, *touched);
    EXPECT_TRUE(held) << held.error();
    return std::move(*held);
  };
  const auto placed_while_held = [&] {
    auto held = hold();
    auto placed = std::async(std::launch::async, [&] { return ranks_by(cost); });
    const bool answered = placed.wait_for(std::chrono::seconds(8)) == std::future_status::ready;
    held.release();
    EXPECT_TRUE(answered) << "the places waited for the connection's holder";
    return placed.get();
  };
  EXPECT_EQ(placed_while_held(), (Places{{"a.txt", 2}, {"b.txt", 0}, {"c.txt", 1}, {"d.txt", 1}, {"e.txt", 1}}));
  set("c.txt", cost, 9.0);
  EXPECT_EQ(placed_while_held(), (Places{{"a.txt", 2}, {"b.txt", 0}, {"c.txt", 3}, {"d.txt", 1}, {"e.txt", 1}}));
  // With the connection free, the places are read on it.
  set("d.txt", cost, -7.0);
  EXPECT_EQ(ranks_by(cost), (Places{{"a.txt", 3}, {"b.txt", 1}, {"c.txt", 4}, {"d.txt", 0}, {"e.txt", 2}}));
}

// A Select value naming an option the property does not have compares by its text there: unordered.
TEST(ListingSortKey, ASelectValueNamingNoOptionIsNotOrdered) {
  workspace::PropertyDef stage{.id = Uuid::random_v4().to_string(), .type = PropertyType::Select};
  stage.config.emplace().options.push_back({.id = "known", .value = "Known", .sortOrder = 3});
  workspace::PropertyValue known, unknown;
  known.valueText = "known";
  unknown.selectedOptions = {"gone"};
  EXPECT_EQ(folder_store::listing_sort_key(stage, known), 3.0);
  EXPECT_EQ(folder_store::listing_sort_key(stage, unknown), std::nullopt);
  EXPECT_EQ(folder_store::listing_sort_key(stage, std::nullopt), std::numeric_limits<double>::infinity());
}

}  // namespace
}  // namespace quorex::commands
