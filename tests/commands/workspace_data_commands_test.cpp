/*
 * Drives the workspace commands with JSON request bodies and compares their reply or error texts,
 * mostly against real workspace folders that the fixture creates on disk. A typical test makes
 * workspaces, members and properties, writes rows straight through a workspace's own database
 * connection, then sends a command and checks both the answer and the files left behind. The
 * connection and the commands share the same bundles, so a test that moves, damages or deletes a
 * bundle usually replaces its connection with an empty one first. Two further fixtures build on
 * the common one: one compares whole directory trees around lifecycle commands, the other prepares
 * two workspaces with clashing names for link searches. A few plain tests check probe sharing,
 * path joining, member serialization and name order without the workspace fixture.
 */
#include "commands/workspace_data_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <thread>

#include "commands/workspace_data_fixture.h"
#include "folder_store/workspace_access/note_access.h"
#include "folder_store/workspace_access/workspace_frames.h"
#include "folder_store/workspace_data/folder_members.h"
#include "formula/engine/workspace_support.h"
#include "json/json.h"
#include "services/preferences/config_store.h"
#include "support/tree_snapshot.h"
#include "workspace/model/stored_forms.h"
#include "workspace/services/property_browser.h"

namespace quorex::commands {
namespace {

namespace fs = std::filesystem;
namespace m = folder_store::structured::mutation;
using workspace::PropertyConfig;
using workspace::PropertyType;

class WorkspaceDataCommands : public testing::WorkspaceDataApp {
 protected:
  // Text that does not parse records a failure but still yields a null value, because a fatal
  // assertion cannot be used in a function that returns something. Callers therefore follow up
  // with their own ASSERT on the shape before indexing into the result.
  json::Value parsed(const std::string& text) {
    auto value = json::parse(text);
    EXPECT_TRUE(value) << text;
    return value ? *value : json::Value();
  }
};

// Before start-up every gated command answers the gate, once its arguments have read.
TEST(WorkspaceDataGates, EveryGatedCommandAnswersTheGateBeforeStartUp) {
  testing::HomeEnv env;
  testing::TestApp app;
  // The store is opened and managed by the app, yet the gate still answers below. Having a store
  // is thus not enough to count as ready.
  auto opened = folder_store::open_folder_store(env.home());
  ASSERT_TRUE(opened) << opened.error().message();
  app.app().manage(std::make_shared<folder_store::FolderStore>(std::move(*opened)));
  const std::string gate = "error: Workspace access is unavailable until Ready";
  const std::string id = Uuid::random_v4().to_string();
  struct Case {
    const char* name;
    std::string body;
  };
  // Each body has to bind completely, or the binding error would come back in place of the gate
  // text. The paths name nothing that was created, which does not matter because the gate answers
  // before they are used.
  const std::vector<Case> cases{
      {"get_workspace_cells_cmd",
       R"({"request":{"workspaceId":")" + id + R"(","cells":[],"demand":"semantic","requestRevision":0}})"},
      {"get_file_note_autosave_cmd", R"({"workspacePath":"/w","filePath":"/w/a"})"},
      {"autosave_file_note_cmd",
       R"({"workspacePath":"/w","filePath":"/w/a","content":"x","expectedRevision":"","force":false})"},
      {"get_workspace_open_snapshot_cmd", R"({"selector":{"path":"/w"}})"},
  };
  for (const auto& c : cases) EXPECT_EQ(testing::shown(app.call_json(c.name, c.body)), gate) << c.name;
  // Binding comes first: a missing argument is named even before start-up.
  EXPECT_EQ(testing::shown(app.call_json("autosave_file_note_cmd",
                                         R"({"workspacePath":"/w","filePath":"/w/a","content":"x","force":false})")),
            "error: invalid args `expectedRevision` for command `autosave_file_note_cmd`: command "
            "autosave_file_note_cmd missing required key expectedRevision");
  // The demand names are case-sensitive: "Semantic" is refused while "semantic" binds in the table
  // above. Only the start of the message is compared, so the wording after the argument name is
  // left open.
  EXPECT_TRUE(testing::shown(app.call_json("get_workspace_cells_cmd",
                                           R"({"request":{"workspaceId":"w","cells":[],"demand":"Semantic",)"
                                           R"("requestRevision":0}})"))
                  .starts_with("error: invalid args `request`"));
}

// A formula over a title and a rollup into a second workspace, read while a writer keeps
// changing the title: every answer holds the cells in request order, from one state.
TEST_F(WorkspaceDataCommands, CellsComeInRequestOrderFromOneStateUnderAConcurrentWriter) {
  Made home = workspace("Home");
  Made other = workspace("Other");
  Uuid t = member(other, "t.txt");
  Uuid title = property(home, "Title", PropertyType::Text);
  PropertyConfig formula;
  // The formula names its operand by property id, not by its title. With the title "v0" it
  // evaluates to "v0!", which the concurrent part below relies on.
  formula.formula = formula::testing::definition("prop(\"" + title.to_string() + "\") + \"!\"");
  Uuid shout = property(home, "Shout", PropertyType::Formula, formula);
  PropertyConfig relation;
  relation.targetWorkspaceId = other.id;
  Uuid links = property(home, "Links", PropertyType::Relation, relation);
  // The rollup reaches the second workspace through the relation, so the relation property must
  // exist before its id can be written here.
  PropertyConfig rollup;
  rollup.rollupRelationPropertyId = links.to_string();
  rollup.rollupCalculation = "show-values";
  Uuid names = property(home, "Names", PropertyType::Rollup, rollup);
  Uuid a = member(home, "a.txt");
  commit(home.db, m::SetCell{.member_id = a, .property_id = title, .value = std::string("v0")});
  // The link carries a serialized description of its target beside the two ids: root, workspace,
  // member, absolute path and name. The rollup over this link is expected to show the name
  // "t.txt".
  workspace::RelationTarget target{other.root.native(), other.id, t.to_string(), (other.root / "t.txt").native(),
                                   "t.txt", false};
  commit(home.db, m::SetRelations{.member_id = a,
                                  .property_id = links,
                                  .links = {{parse_uuid(other.id).value(), t,
                                             workspace::serialize_relation_target(target)}}});

  auto cell = [](const Uuid& file, const Uuid& prop) {
    return R"({"fileId":")" + file.to_string() + R"(","propertyId":")" + prop.to_string() + R"("})";
  };
  // The cells are asked as formula, rollup, title, while the properties were created as title,
  // formula, relation, rollup. An answer in creation order would therefore fail the index checks
  // below.
  const std::string body = R"({"request":{"workspaceId":")" + home.id + R"(","cells":[)" + cell(a, shout) + "," +
                           cell(a, names) + "," + cell(a, title) + R"(],"demand":"overscan","requestRevision":0}})";
  std::string first = call("get_workspace_cells_cmd", body);
  json::Value answer = parsed(first);
  ASSERT_TRUE(answer.is_object()) << first;
  EXPECT_EQ(answer["requestRevision"].get<std::int64_t>(), 0);
  EXPECT_EQ(answer["workspaceId"].get<std::string>(), home.id);
  const json::Value& cells = answer["cells"];
  ASSERT_EQ(cells.size(), 3u) << first;
  EXPECT_EQ(cells[0]["propertyId"].get<std::string>(), shout.to_string());
  EXPECT_EQ(cells[0]["value"]["valueText"].get<std::string>(), "v0!");
  EXPECT_EQ(cells[1]["value"]["rollupValues"].dump(), R"(["t.txt"])");
  EXPECT_EQ(cells[2]["fileId"].get<std::string>(), a.to_string());
  EXPECT_EQ(cells[2]["filePath"].get<std::string>(), (home.root / "a.txt").native());

  // A writer of the same workspace keeps changing the title: the formula always agrees with
  // the title it was computed from.
  auto access = folder_store::require_workspace_access(*store).value();
  std::atomic<bool> stop{false};
  // The writer goes through the store's workspace access, not through the fixture's connection. A
  // fatal assertion inside the lambda only ends this thread's function, so the main thread carries
  // on with its reads.
  std::thread writer([&] {
    // Counting from 1 makes each write differ from the one before and from the initial "v0", so a
    // mix of two states is visible as a mismatch of numbers.
    for (int i = 1; !stop; ++i) {
      auto done = folder_store::with_workspace_writer(
          *access, home.root.native(), folder_store::WorkspaceChangeKind::Catalog,
          [&](sqlite::Database& db, const workspace::WorkspaceDescriptor&) -> Status {
            auto set = folder_store::structured::commit_structured_mutation(
                db, m::SetCell{.member_id = a, .property_id = title, .value = "v" + std::to_string(i)});
            if (!set) return fail(set.error());
            return {};
          });
      ASSERT_TRUE(done) << done.error();
    }
  });
  for (int i = 0; i < 3; ++i) {
    json::Value again = parsed(call("get_workspace_cells_cmd", body));
    ASSERT_TRUE(again.is_object());
    // Formula and title are compared within one reply, never with a value the test expects to be
    // current, since the writer may have moved on. A reply that computed "v4!" but then read the
    // title as "v5" would fail here.
    EXPECT_EQ(again["cells"][0]["value"]["valueText"].get<std::string>(),
              again["cells"][2]["value"]["valueText"].get<std::string>() + "!");
  }
  // The flag must be set before the join, because the writer loops until it sees it and the join
  // would otherwise not return.
  stop = true;
  writer.join();

  EXPECT_EQ(call("get_workspace_cells_cmd", R"({"request":{"workspaceId":"nowhere","cells":[],"demand":"semantic",)"
                                            R"("requestRevision":7}})"),
            "error: Workspace 'nowhere' is not registered");
}

TEST_F(WorkspaceDataCommands, NoteAutosaveChecksTheRevisionAndReadsABlankNoteAsAbsent) {
  Made ws = workspace("Notes");
  member(ws, "a.txt");
  const std::string where = R"({"workspacePath":)" + quoted(ws.root.native()) + R"(,"filePath":)" +
                            quoted((ws.root / "a.txt").native());
  // An absent note has the revision of the empty text, so a first save passes this value as the
  // revision it expects to replace.
  const std::string empty = folder_store::note_content_revision("");
  // Without a value `force` is left out, as a caller may leave it out.
  auto save = [&](const std::string& content, const std::string& expected, std::optional<bool> force) {
    const std::string flag = force ? std::string(R"(,"force":)") + (*force ? "true" : "false") : "";
    return call("autosave_file_note_cmd",
                where + R"(,"content":)" + quoted(content) + R"(,"expectedRevision":)" + quoted(expected) + flag + "}");
  };
  EXPECT_EQ(call("get_file_note_autosave_cmd", where + "}"), R"({"content":null,"revision":")" + empty + R"("})");
  const std::string one = folder_store::note_content_revision("one");
  EXPECT_EQ(save("one", empty, false), R"({"status":"saved","revision":")" + one + R"("})");
  EXPECT_EQ(call("get_file_note_autosave_cmd", where + "}"), R"({"content":"one","revision":")" + one + R"("})");

  // Changed outside the editor: the stale save is refused and the disk text stays.
  fs::path note;
  // The note's file name is not assumed. One note has been saved in this workspace so far, so the
  // entry found in the directory is taken as that note.
  for (const auto& entry : fs::directory_iterator(ws.bundle / "notes")) note = entry.path();
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before the next command reads it.
  std::ofstream(note) << "outside";
  const std::string outside = folder_store::note_content_revision("outside");
  // The save was based on "one", but the disk now holds "outside". The conflict reply gives the
  // revision of the disk text, which a caller needs to save on top of it.
  EXPECT_EQ(save("two", one, false), R"({"status":"conflict","actual_revision":")" + outside + R"("})");
  // Leaving `force` out behaves like false: the same stale save gets the same conflict.
  EXPECT_EQ(save("two", one, std::nullopt), R"({"status":"conflict","actual_revision":")" + outside + R"("})");
  EXPECT_EQ(call("get_file_note_autosave_cmd", where + "}"),
            R"({"content":"outside","revision":")" + outside + R"("})");
  // A forced save overwrites it.
  EXPECT_EQ(save("two", one, true),
            R"({"status":"saved","revision":")" + folder_store::note_content_revision("two") + R"("})");
  // Blank text is kept but reads as no note.
  save(" \\n", "", true);
  EXPECT_EQ(call("get_file_note_autosave_cmd", where + "}"),
            R"({"content":null,"revision":")" + folder_store::note_content_revision(" \n") + R"("})");
  // Saving the empty text removes the note.
  save("", "", true);
  // The revision is back at that of the empty text, unlike the blank note above, whose revision
  // still followed its stored characters.
  EXPECT_EQ(call("get_file_note_autosave_cmd", where + "}"), R"({"content":null,"revision":")" + empty + R"("})");
}

TEST_F(WorkspaceDataCommands, OpenSnapshotNeedsExactlyOneSelectorAndDescribesTheWorkspace) {
  Made ws = workspace("Snap");
  Uuid a = member(ws, "a.txt");
  // This first open selects by id; the path form is used further down and must lead to the same
  // workspace.
  json::Value snapshot = parsed(call("get_workspace_open_snapshot_cmd",
                                     R"({"selector":{"workspaceId":")" + ws.id + R"("}})"));
  ASSERT_TRUE(snapshot.is_object());
  EXPECT_EQ(snapshot["descriptor"]["rootPath"].get<std::string>(), ws.root.native());
  EXPECT_EQ(snapshot["storageMode"].get<std::string>(), "local");
  ASSERT_EQ(snapshot["files"].size(), 1u);
  EXPECT_EQ(snapshot["files"][0]["id"].get<std::string>(), a.to_string());
  EXPECT_EQ(call("get_workspace_open_snapshot_cmd", R"({"selector":{}})"),
            "error: Open Workspace runtime requires exactly one path or workspaceId");
  EXPECT_EQ(call("get_workspace_open_snapshot_cmd",
                 R"({"selector":{"path":)" + quoted(ws.root.native()) + R"(,"workspaceId":")" + ws.id + R"("}})"),
            "error: Open Workspace runtime requires exactly one path or workspaceId");
  // The path is checked as the open uses it: trimmed, a blank one refused by the open.
  EXPECT_EQ(call("get_workspace_open_snapshot_cmd", R"({"selector":{"path":"  "}})"),
            "error: Open Workspace runtime requires exactly one path or workspaceId");
  snapshot = parsed(call("get_workspace_open_snapshot_cmd",
                         R"({"selector":{"path":)" + quoted(" " + ws.root.native() + " ") + "}}"));
  ASSERT_TRUE(snapshot.is_object());
  EXPECT_EQ(snapshot["descriptor"]["workspaceId"].get<std::string>(), ws.id);
  // The message shows "w" without its spaces, so trimming happens before the check for an absolute
  // path.
  EXPECT_EQ(call("get_workspace_open_snapshot_cmd", R"({"selector":{"path":" w "}})"),
            "error: Path is not absolute: w");
}

// Asked with property ids, the snapshot holds every member's cells of those of its properties,
// stored and derived, each once; a change by another connection shows at the next open.
TEST_F(WorkspaceDataCommands, OpenSnapshotHoldsEveryMembersCellsOfTheAskedProperties) {
  Made ws = workspace("Sorted");
  Uuid cost = property(ws, "Cost", PropertyType::Number);
  PropertyConfig formula;
  formula.formula = formula::testing::definition("prop(\"" + cost.to_string() + "\") * 2");
  Uuid twice = property(ws, "Twice", PropertyType::Formula, formula);
  Uuid a = member(ws, "a.txt");
  Uuid b = member(ws, "b.txt");
  commit(ws.db, m::SetCell{.member_id = a, .property_id = cost, .value = 5.0});
  // The outer brace is left open on purpose: callers close it directly for a plain snapshot, or
  // add `valuesOf` first.
  const std::string selector = R"({"selector":{"path":)" + quoted(ws.root.native()) + "}";
  auto open = [&](const std::string& values_of) {
    return parsed(call("get_workspace_open_snapshot_cmd", selector + R"(,"valuesOf":)" + values_of + "}"));
  };
  // The member's and property's value (its column's entry at the member's place in `files`),
  // or a null value when the answer lacks it.
  auto cell = [](const json::Value& snapshot, const Uuid& file, const Uuid& prop) {
    const auto& files = snapshot.at("files");
    for (const auto& column : snapshot.at("values")) {
      if (column["propertyId"].get<std::string>() != prop.to_string()) continue;
      // Columns hold no member ids. Entry i belongs to `files[i]`, so each column needs one entry
      // per file, with null where a member has no value.
      EXPECT_EQ(column["cells"].size(), files.size());
      for (std::size_t i = 0; i < files.size(); ++i)
        if (files[i]["id"].get<std::string>() == file.to_string()) return column["cells"][i];
    }
    return json::Value();
  };
  // Without `valuesOf` the reply has no `values` key at all, while an empty list gives an empty
  // array. Callers can tell "not asked" from "asked for none".
  EXPECT_FALSE(parsed(call("get_workspace_open_snapshot_cmd", selector + "}")).contains("values"));
  EXPECT_EQ(open("[]")["values"].dump(), "[]");
  // Five entries are asked: cost, the word "name", twice, cost again and an id no property has.
  // Two columns come back, since the repeat is merged and the two entries that match no property
  // are dropped without an error.
  const std::string asked = R"([")" + cost.to_string() + R"(","name",")" + twice.to_string() + R"(",")" +
                            cost.to_string() + R"(",")" + Uuid::random_v4().to_string() + R"("])";
  json::Value snapshot = open(asked);
  ASSERT_EQ(snapshot["values"].size(), 2u) << snapshot.dump();
  EXPECT_EQ(cell(snapshot, a, cost)["valueNumber"], 5);
  // The formula doubles the cost, so 5 gives 10 for the first member. Nothing stored that 10: the
  // test only wrote the cost.
  EXPECT_EQ(cell(snapshot, a, twice)["valueNumber"], 10);
  EXPECT_TRUE(cell(snapshot, b, cost).is_null());
  EXPECT_EQ(snapshot["files"].size(), 2u);
  // The write goes through the fixture's connection after the commands have already opened this
  // workspace once. The next open must show 7 and the derived 14, so an answer kept from the
  // previous open would fail.
  commit(ws.db, m::SetCell{.member_id = b, .property_id = cost, .value = 7.0});
  snapshot = open(asked);
  EXPECT_EQ(cell(snapshot, b, cost)["valueNumber"], 7);
  EXPECT_EQ(cell(snapshot, b, twice)["valueNumber"], 14);
  // Stored and derived columns are read apart; they come in the order asked.
  snapshot = open(R"([")" + twice.to_string() + R"(",")" + cost.to_string() + R"("])");
  ASSERT_EQ(snapshot["values"].size(), 2u) << snapshot.dump();
  EXPECT_EQ(snapshot["values"][0]["propertyId"], twice.to_string());
  EXPECT_EQ(snapshot["values"][1]["propertyId"], cost.to_string());
  EXPECT_EQ(cell(snapshot, a, twice)["valueNumber"], 10);
  EXPECT_EQ(cell(snapshot, a, cost)["valueNumber"], 5);
}

}  // namespace
}  // namespace quorex::commands

