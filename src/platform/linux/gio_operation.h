#pragma once

// What the GIO services share: a main context of their own for one operation, the outcome of
// an asynchronous call, and a mount operation that confirms nothing on the user's behalf.

#include <gio/gio.h>

#include <string>

namespace quorex::platform {

// A fresh main context made the thread's default for one operation, so GIO's callbacks
// run here and nowhere else.
class PrivateContext {
 public:
  PrivateContext() : context_(g_main_context_new()) { g_main_context_push_thread_default(context_); }
  ~PrivateContext() {
    g_main_context_pop_thread_default(context_);
    g_main_context_unref(context_);
  }
  PrivateContext(const PrivateContext&) = delete;
  PrivateContext& operator=(const PrivateContext&) = delete;

  void wait_for(const bool& done) {
    while (!done) g_main_context_iteration(context_, TRUE);
  }

 private:
  GMainContext* context_;
};

struct AsyncOutcome {
  bool done = false;
  GError* error = nullptr;
  AsyncOutcome() = default;
  AsyncOutcome(const AsyncOutcome&) = delete;
  AsyncOutcome& operator=(const AsyncOutcome&) = delete;
  ~AsyncOutcome() { g_clear_error(&error); }
};

// Not an unknown host key, not closing programs that hold files open: both are refused.
GMountOperation* refusing_operation();

// Whether a process has a descriptor or its working folder at or below `root`, looked for
// as fuser does. gvfs does not count files opened through its FUSE folder as in use.
bool has_open_files_under(const std::string& root);

// Waits (briefly) until `path` is gone: the FUSE bridge drops a share's folder a moment
// after the unmount, and the drive list reads that folder.
void wait_until_path_is_gone(const std::string& path);

}  // namespace quorex::platform
