/*
 * Checks the runtime kept for each workspace: its shared connection, writer lock, revision
 * counters and cached open snapshot. FakeStore replaces path lookup, connection opening and
 * snapshot building with small versions that count their calls, so a test can tell reuse from a
 * fresh open or build. The fixture wires it into a WorkspaceAccess with a clock moved by hand.
 * Most concurrency tests use promises and futures to fix the order of the threads, and bounded
 * waits to show that a read is blocked or answered.
 */
#include "folder_store/workspace_access/workspace_runtime.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>

#include "folder_store/workspace_access/lock_order.h"
#include "folder_store/workspace_access/workspace_frames.h"
#include "support/home_env.h"
#include "support/temp_dir.h"

namespace quorex::folder_store {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Every test of this binary runs with the lock-order checks on.
[[maybe_unused]] const bool kLockOrderChecked = [] {
  // Runs during static initialisation, before main, so the setting is in place when the first test
  // starts. The death tests at the end of this file depend on it.
  set_lock_order_checks(true);
  return true;
}();

constexpr const char* kIdA = "0b6f8a52-5c1d-4d8e-9a55-1f6f3d0c2a11";
constexpr const char* kIdB = "7d3e2c10-2b4a-4f6e-8c9d-0a1b2c3d4e5f";

// A store of Workspace Folders the test declares, and connections to plain SQLite files.
struct FakeStore {
  // Guards by_root, which the lookup callbacks may read from several threads. A test that edits
  // the map directly has to take it too.
  std::mutex mutex;
  std::map<std::string, WorkspaceDescriptor> by_root;  // canonical root to descriptor
  // The counters are atomic because connections and snapshots can be opened and built on worker
  // threads.
  std::atomic<int> opens{0};
  std::atomic<int> builds{0};
  std::atomic<bool> open_fails{false};
  std::atomic<int> reader_opens{0};
  // Called inside a build before the row count is read, so a test can slip a change in while the
  // snapshot is being made.
  std::function<void()> during_build;
  // Runs once, at the start of the next opening; false makes that opening fail.
  std::function<bool()> during_open;

  void add(const WorkspaceDescriptor& descriptor) {
    std::scoped_lock lock(mutex);
    // The canonical path is the key, so different spellings of one folder share an entry, and
    // adding the same folder again replaces its descriptor. A moved folder gets a second entry
    // unless the old one is removed.
    by_root[fs::weakly_canonical(descriptor.rootPath).string()] = descriptor;
  }

  // The lambdas capture this FakeStore, so it has to outlive the object that receives them.
  WorkspaceStoreCallbacks callbacks() {
    return {
        .resolve_workspace_path = [this](const std::string& path) -> Result<std::optional<WorkspaceDescriptor>> {
          std::scoped_lock lock(mutex);
          auto found = by_root.find(fs::weakly_canonical(path).string());
          if (found == by_root.end()) return std::optional<WorkspaceDescriptor>();
          return std::optional(found->second);
        },
        .resolve_workspace_id = [this](const std::string& id) -> Result<std::optional<WorkspaceDescriptor>> {
          std::scoped_lock lock(mutex);
          // Searches by id through a map keyed by root; if two entries carried the same id, the
          // first root in string order would win.
          for (const auto& [root, descriptor] : by_root) {
            if (descriptor.workspaceId == id) return std::optional(descriptor);
          }
          return std::optional<WorkspaceDescriptor>();
        },
        .build_open_snapshot = [this](const WorkspaceDescriptor& descriptor, const WorkspaceRevisions& revisions,
                                      sqlite::Database& db) -> Result<WorkspaceOpenSnapshot> {
          ++builds;
          if (during_build) during_build();
          auto count = db.query_row<std::int64_t>("SELECT count(*) FROM t");
          if (!count) return fail(count.error().message);
          WorkspaceOpenSnapshot snapshot;
          snapshot.descriptor = descriptor;
          snapshot.revisions = revisions;
          // Makes the snapshot depend on the database: three rows in t would give three "note"
          // entries.
          snapshot.notedFileIds.assign(static_cast<std::size_t>(std::get<0>(*count)), "note");
          return snapshot;
        },
    };
  }

