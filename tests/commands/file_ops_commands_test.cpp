/*
 * Checks that file operations keep two records in step with the disk: the registry of workspace
 * folders and, for an open workspace, the members and cell values in its database. Each test
 * starts with a new store that isn't ready yet; `ready` changes that, and some tests make calls
 * before it to see what is refused and what has been done by then. Tests of the registry and of
 * replies send JSON commands, while those with an open workspace call `move_files_cmd` directly
 * and then read the database. Paths come from a temporary tree that also shows what went to the
 * trash.
 */
#include "commands/file_ops_commands.h"

#include <gtest/gtest.h>

#include "folder_store/folder_registry.h"
#include "folder_store/member_catalog_reconciler.h"
#include "folder_store/registered_folders.h"
#include "folder_store/structured/bundle_lifecycle.h"
#include "folder_store/structured/catalog_readers.h"
#include "folder_store/structured/domain_commit.h"
#include "folder_store/workspace_access/workspace_runtime.h"
#include "folder_store/workspace_data/member_identity.h"
#include "workspace/services/workspace_moves.h"
#include "services/file_ops/file_tree.h"
#include "support/test_app.h"

namespace quorex::commands {
namespace {

namespace fs = std::filesystem;
using testing::current_path;
using testing::FileTree;
using testing::register_folder;
using testing::shown;

class FileOpsCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = folder_store::open_folder_store(tree.path("home"));
    ASSERT_TRUE(opened) << opened.error().message();
    // The app and the test share this one store, so a registry change made by a command can be
    // read back through `store`.
    store = std::make_shared<folder_store::FolderStore>(std::move(*opened));
    app.app().manage(store);
  }

  // Workspace access is refused until this is called, but folders can be registered before it, as
  // several tests do.
  void ready() { folder_store::mark_folder_store_ready(*store); }

  std::string call(const std::string& name, const std::string& body) { return shown(app.call_json(name, body)); }

  // Adds the quotes and escapes nothing: text holding a quote or a backslash must come in already
  // escaped for JSON.
  static std::string quoted(const std::string& text) { return "\"" + text + "\""; }

  // Keeps the three handles together for as long as the test needs them. The tests read and write
  // rows through the connection in `bundle`, while `runtime` and `access` stand for the running
  // program's side.
  struct OpenWorkspace {
    folder_store::structured::OpenedStructuredFolder bundle;
    std::shared_ptr<folder_store::WorkspaceAccess> access;
    std::shared_ptr<folder_store::WorkspaceRuntime> runtime;
  };
  // `ws` made a Workspace Folder holding what `setup` commits, the store ready and the
  // workspace's runtime open, as while a person works there; none when a step failed.
  std::optional<OpenWorkspace> open_workspace(const std::string& ws,
                                              std::vector<folder_store::structured::StructuredDomainMutation> setup) {
    namespace sf = folder_store::structured;
    auto made = folder_store::initialize_structured_folder(*store, ws, "W", 1'700'000'000'000);
    EXPECT_TRUE(made);
    // ASSERT macros can't be used in a function that returns a value, so each step records its
    // failure with EXPECT and then returns before the failed result is used.
    if (!made) return std::nullopt;
    auto bundle = sf::open_structured_folder_database(made->storage_root);
    EXPECT_TRUE(bundle);
    // The setup is committed before the runtime is opened, so the workspace already has its
    // members when the first move comes. `setup` is moved from here and can't be used again.
    if (!bundle || !sf::commit_structured_mutations(bundle->bundle.connection, std::move(setup))) return std::nullopt;
    // Must come before the next step, since access is refused while the store isn't ready.
    ready();
    auto access = folder_store::require_workspace_access(*store);
    EXPECT_TRUE(access);
    if (!access) return std::nullopt;
    auto runtime = folder_store::acquire_workspace_runtime(**access, ws);
    EXPECT_TRUE(runtime) << runtime.error();
    if (!runtime) return std::nullopt;
    return OpenWorkspace{std::move(*bundle), *access, *runtime};
  }

  FileTree tree;
  testing::TestApp app;
  std::shared_ptr<folder_store::FolderStore> store;
};

