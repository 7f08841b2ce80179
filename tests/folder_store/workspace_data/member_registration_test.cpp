/*
 * Checks that the member rows of a folder follow what is on disk. Two entry points are driven:
 * reconcile_workspace_catalog walks the root and updates rows in batches, and
 * ensure_workspace_member registers a single path at once. A reconcile can take its connection
 * through a callback, lent once per batch, and tests wrap that callback to count row changes or to
 * rename files between batches. A file is recognised after a rename by the platform identity
 * recorded in its row, so its id and values should move with it.
 */
#include "folder_store/workspace_data/member_registration.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <map>
#include <vector>

#include "folder_store/structured/catalog_readers.h"
#include "folder_store/workspace_data/property_values.h"
#include "folder_store/workspace_data/value_reads.h"
#include "folder_store/workspace_data/value_writes.h"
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
  // A missing row is recorded as a failure and a default member is returned, so the comparison
  // that follows fails instead of reading an empty optional.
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
  // b.txt is on disk but its row says missing, which is what the recovered count is for. gone.txt
  // and sub/y.txt are the reverse: rows without a file.
  commit(structured::mutation::SetMemberLifecycle{b, structured::MemberLifecycle::Missing});
  member("gone.txt");
  member("sub/x.txt");
  member("sub/y.txt");

  auto result = reconcile_workspace_catalog(db, descriptor);
  ASSERT_TRUE(result) << result.error();
  // Active covers root entries: a.txt and b.txt make 2, and b.txt is counted once more as
  // recovered. The folder sub had no row and is the 1 indexed. sub/x.txt stays active without
  // being counted, while missing does take in nested rows: gone.txt and sub/y.txt.
  EXPECT_EQ(*result, (WorkspaceCatalogReconcileResult{.active = 2, .indexed = 1, .missing = 2, .recovered = 1}));
  EXPECT_EQ(members(), (std::map<std::string, std::string>{{"a.txt", "active"},
                                                           {"b.txt", "active"},
                                                           {"gone.txt", "missing"},
                                                           {"sub", "active"},
                                                           {"sub/x.txt", "active"},
                                                           {"sub/y.txt", "missing"}}));

  auto again = reconcile_workspace_catalog(db, descriptor);
  ASSERT_TRUE(again) << again.error();
  // The root entries a.txt, b.txt and sub make 3. The two rows already missing are not counted a
  // second time.
  EXPECT_EQ(*again, (WorkspaceCatalogReconcileResult{.active = 3}));
  EXPECT_EQ(row("sub/x.txt").lifecycle, structured::MemberLifecycle::Active);
  EXPECT_EQ(row("b.txt").member_id, b);
}

