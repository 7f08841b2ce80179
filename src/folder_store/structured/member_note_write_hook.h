#pragma once

#include <functional>

namespace quorex::folder_store::structured {

// Test hook: called in each member note write once the note file is in place, before the write
// is finalized. Tests only; an empty function removes it.
void set_member_note_write_hook(std::function<void()> hook);

}  // namespace quorex::folder_store::structured