TEST_F(FileOpsCommandsTest, CopyAnswersOneRecordPerSourceInItsJsonForm) {
  std::string source = tree.write("a.txt", "a");
  tree.dir("dest");
  // The second source doesn't exist. It still gets its own row, with an empty destination and an
  // error, and doesn't stop the first copy.
  EXPECT_EQ(call("copy_files_cmd", R"({"sources":[)" + quoted(source) + R"(,"/nope"],"destDir":)" +
                                       quoted(tree.path("dest")) + R"(,"conflictResolution":"rename"})"),
            R"([{"source":")" + source + R"(","destination":")" + tree.path("dest/a.txt") +
                R"(","success":true,"error":null,"was_renamed":null},)"
                R"({"source":"/nope","destination":"","success":false,"error":"Source does not exist","was_renamed":null}])");
  // A string where a list is expected is refused while the arguments are read, and the message
  // names the argument.
  EXPECT_EQ(call("copy_files_cmd", R"({"sources":"x","destDir":"/"})"),
            "error: invalid args `sources` for command `copy_files_cmd`: invalid type: string \"x\", expected a sequence");
}

TEST_F(FileOpsCommandsTest, MovesWaitForWorkspaceAccessAndCarryTheRegistryAlong) {
  std::string workspace = tree.write("projects/ws/file.txt", "f");
  // Replaces the file's path with its folder's; the write above served to create both.
  workspace = tree.path("projects/ws");
  std::string id = register_folder(*store, workspace);
  tree.dir("archive");
  // The file comes before the folder that holds it, so one call has both a move that will be
  // skipped and one that goes through.
  std::string body = R"({"sources":[)" + quoted(tree.path("projects/ws/file.txt")) + "," + quoted(workspace) +
                     R"(],"destDir":)" + quoted(tree.path("archive")) + R"(,"conflictResolution":"skip"})";

  // The refusal comes before anything is renamed, so the same body can be sent again below.
  // Trashing and renaming differ: they report this error after the work is done.
  EXPECT_EQ(call("move_files_cmd", body), "error: Workspace access is unavailable until Ready");
  EXPECT_TRUE(FileTree::exists(workspace));

  ready();
  // Makes the first source collide. Under `skip` it stays in `ws` and then travels along when the
  // folder itself is moved.
  tree.write("archive/file.txt", "taken");
  std::string answer = call("move_files_cmd", body);
  EXPECT_NE(answer.find(R"x("error":"Skipped (file exists)")x"), std::string::npos) << answer;
  // The id given at registration stays the same and just its path changes; the index of root
  // folders must follow as well.
  EXPECT_EQ(current_path(*store, id), tree.path("archive/ws"));
  EXPECT_TRUE(folder_store::snapshot_structured_root_index(*store).contains(tree.path("archive/ws")));

  // A skipped move leaves the registry alone.
  tree.dir("projects/ws");
  // The new `projects/ws` isn't registered and is skipped because `archive/ws` exists. The id must
  // stay on `archive/ws`, the very path this move was aiming at.
  call("move_files_cmd", R"({"sources":[)" + quoted(tree.path("projects/ws")) + R"(],"destDir":)" +
                             quoted(tree.path("archive")) + R"(,"conflictResolution":"skip"})");
  EXPECT_EQ(current_path(*store, id), tree.path("archive/ws"));
}

TEST_F(FileOpsCommandsTest, TrashingForgetsWorkspacesAtOrBelowTheTrashedFolderOnly) {
  ready();
  std::string inner = tree.dir("data/a/inner-ws");
  // `data/ab` starts with the same characters as `data/a` without being inside it, so comparing
  // paths as plain strings would forget it by mistake.
  std::string prefix_sibling = tree.dir("data/ab");
  std::string holder = tree.dir("data/holder");
  std::string inner_id = register_folder(*store, inner);
  std::string sibling_id = register_folder(*store, prefix_sibling);
  std::string holder_id = register_folder(*store, holder);
  std::string file = tree.write("data/holder/file.txt", "f");

  EXPECT_EQ(call("delete_file_cmd", R"({"path":)" + quoted(file) + "}"), "null");
  // Trashing a file in a workspace must not forget the workspace around it.
  EXPECT_EQ(current_path(*store, holder_id), holder);
  EXPECT_EQ(call("delete_files_cmd", R"({"paths":[)" + quoted(tree.path("data/a")) + "]}"), "null");
  EXPECT_EQ(current_path(*store, inner_id), std::nullopt);
  EXPECT_EQ(current_path(*store, sibling_id), prefix_sibling);
  EXPECT_FALSE(folder_store::snapshot_structured_root_index(*store).contains(inner));
  // The folder goes to the trash as one entry, so `inner-ws` isn't listed by itself.
  EXPECT_EQ(tree.trashed(), (std::set<std::string>{"a", "file.txt"}));
  std::string info = tree.trash_info("a").value_or("");
  // The newline is part of the match, so a longer path that merely begins with `data/a` wouldn't
  // pass.
  EXPECT_NE(info.find("Path=" + tree.path("data/a") + "\n"), std::string::npos) << info;
}

