#include "ScriptFixture.h"

#include "engine/script/LuaMemory.h"

#include <lua.hpp>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace NX2::test {
namespace {

// A block filled with a pattern of its own, checked after it moved.
void fill(void* block, size_t size, uint8_t seed)
{
    for (size_t i = 0; i < size; ++i)
        static_cast<uint8_t*>(block)[i] = static_cast<uint8_t>(seed + i);
}

bool holds(const void* block, size_t size, uint8_t seed)
{
    for (size_t i = 0; i < size; ++i)
        if (static_cast<const uint8_t*>(block)[i] != static_cast<uint8_t>(seed + i))
            return false;
    return true;
}

TEST(LuaMemory, ResizedBlocksKeepTheirBytesAcrossEverySizeClassAndTheHeap)
{
    LuaMemory memory;
    struct Step {
        size_t from, to;
    };
    // Within a class, between classes both ways, small to heap and back, heap to heap.
    const Step steps[] = {{1, 16}, {17, 30}, {24, 120}, {128, 8}, {40, 129}, {300, 64}, {200, 5000}, {5000, 130}};
    uint8_t seed = 1;
    for (const Step& step : steps) {
        void* block = LuaMemory::allocate(&memory, nullptr, 0, step.from);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % alignof(std::max_align_t), 0u);
        fill(block, step.from, seed);
        void* moved = LuaMemory::allocate(&memory, block, step.from, step.to);
        ASSERT_NE(moved, nullptr);
        EXPECT_TRUE(holds(moved, std::min(step.from, step.to), seed)) << step.from << " -> " << step.to;
        fill(moved, step.to, static_cast<uint8_t>(seed + 1));
        EXPECT_EQ(LuaMemory::allocate(&memory, moved, step.to, 0), nullptr);
        ++seed;
    }
}

TEST(LuaMemory, FreedSmallBlocksServeTheNextOfTheirSizeAndLiveBlocksNeverOverlap)
{
    LuaMemory memory;
    std::vector<std::pair<void*, size_t>> live;
    for (size_t i = 0; i < 3000; ++i) {
        const size_t size = 1 + (i * 37) % LuaMemory::LARGEST_SMALL;
        void* block = LuaMemory::allocate(&memory, nullptr, 0, size);
        ASSERT_NE(block, nullptr);
        fill(block, size, static_cast<uint8_t>(i));
        live.emplace_back(block, size);
    }
    for (size_t i = 0; i < live.size(); ++i)
        ASSERT_TRUE(holds(live[i].first, live[i].second, static_cast<uint8_t>(i))) << i;
    const size_t chunks = memory.chunkBytes();

    // Freed and made again at the same sizes: the same blocks, no new chunk.
    void* freed = live[10].first;
    EXPECT_EQ(LuaMemory::allocate(&memory, freed, live[10].second, 0), nullptr);
    EXPECT_EQ(LuaMemory::allocate(&memory, nullptr, 0, live[10].second), freed);
    for (size_t i = 0; i < live.size(); i += 2)
        LuaMemory::allocate(&memory, live[i].first, live[i].second, 0);
    for (size_t i = 0; i < live.size(); i += 2)
        live[i].first = LuaMemory::allocate(&memory, nullptr, 0, live[i].second);
    EXPECT_EQ(memory.chunkBytes(), chunks);
    for (size_t i = 0; i < live.size(); ++i)
        fill(live[i].first, live[i].second, static_cast<uint8_t>(3 * i));
    for (size_t i = 0; i < live.size(); ++i)
        ASSERT_TRUE(holds(live[i].first, live[i].second, static_cast<uint8_t>(3 * i))) << i;
    for (auto& [block, size] : live)
        LuaMemory::allocate(&memory, block, size, 0);
}

bool addressChecked()
{
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#endif
#endif
    return false;
}

