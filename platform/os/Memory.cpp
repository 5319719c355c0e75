#include "platform/os/Memory.h"

// First, for the C library's own macros: __GLIBC__ is defined by its headers.
#include <cstddef>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace NX2::os {

void keepFreedMemory()
{
#if defined(__GLIBC__)
    // Blocks up to 2 MiB come from the heap, and the heap is trimmed only when 64 MiB at its top
    // are free: a frame's blocks, the driver's storage for the frame's shared vertex buffer (about
    // a MiB) the largest of them, are taken again from pages already in place. Larger blocks (a
    // window's back buffer, a picture's texture) are made once and mapped on their own, so that
    // one freed goes back to the system: freed inside the heap it stayed resident, a hole that
    // later blocks filled only in part, and raised a start's peak by some 2 MiB. Left to itself
    // the allocator starts at 128 KiB for both and raises them only on frees of mapped blocks.
    // The heap is not backed by 2 MiB pages: a start leaves blocks in it that are never written
    // whole and freed blocks that are never filled again, and a huge page makes all of its 2 MiB
    // resident at the first write; every stretch of them measured raised the start's peak by more
    // than the page faults it saved were worth.
    mallopt(M_MMAP_THRESHOLD, 2 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
#endif
}

} // namespace NX2::os
