// One Workspace's metadata.db under its runtime's writers and the Folder Store's readers at once.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "commands/workspace_data_fixture.h"
#include "core/poison_mutex.h"
#include "folder_store/structured/bundle_page_checks.h"
#include "folder_store/structured/member_note_write_hook.h"
#include "folder_store/structured/member_notes.h"
#include "folder_store/workspace_access/workspace_frames.h"

namespace quorex::commands {
namespace {

namespace fs = std::filesystem;
namespace m = folder_store::structured::mutation;
using workspace::PropertyType;

class ConcurrentWorkspaceWriters : public testing::WorkspaceDataApp {
 protected:
  void TearDown() override {
    folder_store::structured::set_member_note_write_hook({});
    folder_store::structured::set_structured_quick_check_hook({});
  }

  std::string note_body(const Made& ws, const std::string& file, const std::string& content) {
    return R"({"workspacePath":)" + quoted(ws.root.native()) + R"(,"filePath":)" + quoted((ws.root / file).native()) +
           R"(,"content":)" + quoted(content) + R"(,"expectedRevision":"","force":true})";
  }

  Status set_title(const Made& ws, const Uuid& member, const Uuid& title, const std::string& text) {
    auto access = QX_TRY(folder_store::require_workspace_access(*store));
    return folder_store::with_workspace_writer(
        *access, ws.root.native(), folder_store::WorkspaceChangeKind::Catalog,
        [&](sqlite::Database& db, const workspace::WorkspaceDescriptor&) -> Status {
          auto set = folder_store::structured::commit_structured_mutation(
              db, m::SetCell{.member_id = member, .property_id = title, .value = text});
          if (!set) return fail(set.error());
          return {};
        });
  }
};

// Summaries open the bundle on a connection of their own: they must leave a note write that
// the runtime has under way to its writer.
TEST_F(ConcurrentWorkspaceWriters, ASummaryInTheMiddleOfANoteSaveLeavesItToItsWriter) {
  Made ws = workspace("Busy");
  member(ws, "a.txt");
  ws.db = sqlite::Database();
  std::vector<std::string> summaries;
  folder_store::structured::set_member_note_write_hook([&] {
    auto roots = folder_store::list_structured_folder_roots(*store);
    ASSERT_TRUE(roots) << roots.error().message();
    for (const auto& root : *roots) {
      summaries.push_back(root.summary ? root.summary->name : "error: " + root.summary.error().message());
    }
  });
  const std::string saved = call("autosave_file_note_cmd", note_body(ws, "a.txt", "one"));
  EXPECT_TRUE(saved.starts_with(R"({"status":"saved")")) << saved;
  EXPECT_EQ(summaries, std::vector<std::string>{"Busy"});
  folder_store::structured::set_member_note_write_hook({});
  EXPECT_EQ(call("get_file_note_cmd", R"({"workspacePath":)" + quoted(ws.root.native()) + R"(,"filePath":)" +
                                          quoted((ws.root / "a.txt").native()) + "}"),
            R"("one")");
}

// Another process (the capture host) settles unfinished note writes on its own connection when
// it opens the bundle: it waits for a note write under way instead of ending it.
TEST_F(ConcurrentWorkspaceWriters, SettlingOnAnotherConnectionWaitsForANoteWriteUnderWay) {
  Made ws = workspace("Busy");
  member(ws, "a.txt");
  std::atomic<bool> settled = false;
  std::thread settler;
  folder_store::structured::set_member_note_write_hook([&] {
    settler = std::thread([&] {
      auto done = folder_store::structured::settle_unfinished_note_writes(ws.db, ws.bundle, 5);
      EXPECT_TRUE(done) << folder_store::structured::structured_error_text(done.error());
      settled = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(settled.load());
  });
  const std::string saved = call("autosave_file_note_cmd", note_body(ws, "a.txt", "one"));
  EXPECT_TRUE(saved.starts_with(R"({"status":"saved")")) << saved;
  settler.join();
  EXPECT_TRUE(settled.load());
  auto open = ws.db.query_row<std::int64_t>(
      "SELECT count(*) FROM workspace_operations WHERE kind = 'member-note-write' AND terminal_state IS NULL");
  ASSERT_TRUE(open);
  EXPECT_EQ(std::get<0>(*open), 0);
}

TEST_F(ConcurrentWorkspaceWriters, ValueWritesNoteSavesAndSummariesRunTogetherWithoutAFailure) {
  Made ws = workspace("Busy");
  const Uuid a = member(ws, "a.txt");
  member(ws, "b.txt");
  member(ws, "c.txt");
  const Uuid title = property(ws, "Title", PropertyType::Text);
  ws.db = sqlite::Database();

  constexpr auto kDuration = std::chrono::seconds(8);
  const auto until = std::chrono::steady_clock::now() + kDuration;
  std::mutex failures_mutex;
  std::vector<std::string> failures;
  auto failed = [&](const std::string& what) {
    std::scoped_lock lock(failures_mutex);
    if (failures.size() < 20) failures.push_back(what);
  };
  std::atomic<int> values = 0, notes = 0, listings = 0;
  std::vector<std::thread> threads;
  threads.emplace_back([&] {
    for (int i = 0; std::chrono::steady_clock::now() < until; ++i, ++values) {
      if (auto done = set_title(ws, a, title, "v" + std::to_string(i)); !done) failed("value: " + done.error());
    }
  });
  for (const char* file : {"b.txt", "c.txt"}) {
    threads.emplace_back([&, file] {
      for (int i = 0; std::chrono::steady_clock::now() < until; ++i, ++notes) {
        const std::string saved = call("autosave_file_note_cmd", note_body(ws, file, "note " + std::to_string(i)));
        if (!saved.starts_with(R"({"status":"saved")")) failed(std::string("note: ") + saved);
      }
    });
  }
  threads.emplace_back([&] {
    while (std::chrono::steady_clock::now() < until) {
      const std::string listed = call("list_workspace_folder_summaries_cmd", "{}");
      if (listed.find(ws.id) == std::string::npos) failed("summaries: " + listed);
      ++listings;
    }
  });
  for (auto& thread : threads) thread.join();
  EXPECT_TRUE(failures.empty()) << failures.size() << " failures, the first: " << failures.front();
  EXPECT_GT(values.load(), 0);
  EXPECT_GT(notes.load(), 0);
  EXPECT_GT(listings.load(), 0);
}

// The page checks read the whole file: at most once per connection opened, none for a bundle
// unchanged since it passed them, and never while the Folder Store lock is held.
TEST_F(ConcurrentWorkspaceWriters, QuickCheckRunsOncePerOpenOutsideTheFolderStoreLock) {
  Made ws = workspace("Checked");
  member(ws, "a.txt");
  ws.db = sqlite::Database();
  std::atomic<int> checks = 0, locked = 0;
  folder_store::structured::set_structured_quick_check_hook([&] {
    ++checks;
    if (folder_store::ProfileStoreLock::held_by_this_thread()) ++locked;
  });
  const std::string path = quoted(ws.root.native());
  auto toggle = [&](const std::string& name) {
    return call("save_workspace_view_cmd",
                R"({"path":)" + path + R"(,"view":{"id":"v","name":")" + name + R"(","viewMode":"list"}})");
  };
  EXPECT_TRUE(toggle("One").starts_with("{")) << toggle("One");
  checks = 0;
  EXPECT_TRUE(toggle("Two").starts_with("{"));
  EXPECT_LE(checks.load(), 1);  // the bundle changed with the first toggle: checked once
  checks = 0;
  EXPECT_TRUE(call("get_workspace_schema_cmd", R"({"path":)" + path + "}").starts_with("{"));
  EXPECT_TRUE(call("get_workspace_schema_cmd", R"({"path":)" + path + "}").starts_with("{"));
  EXPECT_LE(checks.load(), 1);
  // The runtime's connection: checked on its own open.
  checks = 0;
  EXPECT_EQ(call("get_file_note_cmd",
                 R"({"workspacePath":)" + path + R"(,"filePath":)" + quoted((ws.root / "a.txt").native()) + "}"),
            "null");
  EXPECT_LE(checks.load(), 1);
  EXPECT_EQ(locked.load(), 0);
}

// The small reads a folder's opening sends together (its saved views, its id, the summaries) all
// find its bundle changed: one of them reads the whole file and the others wait for that check
// instead of reading it beside it.
TEST_F(ConcurrentWorkspaceWriters, SmallReadsOfAChangedBundleShareOnePageCheck) {
  Made ws = workspace("Shared");
  member(ws, "a.txt");
  ws.db = sqlite::Database();
  const std::string path = quoted(ws.root.native());
  ASSERT_TRUE(call("save_workspace_view_cmd", R"({"path":)" + path + R"(,"view":{"id":"v","name":"V","viewMode":"list"}})")
                  .starts_with("{"));
  {
    // Another program's change: the program's own writes leave the passed checks standing.
    auto outside = sqlite::Database::open(ws.bundle / "metadata.db", {});
    ASSERT_TRUE(outside);
    ASSERT_TRUE(outside->execute("UPDATE workspace_state SET updated_at_unix_ms = updated_at_unix_ms + 1"));
  }
  std::atomic<int> checks = 0, running = 0, overlapping = 0;
  folder_store::structured::set_structured_quick_check_hook([&] {
    ++checks;
    if (++running > 1) ++overlapping;
    // Long enough for every other read to arrive while this check runs.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    --running;
  });
  const std::vector<std::pair<std::string, std::string>> reads = {
      {"get_saved_views_cmd", R"({"path":)" + path + "}"},
      {"get_workspace_id_cmd", R"({"path":)" + path + "}"},
      {"list_workspace_folder_summaries_cmd", "{}"},
      {"get_saved_views_cmd", R"({"path":)" + path + "}"},
  };
  std::vector<std::string> answers(reads.size());
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < reads.size(); ++i) {
    threads.emplace_back([&, i] { answers[i] = call(reads[i].first, reads[i].second); });
  }
  for (auto& thread : threads) thread.join();
  for (std::size_t i = 0; i < reads.size(); ++i) {
    EXPECT_FALSE(answers[i].starts_with("error")) << reads[i].first << ": " << answers[i];
  }
  EXPECT_NE(answers[0].find(R"("name":"V")"), std::string::npos) << answers[0];
  EXPECT_NE(answers[1].find(ws.id), std::string::npos) << answers[1];
  EXPECT_GE(checks.load(), 1);
  EXPECT_EQ(overlapping.load(), 0);
}

// A folder's id and storage mode are its descriptor's: they are answered while a reconcile holds
// the writer, not once it lets go; the id's read then has the open snapshot built.
TEST_F(ConcurrentWorkspaceWriters, IdAndStorageModeAnswerWhileTheWriterIsHeld) {
  Made ws = workspace("Held");
  member(ws, "a.txt");
  ws.db = sqlite::Database();
  const std::string path = R"({"path":)" + quoted(ws.root.native()) + "}";
  auto access = folder_store::require_workspace_access(*store);
  ASSERT_TRUE(access) << access.error();
  std::promise<void> holding, answered;
  std::thread writer([&] {
    auto held = folder_store::with_workspace_writer(
        **access, ws.root.native(), folder_store::WorkspaceChangeKind::Catalog,
        [&](sqlite::Database&, const workspace::WorkspaceDescriptor&) -> Status {
          holding.set_value();
          answered.get_future().wait_for(std::chrono::seconds(10));
          return {};
        });
    EXPECT_TRUE(held) << held.error();
  });
  holding.get_future().wait();
  auto reads = std::async(std::launch::async, [&] {
    return std::pair{call("get_workspace_id_cmd", path), call("get_workspace_storage_mode_cmd", path)};
  });
  const bool in_time = reads.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
  answered.set_value();
  writer.join();
  ASSERT_TRUE(in_time);
  const auto [id, mode] = reads.get();
  EXPECT_NE(id.find(ws.id), std::string::npos) << id;
  EXPECT_EQ(mode, R"("local")");
  // Once the writer lets go, the open snapshot the catalog's read answers from is built for it.
  auto runtime = folder_store::acquire_workspace_runtime(**access, ws.root.native());
  ASSERT_TRUE(runtime) << runtime.error();
  bool built = false;
  for (int i = 0; i < 500 && !built; ++i) {
    auto cached = (*runtime)->with_state([](auto& state) { return state.cached_snapshot != nullptr; });
    built = cached && *cached;
    if (!built) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(built);
}

// The program's own writes on the runtime's connection leave the bundle's passed page checks
// standing; a change from outside the program is checked again.
TEST_F(ConcurrentWorkspaceWriters, OwnWritesNeedNoNewPageCheckAndAnOutsideChangeDoes) {
  Made ws = workspace("Own");
  const Uuid a = member(ws, "a.txt");
  const Uuid title = property(ws, "Title", PropertyType::Text);
  ws.db = sqlite::Database();
  const std::string path = quoted(ws.root.native());
  const std::string views = R"({"path":)" + path + "}";
  ASSERT_TRUE(call("get_saved_views_cmd", views).starts_with("["));
  ASSERT_TRUE(set_title(ws, a, title, "first"));
  std::atomic<int> checks = 0;
  folder_store::structured::set_structured_quick_check_hook([&] { ++checks; });
  for (const char* text : {"second", "third"}) {
    ASSERT_TRUE(set_title(ws, a, title, text));
    EXPECT_TRUE(call("get_saved_views_cmd", views).starts_with("[")) << text;
    EXPECT_TRUE(call("get_workspace_id_cmd", views).find(ws.id) != std::string::npos) << text;
  }
  EXPECT_EQ(checks.load(), 0);
  {
    auto outside = sqlite::Database::open(ws.bundle / "metadata.db", {});
    ASSERT_TRUE(outside);
    ASSERT_TRUE(outside->execute("UPDATE workspace_state SET updated_at_unix_ms = updated_at_unix_ms + 1"));
  }
  EXPECT_TRUE(call("get_saved_views_cmd", views).starts_with("["));
  EXPECT_GE(checks.load(), 1);
}

// A write of the program carries the bundle's passed page checks past its commit when they were
// recorded at the stamp it began from: before it began, or by a check that ended while it ran (the
// start-up's, or another read's). A change from outside after the check, before the write, is not carried.
TEST_F(ConcurrentWorkspaceWriters, PassedPageChecksFollowAWriteWhenRecordedAtItsStartingStamp) {
  enum class Check { Before, During, None };
  struct Case {
    const char* name;
    bool outside_before;  // another program changed the bundle before the write
    Check check;          // when the bundle's pages are checked
    bool outside_after;   // another program changes it after that check, before the write
    bool holds;
  };
  const std::vector<Case> cases{
      {"checked before the write", false, Check::Before, false, true},
      {"checked while the write runs", true, Check::During, false, true},
      {"changed outside, checked by nobody", true, Check::None, false, false},
      {"checked, then changed outside, before the write", false, Check::Before, true, false},
  };
  int n = 0;
  for (const auto& c : cases) {
    Made ws = workspace("Racing" + std::to_string(n++));
    const Uuid a = member(ws, "a.txt");
    const Uuid title = property(ws, "Title", PropertyType::Text);
    ws.db = sqlite::Database();
    ASSERT_TRUE(set_title(ws, a, title, "first")) << c.name;
    const auto outside = [&] {
      auto db = sqlite::Database::open(ws.bundle / "metadata.db", {});
      ASSERT_TRUE(db);
      ASSERT_TRUE(db->execute("UPDATE workspace_state SET updated_at_unix_ms = updated_at_unix_ms + 1"));
    };
    if (c.outside_before) outside();
    if (c.check == Check::Before) folder_store::structured::preverify_structured_folder_pages(ws.bundle);
    if (c.outside_after) outside();
    auto access = folder_store::require_workspace_access(*store);
    ASSERT_TRUE(access) << access.error();
    auto written = folder_store::with_workspace_writer(
        **access, ws.root.native(), folder_store::WorkspaceChangeKind::Catalog,
        [&](sqlite::Database& db, const workspace::WorkspaceDescriptor&) -> Status {
          if (c.check == Check::During) folder_store::structured::preverify_structured_folder_pages(ws.bundle);
          auto set = folder_store::structured::commit_structured_mutation(
              db, m::SetCell{.member_id = a, .property_id = title, .value = std::string("second")});
          if (!set) return fail(set.error());
          return {};
        });
    ASSERT_TRUE(written) << c.name << ": " << written.error();
    EXPECT_EQ(folder_store::structured::structured_folder_pages_hold(ws.bundle), c.holds) << c.name;
    // What holds is what the next read finds: it checks the pages only when nothing holds.
    std::atomic<int> checks = 0;
    folder_store::structured::set_structured_quick_check_hook([&] { ++checks; });
    EXPECT_TRUE(call("get_saved_views_cmd", R"({"path":)" + quoted(ws.root.native()) + "}").starts_with("[")) << c.name;
    EXPECT_EQ(checks.load(), c.holds ? 0 : 1) << c.name;
    folder_store::structured::set_structured_quick_check_hook({});
  }
}

}  // namespace
}  // namespace quorex::commands