  WorkspaceConnectionSteps steps() {
    return {
        .open = [this](const WorkspaceDescriptor& descriptor) -> Result<sqlite::Database> {
          // Taking the hook out with exchange before calling it makes it run once, even if the
          // opening fails and is tried again.
          if (auto hook = std::exchange(during_open, nullptr); hook && !hook()) return fail("the bundle failed its checks");
          if (open_fails) return fail("Not a Quorex Workspace Folder (metadata.db not found)");
          // Counted after both failure checks, so openings refused by the hook or by open_fails do
          // not add to opens.
          ++opens;
          auto db = sqlite::Database::open(fs::path(descriptor.storageRoot) / "metadata.db", {.create = true});
          if (!db) return fail(db.error().message);
          if (auto made = db->execute("CREATE TABLE IF NOT EXISTS t(x)"); !made) return fail(made.error().message);
          // Local bundles are switched to WAL, which lets a second connection read while the first
          // one is held. Portable bundles keep the default journal, and so their reads have to
          // queue.
          if (!is_portable(descriptor)) {
            if (auto wal = db->execute("PRAGMA journal_mode = WAL"); !wal) return fail(wal.error().message);
          }
          return std::move(*db);
        },
        .prepare = [](const WorkspaceDescriptor&, sqlite::Database&) -> Status { return {}; },
        .open_reader = [this](const WorkspaceDescriptor& descriptor) -> Result<sqlite::Database> {
          ++reader_opens;
          // Opens an existing file read-only and creates no table, so the main connection must
          // have been opened once before.
          auto db = sqlite::Database::open(fs::path(descriptor.storageRoot) / "metadata.db", {.read_only = true});
          if (!db) return fail(db.error().message);
          return std::move(*db);
        },
    };
  }
};

class WorkspaceRuntimeTest : public ::testing::Test {
 protected:
  WorkspaceRuntimeTest() {
    // The steps are the same whatever string is passed in. The clock lambda reads clock_now at
    // each call, so a test moves time by changing that member.
    access = std::make_shared<WorkspaceAccess>(
        WorkspaceAccess::StoreParts{}, store.callbacks(), [this](const std::string&) { return store.steps(); },
        [this] { return clock_now; });
  }

  // Creates the folder and registers its descriptor, but no database; metadata.db appears at the
  // first opening. The default mode is portable, so tests that need WAL must pass another one.
  WorkspaceDescriptor make_workspace(const std::string& name, const std::string& id,
                                     const std::string& mode = "portable") {
    const fs::path root = dir.path() / name;
    fs::create_directories(root / ".quorex");
    WorkspaceDescriptor descriptor{id, root.string(), mode, (root / ".quorex").string()};
    store.add(descriptor);
    return descriptor;
  }

  static Status insert(sqlite::Database& db) {
    auto ran = db.run("INSERT INTO t VALUES (1)");
    if (!ran) return fail(ran.error().message);
    return {};
  }

