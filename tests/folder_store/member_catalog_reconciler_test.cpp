#include "folder_store/member_catalog_reconciler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "folder_store/folder_availability.h"
#include "folder_store/registered_folders.h"
#include "support/home_env.h"
#include "support/recording_sink.h"

namespace quorex::folder_store {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A reconcile run that answers what a test tells it, and can be held at its start until the
// test lets it go.
class FakeRuns {
 public:
  // Answers given in turn for one path; the last one repeats. A path without any answers
  // succeeds with nothing changed.
  void answer(const std::string& path, std::vector<Result<MemberCatalogReconcileReport>> answers) {
    std::scoped_lock lock(mutex_);
    // Replaces the answers but leaves the served count alone. A path that has already run twice
    // therefore starts at index 2 of a new list, or at its last entry if the list is shorter.
    answers_[path] = std::move(answers);
  }
  void hold(const std::string& path) {
    // A hold is checked once, after a run has been recorded, so set it before the path is queued.
    // A run that is past the check is not stopped.
    std::scoped_lock lock(mutex_);
    held_.insert(path);
  }
  void release(const std::string& path) {
    std::scoped_lock lock(mutex_);
    held_.erase(path);
    // Held runs of different paths share one condition variable, so all of them are woken and each
    // checks whether its own path is still held.
    changed_.notify_all();
  }
  void throw_for(const std::string& path) {
    std::scoped_lock lock(mutex_);
    throwing_.insert(path);
  }

  // Records the path and start time before it blocks, so wait_for_runs also sees runs that are
  // still held. The wait gives up the mutex, which lets a second worker enter and lets the test
  // call the other methods meanwhile. A throwing path throws after its hold has ended, not before.
  Result<MemberCatalogReconcileReport> operator()(const std::string& path) {
    std::unique_lock lock(mutex_);
    runs_.push_back(path);
    times_.push_back(Clock::now());
    changed_.notify_all();
    changed_.wait(lock, [&] { return !held_.contains(path); });
    if (throwing_.contains(path)) throw std::runtime_error("run failed");
    auto& answers = answers_[path];
    // Takes an index and counts the call in one step. With two answers, calls one to four use
    // indices 0, 1, 1 and 1. The test for an empty list keeps size() - 1 from wrapping round to a
    // huge number.
    std::size_t turn = std::min(served_[path]++, answers.empty() ? 0 : answers.size() - 1);
    if (answers.empty()) return MemberCatalogReconcileReport{"w-" + path, 1, {}};
    return answers[turn];
  }

