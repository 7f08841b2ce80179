/*
 * Prints a message and aborts the process when a thread already holding the Folder Store lock is
 * about to take a workspace writer or connection lock, as long as a process-wide switch is on.
 */
#include "folder_store/workspace_access/lock_order.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "folder_store/folder_store.h"

namespace quorex::folder_store {
namespace {

#ifdef NDEBUG
std::atomic<bool> checks_enabled{false};
#else
std::atomic<bool> checks_enabled{true};
#endif

}  // namespace

// Relaxed order is enough, as the flag guards no other data.
bool lock_order_checks_enabled() { return checks_enabled.load(std::memory_order_relaxed); }

void set_lock_order_checks(bool enabled) { checks_enabled.store(enabled, std::memory_order_relaxed); }

void check_workspace_lock_before_folder_store_lock() {
  if (!lock_order_checks_enabled() || !ProfileStoreLock::held_by_this_thread()) return;
  std::fputs("Lock order violated: a workspace writer or connection lock was requested while holding the Folder Store lock\n",
             stderr);
  std::abort();
}

}  // namespace quorex::folder_store