namespace quorex::commands {
namespace {

TEST_F(WorkspaceDataCommands, DetectionAnswersTrueOnlyForAWorkspaceFolderAndNeverFails) {
  Made ws = workspace("Detected");
  fs::path plain = folder("plain");
  // Detection replies with bare "true" or "false" text, so the results are compared as strings and
  // an error text would fail the comparison too.
  auto is = [&](const fs::path& path) { return call("is_workspace_cmd", R"({"path":)" + quoted(path.native()) + "}"); };
  EXPECT_EQ(is(ws.root), "true");
  // Containing a workspace is not enough: the parent folder of a root is itself no workspace.
  EXPECT_EQ(is(ws.root.parent_path()), "false");
  EXPECT_EQ(is(plain), "false");
  EXPECT_EQ(is(env.root() / "missing"), "false");
  // An unregistered folder whose ".quorex" is no bundle fails its lookup: still only false.
  fs::path broken = folder("broken");
  fs::create_directories(broken / ".quorex");
  std::ofstream(broken / ".quorex" / "metadata.db") << "not a database";
  EXPECT_EQ(is(broken), "false");
}

// The second probe of a path that is still being probed gets the running probe's answer.
TEST(SharedProbes, ACallerOfARunningProbeJoinsIt) {
  SharedProbes probes;
  // The promise keeps the slow probe running for as long as the test wants, so the second call
  // surely arrives while the first probe is still in progress, with no sleeping involved.
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::vector<std::thread> threads;
  // Each posted probe becomes one thread, so the length of `threads` counts how many probes were
  // really started.
  auto post = [&](std::function<void()> work) { threads.emplace_back(std::move(work)); };
  std::atomic<int> runs{0};
  auto slow = [&] {
    ++runs;
    released.wait();
    return true;
  };
  std::promise<bool> first, second, other;
  probes.join("/a", post, slow, [&](bool answer) { first.set_value(answer); });
  // The same path is still blocked in `slow`, so this call must not start work of its own. It only
  // adds a callback that gets the first probe's result.
  probes.join("/a", post, slow, [&](bool answer) { second.set_value(answer); });
  probes.join("/b", post, [] { return false; }, [&](bool answer) { other.set_value(answer); });
  // The answer for "/b" arrives while "/a" is still blocked, so a probe holds up only callers of
  // its own path.
  EXPECT_FALSE(other.get_future().get());
  // The release has to come before the two waits below, since neither promise is fulfilled until
  // the slow probe returns.
  release.set_value();
  EXPECT_TRUE(first.get_future().get());
  EXPECT_TRUE(second.get_future().get());
  // The threads are joined before "/a" is probed again. A fulfilled promise alone does not prove
  // that the thread which delivered it has finished.
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(threads.size(), 2u);
  // Once it ended, the next call probes again.
  std::promise<bool> third;
  // This probe answers false where the earlier one answered true, so a remembered result would
  // show at once.
  probes.join("/a", post, [&] { ++runs; return false; }, [&](bool answer) { third.set_value(answer); });
  EXPECT_FALSE(third.get_future().get());
  // The first two threads were joined above, and joining a thread twice throws, hence the check.
  for (auto& thread : threads) {
    if (thread.joinable()) thread.join();
  }
  // The count is one slow probe plus this last one; the probe of "/b" does not touch the counter.
  EXPECT_EQ(runs, 2);
}

TEST_F(WorkspaceDataCommands, SummariesLeaveOutABrokenRootAndListTheRest) {
  EXPECT_EQ(call("list_workspace_folder_summaries_cmd", "{}"), "[]");
  Made alpha = workspace("Alpha");
  Made beta = workspace("Beta");
  Made gamma = workspace("Gamma");
  // Assigning an empty database closes the connection, so the file is not removed from under an
  // open handle.
  beta.db = sqlite::Database();
  // The root folder and the rest of the bundle stay; only the database is gone. That one
  // unreadable workspace must not turn the whole listing into an error.
  fs::remove(beta.bundle / "metadata.db");
  const std::string text = call("list_workspace_folder_summaries_cmd", "{}");
  json::Value list = parsed(text);
  ASSERT_TRUE(list.is_array()) << text;
  ASSERT_EQ(list.size(), 2u) << text;
  // The prefix is compared as text to fix the order of the fields and to show that unset icons are
  // written as null rather than left out. The trailing comma confirms that a second entry follows.
  EXPECT_TRUE(text.starts_with(R"([{"workspaceId":")" + alpha.id + R"(","rootPath":")" + alpha.root.native() +
                               R"(","storageMode":"local","status":"active","developerHidden":false,"name":"Alpha",)"
                               R"("icon":null,"iconColor":null},)"))
      << text;
  EXPECT_EQ(list[1]["workspaceId"].get<std::string>(), gamma.id);
}

