#pragma once
// The allocator of the device's pixel buffers, apart from the device so that it can be used (and
// tested) without the window and GL headers.
#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>

namespace NX2::gpu {

// Pixels that start zero without a pass of zero writes: the storage comes from calloc, whose large
// blocks are fresh pages the system hands out zeroed, and growing the buffer leaves new elements as
// that storage gives them. Meant for buffers sized once when made.
template <class T>
struct ZeroedAllocator {
    using value_type = T;
    ZeroedAllocator() = default;
    template <class U>
    ZeroedAllocator(const ZeroedAllocator<U>&) noexcept {}
    T* allocate(size_t count)
    {
        if (count > SIZE_MAX / sizeof(T))
            throw std::bad_alloc();
        if (count * sizeof(T) >= kMappedBytes) {
            // A picture's pages, all at once: one call instead of a fault for every page written.
            // They come as transparent huge pages where the system offers them (one 2 MiB page
            // instead of 512 small ones; on a virtual machine the first write to each small page
            // can cost more than decoding the picture into it), so the block starts on a 2 MiB
            // boundary and, where that wastes little, ends on one.
            const size_t length = mappedLength(count);
            void* reserved = mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                                  -1, 0);
            if (reserved == MAP_FAILED)
                throw std::bad_alloc();
            auto* start = static_cast<char*>(reserved);
            auto* made = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(start) + kHugePage - 1) &
                                                 ~static_cast<uintptr_t>(kHugePage - 1));
            if (made > start)
                munmap(start, static_cast<size_t>(made - start));
            const size_t after = static_cast<size_t>(start + length + kHugePage - (made + length));
            if (after > 0)
                munmap(made + length, after);
            madvise(made, length, MADV_HUGEPAGE);
            // Systems without the call take each page at its first write.
            madvise(made, length, kPopulateWrite);
            return reinterpret_cast<T*>(made);
        }
        void* made = std::calloc(count, sizeof(T));
        if (!made)
            throw std::bad_alloc();
        return static_cast<T*>(made);
    }
    void deallocate(T* pointer, size_t count) noexcept
    {
        if (count * sizeof(T) >= kMappedBytes)
            munmap(pointer, mappedLength(count));
        else
            std::free(pointer);
    }
    static constexpr size_t kMappedBytes = size_t(1) << 20;
    static constexpr size_t kHugePage = size_t(2) << 20;
    // Whole pages; whole huge pages where that adds at most a sixteenth.
    static size_t mappedLength(size_t count)
    {
        constexpr size_t page = 4096;
        const size_t bytes = (count * sizeof(T) + page - 1) / page * page;
        const size_t huge = (bytes + kHugePage - 1) / kHugePage * kHugePage;
        return huge - bytes <= bytes / 16 ? huge : bytes;
    }
#ifdef MADV_POPULATE_WRITE
    static constexpr int kPopulateWrite = MADV_POPULATE_WRITE;
#else
    static constexpr int kPopulateWrite = 23; // Linux 5.14's number for it
#endif
    template <class U, class... Args>
    void construct(U* at, Args&&... args)
    {
        if constexpr (sizeof...(Args) == 0)
            ::new (static_cast<void*>(at)) U;
        else
            ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
    friend bool operator==(const ZeroedAllocator&, const ZeroedAllocator&) { return true; }
    friend bool operator!=(const ZeroedAllocator&, const ZeroedAllocator&) { return false; }
};

} // namespace NX2::gpu
