// The moving half of the directory runtime: watcher notifications are queued on their
// folder's session, and after a quiet period a worker thread brings the listing up to date
// and tells every window.

#include <algorithm>
#include <thread>

#include <boost/asio/post.hpp>

#include "services/directory_runtime/listing_patch.h"
#include "services/directory_runtime/runtime_record.h"
#include "shell/app.h"

namespace quorex::directory_runtime {

namespace {

using Kind = FolderWatchEventKind;

// Posts "directory-change" and then "fs-change" as one task; called with the record locked,
// so emissions keep the order of the refreshes.
void emit_directory_change(RuntimeRecord& record, shell::App& app, DirectoryChangePayload payload) {
  if (!record.emitter) record.emitter.emplace(boost::asio::make_strand(app.io()));
  boost::asio::post(*record.emitter, [&app, payload = std::move(payload)] {
    auto change = json::to_json(payload);
    auto path = json::to_json(payload.path);
    if (!change || !path) return;
    app.events().emit_all("directory-change", *change);
    app.events().emit_all("fs-change", "{\"path\":" + *path + "}");
  });
}

DirectorySession* find_session(RuntimeRecord& record, const std::string& key) {
  if (record.shut_down) return nullptr;
  auto found = record.sessions.find(key);
  return found == record.sessions.end() ? nullptr : &found->second;
}

using Watchers = std::vector<std::unique_ptr<platform::FolderWatcher>>;

// Empties the session, marks it unavailable and announces it. The watcher goes too: it
// watched the folder that went away, so a folder made anew under the same path gets a
// fresh one when it is opened again. It is destroyed by the caller once the lock is free.
void announce_unavailable(RuntimeRecord& record, DirectorySession& session, shell::App& app, const std::string& key,
                          std::vector<FolderWatchEvent> evidence, Watchers& stopped) {
  if (auto watcher = record.watchers.find(key); watcher != record.watchers.end()) {
    stopped.push_back(std::move(watcher->second));
    record.watchers.erase(watcher);
  }
  session.entries.clear();
  session.folder_unavailable = true;
  session.loaded = true;
  session.filesystem_generation = saturating_increment(session.filesystem_generation);
  emit_directory_change(record, app,
                        DirectoryChangePayload{key, {session.filesystem_generation}, std::move(evidence), {}, true});
}

void directory_runtime_worker(const std::shared_ptr<Runtime>& runtime, shell::App& app, const std::string& key) {
  // Settle: wait until no notification arrived for the quiet period.
  for (;;) {
    bool present = false;
    std::optional<Clock::time_point> due;
    (void)runtime->record.with([&](RuntimeRecord& record) {
      DirectorySession* session = find_session(record, key);
      present = session != nullptr;
      if (session) due = session->refresh_due;
    });
    if (!present) return;
    if (!due || *due <= Clock::now()) break;
    std::this_thread::sleep_until(*due);
  }

  struct Taken {
    std::vector<FolderWatchEvent> events;
    std::optional<std::string> root;
  };
  auto taken = runtime->record.with([&](RuntimeRecord& record) -> std::optional<Taken> {
    DirectorySession* session = find_session(record, key);
    if (!session) return std::nullopt;
    session->refresh_scheduled = false;
    session->refresh_due.reset();
    return Taken{std::exchange(session->pending_events, {}), session->active_workspace_root};
  });
  if (!taken || !*taken || (*taken)->events.empty()) return;
  std::vector<FolderWatchEvent> evidence = std::move((*taken)->events);
  const auto has = [&](std::initializer_list<Kind> kinds) {
    return std::any_of(evidence.begin(), evidence.end(), [&](const FolderWatchEvent& e) {
      return std::find(kinds.begin(), kinds.end(), e.kind) != kinds.end();
    });
  };

  Watchers stopped;
  if (has({Kind::RootGone})) {
    (void)runtime->record.with([&](RuntimeRecord& record) {
      DirectorySession* session = find_session(record, key);
      if (!session) return;
      announce_unavailable(record, *session, app, key, evidence, stopped);
      mark_root_unavailable(app, key);
    });
    return;
  }

  // A session that never held a whole listing (watched, never opened) is read in full, so
  // that a later open is not answered from a partial one. The application is only reached
  // while the lock shows the runtime alive.
  folder_store::StructuredRootIndex roots;
  auto patched = runtime->record.with([&](RuntimeRecord& record) -> std::optional<std::optional<std::vector<FileEntry>>> {
    DirectorySession* session = find_session(record, key);
    if (!session) return std::nullopt;
    roots = structured_roots(app);
    if (!session->loaded || session->folder_unavailable) return std::optional<std::vector<FileEntry>>();
    return apply_folder_watch_events(key, session->entries, evidence, runtime->options.reader.entry);
  });
  if (!patched || !*patched) return;
  std::optional<std::vector<FileEntry>> listing = std::move(**patched);

  if (!listing) {
    if (!has({Kind::Overflow, Kind::Ambiguous})) evidence.push_back({Kind::Overflow, {}, {}, {}});
    auto listed = runtime->options.reader.list(key, (*taken)->root, roots);
    if (!listed) {
      (void)runtime->record.with([&](RuntimeRecord& record) {
        DirectorySession* session = find_session(record, key);
        if (!session) return;
        announce_unavailable(record, *session, app, key, {FolderWatchEvent{Kind::RootGone, key, {}, {}}}, stopped);
        mark_root_unavailable(app, key);
      });
      return;
    }
    listing = std::move(*listed);
  }

  (void)runtime->record.with([&](RuntimeRecord& record) {
    DirectorySession* session = find_session(record, key);
    if (!session) return;
    session->entries = *listing;
    session->loaded = true;
    session->folder_unavailable = false;
    session->filesystem_generation = saturating_increment(session->filesystem_generation);
    emit_directory_change(record, app,
                          DirectoryChangePayload{key, {session->filesystem_generation}, std::move(evidence),
                                                 std::move(*listing), false});
    if (roots.contains(key)) request_root_reconcile(app, key);
  });
}

}  // namespace

platform::FolderWatcher::Handler folder_watch_handler(std::weak_ptr<Runtime> weak, shell::App& app, std::string key) {
  return [weak = std::move(weak), app = &app, key = std::move(key)](const Result<platform::FolderNotification>& note) {
    auto events = map_folder_watch_notification(key, note);
    if (events.empty()) return;
    auto runtime = weak.lock();
    if (!runtime) return;
    (void)runtime->record.with([&](RuntimeRecord& record) {
      DirectorySession* session = find_session(record, key);
      if (!session || session->watch_count == 0) return;
      std::move(events.begin(), events.end(), std::back_inserter(session->pending_events));
      session->refresh_due = Clock::now() + runtime->options.quiet_period;
      if (session->refresh_scheduled) return;
      try {
        std::thread([runtime, app, key] { directory_runtime_worker(runtime, *app, key); }).detach();
        session->refresh_scheduled = true;
      } catch (const std::system_error&) {
        // No thread now: the events stay queued for the next notification's worker.
      }
    });
  };
}

}  // namespace quorex::directory_runtime
