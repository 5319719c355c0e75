#include "engine/script/LuaMemory.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace NX2 {

LuaMemory::~LuaMemory()
{
    for (void* chunk : m_chunks)
        std::free(chunk);
    for (void* block : m_heapBlocks)
        std::free(block);
}

void* LuaMemory::allocate(void* memory, void* block, size_t oldSize, size_t newSize)
{
    auto* self = static_cast<LuaMemory*>(memory);
    if (newSize == 0) {
        if (block)
            self->give(block, oldSize);
        return nullptr;
    }
    if (!block)
        return self->take(newSize);
    return self->resize(block, oldSize, newSize);
}

void* LuaMemory::take(size_t size)
{
    if (size > LARGEST_SMALL)
        return std::malloc(size);
    const size_t sizeClass = classOf(size);
    if (void* block = m_free[sizeClass]) {
        std::memcpy(&m_free[sizeClass], block, sizeof(void*));
        return block;
    }
    const size_t bytes = (sizeClass + 1) * GRAIN;
    if (static_cast<size_t>(m_end - m_next) < bytes) {
        // What is left of the old chunk is too small for this block; it stays unused.
        void* chunk = std::malloc(CHUNK_SIZE);
        if (!chunk)
            return nullptr;
        m_chunks.push_back(chunk);
        m_next = static_cast<char*>(chunk);
        m_end = m_next + CHUNK_SIZE;
    }
    void* block = m_next;
    m_next += bytes;
    return block;
}

void LuaMemory::give(void* block, size_t size)
{
    if (size > LARGEST_SMALL) {
        std::free(block);
        return;
    }
    const size_t sizeClass = classOf(size);
    std::memcpy(block, &m_free[sizeClass], sizeof(void*));
    m_free[sizeClass] = block;
}

void LuaMemory::keepHeapBlock(void* block)
{
    try {
        m_heapBlocks.push_back(block);
    } catch (const std::bad_alloc&) {
        // Out of memory: the block outlives the state rather than be freed while Lua uses it.
    }
}

void* LuaMemory::resize(void* block, size_t oldSize, size_t newSize)
{
    const bool wasSmall = oldSize <= LARGEST_SMALL;
    const bool isSmall = newSize <= LARGEST_SMALL;
    if (!wasSmall && !isSmall) {
        void* moved = std::realloc(block, newSize);
        return moved || newSize > oldSize ? moved : block;
    }
    if (wasSmall && isSmall && classOf(oldSize) == classOf(newSize))
        return block;
    void* moved = take(newSize);
    if (!moved) {
        // Lua keeps the old block when a growth fails, as it does when realloc fails. A shrink
        // must not fail (Lua shrinks inside the collector): the old block is big enough and stays.
        if (newSize > oldSize)
            return nullptr;
        if (!wasSmall)
            keepHeapBlock(block);
        return block;
    }
    std::memcpy(moved, block, std::min(oldSize, newSize));
    give(block, oldSize);
    return moved;
}

} // namespace NX2