TEST_F(FileOpsCommandsTest, TrashingManyWhereSomeFailTrashesTheRestForgetsTheirWorkspacesAndNamesEachFailure) {
  ready();
  std::string first = tree.write("one.txt", "1");
  std::string ws = tree.dir("ws");
  std::string id = register_folder(*store, ws);
  std::string last = tree.write("three.txt", "3");
  const std::string gone = tree.path("gone.txt");
  const std::string also_gone = tree.path("also-gone.txt");
  // The missing paths are the second and fourth of five, so the work has to go on after each
  // failure to reach the last one.
  std::string answer = call("delete_files_cmd", R"({"paths":[)" + quoted(first) + "," + quoted(gone) + "," + quoted(ws) + "," +
                                                    quoted(also_gone) + "," + quoted(last) + "]}");
  // Failures are joined with a semicolon in the order of the request, each with its path and
  // reason.
  EXPECT_EQ(answer, "error: Failed to move multiple items to trash: " + gone + ": No such file or directory (os error 2); " +
                        also_gone + ": No such file or directory (os error 2)");
  EXPECT_EQ(tree.trashed(), (std::set<std::string>{"one.txt", "ws", "three.txt"}));
  // The workspace was trashed, so it is forgotten even though the call as a whole answered with an
  // error.
  EXPECT_EQ(current_path(*store, id), std::nullopt);
}

TEST_F(FileOpsCommandsTest, TrashingALinkToAWorkspaceForgetsNothing) {
  ready();
  std::string ws = tree.dir("ws");
  std::string id = register_folder(*store, ws);
  fs::create_directory_symlink(ws, tree.path("shortcut"));
  // The link goes to the trash and its target stays. Resolving the path before looking in the
  // registry would lead to `ws` and forget a folder that is still there.
  EXPECT_EQ(call("delete_file_cmd", R"({"path":)" + quoted(tree.path("shortcut")) + "}"), "null");
  EXPECT_EQ(current_path(*store, id), ws);
  EXPECT_TRUE(FileTree::exists(ws));
}

