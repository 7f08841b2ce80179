/*
 * Checks that a reconcile brings the member catalog in step with the Workspace Folder: new entries
 * are registered, absent ones marked missing, and renamed, moved, edited or returning files tied
 * to the members they had. The tests change files on disk, run the reconcile, then compare the
 * report's counts with the database rows. Two revisions are watched as well: commit_revision in
 * the database, and the catalog revision of a held runtime, which records that the catalog
 * changed. A run with nothing to write must leave both where they were.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>

#include "folder_store/member_catalog_reconciler.h"
#include "folder_store/structured/catalog_readers.h"
#include "folder_store/structured/member_notes.h"
#include "folder_store/workspace_access/access_fixture.h"
#include "folder_store/workspace_access/catalog_reconcile_step.h"
#include "folder_store/workspace_data/file_notes.h"
#include "folder_store/workspace_data/member_registration.h"

namespace quorex::folder_store {
namespace {

namespace fs = std::filesystem;

class CatalogReconcileStep : public testing::WorkspaceAccessTest {
 protected:
  // Reads over the fixture's own connection, so it sees what the reconcile has committed. A failed
  // read fails the test and gives -1.
  std::int64_t commit_revision() {
    auto row = db.query_row<std::int64_t>("SELECT commit_revision FROM workspace_state WHERE singleton = 1");
    EXPECT_TRUE(row);
    return row ? std::get<0>(*row) : -1;
  }
};

TEST_F(CatalogReconcileStep, ReconcilesTheBundleAndRecordsOneCatalogChange) {
  // Disk and catalog share only kept.txt, which makes it the one active member. docs/deep.txt is
  // not counted by itself: of an unregistered folder only the folder is indexed.
  file("kept.txt");
  file("new.txt");
  file(".hidden");
  file("docs/deep.txt");
  member("kept.txt");
  member("gone.txt");
  // Held for the whole test, so that the revisions before and after come from the same runtime.
  auto held = runtime();
  const auto before = revisions(*held);

  auto report = reconcile_member_catalog(*access, content.native());
  ASSERT_TRUE(report) << report.error();
  EXPECT_EQ(report->workspace_id, descriptor.workspaceId);
  EXPECT_EQ(report->result.active, 1u);
  EXPECT_EQ(report->result.indexed, 3u);  // new.txt, .hidden, docs; never the bundle folder
  EXPECT_EQ(report->result.missing, 1u);
  EXPECT_EQ(report->result.recovered, 0u);
  EXPECT_EQ(report->catalog_revision, static_cast<std::uint64_t>(commit_revision()));
  // One run records one change, though this one indexed three entries and marked a fourth missing.
  EXPECT_EQ(revisions(*held).catalog, before.catalog + 1);
  auto bundle_entry = structured::read_member_by_path(db, ".quorex");
  ASSERT_TRUE(bundle_entry);
  // The read succeeds but holds no value, which means that no member exists at this path.
  EXPECT_FALSE(bundle_entry->has_value());

  // A second run finds the catalog in step and a member that came back recovered.
  file("gone.txt");
  report = reconcile_member_catalog(*access, content.native());
  ASSERT_TRUE(report) << report.error();
  // These are kept.txt, new.txt, .hidden, docs and gone.txt; a member that came back counts as
  // both active and recovered.
  EXPECT_EQ(report->result.active, 5u);
  EXPECT_EQ(report->result.recovered, 1u);
  EXPECT_EQ(report->result.indexed, 0u);
}

TEST_F(CatalogReconcileStep, ARunThatFindsTheCatalogInStepWritesNothingAndRecordsNoChange) {
  file("a.txt");
  file("b.txt");
  auto held = runtime();
  auto first = reconcile_member_catalog(*access, content.native());
  ASSERT_TRUE(first) << first.error();
  // Taken after the first run, since registering the two files moves both revisions.
  const auto before = revisions(*held);
  const std::int64_t committed = commit_revision();

  auto again = reconcile_member_catalog(*access, content.native());
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(again->result.active, 2u);
  EXPECT_EQ(again->catalog_revision, first->catalog_revision);
  EXPECT_EQ(commit_revision(), committed);
  EXPECT_EQ(revisions(*held).catalog, before.catalog);

  // A file whose size changed is refreshed, and the change recorded.
  std::ofstream(content / "b.txt", std::ios::app) << "more";
  auto refreshed = reconcile_member_catalog(*access, content.native());
  ASSERT_TRUE(refreshed) << refreshed.error();
  EXPECT_EQ(commit_revision(), committed + 1);
  EXPECT_EQ(revisions(*held).catalog, before.catalog + 1);
  auto b = structured::read_member_by_path(db, "b.txt");
  ASSERT_TRUE(b && b->has_value());
  // The row must hold the size after the append, not the one seen when b.txt was registered.
  EXPECT_EQ((*b)->observed_size, static_cast<std::int64_t>(fs::file_size(content / "b.txt")));
}

TEST_F(CatalogReconcileStep, AFailingReconcileRecordsWhatItCommittedBeforeFailing) {
  file("new.txt");
  member("gone.txt");
  auto held = runtime();
  read_once(*held);  // the runtime's connection is open before the trigger exists
  // Refuses only the update that marks a member missing, so new.txt can still be registered before
  // gone.txt makes the run fail.
  ASSERT_TRUE(db.execute("CREATE TRIGGER refuse_missing BEFORE UPDATE OF lifecycle ON members"
                         " WHEN NEW.lifecycle = 'missing' BEGIN SELECT RAISE(ABORT, 'refused'); END"));
  const auto before = revisions(*held);
  auto touched = touch_workspace_runtime(*held);
  ASSERT_TRUE(touched);

  // Calls the step directly, without reconcile_member_catalog, so the test has to touch the
  // runtime itself to get the descriptor and generation.
  auto failed = run_catalog_reconcile_step(*held, *touched);
  ASSERT_FALSE(failed);
  EXPECT_NE(failed.error().find("refused"), std::string::npos) << failed.error();
  auto arrived = structured::read_member_by_path(db, "new.txt");
  ASSERT_TRUE(arrived);
  EXPECT_TRUE(arrived->has_value());
  // new.txt was committed before the failure, so the change must be recorded all the same;
  // otherwise a cached snapshot without it would still pass for current.
  EXPECT_EQ(revisions(*held).catalog, before.catalog + 1);
}

TEST_F(CatalogReconcileStep, FilesRenamedOrMovedByAnotherProgramKeepTheirMembersValuesAndNotes) {
  namespace sf = structured;
  file("a.txt");
  file("c.txt");
  file("docs/deep.txt");
  file("gone.txt");
  fs::create_directory(content / "sub");
  // An old time, so that a new file reusing the deleted file's inode still differs from it.
  fs::last_write_time(content / "gone.txt", fs::file_time_type::clock::now() - std::chrono::hours(48));
  // Works for folders as well as files. A failure fails the test and gives a default Uuid, so the
  // remaining steps still run.
  auto registered = [&](const std::string& relative) {
    auto id = workspace::ensure_workspace_member(db, descriptor, content / relative, fs::path(relative).filename().native());
    EXPECT_TRUE(id) << id.error();
    return id.value_or(Uuid{});
  };
  // sub stays unregistered, so the reconcile counts it as new, while docs must be recognised under
  // its new name.
  const Uuid a = registered("a.txt"), c = registered("c.txt"), docs = registered("docs"),
             deep = registered("docs/deep.txt"), gone = registered("gone.txt");
  for (const Uuid& id : {a, c, deep}) {
    commit(sf::mutation::SetGlobalScalar{.member_id = id, .slot = sf::GlobalSlot::Rating, .value = 4.0});
    // The text holds the member's id, so a note that ended up with another member would show.
    ASSERT_TRUE(sf::write_member_note(db, bundle_root, id, "note of " + id.to_string(), 1));
  }
  auto held = runtime();

  // Renamed in place, moved into a folder, a folder renamed with a member inside, and a file
  // deleted while a new one appears.
  fs::rename(content / "a.txt", content / "b.txt");
  fs::rename(content / "c.txt", content / "sub" / "c.txt");
  fs::rename(content / "docs", content / "papers");
  fs::remove(content / "gone.txt");
  file("new.txt");

  auto report = reconcile_member_catalog(*access, content.native());
  ASSERT_TRUE(report) << report.error();
  // sub/c.txt is among the recovered but not the active, because active covers entries at the
  // root. papers/deep.txt is in neither count, as it follows its renamed folder.
  EXPECT_EQ(report->result.active, 2u);     // b.txt and papers, found by identity
  EXPECT_EQ(report->result.indexed, 2u);    // new.txt and sub
  EXPECT_EQ(report->result.missing, 1u);    // gone.txt
  EXPECT_EQ(report->result.recovered, 3u);  // b.txt, papers and sub/c.txt

  struct Case {
    Uuid id;
    std::string path;
  };
  for (const Case& k : {Case{a, "b.txt"}, Case{c, "sub/c.txt"}, Case{deep, "papers/deep.txt"}}) {
    auto found = sf::read_member_by_path(db, k.path);
    ASSERT_TRUE(found && found->has_value()) << k.path;
    EXPECT_EQ((*found)->member_id, k.id) << k.path;
    auto rating = sf::list_member_global_scalar_values(db, k.id);
    ASSERT_TRUE(rating && rating->size() == 1u) << k.path;
    EXPECT_EQ((*rating)[0].value.real_value, 4.0) << k.path;
    // Asks by the new path, so the old text can only be found if that path leads to the same
    // member.
    auto note = workspace::read_file_note(db, descriptor, content / k.path);
    ASSERT_TRUE(note) << note.error();
    EXPECT_EQ(*note, "note of " + k.id.to_string()) << k.path;
  }
  auto papers = sf::read_member_by_path(db, "papers");
  ASSERT_TRUE(papers && papers->has_value());
  EXPECT_EQ((*papers)->member_id, docs);
  auto old = sf::read_member_by_id(db, gone);
  ASSERT_TRUE(old && old->has_value());
  EXPECT_EQ((*old)->lifecycle, sf::MemberLifecycle::Missing);
  auto fresh = sf::read_member_by_path(db, "new.txt");
  ASSERT_TRUE(fresh && fresh->has_value());
  // Even if the file system gave new.txt the deleted file's inode, it must get a member of its own
  // and not take over the old one.
  EXPECT_NE((*fresh)->member_id, gone);

  // The next run finds everything in step.
  report = reconcile_member_catalog(*access, content.native());
  ASSERT_TRUE(report) << report.error();
  // b.txt, papers, new.txt and sub. gone.txt is already marked missing, so it is not counted
  // again.
  EXPECT_EQ(report->result.active, 4u);
  EXPECT_EQ(report->result.recovered + report->result.indexed + report->result.missing, 0u);
}

// What survives an edit ties a file to its member: forty files edited, then renamed or moved
// by another program while Quorex was closed, and files that left the Workspace Folder and came
// back, keep their members with their values and notes.
TEST_F(CatalogReconcileStep, FilesEditedThenRenamedOrAwayAndBackKeepTheirMembersValuesAndNotes) {
  namespace sf = structured;
  fs::create_directory(content / "moved");
  std::vector<Uuid> ids;
  // Each file gets a member, a rating and a note with its own number. The ratings are all alike,
  // so it is the id and the note that would show two members swapped.
  for (int i = 0; i < 40; ++i) {
    const std::string name = "f" + std::to_string(i) + ".txt";
    file(name);
    auto id = workspace::ensure_workspace_member(db, descriptor, content / name, name);
    ASSERT_TRUE(id) << id.error();
    ids.push_back(*id);
    commit(sf::mutation::SetGlobalScalar{.member_id = *id, .slot = sf::GlobalSlot::Rating, .value = 3.0});
    ASSERT_TRUE(sf::write_member_note(db, bundle_root, *id, "note " + std::to_string(i), 1));
  }
  // fs::rename cannot move a file across file systems, so this folder must be on the same one as
  // the Workspace Folder.
  const fs::path outside = env.root() / "outside";
  fs::create_directories(outside);
  // Changes the size and moves the write time on by an hour, so neither of them can tie the file
  // to its member any more.
  const auto edit = [](const fs::path& path) {
    std::ofstream(path, std::ios::app) << " edited";
    fs::last_write_time(path, fs::last_write_time(path) + std::chrono::hours(1));
  };
  // Edited then renamed at the root or moved into a folder; the last four leave the folder.
  std::vector<std::string> paths;
  // Even numbers are renamed at the root and odd ones moved: f0.txt becomes renamed-f0.txt, f1.txt
  // becomes moved/f1.txt. The loops add to paths in the order of i, so paths[i] is where the file
  // of ids[i] now lies; the checks at the end depend on that.
  for (int i = 0; i < 36; ++i) {
    const std::string from = "f" + std::to_string(i) + ".txt";
    const std::string to = i % 2 == 0 ? "renamed-" + from : "moved/" + from;
    edit(content / from);
    fs::rename(content / from, content / to);
    paths.push_back(to);
  }
  for (int i = 36; i < 40; ++i) fs::rename(content / ("f" + std::to_string(i) + ".txt"), outside / std::to_string(i));

  auto report = reconcile_member_catalog(*access, content.native());
  ASSERT_TRUE(report) << report.error();
  // 18 files renamed at the root and 18 moved into the folder.
  EXPECT_EQ(report->result.recovered, 36u);
  EXPECT_EQ(report->result.missing, 4u);
  // Away, edited there, and back: at the root (found by the next reconcile), and in a folder
  // (registered when a value is written there, as any command does).
  for (int i = 36; i < 40; ++i) {
    edit(outside / std::to_string(i));
    // 36 and 37 come back at the root, 38 and 39 inside moved.
    const std::string back = i < 38 ? "back-" + std::to_string(i) + ".txt" : "moved/back-" + std::to_string(i) + ".txt";
    fs::rename(outside / std::to_string(i), content / back);
    paths.push_back(back);
  }
  report = reconcile_member_catalog(*access, content.native());
  ASSERT_TRUE(report) << report.error();
  // Only the two at the root; the two inside moved are still missing until they are registered
  // below.
  EXPECT_EQ(report->result.recovered, 2u);
  for (int i = 38; i < 40; ++i) {
    auto id = workspace::ensure_workspace_member(db, descriptor, content / paths[i], fs::path(paths[i]).filename().native());
    ASSERT_TRUE(id) << id.error();
    // Registration must find the old member by the file's identity and return its id instead of
    // making a new one.
    EXPECT_EQ(*id, ids[i]) << paths[i];
  }

  for (int i = 0; i < 40; ++i) {
    auto found = sf::read_member_by_path(db, paths[i]);
    ASSERT_TRUE(found && found->has_value()) << paths[i];
    EXPECT_EQ((*found)->member_id, ids[i]) << paths[i];
    auto rating = sf::list_member_global_scalar_values(db, ids[i]);
    ASSERT_TRUE(rating && rating->size() == 1u) << paths[i];
    EXPECT_EQ((*rating)[0].value.real_value, 3.0) << paths[i];
    auto note = workspace::read_file_note(db, descriptor, content / paths[i]);
    ASSERT_TRUE(note) << note.error();
    EXPECT_EQ(*note, "note " + std::to_string(i)) << paths[i];
  }
  auto listed = sf::list_structured_folder_members(db);
  ASSERT_TRUE(listed);
  // A member that is not active here would be an old row left behind by a file that had been given
  // a second member.
  EXPECT_EQ(std::count_if(listed->begin(), listed->end(),
                          [](const sf::StructuredMember& m) { return m.lifecycle != sf::MemberLifecycle::Active; }),
            0);
}

TEST_F(CatalogReconcileStep, AnOutsideRootAnswersTheScanError) {
  auto held = runtime();
  // A plain file where the root folder should be, so the scan fails before it can list anything.
  fs::path file_root = env.root() / "plain.txt";
  std::ofstream(file_root) << "x";
  Descriptor odd = descriptor;
  odd.rootPath = file_root.native();
  auto touched = touch_workspace_runtime(*held);
  ASSERT_TRUE(touched);
  // Only the root path is swapped; the generation is the one the runtime's own touch gave.
  auto failed = run_catalog_reconcile_step(*held, TouchedDescriptor{odd, touched->generation});
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "Workspace root is not a directory");
}

}  // namespace
}  // namespace quorex::folder_store