  testing::HomeEnv env;
  testing::TempDir dir;
  // Declared before access, and so destroyed after it: members are destroyed in reverse order, and
  // access holds callbacks that point into this store.
  FakeStore store;
  std::chrono::steady_clock::time_point clock_now{};
  std::shared_ptr<WorkspaceAccess> access;
};

// A trailing slash, "..", "." and a symlink must all lead to the same runtime object. Five reads
// through five spellings then leave the opening count at one.
TEST_F(WorkspaceRuntimeTest, EverySpellingOfOneFolderSharesOneRuntimeAndConnection) {
  const WorkspaceDescriptor a = make_workspace("Alpha", kIdA);
  fs::create_directory(dir.path() / "sub");
  fs::create_directory_symlink(a.rootPath, dir.path() / "link");
  const std::vector<std::string> spellings{a.rootPath, a.rootPath + "/", (dir.path() / "sub" / ".." / "Alpha").string(),
                                           (dir.path() / "link").string(), (dir.path() / "." / "Alpha").string()};
  auto first = acquire_workspace_runtime(*access, spellings[0]);
  ASSERT_TRUE(first) << first.error();
  for (const std::string& spelling : spellings) {
    auto again = acquire_workspace_runtime(*access, spelling);
    ASSERT_TRUE(again) << spelling << ": " << again.error();
    EXPECT_EQ(again->get(), first->get()) << spelling;
    ASSERT_TRUE(with_workspace_reader(*access, spelling, [](sqlite::Database&, const WorkspaceDescriptor&) -> Status {
      return {};
    }));
  }
  EXPECT_EQ(store.opens, 1);
  EXPECT_EQ(access->open_runtime_count(), 1u);
  // Letter case is part of the name on Linux: another folder.
  EXPECT_EQ(acquire_workspace_runtime(*access, (dir.path() / "alpha").string()).error(),
            "Not a Quorex Workspace Folder (descriptor not found)");
}

TEST_F(WorkspaceRuntimeTest, RuntimeKeys) {
  fs::create_directory(dir.path() / "real");
  fs::create_directory_symlink(dir.path() / "real", dir.path() / "via");
  // The temporary folder may itself lie behind a symlink, so expected keys are built from its
  // canonical path.
  const std::string canonical = fs::canonical(dir.path()).string();
  struct Case {
    std::string path;
    std::string key;
  };
  // An existing path is resolved in full. If just the last part is missing, the parent is resolved
  // and the trailing slash dropped. If the parent is missing as well, the text stays as given,
  // slash included. A byte that is not valid UTF-8 becomes U+FFFD, written as EF BF BD.
  const std::vector<Case> cases{
      {(dir.path() / "via").string(), canonical + "/real"},
      {(dir.path() / "via" / "Missing").string() + "/", canonical + "/real/Missing"},
      {"/no/such/parent/Name/", "/no/such/parent/Name/"},
      {std::string("/no/such/\xff"), "/no/such/\xef\xbf\xbd"},
  };
  for (const Case& c : cases) EXPECT_EQ(workspace_runtime_key(c.path), c.key) << c.path;
}

// A failed lookup must leave no runtime behind, otherwise wrong paths would add entries to the
// table of open runtimes.
TEST_F(WorkspaceRuntimeTest, UnknownPathsAndIdsRegisterNothing) {
  EXPECT_EQ(acquire_workspace_runtime(*access, dir.path().string()).error(),
            "Not a Quorex Workspace Folder (descriptor not found)");
  EXPECT_EQ(acquire_workspace_runtime_by_id(*access, kIdB).error(), std::string("Workspace '") + kIdB + "' is not registered");
  EXPECT_EQ(access->open_runtime_count(), 0u);
}

TEST_F(WorkspaceRuntimeTest, ABodyThatThrowsPoisonsWriterForThatWorkspaceOnly) {
  const WorkspaceDescriptor a = make_workspace("A", kIdA);
  const WorkspaceDescriptor b = make_workspace("B", kIdB);
  {
    // Built before: a cached snapshot is not answered past the poisoned writer either.
    auto runtime = acquire_workspace_runtime(*access, a.rootPath);
    ASSERT_TRUE(runtime && open_workspace_handle(**runtime, access->store()));
  }
  // The exception has to reach the caller unchanged, and leaving the body this way is what poisons
  // the writer lock.
  EXPECT_THROW((void)with_workspace_writer(*access, a.rootPath, WorkspaceChangeKind::Catalog,
                                           [](sqlite::Database&, const WorkspaceDescriptor&) -> Status {
                                             throw std::runtime_error("body failed");
                                           }),
               std::runtime_error);
  // Two rounds show that the poison stays: the first refused call does not clear it.
  for (int i = 0; i < 2; ++i) {
    auto again = with_workspace_writer(*access, a.rootPath, WorkspaceChangeKind::Catalog,
                                       [](sqlite::Database& db, const WorkspaceDescriptor&) { return insert(db); });
    EXPECT_EQ(again.error(), "Workspace runtime writer lock was poisoned");
    auto runtime = acquire_workspace_runtime(*access, a.rootPath);
    ASSERT_TRUE(runtime);
    EXPECT_EQ(open_workspace_handle(**runtime, access->store()).error(), "Workspace runtime writer lock was poisoned");
  }
  // Readers only need the connection lock, which recovers by itself.
  EXPECT_TRUE(with_workspace_reader(*access, a.rootPath, [](sqlite::Database& db, const WorkspaceDescriptor&) -> Status {
    return db.execute("SELECT 1") ? Status{} : fail("read failed");
  }));
  // Workspace B has its own runtime and so its own writer lock, which the failure in A does not
  // touch.
  EXPECT_TRUE(with_workspace_writer(*access, b.rootPath, WorkspaceChangeKind::Catalog,
                                    [](sqlite::Database& db, const WorkspaceDescriptor&) { return insert(db); }));
}

// Four writers share workspace A and one uses B. The first A writer keeps its lock until B is
// done, which can succeed only if the two workspaces do not share a lock.
TEST_F(WorkspaceRuntimeTest, WritersOfOneWorkspaceSerialiseAndOfTwoRunInParallel) {
  const WorkspaceDescriptor a = make_workspace("A", kIdA);
  const WorkspaceDescriptor b = make_workspace("B", kIdB);
  std::atomic<int> inside_a{0};
  std::atomic<int> most_inside_a{0};
  std::promise<void> a_holding;
  std::promise<void> b_wrote;
  std::future<void> b_done = b_wrote.get_future();
  std::atomic<bool> b_finished_while_a_held{false};
  std::atomic<bool> first_claimed{false};
  auto slow_a = [&](sqlite::Database& db, const WorkspaceDescriptor&) -> Status {
    const int now = ++inside_a;
    most_inside_a = std::max(most_inside_a.load(), now);
    // The exchange returns false to exactly one caller. That thread alone sets the promise, since
    // setting it twice would throw.
    if (!first_claimed.exchange(true)) {
      // The first writer of A holds its lock until B's writer has finished (or gives up).
      a_holding.set_value();
      // The wait has a limit, so if B were blocked by A the test would fail after ten seconds
      // instead of hanging.
      b_finished_while_a_held = b_done.wait_for(10s) == std::future_status::ready;
    } else {
      // Keeps the later writers inside for a moment, so that an overlap would show up in
      // most_inside_a.
      std::this_thread::sleep_for(5ms);
    }
    --inside_a;
    return insert(db);
  };
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&] { EXPECT_TRUE(with_workspace_writer(*access, a.rootPath, WorkspaceChangeKind::Catalog, slow_a)); });
  }
  threads.emplace_back([&] {
    // B starts once A is known to hold its lock; without this wait B could finish first and prove
    // nothing.
    a_holding.get_future().wait();
    EXPECT_TRUE(with_workspace_writer(*access, b.rootPath, WorkspaceChangeKind::Catalog,
                                      [](sqlite::Database& db, const WorkspaceDescriptor&) { return insert(db); }));
    b_wrote.set_value();
  });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(most_inside_a, 1);
  EXPECT_TRUE(b_finished_while_a_held);
  auto runtime = acquire_workspace_runtime(*access, a.rootPath);
  // The catalog revision starts at 1 and each of the four A writers raises it by one, giving 5.
  // B's write counts in its own runtime.
  EXPECT_EQ(read_workspace_revisions(**runtime)->catalog, 5u);
}

