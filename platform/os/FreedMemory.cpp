#include "platform/os/FreedMemory.h"

#include <malloc.h>

namespace platform::os {

void keepFreedMemory() {
    // Blocks up to this size come from the heap, not from a mapping of their own that is unmapped when
    // freed, and the heap's free top is given back only beyond twice the size.
    mallopt(M_MMAP_THRESHOLD, int(kKeptFreedBytes));
    mallopt(M_TRIM_THRESHOLD, int(2 * kKeptFreedBytes));
}

} // namespace platform::os
