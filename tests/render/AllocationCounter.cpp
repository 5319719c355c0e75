/*
 * Replaces the global scalar, array and nothrow operator new forms so each call bumps one atomic
 * counter that allocationCount reads, with memory taken from malloc; the matching delete forms
 * return it to free and do not touch the counter.
 */
#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> g_allocations{0};
}

long allocationCount()
{
    return g_allocations.load();
}

void* operator new(std::size_t size)
{
    ++g_allocations;
    // A zero-byte request asks malloc for one byte, so even a zero-size new gets a block of its
    // own.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size)
{
    return operator new(size);
}

// The nothrow forms too (weak blocks use them), or their blocks would be freed by ours.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    ++g_allocations;
    return std::malloc(size ? size : 1);
}

void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept
{
    return operator new(size, tag);
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete[](void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
