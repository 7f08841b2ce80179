/*
 * Turns inotify events into notifications on one background thread. That thread sleeps in `run`
 * until events or a stop arrive, `drain` reads them, and `handle` translates each and calls the
 * handler for every path registered under the event's watch descriptor. A move out of a name is
 * held back until its other half, another event or a timeout decides how it is reported. Callers
 * add and remove folders through two maps shared with the thread under a mutex, which is not held
 * while the handler runs.
 */
#include "platform/folder_watcher.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "core/io_error.h"
#include "platform/linux/unique_fd.h"

namespace quorex::platform {

namespace {

namespace fs = std::filesystem;

// IN_ONLYDIR makes adding a watch fail with ENOTDIR for anything but a folder.
constexpr std::uint32_t kWatchMask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB | IN_MOVED_FROM | IN_MOVED_TO |
                                     IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
// How long a move out of a name waits for its move into one, so that a rename inside the
// folder arrives as one notification with both names.
constexpr int kRenamePairingMs = 20;

FolderNotification notification(FolderNotification::Kind kind, std::vector<fs::path> paths) {
  FolderNotification n;
  n.kind = kind;
  n.paths = std::move(paths);
  return n;
}

FolderNotification modification(FolderNotification::Modify modify, std::vector<fs::path> paths,
                                FolderNotification::Rename rename = FolderNotification::Rename::Unspecified) {
  FolderNotification n = notification(FolderNotification::Kind::Modify, std::move(paths));
  n.modify = modify;
  n.rename = rename;
  return n;
}

// The name an event carries, empty for the watched folder itself.
std::string event_name(const inotify_event& event) {
  return event.len > 0 && event.name[0] != '\0' ? std::string(event.name) : std::string();
}

// The empty case is apart because `folder / ""` would add a trailing separator, and the path would
// differ from the one given to `watch`.
fs::path child(const fs::path& folder, const std::string& name) { return name.empty() ? folder : folder / name; }

}  // namespace

// Shared by the FolderWatcher and its thread. `folders` and `watches` are guarded by folders_mutex
// and are each other's inverse, so a change to one needs the matching change to the other.
struct FolderWatcher::Impl {
  UniqueFd inotify;
  UniqueFd wake;  // eventfd: written once to stop the thread
  Handler handler;
  std::atomic_bool stopping{false};
  std::mutex folders_mutex;
  // Watch descriptor to its folders: two paths of one folder (a bind mount) share one.
  std::map<int, std::vector<fs::path>> folders;
  std::map<fs::path, int> watches;
  std::thread thread;

  // The first half of a rename. The kernel gives both halves the same cookie, which is how
  // `handle` pairs them.
  struct PendingMove {
    int wd = -1;
    std::uint32_t cookie = 0;
    std::string name;
  };
  // Touched by the watcher's thread alone, so it needs no lock.
  std::optional<PendingMove> pending_move;

  void deliver(const fs::path& folder, const Result<FolderNotification>& item) {
    if (stopping.load()) return;
    try {
      handler(folder, item);
    } catch (...) {
      // The handler's failure is its own; the other folders still hear of their changes.
    }
  }

  // Returns a copy so that the lock is free again before any handler runs. A handler may therefore
  // call `watch` or `unwatch`, which would deadlock if the mutex were still held.
  std::vector<fs::path> folders_of(int wd) {
    std::scoped_lock lock(folders_mutex);
    auto it = folders.find(wd);
    return it == folders.end() ? std::vector<fs::path>{} : it->second;
  }

  void deliver_to_all(const Result<FolderNotification>& item) {
    std::vector<fs::path> all;
    {
      std::scoped_lock lock(folders_mutex);
      for (const auto& [folder, wd] : watches) all.push_back(folder);
    }
    for (const auto& folder : all) deliver(folder, item);
  }

  // `make` builds the notification from the folder's own path for each folder of `wd`.
  template <class Make>
  void deliver_to(int wd, Make make) {
    for (const auto& folder : folders_of(wd)) deliver(folder, make(folder));
  }

  // Gives up on the second half and reports the old name alone. The member is emptied before the
  // handler is called.
  void flush_pending_move() {
    if (!pending_move) return;
    auto move = std::move(*pending_move);
    pending_move.reset();
    deliver_to(move.wd, [&](const fs::path& folder) {
      return modification(FolderNotification::Modify::Name, {child(folder, move.name)},
                          FolderNotification::Rename::From);
    });
  }