TEST_F(WorkspaceRuntimeTest, ABuiltSnapshotIsAnsweredWhileAWriterHoldsOnAndAChangeRebuildsItAfter) {
  const WorkspaceDescriptor a = make_workspace("A", kIdA);
  auto runtime = acquire_workspace_runtime(*access, a.rootPath);
  ASSERT_TRUE(runtime);
  auto built = open_workspace_handle(**runtime, access->store());
  ASSERT_TRUE(built) << built.error();
  // The lock is taken on the test thread, so the reads run through async; a read that waits for
  // the writer would otherwise block the test itself.
  auto writing = (*runtime)->writer.lock();
  ASSERT_TRUE(writing);
  auto read = std::async(std::launch::async, [&] { return open_workspace_handle(**runtime, access->store()); });
  const bool answered = read.wait_for(10s) == std::future_status::ready;
  // The future from async waits in its destructor, and it is destroyed before the lock guard.
  // Without this release a failed assertion on the next line would hang the test.
  if (!answered) writing->release();
  ASSERT_TRUE(answered);
  EXPECT_EQ(read.get()->get(), built->get());
  // A change the writer records drops it: the next read waits for the writer and builds anew.
  ASSERT_TRUE(record_workspace_change(**runtime, WorkspaceChangeKind::Catalog));
  auto after = std::async(std::launch::async, [&] { return open_workspace_handle(**runtime, access->store()); });
  // With the cached snapshot dropped, the read must still be waiting for the writer after 50 ms.
  EXPECT_EQ(after.wait_for(50ms), std::future_status::timeout);
  writing->release();
  auto rebuilt = after.get();
  ASSERT_TRUE(rebuilt) << rebuilt.error();
  EXPECT_NE(rebuilt->get(), built->get());
}

