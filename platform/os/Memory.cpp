#include "platform/os/Memory.h"

// First, for the C library's own macros: __GLIBC__ is defined by its headers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#endif

namespace NX2::os {

#if defined(__GLIBC__)
namespace {

// How much of the heap is backed by huge pages: somewhat more than a start's scripts, objects and
// graphics driver blocks reach by the first frame (some 19 MiB); growth past it takes small pages.
constexpr size_t kHugeHeapBytes = size_t(24) << 20;
constexpr uintptr_t kHugePage = uintptr_t(2) << 20;

// Grows the heap by bytes and frees them again, where the thresholds above keep them, having
// asked the system to back that stretch with 2 MiB pages: the heap's next blocks come from it, a
// page fault each 2 MiB instead of each 4 KiB. On a virtual machine the first write to a fresh
// small page costs several microseconds, thousands of times over in a start. Nothing is written:
// the stretch takes memory only as it is used.
void backHeapWithHugePages(size_t bytes)
{
#if !defined(__SANITIZE_ADDRESS__)
    void* block = std::malloc(bytes);
    if (!block)
        return;
    const auto at = reinterpret_cast<uintptr_t>(block);
    const uintptr_t start = (at + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t end = (at + bytes) & ~(kHugePage - 1);
    if (end > start)
        madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
    std::free(block);
#else
    (void)bytes;
#endif
}

} // namespace
#endif

void keepFreedMemory()
{
#if defined(__GLIBC__)
    // The settings the allocator itself moves to once a block of the largest size it would map
    // alone has been freed: blocks up to 32 MiB come from the heap, and the heap is trimmed only
    // when 64 MiB at its top are free. Left to itself it starts at 128 KiB for both and raises
    // them only on such frees.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    static const bool backed = (backHeapWithHugePages(kHugeHeapBytes), true);
    (void)backed;
#endif
}

} // namespace NX2::os