TEST_F(FileOpsCommandsTest, MovingManyFilesIntoWithinAndOutOfAnOpenWorkspaceKeepsEachMember) {
  namespace sf = folder_store::structured;
  const std::string ws = tree.dir("ws");
  for (int i = 0; i < 20; ++i) tree.write("ws/a/f" + std::to_string(i), "f");
  for (int i = 0; i < 5; ++i) tree.write("incoming/n" + std::to_string(i), "n");
  tree.dir("ws/b");
  tree.dir("out");
  const Uuid title = Uuid::random_v4();
  // The property comes first in the list and each member before its cell, because a cell names
  // both by id.
  std::vector<sf::StructuredDomainMutation> setup = {sf::mutation::CreateProperty{
      .property_id = title, .name = "title", .display_name = "Title", .kind = workspace::PropertyType::Text}};
  std::vector<Uuid> ids;
  for (int i = 0; i < 20; ++i) {
    ids.push_back(Uuid::random_v4());
    setup.push_back(sf::mutation::EnsureMember{
        .member_id = ids.back(), .relative_path = "a/f" + std::to_string(i), .basename = "f" + std::to_string(i)});
    // The value carries the file's number, `t7` for `f7`, so a value that ended up on the wrong
    // member would show.
    setup.push_back(sf::mutation::SetCell{.member_id = ids.back(), .property_id = title, .value = "t" + std::to_string(i)});
  }
  auto opened = open_workspace(ws, std::move(setup));
  ASSERT_TRUE(opened);
  sqlite::Database& db = opened->bundle.bundle.connection;

  // Moves the files numbered from `from` up to but not including `to`. `source_dir` is a prefix to
  // which the number is added: `ws/a/f` and 3 give `ws/a/f3`. A failed ASSERT leaves the lambda
  // alone, and the test goes on.
  auto move = [&](int from, int to, const std::string& source_dir, const std::string& dest) {
    std::vector<std::string> sources;
    for (int i = from; i < to; ++i) sources.push_back(tree.path(source_dir + std::to_string(i)));
    auto rows = move_files_cmd(store, sources, dest, "rename");
    ASSERT_TRUE(rows) << rows.error();
    for (const auto& row : *rows) EXPECT_TRUE(row.success && !row.error) << row.source;
  };
  // Files 0 to 9 stay inside the workspace, 10 to 14 leave it, 15 to 19 are never touched, and
  // five files come in from outside.
  move(0, 10, "ws/a/f", tree.path("ws/b"));
  move(10, 15, "ws/a/f", tree.path("out"));
  move(0, 5, "incoming/n", tree.path("ws/b"));

  for (int i = 0; i < 20; ++i) {
    auto found = sf::read_member_by_id(db, ids[i]);
    ASSERT_TRUE(found && *found) << i;
    const bool within = i < 10, out = i >= 10 && i < 15;
    // A member whose file left keeps its last path in the workspace: number 12 still says `a/f12`
    // but is marked missing. Its row isn't deleted, and so its value survives too.
    EXPECT_EQ((*found)->relative_path, (within ? "b/f" : "a/f") + std::to_string(i));
    EXPECT_EQ((*found)->lifecycle, out ? sf::MemberLifecycle::Missing : sf::MemberLifecycle::Active) << i;
    auto cell = sf::read_structured_cell(db, ids[i], title);
    ASSERT_TRUE(cell && cell->scalar) << i;
    EXPECT_EQ(cell->scalar->text_value, "t" + std::to_string(i));
  }
  auto journalled = db.query_row<std::int64_t>("SELECT COUNT(*) FROM workspace_operations WHERE kind = 'member-relocation'");
  ASSERT_TRUE(journalled);
  // A move that ran to its end leaves no relocation entry in the journal.
  EXPECT_EQ(std::get<0>(*journalled), 0);
  for (int i = 0; i < 5; ++i) {
    // The files from outside have members at their new paths although nothing but the move has
    // run.
    auto arrived = sf::read_member_by_path(db, "b/n" + std::to_string(i));
    ASSERT_TRUE(arrived);
    EXPECT_TRUE(arrived->has_value()) << i;
  }
}

TEST_F(FileOpsCommandsTest, AFileMovedOutOfTheWorkspaceEditedAndMovedBackKeepsItsMember) {
  namespace sf = folder_store::structured;
  const std::string ws = tree.dir("ws");
  tree.dir("ws/b");
  tree.dir("out");
  tree.write("incoming/x", "x");
  const Uuid title = Uuid::random_v4();
  // No member is set up here: the file gets its member when it is moved in.
  auto opened = open_workspace(ws, {sf::mutation::CreateProperty{
                                       .property_id = title, .name = "title", .display_name = "Title",
                                       .kind = workspace::PropertyType::Text}});
  ASSERT_TRUE(opened);
  sqlite::Database& db = opened->bundle.bundle.connection;
  auto move = [&](const std::string& source, const std::string& dest) {
    auto rows = move_files_cmd(store, {tree.path(source)}, tree.path(dest), "rename");
    ASSERT_TRUE(rows) << rows.error();
    for (const auto& row : *rows) EXPECT_TRUE(row.success && !row.error) << row.source;
  };
  move("incoming/x", "ws");
  auto arrived = sf::read_member_by_path(db, "x");
  ASSERT_TRUE(arrived && arrived->has_value());
  // Kept to compare with the id found after the round trip; a member made anew on return would
  // have another one.
  const Uuid id = (*arrived)->member_id;
  ASSERT_TRUE(sf::commit_structured_mutation(db, sf::mutation::SetCell{.member_id = id, .property_id = title, .value = "kept"}));

  move("ws/x", "out");
  // The content and size change while the file is outside, and it comes back to a different
  // folder. So neither its content nor its old path can be what ties it to its member.
  tree.write("out/x", "x, edited elsewhere");
  move("out/x", "ws/b");
  auto back = sf::read_member_by_path(db, "b/x");
  ASSERT_TRUE(back && back->has_value());
  EXPECT_EQ((*back)->member_id, id);
  auto cell = sf::read_structured_cell(db, id, title);
  ASSERT_TRUE(cell && cell->scalar);
  EXPECT_EQ(cell->scalar->text_value, "kept");
}