// Starting from 1 everywhere, a change raises the snapshot revision together with the one for its
// kind: Schema gives 2, 2, 1, 1, 1 in the order of the tie below. Snapshot raises the first alone,
// and All raises the five.
TEST_F(WorkspaceRuntimeTest, EachKindRaisesItsRevisionsAndTheSnapshotReloadsOnce) {
  const WorkspaceDescriptor a = make_workspace("A", kIdA);
  struct Case {
    WorkspaceChangeKind kind;
    WorkspaceRevisions after;
  };
  const std::vector<Case> cases{
      {WorkspaceChangeKind::Snapshot, {2, 1, 1, 1, 1}}, {WorkspaceChangeKind::Schema, {2, 2, 1, 1, 1}},
      {WorkspaceChangeKind::Properties, {2, 1, 2, 1, 1}}, {WorkspaceChangeKind::Catalog, {2, 1, 1, 2, 1}},
      {WorkspaceChangeKind::Notes, {2, 1, 1, 1, 2}},     {WorkspaceChangeKind::All, {2, 2, 2, 2, 2}},
  };
  for (const Case& c : cases) {
    // A fresh runtime for each case resets the revisions to 1. It is built directly, without the
    // access table, so the cases cannot affect one another.
    WorkspaceRuntime runtime(a, store.steps(), [] { return std::chrono::steady_clock::time_point{}; });
    auto first = open_workspace_handle(runtime, access->store());
    ASSERT_TRUE(first) << first.error();
    EXPECT_EQ(open_workspace_handle(runtime, access->store())->get(), first->get());
    ASSERT_TRUE(record_workspace_change(runtime, c.kind));
    const WorkspaceRevisions r = *read_workspace_revisions(runtime);
    EXPECT_EQ(std::tie(r.snapshot, r.schema, r.properties, r.catalog, r.notes),
              std::tie(c.after.snapshot, c.after.schema, c.after.properties, c.after.catalog, c.after.notes))
        << static_cast<int>(c.kind);
    const int builds = store.builds;
    auto reloaded = open_workspace_handle(runtime, access->store());
    ASSERT_TRUE(reloaded);
    EXPECT_NE(reloaded->get(), first->get());
    EXPECT_EQ((*reloaded)->revisions.snapshot, 2u);
    (void)open_workspace_handle(runtime, access->store());
    // Two opens after the change may cost one build: the first rebuilds the snapshot, the second
    // takes it from the cache.
    EXPECT_EQ(store.builds, builds + 1);
  }
}

// A body that fails before touching a row leaves the catalog revision at 1. One that inserts a row
// and then fails raises it to 2, because cached snapshots may no longer match the data.
TEST_F(WorkspaceRuntimeTest, AWriterThatFailsAfterChangingRowsStillRecordsItsKind) {
  const WorkspaceDescriptor a = make_workspace("A", kIdA);
  auto runtime = *acquire_workspace_runtime(*access, a.rootPath);
  auto nothing = with_runtime_writer(*runtime, WorkspaceChangeKind::Catalog,
                                     [](sqlite::Database&, const WorkspaceDescriptor&) -> Status { return fail("refused"); });
  EXPECT_EQ(nothing.error(), "refused");
  EXPECT_EQ(read_workspace_revisions(*runtime)->catalog, 1u);
  auto half = with_runtime_writer(*runtime, WorkspaceChangeKind::Catalog,
                                  [](sqlite::Database& db, const WorkspaceDescriptor&) -> Status {
                                    // Returns early if the insert itself fails, so reaching the
                                    // second failure means that a row was written.
                                    QX_TRY_VOID(insert(db));
                                    return fail("second step failed");
                                  });
  EXPECT_EQ(half.error(), "second step failed");
  EXPECT_EQ(read_workspace_revisions(*runtime)->catalog, 2u);
}