  std::vector<std::string> runs() {
    std::scoped_lock lock(mutex_);
    return runs_;
  }
  std::vector<Clock::time_point> times() {
    std::scoped_lock lock(mutex_);
    return times_;
  }
  // Counts started runs over all paths since construction, so a test must include earlier ones:
  // after two busy runs, the next run is number 3. Returns false when the limit passes first.
  bool wait_for_runs(std::size_t count, std::chrono::milliseconds limit = 5s) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return runs_.size() >= count; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> runs_;
  // Filled together with runs_, so index i in both lists describes the same run.
  std::vector<Clock::time_point> times_;
  std::set<std::string> held_;
  std::set<std::string> throwing_;
  std::map<std::string, std::vector<Result<MemberCatalogReconcileReport>>> answers_;
  std::map<std::string, std::size_t> served_;
};

MemberCatalogReconcileReport report(std::string id, std::uint64_t revision, ReconcileResult result) {
  return {std::move(id), revision, result};
}

// Folds success and failure into one string, so a test can compare either outcome, and its exact
// error text, with a single expectation.
std::string counts(const Result<ReconcileResult>& result) {
  if (!result) return "error: " + result.error();
  return json::to_json(*result).value();
}

// A waiting request on a thread of its own.
class Waiting {
 public:
  // The thread starts here and keeps its own copy of the path, but refers to the reconciler, which
  // must outlive this object.
  Waiting(MemberCatalogReconciler& reconciler, std::string path)
      : thread_([&reconciler, path = std::move(path), this] {
          // The blocking call is made without the mutex, so answer() can still time out and return
          // while the request is waiting.
          auto answer = queue_member_catalog_reconcile(reconciler, path);
          std::scoped_lock lock(mutex_);
          answer_ = counts(answer);
          done_.notify_all();
        }) {}
  ~Waiting() {
    // The thread writes to members of this object, so it has to end before they are destroyed.
    // Destruction therefore blocks until the request has been answered.
    if (thread_.joinable()) thread_.join();
  }
  // Gives an empty optional if no answer came in time. That compares unequal to the expected text,
  // so a late answer shows up as a failed expectation.
  std::optional<std::string> answer(std::chrono::milliseconds limit = 5s) {
    std::unique_lock lock(mutex_);
    done_.wait_for(lock, limit, [&] { return answer_.has_value(); });
    return answer_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  std::optional<std::string> answer_;
  // Declared last because members are built in order of declaration: the mutex, condition variable
  // and answer must exist before the thread that uses them starts.
  std::thread thread_;
};

// Waits until `count` callers wait for the next run of `path`.
bool wait_for_waiters(const MemberCatalogReconciler& reconciler, const std::string& path, std::size_t count) {
  // Polls every 2 ms for up to 5 s. A Waiting object only proves that its thread was created; this
  // shows that the request has reached the queue.
  for (auto until = Clock::now() + 5s; Clock::now() < until; std::this_thread::sleep_for(2ms)) {
    if (reconciler.waiting_for(path) >= count) return true;
  }
  return false;
}

class MemberCatalogReconcilerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = open_folder_store(env.home());
    ASSERT_TRUE(opened) << opened.error().message();
    store = std::move(*opened);
  }

  std::shared_ptr<MemberCatalogReconciler> start(ThreadStarter starter = start_detached_thread) {
    // The run callback captures the fixture and the event sink is passed as a plain pointer, so
    // neither may go away while a worker can still use them.
    return std::make_shared<MemberCatalogReconciler>(MemberCatalogReconciler::Parts{
        .run = [this](const std::string& path) { return runs(path); },
        .profile = store.profile,
        .events = &events,
        .start_thread = std::move(starter),
        .workspace_access = nullptr,
    });
  }

  // Keeps both workers busy until released, so what is queued meanwhile stays queued.
  void occupy_both_workers(MemberCatalogReconciler& reconciler) {
    // Both holds are set before anything is queued, so no worker can slip through. The second path
    // is queued after the first has started, which fixes the start of the run list as busy-1,
    // busy-2.
    runs.hold("busy-1");
    runs.hold("busy-2");
    queue_member_catalog_reconcile_in_background(reconciler, "busy-1");
    ASSERT_TRUE(runs.wait_for_runs(1));
    queue_member_catalog_reconcile_in_background(reconciler, "busy-2");
    ASSERT_TRUE(runs.wait_for_runs(2));
  }

  std::string availability(const std::string& id) {
    // Reads the folder's current location row straight from the database, so the tests see what
    // was stored and not what the reconciler reports. The query gives a tuple of one column, which
    // is unpacked below.
    return with_profile_store(store, [&](ProfileStore& profile) {
             return with_context(profile.connection.query_row<std::string>(
                                     "SELECT availability FROM folder_locations WHERE folder_id = ?1"
                                     " AND location_state = 'current'",
                                     id),
                                 "read");
           })
        .map([](auto row) { return std::get<0>(row); })
        .value();
  }

  testing::HomeEnv env;
  FolderStore store;
  testing::RecordingSink events;
  FakeRuns runs;
};

