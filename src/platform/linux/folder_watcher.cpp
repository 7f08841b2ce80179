#include "platform/folder_watcher.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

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

constexpr std::uint32_t kWatchMask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB | IN_MOVED_FROM | IN_MOVED_TO |
                                     IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
// How long a move out of a name waits for its move into one, so that a rename inside the
// folder arrives as one notification with both names.
constexpr int kRenamePairingMs = 20;

FolderNotification notification(FolderNotification::Kind kind, std::vector<std::filesystem::path> paths) {
  FolderNotification n;
  n.kind = kind;
  n.paths = std::move(paths);
  return n;
}

FolderNotification modification(FolderNotification::Modify modify, std::vector<std::filesystem::path> paths,
                                FolderNotification::Rename rename = FolderNotification::Rename::Unspecified) {
  FolderNotification n = notification(FolderNotification::Kind::Modify, std::move(paths));
  n.modify = modify;
  n.rename = rename;
  return n;
}

}  // namespace

struct FolderWatcher::Impl {
  UniqueFd inotify;
  UniqueFd wake;  // eventfd: written once to stop the thread
  Handler handler;
  std::atomic_bool stopping{false};
  std::mutex folders_mutex;
  std::map<int, std::filesystem::path> folders;  // watch descriptor to folder
  std::thread thread;

  struct PendingMove {
    std::uint32_t cookie = 0;
    std::filesystem::path path;
  };
  std::optional<PendingMove> pending_move;

  void deliver(const Result<FolderNotification>& item) {
    if (!stopping.load()) handler(item);
  }

  void flush_pending_move() {
    if (!pending_move) return;
    auto move = std::move(*pending_move);
    pending_move.reset();
    deliver(modification(FolderNotification::Modify::Name, {std::move(move.path)}, FolderNotification::Rename::From));
  }

  std::optional<std::filesystem::path> folder_of(int wd) {
    std::scoped_lock lock(folders_mutex);
    auto it = folders.find(wd);
    if (it == folders.end()) return std::nullopt;
    return it->second;
  }

  void handle(const inotify_event& event) {
    using Kind = FolderNotification::Kind;
    using Modify = FolderNotification::Modify;
    using Rename = FolderNotification::Rename;
    if (event.mask & IN_Q_OVERFLOW) {
      flush_pending_move();
      deliver(fail("Folder watcher lost events: its queue overflowed"));
      return;
    }
    if (event.mask & IN_IGNORED) {
      std::scoped_lock lock(folders_mutex);
      folders.erase(event.wd);
      return;
    }
    auto folder = folder_of(event.wd);
    if (!folder) return;
    std::filesystem::path path = event.len > 0 && event.name[0] != '\0' ? *folder / event.name : *folder;

    if (event.mask & IN_MOVED_TO) {
      if (pending_move && pending_move->cookie == event.cookie) {
        auto from = std::move(pending_move->path);
        pending_move.reset();
        deliver(modification(Modify::Name, {std::move(from), std::move(path)}, Rename::Both));
        return;
      }
      flush_pending_move();
      deliver(modification(Modify::Name, {std::move(path)}, Rename::To));
      return;
    }
    flush_pending_move();
    if (event.mask & IN_MOVED_FROM) {
      pending_move = PendingMove{event.cookie, std::move(path)};
    } else if (event.mask & IN_CREATE) {
      deliver(notification(Kind::Create, {std::move(path)}));
    } else if (event.mask & (IN_DELETE | IN_DELETE_SELF | IN_UNMOUNT)) {
      deliver(notification(Kind::Remove, {std::move(path)}));
    } else if (event.mask & IN_MOVE_SELF) {
      deliver(modification(Modify::Name, {std::move(path)}, Rename::From));
    } else if (event.mask & IN_MODIFY) {
      deliver(modification(Modify::Data, {std::move(path)}));
    } else if (event.mask & IN_ATTRIB) {
      deliver(modification(Modify::Metadata, {std::move(path)}));
    }
  }

  // Reads what is queued; false when the descriptor failed.
  bool drain() {
    alignas(inotify_event) char buffer[16 * 1024];
    for (;;) {
      ssize_t got = ::read(inotify.get(), buffer, sizeof buffer);
      if (got < 0) {
        if (errno == EINTR) continue;
        if (errno == EAGAIN) return true;
        deliver(fail("Failed to read folder changes: " + io_error_text(errno)));
        return false;
      }
      for (ssize_t offset = 0; offset < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
        handle(*event);
        if (stopping.load()) return true;
        offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
  }

  void run() {
    pollfd fds[2] = {{inotify.get(), POLLIN, 0}, {wake.get(), POLLIN, 0}};
    while (!stopping.load()) {
      int ready = ::poll(fds, 2, pending_move ? kRenamePairingMs : -1);
      if (ready < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (stopping.load() || (fds[1].revents & POLLIN)) return;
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
  if (!impl->inotify) return fail(io_error_text(errno));
  impl->wake = UniqueFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!impl->wake) return fail(io_error_text(errno));
  impl->handler = std::move(handler);
  try {
    // The thread keeps the state alive, so a watcher destroyed by its own handler is safe.
    impl->thread = std::thread([state = impl] { state->run(); });
  } catch (const std::system_error& error) {
    return fail(io_error_text(error.code()));
  }
  return std::unique_ptr<FolderWatcher>(new FolderWatcher(std::move(impl)));
}

Status FolderWatcher::watch(const std::filesystem::path& folder) {
  std::scoped_lock lock(impl_->folders_mutex);
  int wd = ::inotify_add_watch(impl_->inotify.get(), folder.c_str(), kWatchMask);
  if (wd < 0) return fail(io_error_text(errno));
  impl_->folders[wd] = folder;
  return {};
}

FolderWatcher::~FolderWatcher() {
  impl_->stopping = true;
  std::uint64_t one = 1;
  (void)!::write(impl_->wake.get(), &one, sizeof one);
  if (impl_->thread.get_id() == std::this_thread::get_id()) {
    impl_->thread.detach();
  } else if (impl_->thread.joinable()) {
    impl_->thread.join();
  }
}

}  // namespace quorex::platform