TEST_F(WorkspaceRuntimeTest, AMovedWorkspaceFoundByIdGetsItsNewDescriptorAndConnection) {
  WorkspaceDescriptor a = make_workspace("A", kIdA);
  auto runtime = *acquire_workspace_runtime(*access, a.rootPath);
  ASSERT_TRUE(open_workspace_handle(*runtime, access->store()));
  EXPECT_EQ(store.opens, 1);

  const fs::path moved = dir.path() / "Moved";
  fs::rename(a.rootPath, moved);
  {
    std::scoped_lock lock(store.mutex);
    // The entry is keyed by the old root, so add() alone would leave it in place and the old path
    // would still resolve.
    store.by_root.clear();
  }
  a.rootPath = moved.string();
  a.storageRoot = (moved / ".quorex").string();
  store.add(a);

  auto again = acquire_workspace_runtime_by_id(*access, kIdA);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->get(), runtime.get());  // already registered under its id
  // Passing the changed descriptor for a known id updates the existing runtime. It raises the five
  // revisions from 1 to 2 and moves the generation to 2, so neither the old snapshot nor the old
  // connection is used again.
  ASSERT_TRUE(get_or_create_workspace_runtime(*access, a));
  const WorkspaceRevisions r = *read_workspace_revisions(*runtime);
  EXPECT_EQ(std::tie(r.snapshot, r.schema, r.properties, r.catalog, r.notes), std::make_tuple(2u, 2u, 2u, 2u, 2u));
  EXPECT_EQ(touch_workspace_runtime(*runtime)->generation, 2u);
  auto snapshot = open_workspace_handle(*runtime, access->store());
  ASSERT_TRUE(snapshot) << snapshot.error();
  EXPECT_EQ((*snapshot)->descriptor.rootPath, moved.string());
  // One opening for the old location and one for the new: the new generation needs a connection of
  // its own.
  EXPECT_EQ(store.opens, 2);
  // The old root no longer leads to it; the new one does.
  EXPECT_FALSE(acquire_workspace_runtime(*access, (dir.path() / "A").string()));
  EXPECT_EQ(acquire_workspace_runtime(*access, moved.string())->get(), runtime.get());

  // An equal descriptor changes nothing but the last use.
  clock_now += 5s;
  ASSERT_TRUE(get_or_create_workspace_runtime(*access, a));
  EXPECT_EQ(read_workspace_revisions(*runtime)->snapshot, 2u);
  // The state is read through with_state, and the last use equals the hand-moved clock, which
  // shows that the call was recorded although the revisions stayed the same.
  EXPECT_EQ(runtime->with_state([](WorkspaceRuntime::State& s) { return s.last_used; }).value(), clock_now);
  EXPECT_EQ(open_workspace_handle(*runtime, access->store())->get(), snapshot->get());
}

TEST_F(WorkspaceRuntimeTest, AFailedOpenLeavesTheSlotEmptyAndIsTriedAgain) {
  const WorkspaceDescriptor a = make_workspace("A", kIdA);
  store.open_fails = true;
  auto failed = with_workspace_reader(*access, a.rootPath, [](sqlite::Database&, const WorkspaceDescriptor&) -> Status {
    // The body must not be called when there is no connection to give it, so reaching this point
    // is itself a failure.
    ADD_FAILURE() << "the body ran without a connection";
    return {};
  });
  EXPECT_EQ(failed.error(), "Not a Quorex Workspace Folder (metadata.db not found)");
  // Getting the runtime still works while openings fail; the connection is opened later, when
  // something needs it.
  auto runtime = *acquire_workspace_runtime(*access, a.rootPath);
  EXPECT_EQ(open_workspace_handle(*runtime, access->store()).error(),
            "Not a Quorex Workspace Folder (metadata.db not found)");
  EXPECT_EQ(runtime->with_state([](WorkspaceRuntime::State& s) { return s.last_load_error; }).value(),
            std::optional<std::string>("Not a Quorex Workspace Folder (metadata.db not found)"));
  store.open_fails = false;
  EXPECT_TRUE(open_workspace_handle(*runtime, access->store()));
  // A successful load clears the stored error, so a runtime that has recovered does not keep
  // reporting the old failure.
  EXPECT_EQ(runtime->with_state([](WorkspaceRuntime::State& s) { return s.last_load_error; }).value(), std::nullopt);
  EXPECT_EQ(store.opens, 1);
}