// Run in a child process that may take no more memory from the system: small blocks of a new
// size need a chunk that the C heap no longer gives. Shrinks keep their blocks, wherever they came
// from; a growth fails and leaves its block as it was.
bool shrinksKeepTheirBlocksWithoutMemory()
{
    LuaMemory memory;
    struct Block {
        void* block;
        size_t size;
    };
    std::vector<Block> blocks;
    blocks.reserve(LuaMemory::CHUNK_SIZE / LuaMemory::GRAIN + 16);
    auto make = [&](size_t size, uint8_t seed) {
        void* block = LuaMemory::allocate(&memory, nullptr, 0, size);
        fill(block, size, seed);
        blocks.push_back({block, size});
        return blocks.size() - 1;
    };
    const size_t heap = make(300, 1);
    const size_t small = make(LuaMemory::LARGEST_SMALL, 2);
    const size_t growing = make(20, 3);
    // The chunk in use is filled to its end by blocks of the smallest size.
    const size_t chunks = memory.chunkBytes();
    while (memory.chunkBytes() == chunks)
        make(LuaMemory::GRAIN, 4);
    for (size_t i = 1; i < LuaMemory::CHUNK_SIZE / LuaMemory::GRAIN; ++i)
        make(LuaMemory::GRAIN, 4);
    const size_t usedChunks = memory.chunkBytes();

    std::ifstream statm("/proc/self/statm");
    size_t pages = 0;
    statm >> pages;
    const rlim_t limit = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
    const rlimit bound{limit, limit};
    if (pages == 0 || setrlimit(RLIMIT_AS, &bound) != 0)
        return false;
    std::vector<void*> taken;
    taken.reserve(4096);
    while (taken.size() < taken.capacity()) {
        void* chunk = std::malloc(LuaMemory::CHUNK_SIZE);
        if (!chunk)
            break;
        taken.push_back(chunk);
    }

    bool kept = true;
    struct Shrink {
        size_t index, to;
    };
    for (const Shrink& shrink : {Shrink{heap, 64}, Shrink{small, 40}}) {
        Block& b = blocks[shrink.index];
        void* moved = LuaMemory::allocate(&memory, b.block, b.size, shrink.to);
        kept = kept && moved == b.block && holds(moved, shrink.to, static_cast<uint8_t>(shrink.index + 1));
        b.size = shrink.to;
    }
    Block& g = blocks[growing];
    const bool growthFails = LuaMemory::allocate(&memory, g.block, g.size, 100) == nullptr && holds(g.block, g.size, 3);
    const bool noChunk = memory.chunkBytes() == usedChunks;
    for (void* chunk : taken)
        std::free(chunk);
    // Blocks kept at a smaller size are freed at that size and serve again.
    for (const Block& b : blocks)
        LuaMemory::allocate(&memory, b.block, b.size, 0);
    const bool serves = LuaMemory::allocate(&memory, nullptr, 0, 64) == blocks[heap].block;
    return kept && growthFails && noChunk && serves;
}

TEST(LuaMemory, AShrinkKeepsItsBlockWhenNoNewBlockCanBeHad)
{
    if (addressChecked())
        GTEST_SKIP() << "the address checker's allocator cannot work under a bound on the address space";
    EXPECT_EXIT(std::exit(shrinksKeepTheirBlocksWithoutMemory() ? 0 : 1), testing::ExitedWithCode(0), "");
}

using LuaMemoryStateTest = ScriptTest;

// What a game's update walks every frame: tables made one after another, each beside the native
// object made with it, lie side by side and not an object's size apart.
TEST_F(LuaMemoryStateTest, TablesMadeInARowLieSideBySide)
{
    if (addressChecked())
        GTEST_SKIP() << "under the address checker a Lua state takes every block from the C heap";
    lua_State* L = state->getLuaState();
    std::vector<void*> natives;
    std::vector<uintptr_t> tables;
    lua_newtable(L);
    const int list = lua_gettop(L);
    for (int i = 1; i <= 200; ++i) {
        natives.push_back(std::malloc(1024));
        lua_newtable(L);
        lua_pushlightuserdata(L, natives.back());
        lua_setfield(L, -2, "__cpp");
        tables.push_back(reinterpret_cast<uintptr_t>(lua_topointer(L, -1)));
        lua_rawseti(L, list, i);
    }
    int apart = 0;
    for (size_t i = 1; i < tables.size(); ++i)
        if ((tables[i] > tables[i - 1] ? tables[i] - tables[i - 1] : tables[i - 1] - tables[i]) > 256)
            ++apart;
    // A new chunk now and then.
    EXPECT_LE(apart, 2);
    lua_settop(L, list - 1);
    for (void* native : natives)
        std::free(native);
    EXPECT_EQ(run("local t = {} for i = 1, 5000 do t[i] = { i, tostring(i) } end "
                  "collectgarbage() local s = 0 for i = 1, 5000 do s = s + t[i][1] + #t[i][2] end return s")
                  .toInt(),
              5000 * 5001 / 2 + 9 + 90 * 2 + 900 * 3 + 4001 * 4);
}

} // namespace
} // namespace NX2::test