  // Removes `folder` from `wd`'s folders, and the system's watch with its last; called with
  // folders_mutex held.
  void drop(const fs::path& folder, int wd) {
    auto it = folders.find(wd);
    if (it == folders.end()) return;
    std::erase(it->second, folder);
    // Other paths still use this descriptor, so the system's watch has to stay.
    if (!it->second.empty()) return;
    folders.erase(it);
    (void)::inotify_rm_watch(inotify.get(), wd);
  }

  // Follows the kernel's word that a watch is gone, so only the maps are cleaned. A path that by
  // now points to another descriptor keeps its newer entry.
  void forget(int wd) {
    std::scoped_lock lock(folders_mutex);
    auto it = folders.find(wd);
    if (it == folders.end()) return;
    for (const auto& folder : it->second) {
      if (auto known = watches.find(folder); known != watches.end() && known->second == wd) watches.erase(known);
    }
    folders.erase(it);
  }

  void handle(const inotify_event& event) {
    using Kind = FolderNotification::Kind;
    using Modify = FolderNotification::Modify;
    using Rename = FolderNotification::Rename;
    // An overflow event belongs to no single watch, so every folder is told. The held move goes
    // first, as its second half may be among the lost events.
    if (event.mask & IN_Q_OVERFLOW) {
      flush_pending_move();
      deliver_to_all(fail("Folder watcher lost events: its queue overflowed"));
      return;
    }
    // Sent after a watch was removed, by inotify_rm_watch or because the folder was deleted or
    // unmounted. After `drop` the descriptor is already out of the map and `forget` does nothing.
    if (event.mask & IN_IGNORED) {
      forget(event.wd);
      return;
    }
    const std::string name = event_name(event);
    const auto one = [&](Kind kind) {
      deliver_to(event.wd, [&](const fs::path& folder) { return notification(kind, {child(folder, name)}); });
    };
    const auto changed = [&](Modify modify, Rename rename = Rename::Unspecified) {
      deliver_to(event.wd,
                 [&](const fs::path& folder) { return modification(modify, {child(folder, name)}, rename); });
    };

    if (event.mask & IN_MOVED_TO) {
      // Renaming a to b inside one folder queues a move from "a" and a move to "b" with one
      // cookie, and becomes a single Both notification with folder/a and folder/b.
      if (pending_move && pending_move->cookie == event.cookie) {
        auto move = std::move(*pending_move);
        pending_move.reset();
        if (move.wd == event.wd) {
          deliver_to(event.wd, [&](const fs::path& folder) {
            return modification(Modify::Name, {child(folder, move.name), child(folder, name)}, Rename::Both);
          });
          return;
        }
        // A move between two watched folders: each hears both of its paths.
        const auto from_folders = folders_of(move.wd);
        const auto to_folders = folders_of(event.wd);
        // One of the folders was unwatched in the meantime, so a pair of paths cannot be built;
        // each side still watched hears its own half.
        if (from_folders.empty() || to_folders.empty()) {
          pending_move = std::move(move);
          flush_pending_move();
          changed(Modify::Name, Rename::To);
          return;
        }
        // The far side is named by the first path registered for it. Moving f from /x to /y tells
        // both folders of /x/f and /y/f, each with its own side spelled as it was watched.
        const fs::path from = child(from_folders.front(), move.name);
        const fs::path to = child(to_folders.front(), name);
        deliver_to(move.wd, [&](const fs::path& folder) {
          return modification(Modify::Name, {child(folder, move.name), to}, Rename::Both);
        });
        deliver_to(event.wd, [&](const fs::path& folder) {
          return modification(Modify::Name, {from, child(folder, name)}, Rename::Both);
        });
        return;
      }
      // This is not the held move's other half, perhaps a file coming from an unwatched folder.
      // The older move is reported first to keep the order of events.
      flush_pending_move();
      changed(Modify::Name, Rename::To);
      return;
    }
    // Any other event also ends the wait, so a held move is never reported after something that
    // happened later.
    flush_pending_move();
    if (event.mask & IN_MOVED_FROM) {
      pending_move = PendingMove{event.wd, event.cookie, name};
    } else if (event.mask & IN_CREATE) {
      // One notification per event, the first matching branch deciding its kind.
      one(Kind::Create);
    } else if (event.mask & (IN_DELETE | IN_DELETE_SELF | IN_UNMOUNT)) {
      // Events about the folder itself carry no name, so the path reported is the folder's own.
      // IN_UNMOUNT comes without being asked for in the mask.
      one(Kind::Remove);
    } else if (event.mask & IN_MOVE_SELF) {
      changed(Modify::Name, Rename::From);
    } else if (event.mask & IN_MODIFY) {
      changed(Modify::Data);
    } else if (event.mask & IN_ATTRIB) {
      changed(Modify::Metadata);
    }
  }