TEST_F(MemberRegistration, AnEmptyBundleIndexesEveryRootEntryButItsOwnBundle) {
  file(".hidden");
  file("f.txt");
  fs::create_directory(content / "dir");
  // Points at a directory but is recorded below as a file, because the link itself is the member
  // and is not followed.
  fs::create_directory_symlink(content / "dir", content / "dir-link");
  // A lone 0xE9 byte is not valid UTF-8. Such an entry is passed over without failing the run, so
  // 4 of the 5 entries made here are indexed.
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

// However the root is spelt, its entries are members by their own names (a link's is not its
// target's), the bundle is left out under any name that resolves to it, and an unchanged folder
// is reconciled without a write.
TEST_F(MemberRegistration, EveryRootSpellingIndexesTheSameMembersAndLeavesTheBundleOut) {
  file("f.txt");
  fs::create_directory(content / "dir");
  // Its name says nothing about the bundle, so it can be left out only by resolving where it
  // leads.
  fs::create_directory_symlink(bundle_root, content / "bundle-link");
  fs::create_directory_symlink(content / "dir", content / "dir-link");
  const std::map<std::string, std::string> expected{{"dir", "active"}, {"dir-link", "active"}, {"f.txt", "active"}};
  // The database is kept from one spelling to the next. A spelling that produced other relative
  // paths would therefore leave extra rows or turn the first ones missing.
  for (const std::string& spelt : {content.native(), content.native() + "/", content.native() + "/./",
                                   (content / "dir" / "..").native(), (content.parent_path() / "." / "content").native()}) {
    SCOPED_TRACE(spelt);
    descriptor.rootPath = spelt;
    ASSERT_TRUE(reconcile_workspace_catalog(db, descriptor));
    EXPECT_EQ(members(), expected);
    // SQLite counts the rows changed since the connection was opened, so an equal figure after the
    // second run means that not a single row was inserted, updated or deleted.
    const std::int64_t before = sqlite3_total_changes64(db.handle());
    auto again = reconcile_workspace_catalog(db, descriptor);
    ASSERT_TRUE(again) << again.error();
    EXPECT_EQ(*again, (WorkspaceCatalogReconcileResult{.active = 3}));
    EXPECT_EQ(sqlite3_total_changes64(db.handle()), before);
  }
}

TEST_F(MemberRegistration, ALongReconcileLendsTheConnectionOutBetweenBatches) {
  // Ten more than a batch holds, so the registrations need a full batch and a short one.
  const std::size_t count = kCatalogReconcileBatch + 10;
  for (std::size_t i = 0; i < count; ++i) file("f" + std::to_string(i) + ".txt");
  member("gone.txt");
  std::vector<std::size_t> commits_per_lend;
  CatalogConnection lend = [&](const std::function<Status(sqlite::Database&)>& batch) {
    const std::int64_t before = sqlite3_total_changes64(db.handle());
    Status done = batch(db);
    // The figure kept for a lend is the number of rows it changed, taken as the difference of the
    // connection's running total.
    commits_per_lend.push_back(static_cast<std::size_t>(sqlite3_total_changes64(db.handle()) - before));
    return done;
  };
  auto result = reconcile_workspace_catalog(lend, descriptor);
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(*result, (WorkspaceCatalogReconcileResult{.indexed = static_cast<std::uint32_t>(count), .missing = 1}));
  // The member listing, two batches of registrations, and the one member marked missing.
  ASSERT_EQ(commits_per_lend.size(), 4u);
  // The first lend only reads the members, so it must change nothing.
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
  // The hook runs before each commit that writes. The comma expression counts it and returns 0,
  // since any other result would turn the commit into a rollback. It is set after the setup rows
  // are in, so those are not counted.
  sqlite3_commit_hook(db.handle(), [](void* counter) { return ++*static_cast<int*>(counter), 0; }, &commits);
  auto result = reconcile_workspace_catalog(db, descriptor);
  // Removed before the assertions, because a failed ASSERT leaves the function and the hook would
  // keep a pointer to a counter that no longer exists.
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
  // Registered through ensure_workspace_member so that the rows hold the identity of the real
  // files, by which the renames below can be followed.
  const Uuid a = ensure_workspace_member(db, descriptor, content / "a.txt", "a.txt").value();
  const Uuid deep = ensure_workspace_member(db, descriptor, content / "sub/deep.txt", "deep.txt").value();
  ensure_workspace_member(db, descriptor, content / "sub", "sub").value();
  int lends = 0;
  CatalogConnection lend = [&](const std::function<Status(sqlite::Database&)>& batch) {
    // The batch runs before the renames, so this pass works from a listing that still has the old
    // names.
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
  // An old name whose file is found elsewhere does not count as missing, not even for a moment in
  // the totals.
  EXPECT_EQ(result->missing, 0u);
  EXPECT_EQ(row("b.txt").member_id, a);
  EXPECT_EQ(row("sub/deeper.txt").member_id, deep);
  // Three rows for three entries: the old rows were moved, and no second row was made for the new
  // names.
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
  // A hard link shares the inode of its file, so both names show the same identity, just as a
  // listing taken during a rename would.
  fs::create_hard_link(content / "n.txt", content / "z-new.txt");
  int lends = 0;
  CatalogConnection lend = [&](const std::function<Status(sqlite::Database&)>& batch) {
    Status done = batch(db);
    // Deleting the old names once the listing is done completes the two renames. One new name
    // sorts before its old one and the other after, so the result may not depend on which is
    // handled first.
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
  // Looks the members up by id as well, since a row could sit at the right path and still have
  // been marked missing.
  for (const Uuid& id : {m, n}) {
    auto stored = structured::read_member_by_id(db, id);
    ASSERT_TRUE(stored && stored->has_value());
    EXPECT_EQ((*stored)->lifecycle, structured::MemberLifecycle::Active);
  }
}

TEST_F(MemberRegistration, EnsureRecordsObservedFactsAndRefusesWhatCannotBeAMember) {
  file("docs/a.txt");
  struct stat info {};
  // Reads the same facts independently, with lstat so that a link would be described and not its
  // target.
  ASSERT_EQ(::lstat((content / "docs/a.txt").c_str(), &info), 0);
  auto id = ensure_workspace_member(db, descriptor, content / "docs" / "a.txt", "a.txt");
  ASSERT_TRUE(id) << id.error();
  auto stored = row("docs/a.txt");
  EXPECT_EQ(stored.member_id, *id);
  EXPECT_EQ(stored.basename, "a.txt");
  EXPECT_EQ(stored.observed_size, 10);
  // Milliseconds with the rest cut off: 5 s and 1,999,999 ns give 5001.
  EXPECT_EQ(stored.observed_mtime_unix_ms, info.st_mtim.tv_sec * 1000 + info.st_mtim.tv_nsec / 1'000'000);
  // Device and inode numbers stay the same when a file is renamed within its file system, which is
  // what makes this text usable for following it.
  EXPECT_EQ(stored.platform_identity, "linux:" + std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino));
  // The path is normalised before the lookup, so the extra dot finds the same row instead of
  // adding one.
  EXPECT_EQ(ensure_workspace_member(db, descriptor, content / "docs/./a.txt", "a.txt"), id);

  // A file that is not there cannot become a member: the next reconcile would drop it, and with it
  // what was written to it.
  auto missing = ensure_workspace_member(db, descriptor, content / "later.txt", "later.txt");
  // An unexpected success becomes the word "registered", which fails the comparison without asking
  // a good result for its error.
  EXPECT_EQ(missing ? "registered" : missing.error(), "File does not exist: " + (content / "later.txt").native());

  struct Case {
    fs::path path;
    std::string message;
  };
  // The root itself is refused like a path outside it. The second path climbs out once its dots
  // are resolved. Apart from the root, the test creates none of these, so place and name are
  // judged before existence. In the last message the bad byte is replaced by U+FFFD, which keeps
  // the text valid UTF-8.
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
  // The refusals left no row behind, and registering docs/a.txt did not register the folder docs
  // along with it.
  EXPECT_EQ(members().size(), 1u);
}

// The file of a member is renamed by another program, and a value is written at its new name
// before any reconcile has followed it.
TEST_F(MemberRegistration, AValueWrittenAtAMembersNewNameBeforeAReconcileFollowedItLandsOnTheMember) {
  // Title is written under the old name and note under the new one. Reading both at the new name
  // then tells whether the two writes met on one member.
  const Uuid title = parse_uuid("e6000000-0000-4000-8000-000000000001").value();
  const Uuid note = parse_uuid("e6000000-0000-4000-8000-000000000002").value();
  for (const auto& [id, name] : {std::pair{title, "title"}, std::pair{note, "note"}}) {
    commit(structured::mutation::CreateProperty{id, name, name, PropertyType::Text, std::nullopt, std::nullopt, {}});
  }
  fs::create_directory(content / "sub");
  struct Case {
    std::string name;
    std::function<void(const fs::path& from, const fs::path& to)> step;
    bool same_member;  // else the new name holds a file of its own
  };
  const Case cases[] = {
      {"renamed", [](const fs::path& from, const fs::path& to) { fs::rename(from, to); }, true},
      {"moved into a folder",
       [](const fs::path& from, const fs::path&) { fs::rename(from, from.parent_path() / "sub" / from.filename()); },
       true},
      {"deleted, a new file made under another name",
       [&](const fs::path& from, const fs::path& to) {
         // Some file systems give a new file the inode number just freed, so the new file may
         // carry the old identity. It must still become a member of its own.
         fs::remove(from);
         std::ofstream(to) << "new";
       },
       false},
      {"linked under the new name, the old one kept",
       [](const fs::path& from, const fs::path& to) { fs::create_hard_link(from, to); }, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case has its own pair of names, since the files and rows of earlier cases stay in the
    // folder.
    const std::string old_name = "old" + std::to_string(n) + ".txt";
    const std::string new_name = "new" + std::to_string(n++) + ".txt";
    file(old_name);
    const auto write = [&](const fs::path& at, const Uuid& property) {
      auto written = set_file_property_value(store, db, descriptor, at.native(), at.filename().native(),
                                             property.to_string(), testing::value_of(R"({"valueText":"typed"})"));
      EXPECT_TRUE(written) << written.error();
    };
    const auto read = [&](const fs::path& at, const Uuid& property) {
      auto value = read_file_property_value(db, descriptor, at.native(), property.to_string());
      return value ? testing::shown(*value) : value.error();
    };
    // This first write also registers the file, which is why its row can be read on the next line.
    write(content / old_name, title);
    const Uuid member = row(old_name).member_id;
    c.step(content / old_name, content / new_name);
    // In the move into a folder nothing appears under the new name, so the file is looked for in
    // sub under its old one.
    const fs::path now = fs::exists(content / new_name) ? content / new_name : content / "sub" / old_name;
    const std::string relative = now.lexically_relative(content).generic_string();
    // Must come before the reconcile: the write has to find the renamed member by itself.
    write(now, note);
    ASSERT_TRUE(reconcile_workspace_catalog(db, descriptor));
    EXPECT_EQ(row(relative).member_id == member, c.same_member);
    auto kept = structured::read_member_by_id(db, member).value();
    ASSERT_TRUE(kept);
    // The old member stays active if its file is still at the old name, as after linking, or has
    // been followed to the new one. Only the deleted file leaves it missing.
    EXPECT_EQ(kept->lifecycle, fs::exists(content / old_name) || c.same_member ? structured::MemberLifecycle::Active
                                                                                : structured::MemberLifecycle::Missing);
    const std::string typed = testing::shown(testing::value_of(R"({"valueText":"typed"})"));
    EXPECT_EQ(read(now, note), typed);
    // A file that is a member of its own must not inherit the title, so it reads as "none".
    EXPECT_EQ(read(now, title), c.same_member ? typed : "none");
  }
}

TEST_F(MemberRegistration, AFolderRenamedBeforeAReconcileFollowedItKeepsItsMembersWhenRegisteredAtItsNewName) {
  file("docs/inner.txt");
  const Uuid docs = ensure_workspace_member(db, descriptor, content / "docs", "docs").value();
  const Uuid inner = ensure_workspace_member(db, descriptor, content / "docs/inner.txt", "inner.txt").value();
  fs::rename(content / "docs", content / "papers");
  // Only the folder is registered at its new name. The row of inner.txt is expected to move with
  // it, without a call or a reconcile of its own.
  auto taken = ensure_workspace_member(db, descriptor, content / "papers", "papers");
  ASSERT_TRUE(taken) << taken.error();
  EXPECT_EQ(*taken, docs);
  EXPECT_EQ(row("papers/inner.txt").member_id, inner);
  ASSERT_TRUE(reconcile_workspace_catalog(db, descriptor));
  EXPECT_EQ(members(), (std::map<std::string, std::string>{{"papers", "active"}, {"papers/inner.txt", "active"}}));
}

// Another program renames or moves a member's file while a reconcile walks the folder. A case acts
// before the reconcile's lend of the connection it names: 1 reads the members after the walk, 2 and 3
// are the two batches of writes, 4 what follows them.
class MemberRenamedDuringReconcile;
using FolderStep = std::function<void(MemberRenamedDuringReconcile&)>;
// One interleaving: the steps to run and the state expected once things have settled. An empty
// before_run means that nothing happens ahead of the reconcile.
struct RenameCase {
  std::string name;
  FolderStep before_run;
  // The key is the number of the lend, counted from 1, that the step comes before.
  std::map<int, FolderStep> before_lend;
  std::optional<std::string> kept_at;  // none: the member is missing, its file having left
  // Active members expected beyond the fillers, sub and the member being followed.
  std::size_t new_members = 0;
  // Makes googletest print the case by name in its messages instead of dumping the bytes of the
  // struct.
  friend void PrintTo(const RenameCase& c, std::ostream* os) { *os << c.name; }
};

// The helpers are public because the steps are lambdas outside the class and act on the fixture
// through a reference. The protected part builds a folder large enough for two batches and does
// the checking.
class MemberRenamedDuringReconcile : public MemberRegistration, public ::testing::WithParamInterface<RenameCase> {
 public:
  void move(const std::string& from, const std::string& to) { fs::rename(content / from, content / to); }
  // Puts the file outside the root, where a reconcile cannot find it. A rename cannot cross file
  // systems, so both places have to be on the same one.
  void move_out(const std::string& from) { fs::rename(content / from, env.root() / "outside.txt"); }
  void link(const std::string& from, const std::string& to) { fs::create_hard_link(content / from, content / to); }
  void remove(const std::string& relative) { fs::remove(content / relative); }
  void make(const std::string& relative) { file(relative); }

 protected:
  // With a.txt and sub the root has 42 entries more than one batch holds, so the run needs exactly
  // two batches of writes.
  static constexpr std::size_t kFillers = kCatalogReconcileBatch + 40;
  const Uuid kTitle = parse_uuid("e6000000-0000-4000-8000-000000000001").value();
  Uuid typed;

  void SetUp() override {
    MemberRegistration::SetUp();
    // A fatal assertion only leaves the function it is in, so a failed base setup has to be
    // noticed here before its databases are used.
    if (HasFatalFailure()) return;
    commit(structured::mutation::CreateProperty{kTitle, "title", "Title", PropertyType::Text, std::nullopt,
                                                std::nullopt, {}});
    file("a.txt");
    fs::create_directory(content / "sub");
    // a.txt is written in the first batch of writes, sub in the second.
    for (std::size_t i = 0; i < kFillers; ++i) file("f" + std::to_string(1000 + i) + ".txt");
    // Registers the whole folder first, so the run under test starts from rows that agree with the
    // disk and any change comes from the case's own steps.
    ASSERT_TRUE(reconcile_workspace_catalog(db, descriptor));
    auto written = set_file_property_value(store, db, descriptor, (content / "a.txt").native(), "a.txt",
                                           kTitle.to_string(), testing::value_of(R"({"valueText":"hello"})"));
    ASSERT_TRUE(written) << written.error();
    // The id to follow through the case. It is read after the write, once the row holds the typed
    // title.
    typed = row("a.txt").member_id;
  }

  // The active members by path, each checked to be at a path that exists and to be the only
  // active member of its file.
  std::map<std::string, Uuid> active_members() {
    std::map<std::string, Uuid> out;
    std::map<std::string, std::string> by_identity;
    auto listed = structured::list_structured_folder_members(db);
    EXPECT_TRUE(listed);
    for (const auto& m : listed.value()) {
      if (m.lifecycle != structured::MemberLifecycle::Active) continue;
      struct stat info {};
      EXPECT_EQ(::lstat((content / m.relative_path).c_str(), &info), 0) << "a member at a path that is gone: "
                                                                         << m.relative_path;
      if (m.platform_identity) {
        // The insertion fails if another active member already holds this identity, and the
        // earlier path is then returned for the message. Rows without a recorded identity cannot
        // be compared and are passed over.
        auto [held, fresh] = by_identity.emplace(*m.platform_identity, m.relative_path);
        EXPECT_TRUE(fresh) << "one file, two members: " << held->second << " and " << m.relative_path;
      }
      out.emplace(m.relative_path, m.member_id);
    }
    return out;
  }

  // An error comes back as its text, so a failed comparison shows why the value could not be read.
  std::string title_at(const std::string& relative) {
    auto value = read_file_property_value(db, descriptor, (content / relative).native(), kTitle.to_string());
    return value ? testing::shown(*value) : value.error();
  }
};

TEST_P(MemberRenamedDuringReconcile, TheMemberKeepsItsIdAndValuesWhereverTheRenameFallsInTheRun) {
  const RenameCase& c = GetParam();
  if (c.before_run) c.before_run(*this);
  int lends = 0;
  CatalogConnection lend = [&](const std::function<Status(sqlite::Database&)>& batch) {
    // The step runs before the batch, so the batch meets a folder that has changed since the walk.
    if (auto act = c.before_lend.find(++lends); act != c.before_lend.end()) act->second(*this);
    return batch(db);
  };
  auto during = reconcile_workspace_catalog(lend, descriptor);
  ASSERT_TRUE(during) << during.error();
  for (const auto& [at, act] : c.before_lend) {
    // Runs the steps whose lend did not come. If the run ended after 3 lends, a step set for 4
    // happens now, which is still after the writes. Steps at or below the count have already run
    // and are not repeated.
    if (at > lends) act(*this);
  }
  // The watcher's run after the rename, and one more: nothing is left to settle.
  for (int run = 0; run < 2; ++run) {
    auto after = reconcile_workspace_catalog(db, descriptor);
    ASSERT_TRUE(after) << after.error();
  }

  const auto active = active_members();
  // Looked up by id and not by path, so a new member that took over the path cannot pass for the
  // old one.
  auto stored = structured::read_member_by_id(db, typed).value();
  ASSERT_TRUE(stored);
  if (c.kept_at) {
    EXPECT_EQ(stored->relative_path, *c.kept_at);
    EXPECT_EQ(stored->lifecycle, structured::MemberLifecycle::Active);
    EXPECT_EQ(title_at(*c.kept_at), testing::shown(testing::value_of(R"({"valueText":"hello"})")));
  } else {
    EXPECT_EQ(stored->lifecycle, structured::MemberLifecycle::Missing);
  }
  // The fillers, sub, the followed member if it was kept, and any expected newcomer. With a new
  // file at the old name that is the fillers plus 3; when the file left the folder, the fillers
  // plus 1.
  EXPECT_EQ(active.size(), kFillers + 1 + (c.kept_at ? 1 : 0) + c.new_members);
}

using R = MemberRenamedDuringReconcile;
// The lend number sets the moment: 2 is after the walk but before a.txt is written, 3 is between
// the two batches, and 4 is after both. The closing lambda names each test after its case, so the
// names must be unique and hold only characters that googletest accepts.
INSTANTIATE_TEST_SUITE_P(
    Interleavings, MemberRenamedDuringReconcile,
    ::testing::Values(
        RenameCase{"RenamedAfterTheWalkBeforeAnyWrite", {}, {{2, [](R& f) { f.move("a.txt", "b.txt"); }}}, "b.txt"},
        RenameCase{"RenamedAfterItsOwnWriteBeforeTheNextBatch", {}, {{3, [](R& f) { f.move("a.txt", "b.txt"); }}},
                   "b.txt"},
        RenameCase{"RenamedAfterTheWrites", {}, {{4, [](R& f) { f.move("a.txt", "b.txt"); }}}, "b.txt"},
        // A listing taken half-way through a rename shows both names.
        RenameCase{"ListedUnderBothNamesTheOldGoneAfterItsWrite", [](R& f) { f.link("a.txt", "zz.txt"); },
                   {{3, [](R& f) { f.remove("a.txt"); }}}, "zz.txt"},
        RenameCase{"ListedUnderBothNamesTheOldGoneBeforeItsWrite", [](R& f) { f.link("a.txt", "zz.txt"); },
                   {{2, [](R& f) { f.remove("a.txt"); }}}, "zz.txt"},
        RenameCase{"MovedIntoAFolderBeforeItsWrite", {}, {{2, [](R& f) { f.move("a.txt", "sub/a.txt"); }}},
                   "sub/a.txt"},
        RenameCase{"MovedIntoAFolderAfterItsWrite", {}, {{3, [](R& f) { f.move("a.txt", "sub/a.txt"); }}},
                   "sub/a.txt"},
        RenameCase{"MovedOutBeforeItsWrite", {}, {{2, [](R& f) { f.move_out("a.txt"); }}}, std::nullopt},
        RenameCase{"MovedOutAfterItsWrite", {}, {{3, [](R& f) { f.move_out("a.txt"); }}}, std::nullopt},
        RenameCase{"RenamedAndBackDuringTheWrites", {},
                   {{2, [](R& f) { f.move("a.txt", "b.txt"); }}, {3, [](R& f) { f.move("b.txt", "a.txt"); }}},
                   "a.txt"},
        RenameCase{"RenamedBeforeTheWalkAndBackBeforeTheWrites", [](R& f) { f.move("a.txt", "b.txt"); },
                   {{2, [](R& f) { f.move("b.txt", "a.txt"); }}}, "a.txt"},
        RenameCase{"RenamedBeforeTheWalkAndBackAfterTheWrites", [](R& f) { f.move("a.txt", "b.txt"); },
                   {{4, [](R& f) { f.move("b.txt", "a.txt"); }}}, "a.txt"},
        // The path keeps its member while a file is there, as a reconcile after both steps finds it;
        // the renamed file becomes a member of its own.
        RenameCase{"ANewFileAtTheOldNameAfterTheRename", {},
                   {{3, [](R& f) { f.move("a.txt", "b.txt"), f.make("a.txt"); }}}, "a.txt", 1}),
    [](const ::testing::TestParamInfo<RenameCase>& info) { return info.param.name; });

}  // namespace
}  // namespace quorex::workspace