TEST_F(FileOpsCommandsTest, AMoveKilledAfterItsRenamesKeepsEveryValueOnItsFilesNewPath) {
  namespace sf = folder_store::structured;
  constexpr int kCount = 300;
  const std::string ws = tree.dir("ws");
  for (int i = 0; i < kCount; ++i) tree.write("ws/f" + std::to_string(i), "f" + std::to_string(i));
  // f0 meets a file of its name: "rename" puts it where no journal record says.
  tree.write("ws/sub/f0", "taken");
  const Uuid number = Uuid::random_v4();
  std::vector<sf::StructuredDomainMutation> setup = {sf::mutation::CreateProperty{
      .property_id = number, .name = "n", .display_name = "N", .kind = workspace::PropertyType::Number}};
  std::vector<Uuid> ids;
  std::vector<std::string> sources;
  for (int i = 0; i < kCount; ++i) {
    const std::string name = "f" + std::to_string(i);
    sources.push_back(tree.path("ws/" + name));
    // Each member is built from an observation of its file on disk, unlike in the test with
    // `EnsureMember`. It has to be made now, while the file is still at its old path.
    auto member = workspace::observed_member(name, name, workspace::observe_entry(sources.back()));
    // `emplace_back` returns the new element, so the same id goes into the list and into the
    // member.
    member.member_id = ids.emplace_back(Uuid::random_v4());
    setup.push_back(std::move(member));
    setup.push_back(sf::mutation::SetCell{.member_id = ids.back(), .property_id = number, .value = double(i)});
  }
  auto opened = open_workspace(ws, std::move(setup));
  ASSERT_TRUE(opened);
  sqlite::Database& db = opened->bundle.bundle.connection;

  // The hook makes the move stop once its renames are done, which stands for the program being
  // killed there. It is set outside the fixture, so it is cleared right after the call, before an
  // ASSERT could end the test and leave it on for others.
  workspace::set_workspace_move_stop_hook([] { return true; });
  auto stopped = move_files_cmd(store, sources, tree.path("ws/sub"), "rename");
  workspace::set_workspace_move_stop_hook(nullptr);
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.error(), "Workspace move stopped after its renames");
  // The state halfway: the files are at their new paths while the member rows, as `f1` shows
  // below, still give the old ones.
  ASSERT_TRUE(FileTree::exists(tree.path("ws/sub/f1")));
  ASSERT_FALSE(FileTree::exists(tree.path("ws/f1")));
  auto unmoved = sf::read_member_by_id(db, ids[1]);
  ASSERT_TRUE(unmoved && *unmoved);
  EXPECT_EQ((*unmoved)->relative_path, "f1");

  // The next start opens the bundle again, then reconciles it.
  folder_store::close_workspace_connection(*opened->runtime);
  auto reopened = folder_store::read_workspace_files(*opened->access, ws);
  ASSERT_TRUE(reopened) << reopened.error();
  // The journal already carried the members it names.
  auto settled = sf::read_member_by_id(db, ids[1]);
  ASSERT_TRUE(settled && *settled);
  // Read before the reconciling below, so the new path can have come from the opening alone.
  EXPECT_EQ((*settled)->relative_path, "sub/f1");
  auto reconciled = folder_store::reconcile_member_catalog(*opened->access, ws);
  ASSERT_TRUE(reconciled) << reconciled.error();
  // None missing means that `f0` was found again too, although the journal doesn't name the path
  // it went to.
  EXPECT_EQ(reconciled->result.missing, 0u);

  for (int i = 0; i < kCount; ++i) {
    auto found = sf::read_member_by_id(db, ids[i]);
    ASSERT_TRUE(found && *found) << i;
    EXPECT_EQ((*found)->lifecycle, sf::MemberLifecycle::Active) << i;
    // `f0` is left out because its new name was picked during the rename. For it, the next check
    // must do: the path in its row has to lead to a file that exists.
    if (i > 0) EXPECT_EQ((*found)->relative_path, "sub/f" + std::to_string(i));
    EXPECT_TRUE(FileTree::exists(tree.path("ws/" + (*found)->relative_path))) << (*found)->relative_path;
    auto cell = sf::read_structured_cell(db, ids[i], number);
    ASSERT_TRUE(cell && cell->scalar) << i;
    EXPECT_EQ(cell->scalar->real_value, double(i));
  }
  auto f0 = sf::read_member_by_id(db, ids[0]);
  // `sub/f0` is the other file, the one holding `taken`, so the member must not have been tied to
  // it just because the name matches.
  EXPECT_NE((*f0)->relative_path, "sub/f0");
  auto open = db.query_row<std::int64_t>(
      "SELECT COUNT(*) FROM workspace_operations WHERE kind = 'member-relocation'");
  ASSERT_TRUE(open);
  // Recovery must clear the relocation entries too, or the journal would still show a move in
  // progress.
  EXPECT_EQ(std::get<0>(*open), 0);
}

