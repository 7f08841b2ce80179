#include "services/directory_runtime/directory_runtime.h"

#include <filesystem>
#include <future>
#include <system_error>
#include <thread>
#include <utility>

#include <fmt/format.h>

#include "core/descriptor_name.h"
#include "core/unicode.h"
#include "services/directory_runtime/runtime_record.h"

namespace quorex::directory_runtime {

namespace {

// How long a root just opened waits before it is reconciled, unless asked sooner.
constexpr std::chrono::milliseconds kOpenedRootSettle{1000};

// Runs fn(RuntimeRecord&) -> Result<T> under the Directory Runtime lock.
template <class Fn>
auto locked(Runtime& runtime, Fn&& fn) -> decltype(fn(std::declval<RuntimeRecord&>())) {
  auto outcome = with_record(runtime, std::forward<Fn>(fn));
  if (!outcome) return fail(std::move(outcome).error());
  return std::move(*outcome);
}

void take_reference(DirectorySession& session, const std::string& window, ChangeForm form = ChangeForm::Entries) {
  session.watch_count = saturating_increment(session.watch_count);
  session.references[window] = saturating_increment(session.references[window]);
  if (form == ChangeForm::Columns) session.columns_windows.insert(window);
}

void give_back_reference(DirectorySession& session, const std::string& window) {
  auto held = session.references.find(window);
  if (held == session.references.end()) return;
  if (--held->second == 0) {
    session.references.erase(held);
    session.columns_windows.erase(window);
  }
  --session.watch_count;
}

// Drops the session and its watch once nobody holds a reference.
void drop_if_unreferenced(RuntimeRecord& record, const std::string& key) {
  auto session = record.sessions.find(key);
  if (session == record.sessions.end() || session->second.watch_count > 0) return;
  stop_watching(record, session->second, key);
  retire(record, std::move(session->second.entries));
  record.sessions.erase(session);
}

// The listing read, or none when the folder could not be listed.
using Outcome = std::optional<SharedListing>;

// Waits for another open's read of the folder.
Result<Outcome> join_read(PendingDirectoryRead& read, std::chrono::milliseconds limit) {
  std::unique_lock lock(read.mutex);
  const auto deadline = Clock::now() + limit;
  read.finished.wait_until(lock, deadline, [&] { return read.outcome != PendingDirectoryRead::Outcome::Pending; });
  if (read.outcome == PendingDirectoryRead::Outcome::Listed) return Outcome(read.listing);
  return Outcome();
}

// Lists the folder on a thread of its own, waiting at most `limit`; a read still running
// after that is left to finish and its result is dropped.
Outcome read_folder(const Runtime& runtime, const std::string& key, const std::optional<std::string>& root,
                    const folder_store::StructuredRootIndex& roots) {
  auto promise = std::make_shared<std::promise<Result<std::vector<FileEntry>>>>();
  auto future = promise->get_future();
  std::thread([promise, list = runtime.options.reader.list, key, root, roots] {
    try {
      promise->set_value(list(key, root, roots));
    } catch (...) {
      promise->set_exception(std::current_exception());
    }
  }).detach();
  if (future.wait_for(runtime.options.read_limit) != std::future_status::ready) return std::nullopt;
  try {
    auto listed = future.get();
    if (!listed) return std::nullopt;
    return SharedListing(std::move(*listed));
  } catch (...) {
    return std::nullopt;
  }
}

void finish_read(PendingDirectoryRead& read, const Outcome& outcome) {
  {
    std::scoped_lock lock(read.mutex);
    read.outcome = outcome ? PendingDirectoryRead::Outcome::Listed : PendingDirectoryRead::Outcome::Unlisted;
    if (outcome) read.listing = *outcome;
  }
  read.finished.notify_all();
}

}  // namespace

Runtime::Runtime(RuntimeHost host, RuntimeOptions options)
    : options(std::move(options)), record("Directory Runtime lock is poisoned") {
  (void)record.with([&](RuntimeRecord& r) {
    if (host.executor) r.emitter.emplace(boost::asio::make_strand(host.executor));
    r.host = std::move(host);
  });
}

DirectoryRuntimeState::DirectoryRuntimeState(RuntimeHost host, RuntimeOptions options)
    : runtime(std::make_shared<Runtime>(std::move(host), std::move(options))) {}

DirectoryRuntimeState::~DirectoryRuntimeState() {
  // The watcher's thread may be waiting for the lock: it is stopped once the lock is free.
  std::unique_ptr<platform::FolderWatcher> watcher;
  (void)runtime->record.with([&](RuntimeRecord& record) {
    record.shut_down = true;
    record.sessions.clear();
    watcher = std::move(record.watcher);
    record.emitter.reset();
    record.host = {};
  });
  watcher.reset();
}

DirectorySession* find_session(RuntimeRecord& record, const std::string& key) {
  if (record.shut_down) return nullptr;
  auto found = record.sessions.find(key);
  return found == record.sessions.end() ? nullptr : &found->second;
}

std::string normalize_directory_path(std::string_view path) {
  std::string_view trimmed = trim_unicode_space(path);
  if (!trimmed.empty()) {
    std::error_code error;
    auto canonical = std::filesystem::canonical(std::filesystem::path(std::string(trimmed)), error);
    if (!error) return path_text(canonical);
  }
  while (!trimmed.empty() && (trimmed.back() == '/' || trimmed.back() == '\\')) trimmed.remove_suffix(1);
  return std::string(trimmed);
}

Status ensure_watched(RuntimeRecord& record, const std::shared_ptr<Runtime>& runtime, DirectorySession& session,
                      const std::string& key, const std::string& open_as) {
  if (session.watched) return {};
  if (!record.watcher) {
    auto watcher = platform::FolderWatcher::create(
        [weak = std::weak_ptr<Runtime>(runtime)](const std::filesystem::path& folder,
                                                 const Result<platform::FolderNotification>& notification) {
          handle_folder_notification(weak, folder.native(), notification);
        });
    if (!watcher) return fail("Failed to create watcher: " + watcher.error());
    record.watcher = std::move(*watcher);
  }
  if (auto watched = record.watcher->watch(key, open_as.empty() ? key : open_as); !watched) {
    return fail(fmt::format("Failed to watch path '{}': {}", key, watched.error()));
  }
  session.watched = true;
  return {};
}

void stop_watching(RuntimeRecord& record, DirectorySession& session, const std::string& key) {
  if (session.watched && record.watcher) record.watcher->unwatch(key);
  session.watched = false;
}

Result<DirectoryOpenResult> open_directory_session(const DirectoryRuntimeState& state, const std::string& window,
                                                   std::string_view path,
                                                   std::optional<std::string> active_workspace_root, bool force,
                                                   ChangeForm form) {
  Runtime& runtime = *state.runtime;
  const std::string key = normalize_directory_path(path);

  struct Decision {
    Outcome outcome;
    std::shared_ptr<PendingDirectoryRead> join;
    std::shared_ptr<PendingDirectoryRead> lead;
    std::uint64_t generation = 0;
    folder_store::StructuredRootIndex roots;
  };
  auto decision = QX_TRY(locked(runtime, [&](RuntimeRecord& record) -> Result<Decision> {
    DirectorySession& session = record.sessions[key];
    if (force && !session.read_in_progress) {
      session.loaded = false;
      session.folder_unavailable = false;
    }
    take_reference(session, window, form);
    Decision d;
    d.generation = session.filesystem_generation;
    d.roots = structured_roots(record.host);
    if (session.loaded && !session.folder_unavailable && session.watched) {
      d.outcome = session.entries;
    } else if (session.read_in_progress) {
      d.join = session.read_in_progress;
    } else if (!session.loaded || !session.folder_unavailable) {
      // Never read, or read but not watched since (its watch failed): nothing kept it current.
      d.lead = std::make_shared<PendingDirectoryRead>();
      session.read_in_progress = d.lead;
    }
    return d;
  }));

  Outcome outcome = std::move(decision.outcome);
  if (decision.join) {
    outcome = QX_TRY(join_read(*decision.join, runtime.options.read_limit));
  } else if (decision.lead) {
    try {
      outcome = read_folder(runtime, key, active_workspace_root, decision.roots);
    } catch (...) {
      // No reading thread: let the waiting opens go and leave the folder to the next open.
      (void)with_record(runtime, [&](RuntimeRecord& record) {
        auto found = record.sessions.find(key);
        if (found != record.sessions.end() && found->second.read_in_progress == decision.lead) {
          found->second.read_in_progress = nullptr;
        }
      });
      finish_read(*decision.lead, std::nullopt);
      throw;
    }
    QX_TRY_VOID(locked(runtime, [&](RuntimeRecord& record) -> Status {
      auto found = record.sessions.find(key);
      if (found == record.sessions.end()) {
        finish_read(*decision.lead, outcome);
        return {};
      }
      DirectorySession& session = found->second;
      finish_read(*decision.lead, outcome);
      // Released and opened again meanwhile: that session's own read decides its listing.
      if (session.read_in_progress != decision.lead) return {};
      session.read_in_progress = nullptr;
      // A refresh that finished while the folder was read holds the newer listing.
      const bool refreshed_meanwhile = session.loaded && session.filesystem_generation != decision.generation;
      if (!refreshed_meanwhile) {
        retire(record, std::exchange(session.entries, outcome.value_or(SharedListing{})));
        bump_listing_version(record, session);
        session.folder_unavailable = !outcome;
        session.loaded = true;
      }
      return {};
    }));
  }

  const bool available = outcome.has_value();
  return locked(runtime, [&](RuntimeRecord& record) -> Result<DirectoryOpenResult> {
    auto [found, created] = record.sessions.try_emplace(key);
    DirectorySession& session = found->second;
    // Released while this open waited: the open still holds its reference.
    if (created) take_reference(session, window, form);
    session.active_workspace_root = active_workspace_root;
    // Only the read that led writes the listing; a session without any outcome and no read
    // running (it was released and made anew) takes this open's.
    if (!session.loaded && !session.read_in_progress) {
      retire(record, std::exchange(session.entries, outcome.value_or(SharedListing{})));
      bump_listing_version(record, session);
      session.folder_unavailable = !available;
      session.loaded = true;
    }
    if (session.filesystem_generation == 0) session.filesystem_generation = 1;
    if (available) {
      // A folder that cannot be watched is still answered; the next open reads it again.
      (void)ensure_watched(record, state.runtime, session, key);
      // A root just opened is reconciled once its window has drawn it: the run is let settle, and the
      // window's own request, made as it binds the folder, starts it sooner.
      if (decision.roots.contains(key)) request_root_reconcile(record.host, key, kOpenedRootSettle);
    }

    DirectoryOpenResult result;
    result.path = key;
    result.revision.filesystem_generation = session.filesystem_generation;
    // Still being read by another open that outlasted this one's wait.
    if (!session.loaded) {
      result.folder_unavailable = true;
      return result;
    }
    result.entries = session.entries;
    result.folder_unavailable = session.folder_unavailable;
    result.listing_version = session.listing_version;
    return result;
  });
}

Status watch_directory(const DirectoryRuntimeState& state, const std::string& window, std::string_view path) {
  // A held descriptor's name is watched through it and kept under the folder's own name.
  const std::string named = name_behind_descriptor(path);
  const std::string open_as = named == path ? std::string() : std::string(path);
  const std::string key = normalize_directory_path(named);
  return locked(*state.runtime, [&](RuntimeRecord& record) -> Status {
    DirectorySession& session = record.sessions[key];
    take_reference(session, window);
    auto watched = ensure_watched(record, state.runtime, session, key, open_as);
    if (!watched) {
      give_back_reference(session, window);
      drop_if_unreferenced(record, key);
    }
    return watched;
  });
}

Status unwatch_directory(const DirectoryRuntimeState& state, const std::string& window, std::string_view path) {
  const std::string key = normalize_directory_path(path);
  return locked(*state.runtime, [&](RuntimeRecord& record) -> Status {
    auto session = record.sessions.find(key);
    if (session == record.sessions.end()) return {};
    give_back_reference(session->second, window);
    drop_if_unreferenced(record, key);
    return {};
  });
}

Status release_window_directories(const DirectoryRuntimeState& state, const std::string& window) {
  return locked(*state.runtime, [&](RuntimeRecord& record) -> Status {
    std::vector<std::string> keys;
    for (auto& [key, session] : record.sessions) {
      auto held = session.references.find(window);
      if (held == session.references.end()) continue;
      session.watch_count -= std::min(session.watch_count, held->second);
      session.references.erase(held);
      session.columns_windows.erase(window);
      keys.push_back(key);
    }
    for (const auto& key : keys) drop_if_unreferenced(record, key);
    return {};
  });
}

std::optional<SessionSnapshot> inspect_session(const DirectoryRuntimeState& state, std::string_view path) {
  const std::string key = normalize_directory_path(path);
  auto found = locked(*state.runtime, [&](RuntimeRecord& record) -> Result<std::optional<SessionSnapshot>> {
    auto session = record.sessions.find(key);
    if (session == record.sessions.end()) return std::nullopt;
    const auto& s = session->second;
    return SessionSnapshot{s.watch_count, s.filesystem_generation, s.watched, s.loaded, s.folder_unavailable};
  });
  return found ? *found : std::nullopt;
}

}  // namespace quorex::directory_runtime