  // Reads what is queued; false when the descriptor failed.
  bool drain() {
    // Aligned because event headers are read in place. The size leaves ample room for an event
    // with the longest name, and read returns whole events only.
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
      ssize_t got = ::read(inotify.get(), buffer, sizeof buffer);
      if (got < 0) {
        if (errno == EINTR) continue;
        // The descriptor is non-blocking, so this is the normal end: the queue is empty.
        if (errno == EAGAIN) return true;
        deliver_to_all(fail("Failed to read folder changes: " + io_error_text(errno)));
        return false;
      }
      for (ssize_t offset = 0; offset < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
        handle(*event);
        // The handler may just have destroyed the watcher; the rest of the batch is then left
        // unread.
        if (stopping.load()) return true;
        // `len` counts the name with its zero padding, so a name padded to 16 bytes after the
        // 16-byte header moves on by 32.
        offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
  }

  void run() {
    pollfd fds[2] = {{inotify.get(), POLLIN, 0}, {wake.get(), POLLIN, 0}};
    while (!stopping.load()) {
      // The short timeout applies only while a move is held; otherwise the thread sleeps until
      // something is readable.
      int ready = ::poll(fds, 2, pending_move ? kRenamePairingMs : -1);
      if (ready < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (stopping.load() || (fds[1].revents & POLLIN)) return;
      // No second half came in time: the entry left for a place that is not watched.
      if (ready == 0) {
        flush_pending_move();
        continue;
      }
      if ((fds[0].revents & POLLIN) && !drain()) return;
    }
  }
};

FolderWatcher::FolderWatcher(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}

Result<std::unique_ptr<FolderWatcher>> FolderWatcher::create(Handler handler) {
  auto impl = std::make_shared<Impl>();
  impl->inotify = UniqueFd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  // Returning early is enough to clean up, since the descriptors close with `impl`.
  if (!impl->inotify) return fail(io_error_text(errno));
  impl->wake = UniqueFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!impl->wake) return fail(io_error_text(errno));
  impl->handler = std::move(handler);
  try {
    // The thread keeps the state alive, so a watcher destroyed by its own handler is safe.
    impl->thread = std::thread([state = impl] {
      try {
        state->run();
      } catch (...) {
        // Nothing escapes the thread; the watcher reports no more changes.
      }
    });
  } catch (const std::system_error& error) {
    return fail(io_error_text(error.code()));
  }
  return std::unique_ptr<FolderWatcher>(new FolderWatcher(std::move(impl)));
}

Status FolderWatcher::watch(const fs::path& folder) { return watch(folder, folder); }

Status FolderWatcher::watch(const fs::path& folder, const fs::path& open_as) {
  // Locked before the watch is added: the thread may read an event for the new descriptor at once,
  // and its lookup has to wait until the maps are filled.
  std::scoped_lock lock(impl_->folders_mutex);
  // Asked again even when the path is known: the folder may have been made anew under it.
  int wd = ::inotify_add_watch(impl_->inotify.get(), open_as.c_str(), kWatchMask);
  if (wd < 0) return fail(io_error_text(errno));
  // The path now leads to a different folder than before, so it is taken off the old descriptor.
  // Otherwise events of the old folder would still be reported under this path.
  if (auto known = impl_->watches.find(folder); known != impl_->watches.end() && known->second != wd) {
    impl_->drop(folder, known->second);
  }
  // The descriptor can already have paths, as inotify returns the same one for the same folder;
  // the search keeps a repeated call from reporting changes twice.
  auto& shared = impl_->folders[wd];
  if (std::find(shared.begin(), shared.end(), folder) == shared.end()) shared.push_back(folder);
  impl_->watches[folder] = wd;
  return {};
}

void FolderWatcher::unwatch(const fs::path& folder) {
  std::scoped_lock lock(impl_->folders_mutex);
  auto found = impl_->watches.find(folder);
  if (found == impl_->watches.end()) return;
  const int wd = found->second;
  impl_->watches.erase(found);
  impl_->drop(folder, wd);
}

FolderWatcher::~FolderWatcher() {
  // Set before the wake-up is written, so that the thread sees it when poll returns, and no
  // further handler call starts.
  impl_->stopping = true;
  // An eventfd takes exactly eight bytes, and any value above zero makes it readable.
  std::uint64_t one = 1;
  (void)!::write(impl_->wake.get(), &one, sizeof one);
  // True when the handler destroys its own watcher. A thread cannot join itself, so it is detached
  // and finishes with its own reference to the state.
  if (impl_->thread.get_id() == std::this_thread::get_id()) {
    impl_->thread.detach();
  } else if (impl_->thread.joinable()) {
    impl_->thread.join();
  }
}

}  // namespace quorex::platform