TEST_F(FileOpsCommandsTest, MovingPlainFilesNeedsNoRegistryUpdate) {
  ready();
  std::string file = tree.write("f.txt", "f");
  tree.dir("dest");
  // No folder is registered here, so the reply is the thing to check. `was_renamed` is null
  // because the name was free in `dest`.
  EXPECT_EQ(call("move_files_cmd", R"({"sources":[)" + quoted(file) + R"(],"destDir":)" + quoted(tree.path("dest")) +
                                       R"(,"conflictResolution":"rename"})"),
            R"([{"source":")" + file + R"(","destination":")" + tree.path("dest/f.txt") +
                R"(","success":true,"error":null,"was_renamed":null}])");
}

TEST_F(FileOpsCommandsTest, TrashFailuresAndReadiness) {
  std::string id = register_folder(*store, tree.dir("w"));
  // The store isn't ready, yet the reply is about the trash: moving the item is tried before
  // access is asked for.
  EXPECT_EQ(call("delete_file_cmd", R"({"path":)" + quoted(tree.path("missing")) + "}"),
            "error: Failed to move to trash: " + tree.path("missing") + ": No such file or directory (os error 2)");
  // The command for many paths uses its own wording even when the list has one path.
  EXPECT_TRUE(call("delete_files_cmd", R"({"paths":[)" + quoted(tree.path("missing")) + "]}")
                  .starts_with("error: Failed to move multiple items to trash: "));
  // Before readiness the item still goes to the trash and the registry still forgets.
  EXPECT_EQ(call("delete_file_cmd", R"({"path":)" + quoted(tree.path("w")) + "}"),
            "error: Workspace access is unavailable until Ready");
  // An error reply doesn't mean that nothing happened: the folder is gone and its id forgotten, so
  // sending the request again would fail on a missing path.
  EXPECT_FALSE(FileTree::exists(tree.path("w")));
  EXPECT_EQ(current_path(*store, id), std::nullopt);
}