// Six requests for /w arrive while both workers are held: two in the background, three waiting and
// one more in the background. One run must serve the lot and give the three waiters the same
// answer.
TEST_F(MemberCatalogReconcilerTest, RequestsForOnePathMadeBeforeItRunsShareOneRun) {
  auto reconciler = start();
  occupy_both_workers(*reconciler);
  runs.answer("/w", {report("id", 4, {.active = 3, .indexed = 1})});
  queue_member_catalog_reconcile_in_background(*reconciler, "/w");
  queue_member_catalog_reconcile_in_background(*reconciler, "/w");
  {
    std::vector<std::unique_ptr<Waiting>> waiting;
    for (int i = 0; i < 3; ++i) waiting.push_back(std::make_unique<Waiting>(*reconciler, "/w"));
    // The three callers must be registered before the workers are freed. One that arrived after /w
    // had started would need a run of its own and break the expected list.
    ASSERT_TRUE(wait_for_waiters(*reconciler, "/w", 3));
    queue_member_catalog_reconcile_in_background(*reconciler, "/w");
    runs.release("busy-1");
    runs.release("busy-2");
    for (auto& waiter : waiting) EXPECT_EQ(waiter->answer(), R"({"active":3,"indexed":1,"missing":0,"recovered":0})");
  }
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(runs.runs(), (std::vector<std::string>{"busy-1", "busy-2", "/w"}));
}

// A run let settle starts no sooner than asked, unless asked again without waiting so long; every
// request meanwhile shares it.
TEST_F(MemberCatalogReconcilerTest, ARunLetSettleWaitsUnlessAskedSoonerAndIsShared) {
  enum class Then { Nothing, SettleAgain, InBackground, Waiting };
  struct Case {
    const char* name;
    std::chrono::milliseconds settle;
    Then then;
    bool waits_out_settle;
  };
  // The cases that ask sooner settle for 60 s, far beyond the 10 s limit on the first run below,
  // so a run that still waited out its settle time would fail the test.
  for (const Case& c : {Case{"settled alone", 300ms, Then::Nothing, true},
                        Case{"asked to settle again", 300ms, Then::SettleAgain, true},
                        Case{"asked again in the background", 60s, Then::InBackground, false},
                        Case{"waited for", 60s, Then::Waiting, false}}) {
    SCOPED_TRACE(c.name);
    // Each case uses the path /w, so it gets its own run list; otherwise runs of earlier cases
    // would be counted too.
    FakeRuns fresh;
    auto reconciler = std::make_shared<MemberCatalogReconciler>(MemberCatalogReconciler::Parts{
        .run = [&fresh](const std::string& path) { return fresh(path); },
        .profile = store.profile,
        .events = &events,
        .workspace_access = nullptr,
    });
    // Taken before the request is queued, so the measured gap can't come out shorter than the
    // settle time the reconciler kept.
    const auto asked = Clock::now();
    queue_member_catalog_reconcile_in_background(*reconciler, "/w", c.settle);
    std::optional<Waiting> waiting;
    switch (c.then) {
      case Then::Nothing: break;
      case Then::SettleAgain: queue_member_catalog_reconcile_in_background(*reconciler, "/w", c.settle); break;
      case Then::InBackground: queue_member_catalog_reconcile_in_background(*reconciler, "/w"); break;
      case Then::Waiting: waiting.emplace(*reconciler, "/w"); break;
    }
    ASSERT_TRUE(fresh.wait_for_runs(1, 10s));
    if (waiting) EXPECT_EQ(waiting->answer(), R"({"active":0,"indexed":0,"missing":0,"recovered":0})");
    EXPECT_EQ(fresh.times().front() - asked >= c.settle, c.waits_out_settle);
    // Where the settle time was waited out, sleeps for one more such period plus 100 ms. A second
    // request that had wrongly kept its own timer would have run by then.
    std::this_thread::sleep_for(c.waits_out_settle ? c.settle + 100ms : 100ms);
    EXPECT_EQ(fresh.runs(), std::vector<std::string>{"/w"});
    // The run callback refers to `fresh`, which ends with this iteration, so the reconciler is
    // shut down first.
    reconciler->shutdown();
  }
}

