#pragma once
// The memory of a Lua state. Lua's small blocks (table headers, their key arrays of a few keys,
// short strings, closures, upvalues) are cut one after another from large chunks, and a freed
// small block is kept for the next of its size; larger blocks come from the C heap. The objects a
// script makes in a row (a node's table after the last node's) then lie side by side, so that a
// script walking them in that order, as a game's update does every frame, reads memory in order
// instead of one scattered cache line after another.

#include <cstddef>
#include <vector>

namespace NX2 {

class LuaMemory {
public:
    // Blocks up to this size are kept apart; they are cut in steps of GRAIN bytes, which keeps
    // every block aligned as Lua wants.
    static constexpr size_t LARGEST_SMALL = 128;
    static constexpr size_t GRAIN = 16;
    static constexpr size_t CHUNK_SIZE = 64 * 1024;

    LuaMemory() = default;
    ~LuaMemory();
    LuaMemory(const LuaMemory&) = delete;
    LuaMemory& operator=(const LuaMemory&) = delete;

    // The allocation function of lua_newstate (a LuaMemory as its user data): Lua names the old
    // size of every block it frees or resizes, so a block's size says where it came from.
    static void* allocate(void* memory, void* block, size_t oldSize, size_t newSize);

    // Bytes taken from the C heap for small blocks, kept for the state's lifetime.
    size_t chunkBytes() const { return m_chunks.size() * CHUNK_SIZE; }

private:
    static constexpr size_t CLASSES = LARGEST_SMALL / GRAIN;
    static size_t classOf(size_t size) { return (size + GRAIN - 1) / GRAIN - 1; }

    void* take(size_t size);
    void give(void* block, size_t size);
    void* resize(void* block, size_t oldSize, size_t newSize);
    // A block from the C heap that Lua knows as a small one from now on, so that it ends up with
    // the small blocks: freed with the chunks.
    void keepHeapBlock(void* block);

    // Freed small blocks of each size class, linked through their first bytes.
    void* m_free[CLASSES] = {};
    char* m_next = nullptr;
    char* m_end = nullptr;
    std::vector<void*> m_chunks;
    std::vector<void*> m_heapBlocks;
};

} // namespace NX2