TEST_F(FileOpsCommandsTest, RenamePathRefusals) {
  ready();
  std::string file = tree.write("dir/file.txt", "f");
  tree.write("dir/taken.txt", "t");
  struct Case {
    std::string path;
    std::string name;
    std::string expected;
  };
  // The four backslashes stand for two in the JSON text and one in the name itself. The last case
  // gives the file the name it already has, which is refused like any other name that is taken.
  for (const Case& c : {Case{file, "   ", "Invalid name"}, Case{file, "a/b", "Invalid name"},
                        Case{file, "a\\\\b", "Invalid name"}, Case{tree.path("dir/missing"), "x", "Path does not exist"},
                        Case{"/", "x", "Path has no parent directory"},
                        Case{file, "taken.txt", "A file or folder with that name already exists"},
                        Case{file, "file.txt", "A file or folder with that name already exists"}}) {
    EXPECT_EQ(call("rename_path_cmd", R"({"path":)" + quoted(c.path) + R"(,"newName":)" + quoted(c.name) + "}"),
              "error: " + c.expected)
        << c.name;
  }
  // Both files still have their own content, so none of the refused renames replaced `taken.txt`.
  EXPECT_EQ(FileTree::read(file), "f");
  EXPECT_EQ(FileTree::read(tree.path("dir/taken.txt")), "t");
  // A dangling link holds its name too: the rename never replaces it.
  fs::create_symlink(tree.path("nowhere"), tree.path("dir/dangling"));
  // The link's target doesn't exist, so a check that follows links would take the name for free.
  EXPECT_EQ(call("rename_path_cmd", R"({"path":)" + quoted(file) + R"(,"newName":"dangling"})"),
            "error: A file or folder with that name already exists");
  // A name of spaces alone is refused, but a leading space is kept: the name isn't trimmed before
  // use.
  EXPECT_EQ(call("rename_path_cmd", R"({"path":)" + quoted(file) + R"(,"newName":" spaced.txt"})"),
            quoted(tree.path("dir/ spaced.txt")));
}

TEST_F(FileOpsCommandsTest, RenamingAFolderMovesItsRegistryEntriesAndAFileTouchesNothing) {
  std::string outer = tree.dir("Docs"), inner = tree.dir("Docs/inner");
  std::string outer_id = register_folder(*store, outer), inner_id = register_folder(*store, inner);
  std::string file = tree.write("Docs/inner/f.txt", "f");

  // Not ready: the rename and its registry update stay done.
  EXPECT_EQ(call("rename_path_cmd", R"({"path":)" + quoted(outer) + R"(,"newName":"Papers"})"),
            "error: Workspace access is unavailable until Ready");
  EXPECT_EQ(current_path(*store, outer_id), tree.path("Papers"));
  // The nested workspace wasn't named in the request, but its path runs through the renamed
  // folder, so `Docs/inner` has to become `Papers/inner`.
  EXPECT_EQ(current_path(*store, inner_id), tree.path("Papers/inner"));

  ready();
  EXPECT_EQ(call("rename_path_cmd", R"({"path":)" + quoted(tree.path("Papers/inner/f.txt")) + R"(,"newName":"g.txt"})"),
            quoted(tree.path("Papers/inner/g.txt")));
  // Renaming a file inside a workspace leaves the folder's own entry as it was.
  EXPECT_EQ(current_path(*store, inner_id), tree.path("Papers/inner"));
  (void)file;
}

TEST_F(FileOpsCommandsTest, FlattenTellsTheRegistryOfMovedFolders) {
  ready();
  std::string ws = tree.dir("outer/box/ws");
  std::string id = register_folder(*store, ws);
  // Flattening `box` lifts what it holds one level up, so `outer/box/ws` becomes `outer/ws`. The
  // registry must follow although the workspace isn't the folder named in the call.
  std::string answer = call("flatten_directory_cmd", R"({"path":)" + quoted(tree.path("outer/box")) + "}");
  EXPECT_EQ(answer, R"([{"from":")" + ws + R"(","to":")" + tree.path("outer/ws") + R"(","is_file":false,"is_dir":true}])");
  EXPECT_EQ(current_path(*store, id), tree.path("outer/ws"));
}

TEST_F(FileOpsCommandsTest, SymlinkBindsAndAnswersRows) {
  std::string source = tree.write("s.txt", "s");
  tree.dir("links");
  // Linking works without `ready`, as copying does, and answers the same kind of rows as copying
  // and moving.
  EXPECT_EQ(call("symlink_files_cmd", R"({"sources":[)" + quoted(source) + R"(],"destDir":)" +
                                          quoted(tree.path("links")) + R"(,"conflictResolution":""})"),
            R"([{"source":")" + source + R"(","destination":")" + tree.path("links/s.txt") +
                R"(","success":true,"error":null,"was_renamed":null}])");
}

}  // namespace
}  // namespace quorex::commands