TEST_F(MemberCatalogReconcilerTest, AWaitingRequestMovesItsPathToTheFront) {
  auto reconciler = start();
  occupy_both_workers(*reconciler);
  for (const char* path : {"/a", "/b", "/c"}) queue_member_catalog_reconcile_in_background(*reconciler, path);
  runs.answer("/c", {report("c", 9, {.active = 1})});
  Waiting waiting(*reconciler, "/c");
  ASSERT_TRUE(wait_for_waiters(*reconciler, "/c", 1));
  // Frees one worker and keeps the other held. A single worker empties the queue in order, so the
  // run list shows the queue order exactly: /c first, then /a and /b.
  runs.release("busy-1");
  ASSERT_TRUE(runs.wait_for_runs(3));
  EXPECT_EQ(waiting.answer(), R"({"active":1,"indexed":0,"missing":0,"recovered":0})");
  ASSERT_TRUE(runs.wait_for_runs(5));
  EXPECT_EQ(runs.runs(), (std::vector<std::string>{"busy-1", "busy-2", "/c", "/a", "/b"}));
  runs.release("busy-2");
}

// The second caller arrives when a run has already begun, so that run's answer is not given to it.
// It shares one follow-up run with the two background requests: the first caller sees active 1,
// the second active 2.
TEST_F(MemberCatalogReconcilerTest, ARequestDuringARunIsServedByOneMoreRun) {
  auto reconciler = start();
  runs.answer("/w", {report("w", 1, {.active = 1}), report("w", 2, {.active = 2})});
  runs.hold("/w");
  Waiting first(*reconciler, "/w");
  ASSERT_TRUE(runs.wait_for_runs(1));
  Waiting second(*reconciler, "/w");
  // Without this wait the background requests could set off the follow-up run before the second
  // caller had joined it, which would lead to a third run.
  ASSERT_TRUE(wait_for_waiters(*reconciler, "/w", 1));
  queue_member_catalog_reconcile_in_background(*reconciler, "/w");
  queue_member_catalog_reconcile_in_background(*reconciler, "/w");
  runs.release("/w");
  EXPECT_EQ(first.answer(), R"({"active":1,"indexed":0,"missing":0,"recovered":0})");
  EXPECT_EQ(second.answer(), R"({"active":2,"indexed":0,"missing":0,"recovered":0})");
  std::this_thread::sleep_for(150ms);
  EXPECT_EQ(runs.runs(), (std::vector<std::string>{"/w", "/w"}));
}

TEST_F(MemberCatalogReconcilerTest, AFailingBackgroundPathRunsFourTimesThenWaitsForANewRequest) {
  auto reconciler = start();
  runs.answer("/gone", {fail(std::string("Catalog entry is outside the resolved Workspace root"))});
  queue_member_catalog_reconcile_in_background(*reconciler, "/gone");
  ASSERT_TRUE(runs.wait_for_runs(4, 3s));
  // Longer than the largest retry delay of 500 ms, so a fifth run would have shown up by now.
  std::this_thread::sleep_for(800ms);
  const auto times = runs.times();
  ASSERT_EQ(times.size(), 4u);
  const std::vector<std::chrono::milliseconds> delays{100ms, 250ms, 500ms};
  // Four runs have three gaps, of at least 100, 250 and 500 ms. Just the lower bounds are checked,
  // since a busy machine may start a run late.
  for (std::size_t i = 0; i < delays.size(); ++i) EXPECT_GE(times[i + 1] - times[i], delays[i]) << i;

  // A new request starts again from the first delay.
  queue_member_catalog_reconcile_in_background(*reconciler, "/gone");
  ASSERT_TRUE(runs.wait_for_runs(6, 2s));
  // Run 5 answers the new request and run 6 is its first retry. A gap under 250 ms shows that the
  // delays began again at 100 ms and did not carry on from the earlier failures.
  EXPECT_LT(runs.times()[5] - runs.times()[4], 250ms);
}

