#include "platform/memory.h"

#include <malloc.h>

namespace quorex::platform {

void release_free_heap() { ::malloc_trim(0); }

}  // namespace quorex::platform