// A read that need not queue goes beside the connection's holder on the second connection of a
// WAL bundle, seeing what was committed, but only once the connection passed its checks in that
// generation: while it is being opened the read waits, and an opening that fails lets it go on to
// the connection itself. A portable bundle's read always queues.
TEST_F(WorkspaceRuntimeTest, AnUnqueuedReadGoesBesideTheHolderOnceTheConnectionPassedItsChecks) {
  // The "local" mode makes the fake opening step switch on WAL, which the reads beside the holder
  // depend on.
  const WorkspaceDescriptor a = make_workspace("A", kIdA, "local");
  auto runtime = *acquire_workspace_runtime(*access, a.rootPath);
  // Returns the committed row count through an unqueued read. The same lambda runs on the test
  // thread and on worker threads, so its result also tells whether a read saw the insert made
  // below.
  const auto count = [&] {
    return with_runtime_unqueued_reader(*runtime, [](sqlite::Database& db, const WorkspaceDescriptor&) -> Result<std::int64_t> {
      auto n = db.query_row<std::int64_t>("SELECT count(*) FROM t");
      if (!n) return fail(n.error().message);
      return std::get<0>(*n);
    });
  };
  EXPECT_EQ(count().value(), 0);
  EXPECT_EQ(store.reader_opens, 0);  // the free connection itself

  // Held by a writer that committed a row; the read is answered while it holds on.
  const auto touched = *touch_workspace_runtime(*runtime);
  {
    auto held = check_out_workspace_connection(*runtime, touched);
    ASSERT_TRUE(held) << held.error();
    // No transaction is opened around the insert, so SQLite commits it at once and a second
    // connection can see it while the first is still held.
    ASSERT_TRUE(insert(held->db()));
    auto beside = std::async(std::launch::async, count);
    const bool answered = beside.wait_for(5s) == std::future_status::ready;
    // Released before the outcome is checked: if the read did wait for the holder, it can now
    // finish and get() will not block forever.
    held->release();
    EXPECT_TRUE(answered) << "the read waited for the holder";
    EXPECT_EQ(beside.get().value(), 1);
    EXPECT_EQ(store.reader_opens, 1);
  }

  // Being opened again: the read waits for the checks, then goes beside the holder.
  close_workspace_connection(*runtime);
  // One promise reports that the opening has begun, the other lets it go on. Together they hold
  // the runtime in the middle of an opening for as long as the test needs.
  std::promise<void> opening, proceed;
  auto proceeding = proceed.get_future().share();
  store.during_open = [&] {
    opening.set_value();
    proceeding.wait();
    return true;
  };
  std::promise<void> let_go;
  // Keeps the connection checked out after the opening succeeds, so a later answer must have come
  // from the second connection.
  auto holder = std::async(std::launch::async, [&] {
    auto held = check_out_workspace_connection(*runtime, touched);
    EXPECT_TRUE(held) << held.error();
    let_go.get_future().wait();
  });
  // Waits until the hook is running, so the read below is sure to arrive during the opening.
  opening.get_future().wait();
  auto waiting = std::async(std::launch::async, count);
  EXPECT_EQ(waiting.wait_for(100ms), std::future_status::timeout) << "read before the connection's checks";
  proceed.set_value();
  const bool answered = waiting.wait_for(5s) == std::future_status::ready;
  // Set whatever the outcome was, because the holder thread waits for it and the test could not
  // end otherwise.
  let_go.set_value();
  holder.get();
  EXPECT_TRUE(answered) << "the read waited for the holder";
  EXPECT_EQ(waiting.get().value(), 1);
  // The reopening also renewed the reader connection, so the count rises from 1 to 2.
  EXPECT_EQ(store.reader_opens, 2);

  // An opening that fails: the read waiting for it opens the connection itself.
  close_workspace_connection(*runtime);
  std::promise<void> failing_opening, failing_proceed;
  auto failing_proceeding = failing_proceed.get_future().share();
  store.during_open = [&] {
    failing_opening.set_value();
    failing_proceeding.wait();
    return false;
  };
  auto failing = std::async(std::launch::async, [&] {
    return check_out_workspace_connection(*runtime, touched).has_value();
  });
  failing_opening.get_future().wait();
  auto after = std::async(std::launch::async, count);
  EXPECT_EQ(after.wait_for(100ms), std::future_status::timeout) << "read before the connection's checks";
  failing_proceed.set_value();
  // The hook returned false, so this checkout fails; the waiting read must then make its own
  // attempt, for which the hook is already used up.
  EXPECT_FALSE(failing.get());
  ASSERT_EQ(after.wait_for(5s), std::future_status::ready) << "the read was not woken by the failed opening";
  EXPECT_EQ(after.get().value(), 1);
  // Still 2: the read was served by the main connection it opened itself, not by a second one.
  EXPECT_EQ(store.reader_opens, 2);

  // A portable bundle: the read queues behind the holder.
  const WorkspaceDescriptor b = make_workspace("B", kIdB);
  auto portable = *acquire_workspace_runtime(*access, b.rootPath);
  const auto touched_b = *touch_workspace_runtime(*portable);
  auto held_b = check_out_workspace_connection(*portable, touched_b);
  ASSERT_TRUE(held_b) << held_b.error();
  auto queued = std::async(std::launch::async, [&] {
    return with_runtime_unqueued_reader(*portable, [](sqlite::Database&, const WorkspaceDescriptor&) -> Status { return {}; });
  });
  // In portable mode the read must still be waiting after 100 ms although the connection is open
  // and checked.
  EXPECT_EQ(queued.wait_for(100ms), std::future_status::timeout);
  held_b->release();
  EXPECT_TRUE(queued.get());
  EXPECT_EQ(store.reader_opens, 2);
}