TEST_F(MemberCatalogReconcilerTest, AFailedRunWithAWaiterAnswersItsErrorAndIsNotRetried) {
  auto reconciler = start();
  runs.answer("/gone", {fail(std::string("Not a Quorex Workspace Folder (descriptor not found)"))});
  EXPECT_EQ(counts(queue_member_catalog_reconcile(*reconciler, "/gone")),
            "error: Not a Quorex Workspace Folder (descriptor not found)");
  // Leaves time for the first retry, which a background request would get after 100 ms. The caller
  // already has the error, so no such run may follow.
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(runs.runs().size(), 1u);
}

TEST_F(MemberCatalogReconcilerTest, OnlyAChangedCatalogIsAnnouncedAndEverySuccessRecordsTheFolderAvailable) {
  testing::TempDir folder;
  const std::string root = std::filesystem::canonical(folder.path()).string();
  const std::string id = testing::register_folder(store, root);
  // Starts from unavailable, so that a success has a stored value to change and a failure can be
  // seen to leave it alone.
  ASSERT_TRUE(set_folder_availability(store, root, false, 1));
  auto reconciler = start();

  // A failed run leaves the folder as it was and announces nothing.
  const std::string queued = root + "/.";
  // The queued path spells the registered root with an extra "/.". Availability must still reach
  // the registered folder, while the event below carries the path as queued. The answers are an
  // error, a success without changes and a success with changes, in that order.
  runs.answer(queued, {fail(std::string("unreadable")), report("7d0e", 8, {.active = 2}),
                       report("7d0e", 9, {.active = 2, .indexed = 1, .recovered = 3})});
  EXPECT_EQ(counts(queue_member_catalog_reconcile(*reconciler, queued)), "error: unreadable");
  EXPECT_EQ(availability(id), "unavailable");

  EXPECT_EQ(counts(queue_member_catalog_reconcile(*reconciler, queued)),
            R"({"active":2,"indexed":0,"missing":0,"recovered":0})");
  EXPECT_EQ(availability(id), "available");
  // An active count of 2 with indexed, missing and recovered at zero is no change, so the success
  // updates availability but sends no event.
  EXPECT_TRUE(events.events().empty());

  ASSERT_TRUE(set_folder_availability(store, root, false, 2));
  EXPECT_EQ(counts(queue_member_catalog_reconcile(*reconciler, queued)),
            R"({"active":2,"indexed":1,"missing":0,"recovered":3})");
  EXPECT_EQ(availability(id), "available");
  ASSERT_TRUE(events.wait_for_count(1, 2s));
  EXPECT_EQ(events.events(),
            std::vector<std::string>{"workspace-catalog-reconciled {\"workspaceId\":\"7d0e\",\"rootPath\":\"" + queued +
                                     "\",\"catalogRevision\":9,\"result\":{\"active\":2,\"indexed\":1,\"missing\":0,"
                                     "\"recovered\":3}}"});
}

// Two held paths occupy the two workers, and both runs then throw. No worker is left for /fine, so
// its caller must be released with the same error as the two whose runs threw.
TEST_F(MemberCatalogReconcilerTest, WaitersAreReleasedWhenTheWorkersStop) {
  auto reconciler = start();
  for (const char* path : {"/boom-1", "/boom-2"}) {
    runs.hold(path);
    runs.throw_for(path);
  }
  Waiting first(*reconciler, "/boom-1");
  Waiting second(*reconciler, "/boom-2");
  ASSERT_TRUE(runs.wait_for_runs(2));
  Waiting queued(*reconciler, "/fine");
  ASSERT_TRUE(wait_for_waiters(*reconciler, "/fine", 1));
  runs.release("/boom-1");
  runs.release("/boom-2");
  for (Waiting* waiter : {&first, &second, &queued}) {
    EXPECT_EQ(waiter->answer(), "error: Member catalog reconciliation worker stopped");
  }
  EXPECT_EQ(counts(queue_member_catalog_reconcile(*reconciler, "/fine")),
            "error: Member catalog reconciliation worker stopped");
  auto ran = runs.runs();
  // Either worker may start first, so the paths are compared without order. /fine is absent:
  // neither the queued request nor the later one was run.
  EXPECT_EQ(std::multiset<std::string>(ran.begin(), ran.end()), (std::multiset<std::string>{"/boom-1", "/boom-2"}));
}

