#include "ScriptFixture.h"

#include "engine/script/LuaMemory.h"

#include <lua.hpp>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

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

using LuaMemoryStateTest = ScriptTest;

// What a game's update walks every frame: tables made one after another, each beside the native
// object made with it, lie side by side and not an object's size apart.
TEST_F(LuaMemoryStateTest, TablesMadeInARowLieSideBySide)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "under the address checker a Lua state takes every block from the C heap";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "under the address checker a Lua state takes every block from the C heap";
#endif
#endif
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
