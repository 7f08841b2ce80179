#pragma once

namespace quorex::platform {

// Hands the heap's free pages, in every allocator arena, back to the system.
void release_free_heap();

// Caps the allocator's arenas: with one per thread, each keeps its own freed memory after a burst.
void limit_heap_arenas(int arenas);

}  // namespace quorex::platform
