/*
 * Serves capture requests strictly one after another: each message is read, handled and answered
 * before the next is read. run_capture_host_mode prepares signals and descriptors, then passes the
 * descriptors to run_capture_host, whose errors it prints.
 */
#include "lib/capture_host_mode.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "capture_host/capture_handler.h"
#include "capture_host/capture_host_registration.h"
#include "capture_host/native_message.h"
#include "core/io_error.h"
#include "core/quorex_home.h"
#include "folder_store/folder_store.h"

namespace quorex::lib {

Status run_capture_host(int in_fd, int out_fd, capture_host::ProgramStarter start_program) {
  (void)capture_host::register_capture_host();
  const auto home = QX_TRY(home::resolve_quorex_home());
  QX_TRY_VOID(home::ensure_quorex_home_layout());
  auto store = folder_store::open_folder_store(home);
  if (!store) return fail(store.error().message());
  // Has to precede the construction of `host`, which moves the store away.
  folder_store::mark_folder_store_ready(*store);

  const capture_host::CaptureHost host{std::move(*store), std::move(start_program)};
  auto input = capture_host::NativeInput::from_fd(in_fd);
  for (;;) {
    auto request = QX_TRY(capture_host::read_native_message(input));
    // No request means the input has ended, which is success; a read or write error leaves the
    // loop through QX_TRY instead.
    if (!request) return {};
    QX_TRY_VOID(capture_host::write_native_message(out_fd, capture_host::handle_capture_request(host, *request)));
  }
}

int run_capture_host_mode() {
  // A closed pipe is a write error, not a signal; children are reaped without waiting.
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGCHLD, SIG_IGN);
  // Nothing printed by accident reaches the frames: they get a descriptor of their own.
  const int frames = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  // The order matters: after dup2, descriptor 1 is standard error, so duplicating it later would
  // send the frames there.
  if (frames < 0 || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
    std::fprintf(stderr, "Capture host failed: %s\n", io_error_text(errno).c_str());
    return 1;
  }
  auto served = run_capture_host(STDIN_FILENO, frames);
  ::close(frames);
  if (!served) {
    std::fprintf(stderr, "Capture host failed: %s\n", served.error().c_str());
    return 1;
  }
  return 0;
}

}  // namespace quorex::lib