TEST_F(WorkspaceDataCommands, ObservationCountsOneObserverPerCallUntilReleased) {
  Made ws = workspace("Observed");
  Uuid a = member(ws, "a.txt");
  const std::string id = R"({"folderId":")" + ws.id + R"("})";
  const std::string text = call("observe_folder_cmd", id);
  json::Value first = parsed(text);
  ASSERT_TRUE(first.is_object()) << text;
  EXPECT_EQ(first["observeRefcount"].get<int>(), 1);
  EXPECT_EQ(first["storageRoot"].get<std::string>(), ws.bundle.native());
  // The member list and the count are matched as one run of text, which pins the field names,
  // their order and the words for kind and lifecycle.
  EXPECT_NE(text.find(R"("members":[{"memberId":")" + a.to_string() +
                      R"(","relativePath":"a.txt","basename":"a.txt","memberKind":"file","lifecycle":"active"}],)"
                      R"("observeRefcount":1})"),
            std::string::npos)
      << text;
  EXPECT_EQ(parsed(call("observe_folder_cmd", id))["observeRefcount"].get<int>(), 2);
  EXPECT_EQ(call("release_folder_observe_cmd", id), "null");
  // The count goes 1, 2, back to 1 by the release, then 2 again. A release that dropped every
  // observer would give 1 here, and one that dropped none would give 3.
  EXPECT_EQ(parsed(call("observe_folder_cmd", id))["observeRefcount"].get<int>(), 2);

  const std::string stranger = Uuid::random_v4().to_string();
  // Releasing a folder nobody observes is no error, while observing the same unknown id is. A text
  // that is no id at all gets a third, separate message.
  EXPECT_EQ(call("release_folder_observe_cmd", R"({"folderId":")" + stranger + R"("})"), "null");
  EXPECT_EQ(call("observe_folder_cmd", R"({"folderId":")" + stranger + R"("})"),
            "error: invalid profile store: Folder " + stranger + " has no current location");
  EXPECT_TRUE(call("observe_folder_cmd", R"({"folderId":"nope"})").starts_with("error: Invalid Folder ID: "));
}

}  // namespace
}  // namespace quorex::commands

