#pragma once

namespace quorex::folder_store {

// Whether a broken lock order stops the program. On in debug builds; tests switch it on.
bool lock_order_checks_enabled();
void set_lock_order_checks(bool enabled);

// A workspace's "writer" and connection locks come before the Folder Store lock: taking one
// while this thread holds the Folder Store lock can deadlock against any writer, whose bundle
// commits take the Folder Store lock.
void check_workspace_lock_before_folder_store_lock();

}  // namespace quorex::folder_store
