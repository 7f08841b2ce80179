#pragma once

namespace quorex::folder_store {

// Whether a broken lock order stops the program. On in debug builds; tests switch it on.
bool lock_order_checks_enabled();
void set_lock_order_checks(bool enabled);

// A workspace's "writer" lock comes before the Folder Store lock: taking it while this thread
// holds the Folder Store lock can deadlock against any writer.
void check_writer_before_folder_store_lock();

}  // namespace quorex::folder_store