TEST_F(MemberCatalogReconcilerTest, ShuttingDownReleasesTheQueuedWaiters) {
  auto reconciler = start();
  occupy_both_workers(*reconciler);
  Waiting queued(*reconciler, "/w");
  ASSERT_TRUE(wait_for_waiters(*reconciler, "/w", 1));
  // Shutdown is called on another thread because it may wait for the held runs, and this thread is
  // the one that releases them.
  std::thread stopping([&] { reconciler->shutdown(); });
  // Gives shutdown time to take effect before the workers are freed; a worker freed earlier could
  // pick up /w and run it.
  std::this_thread::sleep_for(200ms);
  runs.release("busy-1");
  runs.release("busy-2");
  stopping.join();
  EXPECT_EQ(queued.answer(), "error: Member catalog reconciliation worker stopped");
  EXPECT_EQ(runs.runs().size(), 2u);
}

// Fails every start while `refuse` is set, and counts the starts asked for.
struct Starter {
  std::atomic<bool> refuse{true};
  std::atomic<int> asked{0};
  ThreadStarter starter() {
    // The returned function refers to this object, so a Starter is declared before the reconciler
    // that uses it. Refused starts are counted as well.
    return [this](std::function<void()> body) {
      ++asked;
      return !refuse && start_detached_thread(std::move(body));
    };
  }
};

TEST_F(MemberCatalogReconcilerTest, AWorkerThatCannotStartAnswersItsWaiterAndLeavesThePathIdle) {
  Starter threads;
  auto reconciler = start(threads.starter());
  queue_member_catalog_reconcile_in_background(*reconciler, "/b");
  // The refused request must not leave /w marked as queued or running, or the next request for it
  // would wait for a run that nobody starts.
  EXPECT_EQ(counts(queue_member_catalog_reconcile(*reconciler, "/w")), "error: failed to spawn thread");
  threads.refuse = false;
  EXPECT_EQ(counts(queue_member_catalog_reconcile(*reconciler, "/w")),
            R"({"active":0,"indexed":0,"missing":0,"recovered":0})");
  // The background request made while no worker ran is served once one does.
  ASSERT_TRUE(runs.wait_for_runs(2));
  std::this_thread::sleep_for(100ms);
  auto ran = runs.runs();
  EXPECT_EQ(std::multiset<std::string>(ran.begin(), ran.end()), (std::multiset<std::string>{"/b", "/w"}));
}

TEST_F(MemberCatalogReconcilerTest, ARetryThatCannotStartLeavesThePathIdleForTheNextRequest) {
  Starter threads;
  threads.refuse = false;
  auto reconciler = start(threads.starter());
  // Set after the reconciler is built, so its two workers exist and just the retry is refused.
  // That makes three starts asked for.
  threads.refuse = true;
  runs.answer("/gone", {fail(std::string("unreadable"))});
  queue_member_catalog_reconcile_in_background(*reconciler, "/gone");
  ASSERT_TRUE(runs.wait_for_runs(1));
  // The first retry is due after 100 ms, so by now it has been asked for and refused.
  std::this_thread::sleep_for(400ms);
  EXPECT_EQ(runs.runs().size(), 1u);
  EXPECT_EQ(threads.asked, 3);  // two workers and the one retry

  queue_member_catalog_reconcile_in_background(*reconciler, "/gone");
  EXPECT_TRUE(runs.wait_for_runs(2));
}