namespace quorex::commands {
namespace {

class WorkspaceLifecycleCommands : public WorkspaceDataCommands {
 protected:
  std::string with_path(const char* name, const fs::path& path) {
    return call(name, R"({"path":)" + quoted(path.native()) + "}");
  }
  std::string with_id(const char* name, const std::string& id) {
    return call(name, R"({"workspaceId":")" + id + R"("})");
  }
  // The folder and the home folder's bundles as they are on disk: names and contents.
  std::map<std::string, std::string> trees(const fs::path& root) {
    auto out = testing::tree_snapshot(root);
    for (auto& [path, content] : testing::tree_snapshot(env.home() / "workspaces")) out["home/" + path] = content;
    return out;
  }
  // Used only in failure messages. It prints paths without contents, so two trees that differ only
  // inside a file print the same list.
  static std::string names(const std::map<std::string, std::string>& tree) {
    std::string out;
    for (const auto& [path, content] : tree) out += path + "\n";
    return out;
  }
};

TEST_F(WorkspaceLifecycleCommands, StorageModesMoveTheBundleBothWaysAndRefuseTheModeItHas) {
  Made ws = workspace("Moving");
  member(ws, "a.txt");
  // The test's own connection is closed before the first snapshot and before the bundle moves.
  // SQLite can keep side files next to an open database, and these could appear or vanish between
  // two snapshots.
  ws.db = sqlite::Database();
  // The local path is kept for later because converting back is expected to return the bundle to
  // exactly this place.
  const std::string local = ws.bundle.native();
  auto before = trees(ws.root);
  EXPECT_EQ(with_path("store_workspace_in_home_cmd", ws.root), "error: Workspace Folder is already stored in Quorex Home");
  // Asking for the mode the workspace already has must be refused without touching a file, so the
  // whole tree is compared and not just the reply.
  EXPECT_TRUE(trees(ws.root) == before) << names(trees(ws.root)) << "--\n" << names(before);

  EXPECT_EQ(with_path("make_workspace_portable_cmd", ws.root),
            R"({"workspaceId":")" + ws.id + R"(","rootPath":")" + ws.root.native() + R"(","storageMode":"portable",)"
            R"("storageRoot":")" + (ws.root / ".quorex").native() + R"("})");
  EXPECT_TRUE(fs::exists(ws.root / ".quorex" / "metadata.db"));
  EXPECT_FALSE(fs::exists(local));
  EXPECT_EQ(with_path("make_workspace_portable_cmd", ws.root), "error: Workspace Folder is already portable");

  EXPECT_EQ(with_path("store_workspace_in_home_cmd", ws.root),
            R"({"workspaceId":")" + ws.id + R"(","rootPath":")" + ws.root.native() + R"(","storageMode":"local",)"
            R"("storageRoot":")" + local + R"("})");
  EXPECT_FALSE(fs::exists(ws.root / ".quorex"));
  EXPECT_TRUE(fs::exists(fs::path(local) / "metadata.db"));
  // The moved workspace still answers from its new bundle.
  EXPECT_EQ(parsed(call("get_workspace_open_snapshot_cmd", R"({"selector":{"workspaceId":")" + ws.id + R"("}})"))
                ["files"].size(),
            1u);
  EXPECT_EQ(with_path("make_workspace_portable_cmd", folder("plain")),
            "error: Not a Quorex Workspace Folder (descriptor not found)");
}

// A destination that cannot be published fails the conversion and leaves every file where
// it was, in both directions.
TEST_F(WorkspaceLifecycleCommands, AFailedConversionLeavesTheExactStartingTree) {
  Made ws = workspace("Stuck");
  member(ws, "a.txt");
  ws.db = sqlite::Database();
  // A plain file takes the name the portable bundle needs, so the bundle cannot be put there.
  std::ofstream(ws.root / ".quorex") << "in the way";
  // The snapshot is taken after the obstacle is in place, so the obstacle itself must also survive
  // the failed conversion unchanged.
  auto before = trees(ws.root);
  EXPECT_TRUE(with_path("make_workspace_portable_cmd", ws.root).starts_with("error: ")) ;
  EXPECT_TRUE(trees(ws.root) == before) << names(trees(ws.root)) << "--\n" << names(before);
  EXPECT_TRUE(fs::exists(ws.bundle / "metadata.db"));

  fs::remove(ws.root / ".quorex");
  ASSERT_TRUE(parsed(with_path("make_workspace_portable_cmd", ws.root)).is_object());
  // The first conversion moved the bundle out of home and left this path free. A plain file there
  // now blocks the way back.
  std::ofstream(ws.bundle) << "in the way";
  // The starting tree is different now, as the bundle lies inside the folder, so it has to be
  // recorded again before the second failure.
  before = trees(ws.root);
  EXPECT_TRUE(with_path("store_workspace_in_home_cmd", ws.root).starts_with("error: "));
  EXPECT_TRUE(trees(ws.root) == before) << names(trees(ws.root)) << "--\n" << names(before);
  // Still portable and readable.
  EXPECT_EQ(call("is_workspace_cmd", R"({"path":)" + quoted(ws.root.native()) + "}"), "true");
  EXPECT_EQ(parsed(call("list_workspace_folder_summaries_cmd", "{}"))[0]["storageMode"].get<std::string>(),
            "portable");
}

TEST_F(WorkspaceLifecycleCommands, RemovalIsRefusedWhileTwoWayRelationsRemain) {
  Made ws = workspace("Removed");
  Made other = workspace("Other");
  // One configuration serves both relations below, and the refusal has to name both of them.
  PropertyConfig pair;
  pair.targetWorkspaceId = other.id;
  pair.relationDirection = workspace::RelationDirection::TwoWay;
  Uuid first = property(ws, "Pairs", PropertyType::Relation, pair);
  property(ws, "Twins", PropertyType::Relation, pair);
  EXPECT_EQ(with_id("remove_workspace_cmd", ws.id),
            "error: Convert or delete Two-way Relations before removing this Workspace Folder: Pairs, Twins");
  EXPECT_TRUE(fs::exists(ws.bundle / "metadata.db"));
  EXPECT_EQ(call("is_workspace_cmd", R"({"path":)" + quoted(ws.root.native()) + "}"), "true");

  // The test gives this workspace no relation of its own; being the target of the two above does
  // not prevent its removal. Its bundle goes, while the user's folder stays and is no longer
  // recognized as a workspace.
  EXPECT_EQ(with_id("remove_workspace_cmd", other.id), "null");
  EXPECT_FALSE(fs::exists(other.bundle));
  EXPECT_TRUE(fs::exists(other.root));
  EXPECT_EQ(call("is_workspace_cmd", R"({"path":)" + quoted(other.root.native()) + "}"), "false");
  (void)first;
  for (const char* name : {"remove_workspace_cmd", "mark_workspace_missing_cmd", "forget_missing_portable_workspace_cmd"}) {
    EXPECT_EQ(with_id(name, "NOT-AN-ID"), "error: Workspace 'NOT-AN-ID' is not registered") << name;
    std::string upper = ws.id;
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Ids are matched as exact text: the same id in capitals counts as unregistered, and the
    // message repeats it as it was given.
    EXPECT_EQ(with_id(name, upper), "error: Workspace '" + upper + "' is not registered") << name;
  }
}

TEST_F(WorkspaceLifecycleCommands, AWorkspaceWhoseFolderIsGoneStaysListedAsMissingUntilForgotten) {
  Made portable = workspace("Carried");
  portable.db = sqlite::Database();
  ASSERT_TRUE(parsed(with_path("make_workspace_portable_cmd", portable.root)).is_object());
  Made local = workspace("Stays");
  local.db = sqlite::Database();
  // This deletes the portable workspace together with its bundle, while the local one below loses
  // only its folder and keeps its bundle in home. Both must be listed with the same "missing"
  // status.
  fs::remove_all(portable.root);
  fs::remove_all(local.root);

  const std::string text = call("list_workspace_folder_summaries_cmd", "{}");
  json::Value list = parsed(text);
  ASSERT_TRUE(list.is_array()) << text;
  ASSERT_EQ(list.size(), 2u) << text;
  // The entries are looked up by id, so the check does not depend on the order of the listing. The
  // pair holds pointers so that the fixture objects are not copied.
  for (const auto& [made, mode] : {std::pair{&portable, "portable"}, std::pair{&local, "local"}}) {
    auto found = std::find_if(list.begin(), list.end(), [&](const json::Value& s) { return s["workspaceId"] == made->id; });
    ASSERT_NE(found, list.end()) << text;
    EXPECT_EQ((*found)["status"], "missing") << text;
    EXPECT_EQ((*found)["storageMode"], mode) << text;
    EXPECT_EQ((*found)["rootPath"], made->root.native()) << text;
  }

  EXPECT_EQ(with_id("forget_missing_portable_workspace_cmd", portable.id), "null");
  list = parsed(call("list_workspace_folder_summaries_cmd", "{}"));
  ASSERT_EQ(list.size(), 1u);
  // Forgetting the portable workspace leaves the other missing one listed.
  EXPECT_EQ(list[0]["workspaceId"], local.id);
}

TEST_F(WorkspaceLifecycleCommands, MissingWorkspacesAreForgottenOrLocated) {
  Made gone = workspace("Gone");
  gone.db = sqlite::Database();
  EXPECT_EQ(with_id("mark_workspace_missing_cmd", gone.id), "error: Workspace root is still available");
  fs::remove_all(gone.root);
  // Marking only takes the workspace off the list: the reply is null, the listing becomes empty,
  // and the bundle still has its database.
  EXPECT_EQ(with_id("mark_workspace_missing_cmd", gone.id), "null");
  EXPECT_TRUE(fs::exists(gone.bundle / "metadata.db"));
  EXPECT_EQ(call("list_workspace_folder_summaries_cmd", "{}"), "[]");

  Made moved = workspace("Moved");
  moved.db = sqlite::Database();
  fs::path there = env.root() / "files" / "There";
  // Renaming the folder makes the registered root disappear while the bundle in home stays, which
  // is the state that locating is meant for.
  fs::rename(moved.root, there);
  const std::string locate = R"({"workspaceId":")" + moved.id + R"(","rootPath":)";
  EXPECT_EQ(call("locate_missing_workspace_cmd", locate + quoted((there / "nothing").native()) + "}"),
            "error: Located Workspace root must be an existing directory");
  // Locating changes the root and nothing else: the id and the storage root in the reply are those
  // from before the rename.
  EXPECT_EQ(call("locate_missing_workspace_cmd", locate + quoted(there.native()) + "}"),
            R"({"workspaceId":")" + moved.id + R"(","rootPath":")" + there.native() +
                R"(","storageMode":"local","storageRoot":")" + moved.bundle.native() + R"("})");
  EXPECT_EQ(call("is_workspace_cmd", R"({"path":)" + quoted(there.native()) + "}"), "true");