// An exception may leave the connection in an unknown state, so it is not used again: the first
// reader opens it, the second opens a new one, and the count is 2. The writer lock is not
// involved, so nothing stays poisoned.
TEST_F(WorkspaceRuntimeTest, AReaderThatThrowsMakesTheNextCheckoutReopen) {
  const WorkspaceDescriptor a = make_workspace("A", kIdA);
  auto runtime = *acquire_workspace_runtime(*access, a.rootPath);
  EXPECT_THROW((void)with_runtime_reader(*runtime, [](sqlite::Database&, const WorkspaceDescriptor&) -> Status {
                 throw std::runtime_error("reader failed");
               }),
               std::runtime_error);
  EXPECT_TRUE(with_runtime_reader(*runtime, [](sqlite::Database&, const WorkspaceDescriptor&) -> Status { return {}; }));
  EXPECT_EQ(store.opens, 2);
}

TEST_F(WorkspaceRuntimeTest, ASnapshotOvertakenByChangesIsBuiltAgainAndAtMostEightTimes) {
  const WorkspaceDescriptor a = make_workspace("A", kIdA);
  auto runtime = *acquire_workspace_runtime(*access, a.rootPath);
  int changes_left = 1;
  store.during_build = [&] {
    // Each build uses up one change until the counter reaches zero. With a start of 1, the first
    // build is overtaken and the second is not, which gives two builds and catalog revision 2.
    if (changes_left-- > 0) (void)record_workspace_change(*runtime, WorkspaceChangeKind::Catalog);
  };
  auto once = open_workspace_handle(*runtime, access->store());
  ASSERT_TRUE(once);
  EXPECT_EQ(store.builds, 2);
  EXPECT_EQ((*once)->revisions.catalog, 2u);

  // Drops the cached snapshot; without this change the next open would return it and build
  // nothing.
  ASSERT_TRUE(record_workspace_change(*runtime, WorkspaceChangeKind::Catalog));
  changes_left = 1000;
  store.builds = 0;
  auto bounded = open_workspace_handle(*runtime, access->store());
  ASSERT_TRUE(bounded);
  // With changes arriving during every build, the loop stops after eight and returns the last
  // result. That snapshot is already out of date, so it is handed to the caller but not cached.
  EXPECT_EQ(store.builds, 8);
  store.during_build = nullptr;
  EXPECT_NE(open_workspace_handle(*runtime, access->store())->get(), bounded->get());  // it was not cached
}

TEST_F(WorkspaceRuntimeTest, TakingWriterUnderTheFolderStoreLockStopsACheckingBuild) {
  const WorkspaceDescriptor a = make_workspace("A", kIdA);
  auto runtime = *acquire_workspace_runtime(*access, a.rootPath);
  // A separate lock object of the store's type is enough here, because the check concerns the kind
  // of lock a thread holds.
  ProfileStoreLock folder_store_lock("Folder Store lock is poisoned");
  // In the right order nothing happens.
  ASSERT_TRUE(with_runtime_writer(*runtime, WorkspaceChangeKind::Catalog,
                                  [&](sqlite::Database&, const WorkspaceDescriptor&) -> Status {
                                    // Writer first, then the store lock, is the permitted order,
                                    // so this must pass with the checks switched on.
                                    return folder_store_lock.with([](ProfileStore&) {});
                                  }));
  // EXPECT_DEATH runs the statement in a child process, so the abort and the locks held at that
  // moment do not affect this test.
  EXPECT_DEATH((void)folder_store_lock.with([&](ProfileStore&) {
    (void)with_runtime_writer(*runtime, WorkspaceChangeKind::Catalog,
                              [](sqlite::Database&, const WorkspaceDescriptor&) -> Status { return {}; });
  }),
               "Lock order violated: a workspace writer or connection lock was requested while holding the Folder Store lock");
  // A reader takes the connection lock, which falls under the same rule as the writer lock.
  EXPECT_DEATH((void)folder_store_lock.with([&](ProfileStore&) {
    (void)with_runtime_reader(*runtime, [](sqlite::Database&, const WorkspaceDescriptor&) -> Status { return {}; });
  }),
               "Lock order violated");
}

}  // namespace
}  // namespace quorex::folder_store
