/*
 * Tunes glibc's heap: returns free memory and caps the arena count.
 */
#include "platform/memory.h"

#include <malloc.h>

namespace quorex::platform {

void release_free_heap() { ::malloc_trim(0); }

void limit_heap_arenas(int arenas) { ::mallopt(M_ARENA_MAX, arenas); }

}  // namespace quorex::platform