  ASSERT_TRUE(parsed(with_path("make_workspace_portable_cmd", there)).is_object());
  EXPECT_EQ(call("locate_missing_workspace_cmd", locate + quoted(there.native()) + "}"),
            "error: Only a missing local Workspace can be located");
  // The folder is present here, and the command still answers null. It drops the registration
  // without touching the bundle, which is why the folder is still recognized below.
  EXPECT_EQ(with_id("forget_missing_portable_workspace_cmd", moved.id), "null");
  EXPECT_TRUE(fs::exists(there / ".quorex"));
  EXPECT_EQ(call("is_workspace_cmd", R"({"path":)" + quoted(there.native()) + "}"), "true");  // the bundle is left

  // Opened again: the bundle is bound as it is, under its own id.
  json::Value copy = parsed(with_path("open_workspace_as_copy_cmd", there));
  ASSERT_TRUE(copy.is_object());
  EXPECT_EQ(copy["workspaceId"].get<std::string>(), moved.id);
  EXPECT_EQ(copy["storageRoot"].get<std::string>(), (there / ".quorex").native());
  // A copy of the folder elsewhere gets an id of its own.
  fs::path twin = env.root() / "files" / "Twin";
  // The recursive copy takes the portable bundle along, so both folders now carry the same
  // workspace id. Since the first one is registered, the second has to be given a new one.
  fs::copy(there, twin, fs::copy_options::recursive);
  json::Value second = parsed(with_path("open_workspace_as_copy_cmd", twin));
  ASSERT_TRUE(second.is_object());
  EXPECT_NE(second["workspaceId"].get<std::string>(), moved.id);
  // The two are the reopened folder and its twin; the first workspace of this test left the list
  // when it was marked missing.
  EXPECT_EQ(parsed(call("list_workspace_folder_summaries_cmd", "{}")).size(), 2u);
}

}  // namespace
}  // namespace quorex::commands

namespace quorex::commands {
namespace {

TEST_F(WorkspaceDataCommands, PropertyBrowserAnswersEveryReadableWorkspaceAndMarksAMissingRoot) {
  const std::string red = Uuid::random_v4().to_string();
  const std::string blue = Uuid::random_v4().to_string();
  // The color is sent as JSON inside a string, but comes back as a real object under `color`. A
  // tag without a color has no such key in the options.
  ASSERT_TRUE(parsed(call("upsert_global_tag_cmd", R"({"request":{"tagId":")" + red +
                                                       R"(","label":"red","colorJson":"{\"kind\":\"theme\",\"token\":\"red\"}"}})"))
                  .is_object());
  ASSERT_TRUE(parsed(call("upsert_global_tag_cmd", R"({"request":{"tagId":")" + blue + R"(","label":"Blue"}})"))
                  .is_object());
  EXPECT_EQ(call("get_property_browser_projection_cmd", "{}"),
            R"({"files":[],"tagsByPath":{},"options":[{"value":"Blue"},)"
            R"({"value":"red","color":{"kind":"theme","token":"red"}}],"optionLabels":["Blue","red"]})");

  namespace structured = folder_store::structured;
  Made alpha = workspace("Alpha");
  Made gone = workspace("Gone");
  Made lost = workspace("Lost");
  Uuid a = member(alpha, "a.txt");
  Uuid plain = member(alpha, "plain.txt");
  commit(alpha.db, m::SetGlobalTags{.member_id = a, .tag_ids = {parse_uuid(red).value(), parse_uuid(blue).value()}});
  // A fractional rating is stored as it is and rounded on reading: 3.5 shows as 4 below.
  commit(alpha.db, m::SetGlobalScalar{.member_id = plain, .slot = structured::GlobalSlot::Rating, .value = 3.5});
  // A local workspace whose folder is gone keeps its files, unavailable.
  Uuid g = member(gone, "g.txt");
  // A rating above the scale is held at its top when read, so this 9 shows as 5.
  commit(gone.db, m::SetGlobalScalar{.member_id = g, .slot = structured::GlobalSlot::Rating, .value = std::int64_t{9}});
  fs::remove_all(gone.root);
  // A portable workspace whose folder went with its bundle cannot be read: left out.
  Uuid l = member(lost, "l.txt");
  commit(lost.db, m::SetGlobalTags{.member_id = l, .tag_ids = {parse_uuid(red).value()}});
  lost.db = sqlite::Database();
  ASSERT_TRUE(parsed(call("make_workspace_portable_cmd", R"({"path":)" + quoted(lost.root.native()) + "}")).is_object());
  fs::remove_all(lost.root);

  const std::string text = call("get_property_browser_projection_cmd", "{}");
  json::Value snapshot = parsed(text);
  ASSERT_TRUE(snapshot.is_object()) << text;
  const json::Value& files = snapshot["files"];
  // The three files are the tagged one, the rated one and the one whose folder is gone; the lost
  // workspace's member is absent without making the command fail.
  ASSERT_EQ(files.size(), 3u) << text;
  EXPECT_EQ(files[0]["path"].get<std::string>(), (alpha.root / "a.txt").native());
  // The list is taken by value so that sorting leaves the reply untouched. The order of a file's
  // tags is thus not part of what is checked.
  auto sorted = [](json::Value list) {
    std::sort(list.begin(), list.end());
    return list.dump();
  };
  EXPECT_EQ(sorted(files[0]["tags"]), R"(["Blue","red"])");
  EXPECT_TRUE(files[0]["rating"].is_null());
  EXPECT_EQ(files[1]["path"].get<std::string>(), (alpha.root / "plain.txt").native());
  EXPECT_EQ(files[1]["rating"].get<int>(), 4);
  EXPECT_TRUE(files[1]["available"].get<bool>());
  EXPECT_EQ(files[2]["fileId"].get<std::string>(), g.to_string());
  EXPECT_EQ(files[2]["rating"].get<int>(), 5);
  EXPECT_FALSE(files[2]["available"].get<bool>());
  EXPECT_EQ(files[2]["workspaceDisplayName"].get<std::string>(), "Gone");
  // Only files that carry a tag appear here, so the two that have just a rating add no entry.
  ASSERT_EQ(snapshot["tagsByPath"].size(), 1u);
  EXPECT_EQ(sorted(snapshot["tagsByPath"][(alpha.root / "a.txt").native()]), R"(["Blue","red"])");
}

