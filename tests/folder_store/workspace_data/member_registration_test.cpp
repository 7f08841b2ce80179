#include "folder_store/workspace_data/member_registration.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <map>
#include <vector>

#include "folder_store/structured/catalog_readers.h"
#include "folder_store/workspace_data/workspace_fixture.h"

namespace quorex::workspace {
namespace {

namespace structured = folder_store::structured;
namespace fs = std::filesystem;

class MemberRegistration : public testing::WorkspaceTest {
 protected:
  // relative path -> lifecycle name, of every member row
  std::map<std::string, std::string> members() {
    std::map<std::string, std::string> out;
    auto listed = structured::list_structured_folder_members(db);
    EXPECT_TRUE(listed);
    for (const auto& m : listed.value()) {
      out[m.relative_path] = std::string(structured::member_lifecycle_name(m.lifecycle));
    }
    return out;
  }
  structured::StructuredMember row(const std::string& relative) {
    auto found = structured::read_member_by_path(db, relative).value();
    EXPECT_TRUE(found) << relative;
    return found.value_or(structured::StructuredMember{});
  }
};

TEST_F(MemberRegistration, ReconcileCountsAndKeepsNestedMembersWhoseFilesExist) {
  file("a.txt");
  file("b.txt");
  file("sub/x.txt");
  member("a.txt");
  const Uuid b = member("b.txt");
  commit(structured::mutation::SetMemberLifecycle{b, structured::MemberLifecycle::Missing});
  member("gone.txt");
  member("sub/x.txt");
  member("sub/y.txt");

  auto result = reconcile_workspace_catalog(db, descriptor);
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(*result, (WorkspaceCatalogReconcileResult{.active = 2, .indexed = 1, .missing = 2, .recovered = 1}));
  EXPECT_EQ(members(), (std::map<std::string, std::string>{{"a.txt", "active"},
                                                           {"b.txt", "active"},
                                                           {"gone.txt", "missing"},
                                                           {"sub", "active"},
                                                           {"sub/x.txt", "active"},
                                                           {"sub/y.txt", "missing"}}));

  auto again = reconcile_workspace_catalog(db, descriptor);
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(*again, (WorkspaceCatalogReconcileResult{.active = 3}));
  EXPECT_EQ(row("sub/x.txt").lifecycle, structured::MemberLifecycle::Active);
  EXPECT_EQ(row("b.txt").member_id, b);
}

TEST_F(MemberRegistration, AnEmptyBundleIndexesEveryRootEntryButItsOwnBundle) {
  file(".hidden");
  file("f.txt");
  fs::create_directory(content / "dir");
  fs::create_directory_symlink(content / "dir", content / "dir-link");
  file("caf\xE9.txt");

  auto result = reconcile_workspace_catalog(db, descriptor);
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(*result, (WorkspaceCatalogReconcileResult{.indexed = 4}));
  EXPECT_EQ(members(), (std::map<std::string, std::string>{
                           {".hidden", "active"}, {"dir", "active"}, {"dir-link", "active"}, {"f.txt", "active"}}));
  EXPECT_EQ(row("dir").member_kind, structured::MemberKind::Directory);
  EXPECT_EQ(row("dir-link").member_kind, structured::MemberKind::File);

  descriptor.rootPath = (content / "f.txt").native();
  auto refused = reconcile_workspace_catalog(db, descriptor);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Workspace root is not a directory");
}

TEST_F(MemberRegistration, ALongReconcileLendsTheConnectionOutBetweenBatches) {
  const std::size_t count = kCatalogReconcileBatch + 10;
  for (std::size_t i = 0; i < count; ++i) file("f" + std::to_string(i) + ".txt");
  member("gone.txt");
  std::vector<std::size_t> commits_per_lend;
  CatalogConnection lend = [&](const std::function<Status(sqlite::Database&)>& batch) {
    const std::int64_t before = sqlite3_total_changes64(db.handle());
    Status done = batch(db);
    commits_per_lend.push_back(static_cast<std::size_t>(sqlite3_total_changes64(db.handle()) - before));
    return done;
  };
  auto result = reconcile_workspace_catalog(lend, descriptor);
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(*result, (WorkspaceCatalogReconcileResult{.indexed = static_cast<std::uint32_t>(count), .missing = 1}));
  // The member listing, two batches of registrations, and the one member marked missing.
  ASSERT_EQ(commits_per_lend.size(), 4u);
  EXPECT_EQ(commits_per_lend[0], 0u);
  EXPECT_GT(commits_per_lend[1], commits_per_lend[2]);
  EXPECT_EQ(members().size(), count + 1);
  EXPECT_EQ(members().at("gone.txt"), "missing");
}

TEST_F(MemberRegistration, AReconcileCommitsEachBatchOnceNotEachMember) {
  const std::size_t count = kCatalogReconcileBatch + 10;
  for (std::size_t i = 0; i < count; ++i) file("f" + std::to_string(i) + ".txt");
  member("gone.txt");
  int commits = 0;
  sqlite3_commit_hook(db.handle(), [](void* counter) { return ++*static_cast<int*>(counter), 0; }, &commits);
  auto result = reconcile_workspace_catalog(db, descriptor);
  sqlite3_commit_hook(db.handle(), nullptr, nullptr);
  ASSERT_TRUE(result) << result.error();
  // Two batches of registrations and the one member marked missing.
  EXPECT_EQ(commits, 3);
  EXPECT_EQ(members().size(), count + 1);
  EXPECT_EQ(members().at("gone.txt"), "missing");

  // A second run finds every row in step with the disk and writes nothing.
  commits = 0;
  sqlite3_commit_hook(db.handle(), [](void* counter) { return ++*static_cast<int*>(counter), 0; }, &commits);
  auto again = reconcile_workspace_catalog(db, descriptor);
  sqlite3_commit_hook(db.handle(), nullptr, nullptr);
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(*again, (WorkspaceCatalogReconcileResult{.active = static_cast<std::uint32_t>(count)}));
  EXPECT_EQ(commits, 0);
}

TEST_F(MemberRegistration, ARenameBetweenTheListingAndTheWritesIsSettledInTheSamePass) {
  file("a.txt");
  file("sub/deep.txt");
  const Uuid a = ensure_workspace_member(db, descriptor, content / "a.txt", "a.txt").value();
  const Uuid deep = ensure_workspace_member(db, descriptor, content / "sub/deep.txt", "deep.txt").value();
  ensure_workspace_member(db, descriptor, content / "sub", "sub").value();
  int lends = 0;
  CatalogConnection lend = [&](const std::function<Status(sqlite::Database&)>& batch) {
    Status done = batch(db);
    // After the root was listed and the members read, before anything is written.
    if (++lends == 1) {
      fs::rename(content / "a.txt", content / "b.txt");
      fs::rename(content / "sub/deep.txt", content / "sub/deeper.txt");
    }
    return done;
  };
  auto result = reconcile_workspace_catalog(lend, descriptor);
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result->missing, 0u);
  EXPECT_EQ(row("b.txt").member_id, a);
  EXPECT_EQ(row("sub/deeper.txt").member_id, deep);
  EXPECT_EQ(members(), (std::map<std::string, std::string>{
                           {"b.txt", "active"}, {"sub", "active"}, {"sub/deeper.txt", "active"}}));
}

TEST_F(MemberRegistration, AListingThatShowsBothNamesOfARenamedFileKeepsTheMemberOnTheNewOne) {
  file("m.txt");
  file("n.txt");
  const Uuid m = ensure_workspace_member(db, descriptor, content / "m.txt", "m.txt").value();
  const Uuid n = ensure_workspace_member(db, descriptor, content / "n.txt", "n.txt").value();
  // The new names, one before and one after the old ones, are listed beside them.
  fs::create_hard_link(content / "m.txt", content / "a-new.txt");
  fs::create_hard_link(content / "n.txt", content / "z-new.txt");
  int lends = 0;
  CatalogConnection lend = [&](const std::function<Status(sqlite::Database&)>& batch) {
    Status done = batch(db);
    if (++lends == 1) {
      fs::remove(content / "m.txt");
      fs::remove(content / "n.txt");
    }
    return done;
  };
  auto result = reconcile_workspace_catalog(lend, descriptor);
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(row("a-new.txt").member_id, m);
  EXPECT_EQ(row("z-new.txt").member_id, n);
  for (const Uuid& id : {m, n}) {
    auto stored = structured::read_member_by_id(db, id);
    ASSERT_TRUE(stored && stored->has_value());
    EXPECT_EQ((*stored)->lifecycle, structured::MemberLifecycle::Active);
  }
}

TEST_F(MemberRegistration, EnsureRecordsObservedFactsAndRefusesWhatCannotBeAMember) {
  file("docs/a.txt");
  struct stat info {};
  ASSERT_EQ(::lstat((content / "docs/a.txt").c_str(), &info), 0);
  auto id = ensure_workspace_member(db, descriptor, content / "docs" / "a.txt", "a.txt");
  ASSERT_TRUE(id) << id.error();
  auto stored = row("docs/a.txt");
  EXPECT_EQ(stored.member_id, *id);
  EXPECT_EQ(stored.basename, "a.txt");
  EXPECT_EQ(stored.observed_size, 10);
  EXPECT_EQ(stored.observed_mtime_unix_ms, info.st_mtim.tv_sec * 1000 + info.st_mtim.tv_nsec / 1'000'000);
  EXPECT_EQ(stored.platform_identity, "linux:" + std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino));
  EXPECT_EQ(ensure_workspace_member(db, descriptor, content / "docs/./a.txt", "a.txt"), id);

  // A file that is not there cannot become a member: the next reconcile would drop it, and with it
  // what was written to it.
  auto missing = ensure_workspace_member(db, descriptor, content / "later.txt", "later.txt");
  EXPECT_EQ(missing ? "registered" : missing.error(), "File does not exist: " + (content / "later.txt").native());

  struct Case {
    fs::path path;
    std::string message;
  };
  const Case refusals[] = {
      {env.root() / "elsewhere.txt", "File is outside the resolved Workspace root"},
      {content / "docs" / ".." / ".." / "x", "File is outside the resolved Workspace root"},
      {content, "File is outside the resolved Workspace root"},
      {content / "caf\xE9.txt", "File name is not valid UTF-8: " + (content / "caf\xEF\xBF\xBD.txt").native()},
  };
  for (const Case& c : refusals) {
    auto refused = ensure_workspace_member(db, descriptor, c.path, c.path.filename().native());
    ASSERT_FALSE(refused) << c.path;
    EXPECT_EQ(refused.error(), c.message);
  }
  EXPECT_EQ(members().size(), 1u);
}

}  // namespace
}  // namespace quorex::workspace
