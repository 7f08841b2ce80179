// The moving half of the directory runtime: the watcher's notifications are coalesced on
// their folder's session, and one worker per session brings the listing up to date once the
// folder is quiet (or has waited long enough) and tells the windows, for as long as changes
// keep coming.

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include <boost/asio/post.hpp>

#include "services/directory_runtime/listing_change.h"
#include "services/directory_runtime/listing_patch.h"
#include "services/directory_runtime/runtime_record.h"

namespace quorex::directory_runtime {

namespace {

// The Workspace Folder root at or above `key`, if any.
std::optional<std::string> enclosing_structured_root(const folder_store::StructuredRootIndex& roots,
                                                     std::string_view key) {
  while (!key.empty()) {
    if (roots.contains(std::string(key))) return std::string(key);
    const auto slash = key.rfind('/');
    if (slash == std::string_view::npos || slash == 0) break;
    key = key.substr(0, slash);
  }
  return std::nullopt;
}

using Kind = FolderWatchEventKind;

bool has_kind(const std::vector<FolderWatchEvent>& events, std::initializer_list<Kind> kinds) {
  return std::any_of(events.begin(), events.end(), [&](const FolderWatchEvent& e) {
    return std::find(kinds.begin(), kinds.end(), e.kind) != kinds.end();
  });
}

// Posts "directory-change" to each window holding the folder (in the columns form to those
// that asked for it, as a difference from `before`, the listing of `base_version`) and then
// "fs-rename" for each entry renamed in the folder and "fs-change" to every window, as one
// task; called with the record locked, so emissions keep the order of the refreshes. An emission that cannot be posted is dropped.
void emit_directory_change(RuntimeRecord& record, const DirectorySession& session, DirectoryChangePayload payload,
                           SharedListing before, std::uint64_t base_version) {
  if (!record.emitter || record.host.events == nullptr) {
    retire(record, std::move(before));
    return;
  }
  std::vector<std::string> windows;
  std::vector<std::string> columns_windows;
  for (const auto& [label, count] : session.references) {
    (session.columns_windows.contains(label) ? columns_windows : windows).push_back(label);
  }
  if (columns_windows.empty()) retire(record, std::move(before));
  try {
    boost::asio::post(*record.emitter, [events = record.host.events, windows = std::move(windows),
                                        columns_windows = std::move(columns_windows), payload = std::move(payload),
                                        before = std::move(before), base_version,
                                        listing_version = session.listing_version] {
      try {
        auto path = json::to_json(payload.path);
        if (!path) return;
        if (!windows.empty()) {
          auto change = json::to_json(payload);
          if (!change) return;
          for (const auto& window : windows) events->emit_to(window, "directory-change", *change);
        }
        if (!columns_windows.empty()) {
          auto change = write_columns_change(payload, listing_version, base_version == 0 ? nullptr : &before.get(),
                                             base_version);
          if (!change) return;
          for (const auto& window : columns_windows) events->emit_to(window, "directory-change", *change);
        }
        // Ahead of "fs-change": a window moves what it holds open before it reads the folder again.
        for (const auto& renamed : write_rename_events(payload)) events->emit_all("fs-rename", renamed);
        events->emit_all("fs-change", "{\"path\":" + *path + "}");
      } catch (...) {
        // A failed emission is lost; the next refresh sends the whole listing again.
      }
    });
  } catch (...) {
  }
}

// Empties the session, marks it unavailable and announces it. The watch goes too: it
// watched the folder that went away, so a folder made anew under the same path is watched
// afresh when it is opened again.
void announce_unavailable(RuntimeRecord& record, DirectorySession& session, const std::string& key,
                          std::vector<FolderWatchEvent> evidence) {
  stop_watching(record, session, key);
  retire(record, std::exchange(session.entries, {}));
  bump_listing_version(record, session);
  session.folder_unavailable = true;
  session.loaded = true;
  session.filesystem_generation = saturating_increment(session.filesystem_generation);
  emit_directory_change(record, session,
                        DirectoryChangePayload{key, {session.filesystem_generation}, std::move(evidence), {}, true},
                        {}, 0);
  mark_root_unavailable(record.host, key);
}

void store_and_announce(RuntimeRecord& record, DirectorySession& session, const std::string& key,
                        SharedListing listing, std::vector<FolderWatchEvent> evidence) {
  // The listing replaced goes with the change, for the windows sent a difference from it.
  const std::uint64_t base_version = session.loaded && !session.folder_unavailable ? session.listing_version : 0;
  SharedListing before = std::exchange(session.entries, listing);
  bump_listing_version(record, session);
  session.loaded = true;
  session.folder_unavailable = false;
  session.filesystem_generation = saturating_increment(session.filesystem_generation);
  emit_directory_change(record, session,
                        DirectoryChangePayload{key, {session.filesystem_generation}, std::move(evidence),
                                               std::move(listing), false},
                        std::move(before), base_version);
  // A change anywhere in a Workspace Folder may be a member renamed or moved by another program.
  if (auto root = enclosing_structured_root(structured_roots(record.host), key)) {
    request_root_reconcile(record.host, *root);
  }
}

// The session while `worker` is still its worker: a session released (and perhaps made
// anew) meanwhile ends the worker.
DirectorySession* owned_session(RuntimeRecord& record, const std::string& key, std::uint64_t worker) {
  DirectorySession* session = find_session(record, key);
  return session != nullptr && session->worker == worker ? session : nullptr;
}

// The entry of each path the events name, read without the lock.
std::map<std::string, Result<FileEntry>> read_named_entries(const DirectoryReader& reader,
                                                            const std::vector<FolderWatchEvent>& events) {
  std::map<std::string, Result<FileEntry>> read;
  const auto add = [&](const std::optional<std::string>& path) {
    if (path && !read.contains(*path)) read.emplace(*path, reader.entry(*path));
  };
  for (const auto& event : events) {
    if (event.kind == Kind::Create || event.kind == Kind::ContentChange) add(event.path);
    if (event.kind == Kind::Rename) add(event.to_path);
  }
  return read;
}

struct Batch {
  std::vector<FolderWatchEvent> events;
  std::optional<std::string> root;
  // The session's listing when the batch was taken, and its version.
  SharedListing listing;
  std::uint64_t listing_version = 0;
  bool patchable = false;
};

enum class Done { Yes, No };

// One refresh of the taken batch.
void refresh(Runtime& runtime, const std::string& key, std::uint64_t worker, Batch batch) {
  std::vector<FolderWatchEvent>& evidence = batch.events;
  if (has_kind(evidence, {Kind::RootGone})) {
    (void)with_record(runtime, [&](RuntimeRecord& record) {
      if (DirectorySession* session = owned_session(record, key, worker)) {
        announce_unavailable(record, *session, key, evidence);
      }
    });
    return;
  }

  // Patch the listing the batch was taken with, outside the lock, and store the result unless
  // the session's listing was replaced meanwhile.
  if (batch.patchable && !has_kind(evidence, {Kind::Overflow, Kind::Ambiguous})) {
    const auto read = read_named_entries(runtime.options.reader, evidence);
    const EntryReader known = [&read](const std::string& path) -> Result<FileEntry> {
      auto found = read.find(path);
      if (found == read.end()) return fail("Entry was not read");
      return found->second;
    };
    if (auto listing = patch_directory_listing(key, *batch.listing, evidence, known)) {
      SharedListing patched(std::move(*listing));
      auto stored = with_record(runtime, [&](RuntimeRecord& record) -> Done {
        DirectorySession* session = owned_session(record, key, worker);
        if (!session) return Done::Yes;
        if (session->listing_version != batch.listing_version) return Done::No;
        store_and_announce(record, *session, key, std::move(patched), std::move(evidence));
        return Done::Yes;
      });
      if (!stored || *stored == Done::Yes) return;
    }
  }

  if (!has_kind(evidence, {Kind::Overflow, Kind::Ambiguous})) evidence.push_back({Kind::Overflow, {}, {}, {}});
  auto roots = with_record(runtime, [&](RuntimeRecord& record) -> std::optional<folder_store::StructuredRootIndex> {
    if (!owned_session(record, key, worker)) return std::nullopt;
    return structured_roots(record.host);
  });
  if (!roots || !*roots) return;
  auto listed = runtime.options.reader.list(key, batch.root, **roots);
  (void)with_record(runtime, [&](RuntimeRecord& record) {
    DirectorySession* session = owned_session(record, key, worker);
    if (!session) return;
    if (!listed) {
      announce_unavailable(record, *session, key, {FolderWatchEvent{Kind::RootGone, key, {}, {}}});
      return;
    }
    store_and_announce(record, *session, key, SharedListing(std::move(*listed)), std::move(evidence));
  });
}

// The session's worker: waits until the folder is quiet for the quiet period, or until its
// oldest waiting change has waited the longest wait, refreshes, and goes on while changes
// remain.
void refresh_while_changing(Runtime& runtime, const std::string& key, std::uint64_t worker) {
  struct Step {
    std::optional<Clock::time_point> wait_until;
    std::optional<Batch> batch;
  };
  for (;;) {
    auto step = with_record(runtime, [&](RuntimeRecord& record) -> Step {
      DirectorySession* session = owned_session(record, key, worker);
      if (!session) return {};
      if (session->pending.empty()) {
        session->worker = 0;
        return {};
      }
      const auto due = std::min(session->last_pending + runtime.options.quiet_period,
                                session->first_pending + runtime.options.longest_wait);
      if (Clock::now() < due) return {due, std::nullopt};
      return {std::nullopt, Batch{session->pending.take(), session->active_workspace_root, session->entries,
                                  session->listing_version, session->loaded && !session->folder_unavailable}};
    });
    if (!step) return;
    if (step->wait_until) {
      std::this_thread::sleep_until(*step->wait_until);
    } else if (step->batch) {
      refresh(runtime, key, worker, std::move(*step->batch));
    } else {
      return;
    }
  }
}

void start_worker(RuntimeRecord& record, DirectorySession& session, const std::shared_ptr<Runtime>& runtime,
                  const std::string& key);

void run_worker(const std::shared_ptr<Runtime>& runtime, const std::string& key, std::uint64_t worker) {
  try {
    refresh_while_changing(*runtime, key, worker);
  } catch (...) {
    // A failed refresh (the reader threw) leaves the folder to a full read and the runtime
    // usable: at once when changes came meanwhile, else with the next notification.
    (void)runtime->record.with([&](RuntimeRecord& record) {
      DirectorySession* session = owned_session(record, key, worker);
      if (!session) return;
      session->worker = 0;
      const bool changed_meanwhile = !session->pending.empty();
      if (!changed_meanwhile) session->first_pending = session->last_pending = Clock::now();
      session->pending.add({Kind::Overflow, {}, {}, {}});
      if (changed_meanwhile) start_worker(record, *session, runtime, key);
    });
  }
}

void start_worker(RuntimeRecord& record, DirectorySession& session, const std::shared_ptr<Runtime>& runtime,
                  const std::string& key) {
  const std::uint64_t worker = saturating_increment(record.last_worker);
  try {
    std::thread([runtime, key, worker] { run_worker(runtime, key, worker); }).detach();
    record.last_worker = worker;
    session.worker = worker;
  } catch (...) {
    // No thread now: the changes stay queued for the next notification's worker.
  }
}

}  // namespace

void handle_folder_notification(const std::weak_ptr<Runtime>& weak, const std::string& key,
                                const Result<platform::FolderNotification>& notification) {
  auto events = map_folder_watch_notification(key, notification);
  if (events.empty()) return;
  auto runtime = weak.lock();
  if (!runtime) return;
  (void)runtime->record.with([&](RuntimeRecord& record) {
    DirectorySession* session = find_session(record, key);
    if (!session || session->watch_count == 0) return;
    const auto now = Clock::now();
    if (session->pending.empty()) session->first_pending = now;
    session->last_pending = now;
    for (auto& event : events) session->pending.add(std::move(event));
    if (session->worker == 0) start_worker(record, *session, runtime, key);
  });
}

}  // namespace quorex::directory_runtime