// The reply shapes the panel asks for: the groups with their counts, one group's members a page at
// a time in the panel's order of names, and the dated files; no request keeps the whole projection.
TEST_F(WorkspaceDataCommands, PropertyBrowserAnswersGroupsFirstAndAGroupsMembersAPageAtATime) {
  const std::string red = Uuid::random_v4().to_string();
  const std::string order = Uuid::random_v4().to_string();
  ASSERT_TRUE(parsed(call("upsert_global_tag_cmd", R"({"request":{"tagId":")" + red + R"(","label":"red"}})")).is_object());
  ASSERT_TRUE(parsed(call("upsert_global_tag_cmd", R"({"request":{"tagId":")" + order + R"(","label":"order"}})")).is_object());
  namespace structured = folder_store::structured;
  Made alpha = workspace("Alpha");
  Made beta = workspace("Beta");
  // Base order puts the accented and the capital names beside their plain ones; exact ties break by
  // the name as JavaScript compares it, then by the path.
  const std::vector<std::pair<Made*, std::string>> tagged = {
      {&alpha, "b.txt"}, {&alpha, "\u00e9t\u00e9.txt"}, {&alpha, "A.txt"}, {&beta, "a.txt"}, {&alpha, "a.txt"}, {&alpha, "sub/c.txt"}};
  for (const auto& [made, name] : tagged) {
    Uuid id = member(*made, name);
    commit(made->db, m::SetGlobalTags{.member_id = id, .tag_ids = {parse_uuid(red).value()}});
    commit(made->db, m::SetGlobalScalar{.member_id = id, .slot = structured::GlobalSlot::Rating, .value = std::int64_t{4}});
  }
  // Names in the order the interface's collator gives them for "en-US".
  const std::vector<std::string> collated = {"(x)", "#1", "a b.txt", "a_b.txt", "a-b.txt", "ab.txt", "B.pdf",
                                             "b.pdf", "eclair.md", "\u00c9clair.md", "file10.txt", "file9.txt", "Zeta"};
  Made names = workspace("Names");
  std::string in_order = std::to_string(collated.size()) + "@0:";
  for (std::size_t i = 0; i < collated.size(); ++i) {
    // Stepping by 5 through 13 names visits indexes 0, 5, 10, 2, 7 and so on, each once, because 5
    // and 13 share no factor. Members are thus added out of order and the reply cannot be right by
    // accident. A list whose length is a multiple of 5 would skip names.
    const std::string& name = collated[(i * 5) % collated.size()];
    commit(names.db, m::SetGlobalTags{.member_id = member(names, name), .tag_ids = {parse_uuid(order).value()}});
    // The expected text grows in the collated order, independent of the order in which members are
    // added. " mes/" is the end of the workspace's root as `listed` prints it.
    in_order += " mes/" + collated[i];
  }
  // This file has a date but neither tag nor rating, so it must appear in the calendar reply and
  // in no group.
  Uuid dated = member(beta, "dated.txt");
  commit(beta.db, m::SetGlobalScalar{.member_id = dated, .slot = structured::GlobalSlot::Calendar,
                                     .value = structured::StructuredDate{.start_unix_ms = 1000}});

  // The 13 are the collated names and the 6 are the tagged files, which also share the rating 4.
  // Each group comes with its count only, without any file.
  EXPECT_EQ(call("get_property_browser_projection_cmd", R"({"request":{"shape":"groups"}})"),
            R"({"tags":[{"label":"order","count":13},{"label":"red","count":6}],"ratings":[{"rating":4,"count":6}],)"
            R"("options":[{"value":"order"},{"value":"red"}],"optionLabels":["order","red"]})");

  auto listed = [&](const std::string& request) {
    json::Value reply = parsed(call("get_property_browser_projection_cmd", R"({"request":)" + request + "}"));
    if (!reply.is_object() || !reply.contains("files")) return reply.dump();
    std::string out = std::to_string(reply["count"].get<int>()) + "@" + std::to_string(reply["offset"].get<int>()) + ":";
    // The path is cut three characters before the end of the workspace root, so "…/Alpha/a.txt"
    // prints as "pha/a.txt". That keeps the expected texts short and still tells the workspaces
    // apart.
    for (const auto& f : reply["files"]) out += " " + f["path"].get<std::string>().substr(f["workspaceRootPath"].get<std::string>().size() - 3);
    return out;
  };
  struct Case {
    std::string request;
    std::string members;
  };
  // The part before the colon is the group's total and the offset used. Offset 2 with limit 2
  // gives the third and fourth of six while still reporting 6. Offset 9 lies past the end and is
  // answered as 6 with no files. An unused rating or unknown tag is an empty group, not an error.
  const std::vector<Case> cases = {
      {R"({"shape":"members","tag":"red","locale":"en-US"})",
       "6@0: pha/A.txt pha/a.txt eta/a.txt pha/b.txt pha/sub/c.txt pha/\u00e9t\u00e9.txt"},
      {R"({"shape":"members","tag":"order","locale":"en-US"})", in_order},
      {R"({"shape":"members","rating":4,"offset":2,"limit":2})", "6@2: eta/a.txt pha/b.txt"},
      {R"({"shape":"members","tag":"red","offset":9})", "6@6:"},
      {R"({"shape":"members","rating":5})", "0@0:"},
      {R"({"shape":"members","tag":"blue"})", "0@0:"},
  };
  for (const auto& c : cases) EXPECT_EQ(listed(c.request), c.members) << c.request;

  json::Value calendar = parsed(call("get_property_browser_projection_cmd", R"({"request":{"shape":"calendar"}})"));
  ASSERT_EQ(calendar["files"].size(), 1u) << calendar.dump();
  EXPECT_EQ(calendar["files"][0]["calendar"]["start"].get<int>(), 1000);
  // Without a request every file is returned: 6 tagged, 13 collated and 1 dated make 20.
  EXPECT_EQ(parsed(call("get_property_browser_projection_cmd", "{}"))["files"].size(), 20u);

  // Here the second field holds the expected error text. A members request must name one group, so
  // giving none and giving two are refused alike.
  const std::vector<Case> wrong = {
      {R"({"shape":"members"})", "error: A Property Browser members request names one group: a tag or a rating"},
      {R"({"shape":"members","tag":"red","rating":4})", "error: A Property Browser members request names one group: a tag or a rating"},
      {R"({"shape":"tree"})", "error: Unknown Property Browser reply shape: tree"},
  };
  for (const auto& c : wrong) {
    EXPECT_EQ(call("get_property_browser_projection_cmd", R"({"request":)" + c.request + "}"), c.members) << c.request;
  }
}

// The groups are counted in each workspace's tables; ratings read as the files read them (rounded,
// then held to 1..5), and two tags of one label count a file carrying both once.
TEST_F(WorkspaceDataCommands, PropertyBrowserGroupsCountRatingsAsTheFilesReadThem) {
  namespace structured = folder_store::structured;
  Made alpha = workspace("Alpha");
  // Rounded and then held to the scale, 0.4 becomes 0 and then 1, 1.49 becomes 1, 2.5 becomes 3,
  // and 7.0 becomes 5. With the whole 3 this makes one file at 5, two at 3 and two at 1, listed
  // from the highest down.
  const std::vector<std::pair<std::string, structured::StructuredScalarValue>> rated = {
      {"low.txt", 0.4}, {"half.txt", 2.5}, {"high.txt", 7.0}, {"three.txt", std::int64_t{3}}, {"near.txt", 1.49}};
  for (const auto& [name, value] : rated) {
    commit(alpha.db, m::SetGlobalScalar{.member_id = member(alpha, name), .slot = structured::GlobalSlot::Rating, .value = value});
  }
  const std::string groups = R"({"request":{"shape":"groups"}})";
  EXPECT_EQ(call("get_property_browser_projection_cmd", groups),
            R"({"tags":[],"ratings":[{"rating":5,"count":1},{"rating":3,"count":2},{"rating":1,"count":2}],)"
            R"("options":[],"optionLabels":[]})");

  const std::string one = Uuid::random_v4().to_string();
  const std::string two = Uuid::random_v4().to_string();
  for (const auto& id : {one, two}) {
    ASSERT_TRUE(parsed(call("upsert_global_tag_cmd", R"({"request":{"tagId":")" + id + R"(","label":"twin"}})")).is_object());
  }
  commit(alpha.db, m::SetGlobalTags{.member_id = member(alpha, "both.txt"), .tag_ids = {parse_uuid(one).value(), parse_uuid(two).value()}});
  commit(alpha.db, m::SetGlobalTags{.member_id = member(alpha, "one.txt"), .tag_ids = {parse_uuid(one).value()}});
  // Both ids carry the label "twin", so they form one group. Adding up the tags would give 3, but
  // the file with both counts once, which leaves 2.
  EXPECT_EQ(parsed(call("get_property_browser_projection_cmd", groups))["tags"][0]["count"].get<int>(), 2);
}

TEST(PropertyBrowserPaths, JoinWithForwardSlashesOnly) {
  EXPECT_EQ(workspace::join_workspace_path("C:/work/", "sub\\a.txt"), "C:/work/sub/a.txt");
  // Slashes at the end of the root and around the relative part are dropped before joining. When
  // nothing is left of the relative part, the root stands alone without a trailing slash.
  EXPECT_EQ(workspace::join_workspace_path("/w//", "/"), "/w");
  EXPECT_EQ(workspace::join_workspace_path("/w", "/a/b/"), "/w/a/b");
}

}  // namespace
}  // namespace quorex::commands

namespace quorex::commands {
namespace {

class WikiLinkCommands : public WorkspaceDataCommands {
 protected:
  // The base set-up must be called explicitly, as an override replaces it, and it runs before the
  // first workspace is made. The members are picked to collide: "plan" exists as two top-level
  // files and one nested file in one workspace and once more in the other.
  void SetUp() override {
    WorkspaceDataCommands::SetUp();
    work = workspace("Work");
    home = workspace("Home");
    for (const char* name : {"plan.md", "plan.txt", "readme.md", ".DS_Store", "docs/plan.md"}) member(work, name);
    // The extra argument makes this member a folder, which the tests below can reach only with a
    // trailing slash.
    member(work, "docs", true);
    for (const char* name : {"plan.md", "Notes.md"}) member(home, name);
  }
  // The candidates' targets, in order.
  std::string targets(const std::string& request) {
    const std::string text = call("search_wiki_links_cmd", R"({"request":)" + request + "}");
    json::Value reply = parsed(text);
    if (!reply.is_object()) return text;
    std::string out = reply["state"].get<std::string>() + ":";
    for (const auto& candidate : reply["candidates"]) out += " " + candidate["target"].get<std::string>();
    return out;
  }
  std::string resolved(const std::string& request) {
    const std::string text = call("resolve_wiki_link_cmd", R"({"request":)" + request + "}");
    json::Value reply = parsed(text);
    if (!reply.is_object()) return text;
    std::string out = reply["state"].get<std::string>();
    // Only a resolved link has a path to append, so "ambiguous" and "notFound" stand alone.
    if (!reply["absolutePath"].is_null()) out += " " + reply["absolutePath"].get<std::string>();
    return out;
  }
  Made work, home;
};

TEST_F(WikiLinkCommands, SearchOffersRootsAndTopLevelFilesUnderTheirShortestTargets) {
  // No member is created for this path. It only tells the search which workspace the user is in.
  const std::string in_work = quoted((work.root / "docs" / "x.md").native());
  struct Case {
    std::string request;
    std::string expected;
  };
  // "Notes" is unique and needs no more than its label. Three top-level files share the label
  // "plan": the workspace name settles the one in Home, while the two in Work also need their
  // extensions. The nested plan and the docs folder are not offered. Asking for "work" also finds
  // files such as readme, because the workspace name is searched too.
  const std::vector<Case> cases{
      // Roots first, then by workspace and label; the hidden glob keeps .DS_Store out.
      {R"({"query":""})", "ready: Home/ Work/ Notes Home/plan Work/plan.md Work/plan.txt readme"},
      {R"({"query":"","limit":0})", "notFound:"},
      {R"({"query":"","limit":500})", "ready: Home/ Work/ Notes Home/plan Work/plan.md Work/plan.txt readme"},
      {R"({"query":"","limit":3})", "ready: Home/ Work/ Notes"},
      // The current file's workspace comes first; case and white space do not matter.
      {R"({"query":"  PLAN ","currentFilePath":)" + in_work + "}", "ready: Work/plan.md Work/plan.txt Home/plan"},
      {R"({"query":"work"})", "ready: Work/ Work/plan.md Work/plan.txt readme"},
      {R"({"query":"zzz"})", "notFound:"},
  };
  for (const auto& c : cases) EXPECT_EQ(targets(c.request), c.expected) << c.request;

  const std::string text = call("search_wiki_links_cmd", R"({"request":{"query":"notes"}})");
  EXPECT_EQ(text, R"({"state":"ready","candidates":[{"id":")" + (home.root / "Notes.md").native() +
                      R"(","target":"Notes","label":"Notes","subtitle":"Home","icon":"brenmoor-mono:file-outline",)"
                      R"("tooltip":"Home/Notes.md","availability":"available"}],"unavailableWorkspaceIds":[]})");
  // A limit that is negative or fractional already fails while the arguments are read, so the
  // search does not run.
  EXPECT_EQ(call("search_wiki_links_cmd", R"({"request":{"query":"","limit":-5}})"),
            "error: invalid args `request` for command `search_wiki_links_cmd`: invalid value: integer `-5`, expected usize");
  EXPECT_EQ(call("search_relation_targets_cmd", R"({"request":{"targetWorkspaceId":"x","query":"","limit":10.5}})"),
            "error: invalid args `request` for command `search_relation_targets_cmd`: invalid type: floating point `10.5`, "
            "expected usize");
}

