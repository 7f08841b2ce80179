#include <gtest/gtest.h>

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
  std::int64_t commit_revision() {
    auto row = db.query_row<std::int64_t>("SELECT commit_revision FROM workspace_state WHERE singleton = 1");
    EXPECT_TRUE(row);
    return row ? std::get<0>(*row) : -1;
  }
};

TEST_F(CatalogReconcileStep, ReconcilesTheBundleAndRecordsOneCatalogChange) {
  file("kept.txt");
  file("new.txt");
  file(".hidden");
  file("docs/deep.txt");
  member("kept.txt");
  member("gone.txt");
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
  EXPECT_EQ(revisions(*held).catalog, before.catalog + 1);
  auto bundle_entry = structured::read_member_by_path(db, ".quorex");
  ASSERT_TRUE(bundle_entry);
  EXPECT_FALSE(bundle_entry->has_value());

  // A second run finds the catalog in step and a member that came back recovered.
  file("gone.txt");
  report = reconcile_member_catalog(*access, content.native());
  ASSERT_TRUE(report) << report.error();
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
  EXPECT_EQ((*b)->observed_size, static_cast<std::int64_t>(fs::file_size(content / "b.txt")));
}

TEST_F(CatalogReconcileStep, AFailingReconcileRecordsWhatItCommittedBeforeFailing) {
  file("new.txt");
  member("gone.txt");
  auto held = runtime();
  read_once(*held);  // the runtime's connection is open before the trigger exists
  ASSERT_TRUE(db.execute("CREATE TRIGGER refuse_missing BEFORE UPDATE OF lifecycle ON members"
                         " WHEN NEW.lifecycle = 'missing' BEGIN SELECT RAISE(ABORT, 'refused'); END"));
  const auto before = revisions(*held);
  auto touched = touch_workspace_runtime(*held);
  ASSERT_TRUE(touched);

  auto failed = run_catalog_reconcile_step(*held, *touched);
  ASSERT_FALSE(failed);
  EXPECT_NE(failed.error().find("refused"), std::string::npos) << failed.error();
  auto arrived = structured::read_member_by_path(db, "new.txt");
  ASSERT_TRUE(arrived);
  EXPECT_TRUE(arrived->has_value());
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
  auto registered = [&](const std::string& relative) {
    auto id = workspace::ensure_workspace_member(db, descriptor, content / relative, fs::path(relative).filename().native());
    EXPECT_TRUE(id) << id.error();
    return id.value_or(Uuid{});
  };
  const Uuid a = registered("a.txt"), c = registered("c.txt"), docs = registered("docs"),
             deep = registered("docs/deep.txt"), gone = registered("gone.txt");
  for (const Uuid& id : {a, c, deep}) {
    commit(sf::mutation::SetGlobalScalar{.member_id = id, .slot = sf::GlobalSlot::Rating, .value = 4.0});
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
  EXPECT_NE((*fresh)->member_id, gone);

  // The next run finds everything in step.
  report = reconcile_member_catalog(*access, content.native());
  ASSERT_TRUE(report) << report.error();
  EXPECT_EQ(report->result.active, 4u);
  EXPECT_EQ(report->result.recovered + report->result.indexed + report->result.missing, 0u);
}

TEST_F(CatalogReconcileStep, AnOutsideRootAnswersTheScanError) {
  auto held = runtime();
  fs::path file_root = env.root() / "plain.txt";
  std::ofstream(file_root) << "x";
  Descriptor odd = descriptor;
  odd.rootPath = file_root.native();
  auto touched = touch_workspace_runtime(*held);
  ASSERT_TRUE(touched);
  auto failed = run_catalog_reconcile_step(*held, TouchedDescriptor{odd, touched->generation});
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "Workspace root is not a directory");
}

}  // namespace
}  // namespace quorex::folder_store
