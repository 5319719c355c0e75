#include "platform/os/Memory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace NX2::os {

void keepFreedMemory()
{
#if defined(__GLIBC__)
    // The settings the allocator itself moves to once a block of the largest size it would map
    // alone has been freed: blocks up to 32 MiB come from the heap, and the heap is trimmed only
    // when 64 MiB at its top are free. Left to itself it starts at 128 KiB for both and raises
    // them only on such frees.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
#endif
}

} // namespace NX2::os
