/*
 * Holds the helpers that make GIO mounts and unmounts cautious: an operation that aborts
 * questions, a scan of /proc for open files, and a bounded wait for a folder to vanish. An unmount
 * is meant to scan first and wait afterwards.
 */
#include "platform/linux/gio_operation.h"

#include <filesystem>
#include <system_error>

namespace quorex::platform {

namespace {

void on_ask_question(GMountOperation* op, const char*, const char**, gpointer) {
  g_mount_operation_reply(op, G_MOUNT_OPERATION_ABORTED);
}
void on_show_processes(GMountOperation* op, const char*, GArray*, const char**, gpointer) {
  g_mount_operation_reply(op, G_MOUNT_OPERATION_ABORTED);
}

}  // namespace

// The caller owns the returned reference. Password requests are not handled here; a caller that
// needs them connects its own handler.
GMountOperation* refusing_operation() {
  GMountOperation* op = g_mount_operation_new();
  g_signal_connect(op, "ask-question", G_CALLBACK(on_ask_question), nullptr);
  g_signal_connect(op, "show-processes", G_CALLBACK(on_show_processes), nullptr);
  return op;
}

bool has_open_files_under(const std::string& root) {
  namespace fs = std::filesystem;
  const auto inside = [&](const fs::path& target) {
    const std::string text = target.string();
    // The character after the prefix must be a slash, so "/mnt/ab" does not count as inside
    // "/mnt/a".
    return text == root || (text.starts_with(root) && text[root.size()] == '/');
  };
  std::error_code error;
  for (fs::directory_iterator proc("/proc", error), end; !error && proc != end; proc.increment(error)) {
    const std::string pid = proc->path().filename().string();
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
    // Processes may end or be unreadable during the scan; such entries are passed over, so false
    // means only that no visible use was found.
    std::error_code ignored;
    if (inside(fs::read_symlink(proc->path() / "cwd", ignored))) return true;
    for (fs::directory_iterator fd(proc->path() / "fd", ignored), fd_end; !ignored && fd != fd_end;
         fd.increment(ignored)) {
      std::error_code unreadable;
      if (inside(fs::read_symlink(fd->path(), unreadable))) return true;
    }
  }
  return false;
}

void wait_until_path_is_gone(const std::string& path) {
  for (int i = 0; i < 60; ++i) {
    std::error_code error;
    // Only a clean "does not exist" ends the wait early; a failed lookup counts as still there.
    // The limit is 60 × 50 ms, about 3 seconds.
    if (!std::filesystem::exists(path, error) && !error) return;
    g_usleep(50'000);
  }
}

}  // namespace quorex::platform