TEST_F(MemberCatalogReconcilerTest, AvailabilityAnswersWhenTheFolderStoreIsGone) {
  testing::TempDir folder;
  const std::string root = std::filesystem::canonical(folder.path()).string();
  const std::string id = testing::register_folder(store, root);
  EXPECT_TRUE(update_folder_availability(store.profile, root, false));
  EXPECT_EQ(availability(id), "unavailable");
  std::weak_ptr<ProfileStoreLock> gone;
  {
    // Opens a second store on the same home and keeps a weak pointer to its lock. The pointer
    // expires when the store leaves this block, while the fixture's own store stays open.
    auto other = open_folder_store(env.home());
    gone = other->profile;
  }
  EXPECT_EQ(update_folder_availability(gone, root, true).error(), "Folder Store is no longer available");

  ASSERT_TRUE(set_folder_availability(store, root, true, 5));
  std::promise<void> ran;
  mark_folder_unavailable_in_background(store.profile, root, [&](std::function<void()> body) {
    // The body is moved into the thread because the starter's parameter ends when it returns. The
    // promise is kept after the body has finished, so the read below sees its result.
    std::thread([&, body = std::move(body)] {
      body();
      ran.set_value();
    }).detach();
    return true;
  });
  ran.get_future().wait();
  EXPECT_EQ(availability(id), "unavailable");
}

// A runtime that records the order of its steps, fails the step it is told to, and can hold
// its member reconcile until released.
class FakeRuntime final : public MaintainedWorkspace {
 public:
  // The trace and its mutex belong to the caller, so several runtimes can write to one trace. An
  // empty `failing` matches no step, so nothing fails.
  FakeRuntime(std::vector<std::string>& trace, std::mutex& trace_mutex, std::string failing = {})
      : trace_(trace), trace_mutex_(trace_mutex), failing_(std::move(failing)) {}

  Status snapshot_workspace_descriptor() override { return step("snapshot"); }
  Status with_workspace_runtime_lock(std::string_view name, const std::function<void()>& body) override {
    // A refused lock is noted, but the body is not run and no unlock is noted. The trace therefore
    // shows an unlock just for locks that were taken.
    QX_TRY_VOID(step("lock " + std::string(name)));
    body();
    note("unlock " + std::string(name));
    return {};
  }
  Result<std::string> touch_workspace_runtime() override {
    QX_TRY_VOID(step("touch"));
    return std::string("ws");
  }
  Result<WorkspaceMembersReconciled> reconcile_workspace_members() override {
    QX_TRY_VOID(step("reconcile"));
    std::unique_lock lock(hold_mutex_);
    // Stays true once set, so reconciling() tells whether this step was reached, not whether the
    // runtime is still in it.
    reconciling_ = true;
    hold_changed_.notify_all();
    hold_changed_.wait(lock, [&] { return !held_; });
    return WorkspaceMembersReconciled{12, {.active = 1, .missing = 2}};
  }
  Status record_workspace_catalog_change() override { return step("record"); }

  // Takes no lock, so call it before the runtime is handed to a thread.
  void hold() { held_ = true; }
  void release() {
    std::scoped_lock lock(hold_mutex_);
    held_ = false;
    hold_changed_.notify_all();
  }
  bool reconciling(std::chrono::milliseconds limit) {
    std::unique_lock lock(hold_mutex_);
    return hold_changed_.wait_for(lock, limit, [&] { return reconciling_; });
  }

 private:
  void note(const std::string& what) {
    std::scoped_lock lock(trace_mutex_);
    trace_.push_back(what);
  }
  Status step(const std::string& what) {
    note(what);
    if (what == failing_) {
      // Dropping the five characters of "lock " turns "lock writer" into "Workspace runtime writer
      // lock was poisoned".
      if (what.starts_with("lock ")) return fail("Workspace runtime " + what.substr(5) + " lock was poisoned");
      return fail(what + " failed");
    }
    return {};
  }

  std::vector<std::string>& trace_;
  std::mutex& trace_mutex_;
  std::string failing_;
  std::mutex hold_mutex_;
  std::condition_variable hold_changed_;
  bool held_ = false;
  bool reconciling_ = false;
};

