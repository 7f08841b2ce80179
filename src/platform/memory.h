#pragma once

namespace quorex::platform {

// Hands the heap's free pages, in every allocator arena, back to the system.
void release_free_heap();

}  // namespace quorex::platform