TEST_F(WikiLinkCommands, ResolutionPrefersTheQualifiedThenTheNearestMatch) {
  const std::string in_docs = quoted((work.root / "docs" / "x.md").native());
  const std::string in_home = quoted((home.root / "x.md").native());
  struct Case {
    std::string request;
    std::string expected;
  };
  // Without a current file "plan" fits several files and stays ambiguous. From inside docs the
  // file beside it wins, and from Home the one in that workspace. Roots and folders need their
  // trailing slash, so "Work" and "docs" find nothing. Unlike the search, resolving respects case:
  // "Notes" is found, "notes" is not.
  const std::vector<Case> cases{
      {R"({"target":"./plan"})", "notFound"},
      {R"({"target":"../plan"})", "notFound"},
      {R"({"target":"  "})", "notFound"},
      {R"({"target":"Work/"})", "exact " + work.root.native()},
      {R"({"target":"Work"})", "notFound"},
      {R"({"target":"plan"})", "ambiguous"},
      {R"({"target":"plan","currentFilePath":)" + in_docs + "}", "exact " + (work.root / "docs/plan.md").native()},
      {R"({"target":"plan","currentFilePath":)" + in_home + "}", "exact " + (home.root / "plan.md").native()},
      {R"({"target":"Notes"})", "exact " + (home.root / "Notes.md").native()},
      {R"({"target":"notes"})", "notFound"},
      {R"({"target":"docs/"})", "exact " + (work.root / "docs").native()},
      {R"({"target":"docs"})", "notFound"},
      {R"({"target":"Work/docs/plan"})", "exact " + (work.root / "docs/plan.md").native()},
      {R"({"target":"docs/plan"})", "exact " + (work.root / "docs/plan.md").native()},
  };
  for (const auto& c : cases) EXPECT_EQ(resolved(c.request), c.expected) << c.request;
  // An ambiguous answer still has every field, all of them null, so a caller can read the same
  // shape in each state.
  EXPECT_EQ(call("resolve_wiki_link_cmd", R"({"request":{"target":"plan"}})"),
            R"({"state":"ambiguous","absolutePath":null,"tooltip":null,"icon":null,"workspaceId":null})");
  EXPECT_EQ(call("resolve_wiki_link_cmd", R"({"request":{"target":"Work/"}})"),
            R"({"state":"exact","absolutePath":")" + work.root.native() +
                R"(","tooltip":"Work/","icon":"brenmoor-mono:folder","workspaceId":")" + work.id + R"("})");
}

TEST_F(WikiLinkCommands, RelationTargetsListActiveMembersByName) {
  const std::string text = call("search_relation_targets_cmd",
                                R"({"request":{"targetWorkspaceId":")" + work.id + R"(","query":""}})");
  json::Value reply = parsed(text);
  ASSERT_TRUE(reply.is_object()) << text;
  EXPECT_EQ(reply["state"].get<std::string>(), "ready");
  std::string names;
  for (const auto& file : reply["files"]) names += file["filename"].get<std::string>() + " ";
  // Unlike the link search, this list includes the hidden file, the folder and the nested member.
  // The two "plan.md" entries tie by name, and the next check shows that the one in docs comes
  // first.
  EXPECT_EQ(names, ".DS_Store docs plan.md plan.md plan.txt readme.md ");
  EXPECT_EQ(reply["files"][2]["path"].get<std::string>(), (work.root / "docs/plan.md").native());

  const std::string docs = call("search_relation_targets_cmd",
                                R"({"request":{"targetWorkspaceId":")" + work.id + R"(","query":"DOCS","limit":1}})");
  EXPECT_EQ(parsed(docs)["files"].size(), 1u) << docs;
  std::string upper = work.id;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // An id in capitals and an id nobody registered are both answered with a state and an empty list
  // rather than with an error.
  for (const std::string& id : {upper, Uuid::random_v4().to_string()}) {
    EXPECT_EQ(call("search_relation_targets_cmd", R"({"request":{"targetWorkspaceId":")" + id + R"(","query":""}})"),
              R"({"state":"notFound","files":[]})");
  }
  EXPECT_EQ(call("search_relation_targets_cmd", R"({"request":{"query":""}})"),
            "error: invalid args `request` for command `search_relation_targets_cmd`: missing field `targetWorkspaceId`");
}

// Each search answers from the catalogs as they are now: a member added, renamed or removed, a
// Workspace Folder registered, made portable or forgotten, and the hidden globs.
TEST_F(WikiLinkCommands, EachSearchSeesWhatChangedSinceThePreviousOne) {
  auto relation = [&](const Made& ws, const std::string& query) {
    const std::string text = call("search_relation_targets_cmd", R"({"request":{"targetWorkspaceId":")" + ws.id +
                                                                     R"(","query":")" + query + R"("}})");
    json::Value reply = parsed(text);
    if (!reply.is_object()) return text;
    std::string out = reply["state"].get<std::string>() + ":";
    for (const auto& file : reply["files"]) out += " " + file["filename"].get<std::string>();
    return out;
  };
  const std::string notion = R"({"query":"notion"})";
  EXPECT_EQ(targets(notion), "notFound:");
  // The two searches word an empty result differently. The relation search stays "ready" as long
  // as the workspace is known and keeps "notFound" for an unknown one, while the link search says
  // "notFound" whenever nothing matches.
  EXPECT_EQ(relation(work, "notion"), "ready:");
  const Uuid idea = member(work, "idea.md");
  EXPECT_EQ(targets(R"({"query":"idea"})"), "ready: idea");
  EXPECT_EQ(relation(work, "idea"), "ready: idea.md");

  // Passing the existing member id with a new path renames that member instead of adding a second
  // one, so the old name must stop matching.
  commit(work.db, m::EnsureMember{.member_id = idea, .relative_path = "notion.md", .basename = "notion.md"});
  EXPECT_EQ(targets(R"({"query":"idea"})"), "notFound:");
  EXPECT_EQ(targets(notion), "ready: notion");
  EXPECT_EQ(relation(work, "notion"), "ready: notion.md");
  // A file of the same label elsewhere lengthens the targets of both.
  member(home, "notion.md");
  EXPECT_EQ(targets(notion), "ready: Home/notion Work/notion");
  EXPECT_EQ(resolved(R"({"target":"notion"})"), "ambiguous");

  commit(work.db, m::SetMemberLifecycle{.member_id = idea, .lifecycle = folder_store::structured::MemberLifecycle::Deleted});
  // With the other file deleted, "notion" is unique again and the target goes back to its short
  // form.
  EXPECT_EQ(targets(notion), "ready: notion");
  EXPECT_EQ(relation(work, "notion"), "ready:");
  EXPECT_EQ(resolved(R"({"target":"notion"})"), "exact " + (home.root / "notion.md").native());

  Made third = workspace("Third");
  member(third, "notion.md");
  EXPECT_EQ(targets(notion), "ready: Home/notion Third/notion");
  third.db = sqlite::Database();
  // The workspace is forgotten directly in the store, not by a command, so the search must notice
  // a registry change that no command announced.
  ASSERT_TRUE(folder_store::forget_workspace(*store, parse_uuid(third.id).value(), 2000));
  EXPECT_EQ(targets(notion), "ready: notion");
  EXPECT_EQ(relation(third, "notion"), "notFound:");

  // Made portable: the moved bundle is read, and what is added to it afterwards.
  home.db = sqlite::Database();
  EXPECT_TRUE(call("make_workspace_portable_cmd", R"({"path":)" + quoted(home.root.native()) + "}")
                  .starts_with(R"({"workspaceId")"));
  EXPECT_EQ(targets(notion), "ready: notion");
  // The bundle now lies inside the folder, so the fixture's connection is opened anew from there.
  // Members added afterwards land in the moved database, and the search finds them only if it
  // reads that one.
  auto moved = folder_store::structured::open_structured_folder_database(home.root / ".quorex");
  ASSERT_TRUE(moved) << folder_store::structured::structured_error_text(moved.error());
  home.db = std::move(moved->bundle.connection);
  member(home, "notional.md");
  EXPECT_EQ(targets(notion), "ready: notion notional");
  EXPECT_EQ(relation(home, "notion"), "ready: notion.md notional.md");

  EXPECT_EQ(targets(R"({"query":"read"})"), "ready: readme");
  auto config = preferences::load_app_config();
  ASSERT_TRUE(config) << config.error();
  // The glob takes effect with the next search after saving, although no catalog changed.
  config->explorer.hidden_file_globs = {"read*"};
  ASSERT_TRUE(preferences::save_app_config(*config));
  EXPECT_EQ(targets(R"({"query":"read"})"), "notFound:");
}