TEST(MemberCatalogRun, TakesMaintenanceThenTheGateThenWriterAndReleasesThemInReverse) {
  struct Case {
    std::string failing;
    std::string answer;
    std::vector<std::string> trace;
  };
  // Recording is the last step before the unlocks, so a run that fails there leaves this same
  // trace.
  const std::vector<std::string> whole{"snapshot",  "lock maintenance", "lock writer",       "touch", "reconcile",
                                       "record",    "unlock writer",    "unlock maintenance"};
  // A failing step ends the work, but locks taken before it are still released, writer first. If
  // the writer lock fails, just the maintenance lock is left to release.
  const std::vector<Case> cases{
      {"", "ws 12 {\"active\":1,\"indexed\":0,\"missing\":2,\"recovered\":0}", whole},
      {"snapshot", "snapshot failed", {"snapshot"}},
      {"lock maintenance", "Workspace runtime maintenance lock was poisoned", {"snapshot", "lock maintenance"}},
      {"lock writer",
       "Workspace runtime writer lock was poisoned",
       {"snapshot", "lock maintenance", "lock writer", "unlock maintenance"}},
      {"touch", "touch failed", {"snapshot", "lock maintenance", "lock writer", "touch", "unlock writer",
                                 "unlock maintenance"}},
      {"reconcile", "reconcile failed", {"snapshot", "lock maintenance", "lock writer", "touch", "reconcile",
                                         "unlock writer", "unlock maintenance"}},
      {"record", "record failed", whole},
  };
  for (const auto& c : cases) {
    std::vector<std::string> trace;
    std::mutex trace_mutex;
    FakeRuntime runtime(trace, trace_mutex, c.failing);
    GlobalMaintenanceGate gate;
    auto outcome = run_member_catalog_reconcile(runtime, gate);
    std::string answer = outcome ? outcome->workspace_id + " " + std::to_string(outcome->catalog_revision) + " " +
                                       json::to_json(outcome->result).value()
                                 : outcome.error();
    EXPECT_EQ(answer, c.answer) << c.failing;
    EXPECT_EQ(trace, c.trace) << c.failing;
    // The gate writes nothing to the trace, so its count is checked instead: it must be back at
    // zero after success and after failure.
    EXPECT_EQ(gate.inside(), 0u) << c.failing;
  }
}

TEST(MemberCatalogRun, AThirdMaintenanceRunWaitsAtTheGateUntilOneLeaves) {
  std::vector<std::string> trace;
  std::mutex trace_mutex;
  GlobalMaintenanceGate gate;
  std::vector<std::unique_ptr<FakeRuntime>> runtimes;
  std::vector<std::thread> threads;
  // The runtimes are created and held before a thread starts, since the threads index this vector
  // and it must not grow under them.
  for (int i = 0; i < 3; ++i) {
    runtimes.push_back(std::make_unique<FakeRuntime>(trace, trace_mutex));
    runtimes.back()->hold();
  }
  for (int i = 0; i < 2; ++i) {
    threads.emplace_back([&, i] { (void)run_member_catalog_reconcile(*runtimes[i], gate); });
    EXPECT_TRUE(runtimes[i]->reconciling(2s));
  }
  threads.emplace_back([&] { (void)run_member_catalog_reconcile(*runtimes[2], gate); });
  // Two runs are held inside the gate, so the third must not get as far as its reconcile step.
  // Once the first is released below, it does.
  EXPECT_FALSE(runtimes[2]->reconciling(200ms));
  EXPECT_EQ(gate.inside(), 2u);

  runtimes[0]->release();
  EXPECT_TRUE(runtimes[2]->reconciling(2s));
  runtimes[1]->release();
  runtimes[2]->release();
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(gate.inside(), 0u);
}

TEST(MemberCatalogRun, APathThatIsNoWorkspaceFolderAnswersWorkspaceAccessError) {
  testing::HomeEnv env;
  auto store = open_folder_store(env.home()).value();
  mark_folder_store_ready(store);
  auto access = require_workspace_access(store).value();
  EXPECT_EQ(reconcile_member_catalog(*access, env.root().string()).error(),
            "Not a Quorex Workspace Folder (descriptor not found)");
}

}  // namespace
}  // namespace quorex::folder_store