// Searches running beside a writer never go back to an older catalog, and once the writer is
// done they see all it wrote.
TEST_F(WikiLinkCommands, SearchesBesideAWriterOnlyMoveForward) {
  constexpr int kAdded = 40;
  // A reply that is not an object counts as -1, which is below any earlier count and so fails the
  // comparison in the searchers.
  auto count = [&](const std::string& command, const std::string& request, const char* list) -> int {
    json::Value reply = parsed(call(command, R"({"request":)" + request + "}"));
    return reply.is_object() ? static_cast<int>(reply[list].size()) : -1;
  };
  // The limit of 100 is above the 40 members added, so the counts are never cut short.
  const std::string wiki = R"({"query":"batch","limit":100})";
  const std::string relation = R"({"targetWorkspaceId":")" + work.id + R"(","query":"batch","limit":100})";
  std::atomic<bool> done{false};
  std::vector<std::thread> searchers;
  for (int t = 0; t < 4; ++t) {
    // The thread number is captured by value because the loop changes it while threads start. Even
    // numbers run the link search and odd ones the relation search, two threads each.
    searchers.emplace_back([&, t] {
      int last = 0;
      while (!done) {
        const int seen = t % 2 == 0 ? count("search_wiki_links_cmd", wiki, "candidates")
                                    : count("search_relation_targets_cmd", relation, "files");
        // A searcher compares only with its own previous count. How far the writer has got at any
        // moment is unknown, so the one thing that can be demanded here is that the count does not
        // fall.
        EXPECT_GE(seen, last);
        last = seen;
      }
    });
  }
  for (int i = 0; i < kAdded; ++i) member(work, "batch-" + std::to_string(i) + ".md");
  // The flag ends the searchers' loops and must be set before they are joined. The exact count is
  // checked only after that, when nothing is being added any more.
  done = true;
  for (auto& thread : searchers) thread.join();
  EXPECT_EQ(count("search_wiki_links_cmd", wiki, "candidates"), kAdded);
  EXPECT_EQ(count("search_relation_targets_cmd", relation, "files"), kAdded);
}

}  // namespace
}  // namespace quorex::commands

namespace quorex::commands {
namespace {

TEST_F(WorkspaceLifecycleCommands, CleanupForgetsOrRemovesEachCandidateAndKeepsTwoWayOnes) {
  EXPECT_EQ(call("cleanup_missing_workspaces_cmd", "{}"),
            R"({"removedCount":0,"trashedBundleCount":0,"registryOnlyCount":0,"failures":[]})");
  Made healthy = workspace("Healthy");
  Made paired = workspace("Paired");
  Made stranded = workspace("Stranded");
  Made unplugged = workspace("Unplugged");
  Made damaged = workspace("Damaged");
  PropertyConfig pair;
  // The relation belongs to the paired workspace and points at a healthy one, so it is the paired
  // workspace whose removal will be refused.
  pair.targetWorkspaceId = healthy.id;
  pair.relationDirection = workspace::RelationDirection::TwoWay;
  property(paired, "Pairs", PropertyType::Relation, pair);
  for (Made* ws : {&paired, &stranded, &unplugged, &damaged}) ws->db = sqlite::Database();
  // Two local folders gone with their bundles intact; a portable one gone with its bundle;
  // a folder whose bundle is damaged.
  fs::remove_all(paired.root);
  fs::remove_all(stranded.root);
  ASSERT_TRUE(parsed(with_path("make_workspace_portable_cmd", unplugged.root)).is_object());
  fs::remove_all(unplugged.root);
  fs::remove(damaged.bundle / "metadata.db");
  // The damaged workspace keeps its folder; only its database is replaced by text. It is a
  // candidate for cleanup because of its bundle, not because of a missing root.
  std::ofstream(damaged.bundle / "metadata.db") << "not a database";

  json::Value result = parsed(call("cleanup_missing_workspaces_cmd", "{}"));
  ASSERT_TRUE(result.is_object());
  // The two removed are the stranded workspace, whose bundle went to the Trash, and the unplugged
  // one, which had no bundle left and lost just its registration. One failure does not stop the
  // rest from being cleaned up.
  EXPECT_EQ(result["removedCount"].get<int>(), 2) << result.dump();
  EXPECT_EQ(result["trashedBundleCount"].get<int>(), 1);
  EXPECT_EQ(result["registryOnlyCount"].get<int>(), 1);
  std::map<std::string, std::string> failures;
  for (const auto& failure : result["failures"]) {
    // Failures are keyed by workspace id, so their order in the reply does not matter.
    failures[failure["workspaceId"].get<std::string>()] = failure["error"].get<std::string>();
  }
  ASSERT_EQ(failures.size(), 2u) << result.dump();
  EXPECT_EQ(failures[paired.id],
            "Convert or delete Two-way Relations before removing this Workspace Folder: Pairs");
  // A bundle that does not open is not removed either.
  EXPECT_TRUE(failures[damaged.id].starts_with("failed to read Structured Folder application ID")) << failures[damaged.id];
  // The failed ones stay registered with their bundles.
  EXPECT_TRUE(fs::exists(paired.bundle / "metadata.db"));
  EXPECT_TRUE(fs::exists(damaged.bundle / "metadata.db"));
  // The folder that is gone is removed by its Folder ID, its bundle moved to the Trash whole
  // (the folder may be on a drive that is not mounted).
  EXPECT_FALSE(fs::exists(stranded.bundle));
  // The Trash follows the freedesktop layout: the item lies under `files`, and a record with the
  // same name plus ".trashinfo" lies under `info`.
  const fs::path trashed = env.data() / "Trash" / "files" / stranded.bundle.filename();
  EXPECT_TRUE(fs::exists(trashed / "metadata.db"));
  EXPECT_TRUE(fs::exists(env.data() / "Trash" / "info" / (stranded.bundle.filename().native() + ".trashinfo")));
  std::string listed;
  for (const auto& summary : parsed(call("list_workspace_folder_summaries_cmd", "{}"))) {
    listed += summary["name"].get<std::string>() + " ";
  }
  EXPECT_EQ(listed, "Healthy Paired ");  // the damaged one is left out of the summaries
  // Nothing is left to clean up but the two refused.
  EXPECT_EQ(parsed(call("cleanup_missing_workspaces_cmd", "{}"))["failures"].size(), 2u);
}

}  // namespace
}  // namespace quorex::commands

namespace quorex::commands {
namespace {

TEST(FolderMembers, EntriesCopyTheRowAndNamesSortFoldedThenExact) {
  // The kind is not set on this row, and the output still says "file", which is therefore the
  // default.
  folder_store::structured::StructuredMember row;
  row.member_id = parse_uuid("0f0e0d0c-0b0a-4908-8706-050403020100").value();
  row.relative_path = "a/b.txt";
  row.basename = "b.txt";
  row.lifecycle = folder_store::structured::MemberLifecycle::Departed;
  json::Writer w;
  workspace::serialize_folder_member(w, row);
  EXPECT_EQ(std::move(w).take(), R"({"memberId":"0f0e0d0c-0b0a-4908-8706-050403020100","relativePath":"a/b.txt",)"
                                 R"("basename":"b.txt","memberKind":"file","lifecycle":"departed"})");
  std::vector<std::string> names{"zoo", "Banana", "apple2", "Zoo", "apple"};
  // The sort is stable and "zoo" stands before "Zoo" in the input. If the comparison treated them
  // as equal they would keep that order, so finding "Zoo" first proves the exact comparison that
  // breaks the tie.
  std::stable_sort(names.begin(), names.end(), workspace::cmp_lowercase);
  EXPECT_EQ(names, (std::vector<std::string>{"apple", "apple2", "Banana", "Zoo", "zoo"}));
  // A name must not sort before itself, as the standard sort algorithms require of a comparison.
  EXPECT_FALSE(workspace::cmp_lowercase("same", "same"));
}

}  // namespace
}  // namespace quorex::commands
