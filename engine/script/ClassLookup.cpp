#include "engine/script/ClassLookup.h"

#include <lua.hpp>

#include <algorithm>
#include <atomic>

namespace NX2 {

namespace {

constexpr int MAX_KEYS = 16;
// Lua's own bound on __index chains.
constexpr int MAX_CHAIN = 100;

std::atomic<uint64_t> g_tableEpoch{0};

} // namespace

uint64_t tableEpoch()
{
    return g_tableEpoch.load(std::memory_order_relaxed);
}

void advanceTableEpoch()
{
    g_tableEpoch.fetch_add(1, std::memory_order_relaxed);
}

int readClassFields(lua_State* L, int owner, int lookupNames, const int* keys, int count, int results)
{
    count = std::min(count, MAX_KEYS);
    if (!lua_istable(L, owner))
        return count;
    const int top = lua_gettop(L);
    bool found[MAX_KEYS] = {};
    auto firstOpen = [&found](int limit) {
        int i = 0;
        while (i < limit && found[i])
            ++i;
        return i;
    };
    auto stop = [L, top](int read) {
        lua_settop(L, top);
        return read;
    };
    // Reads each open key below limit from the table at the slot; false when none is left open.
    auto readOpen = [&](int table, int limit) {
        bool open = false;
        for (int i = 0; i < limit; ++i) {
            if (found[i])
                continue;
            lua_pushvalue(L, keys[i]);
            lua_rawget(L, table);
            if (lua_isnil(L, -1)) {
                lua_pop(L, 1);
                open = true;
            } else {
                lua_replace(L, results + i);
                found[i] = true;
            }
        }
        return open;
    };
    if (!readOpen(owner, count) || !lua_getmetatable(L, owner))
        return stop(count);
    const int cls = top + 1;
    lua_pushvalue(L, lookupNames + LOOKUP_INDEX);
    lua_rawget(L, cls);
    if (lua_isnil(L, -1))
        return stop(count);
    lua_pushvalue(L, lookupNames + LOOKUP_CLASS_INDEX);
    lua_rawget(L, cls);
    if (!lua_isfunction(L, -1) || !lua_rawequal(L, -1, -2))
        return stop(firstOpen(count));
    lua_settop(L, cls);

    // The getters come first: a key one of them names is the script's to answer.
    int limit = count;
    lua_pushvalue(L, cls);
    const int walker = cls + 1;
    for (int steps = 0; lua_toboolean(L, walker); ++steps) {
        if (!lua_istable(L, walker) || steps >= MAX_CHAIN)
            return stop(firstOpen(limit));
        lua_pushvalue(L, lookupNames + LOOKUP_GETTERS);
        lua_rawget(L, walker);
        if (lua_toboolean(L, -1)) {
            if (!lua_istable(L, -1))
                return stop(firstOpen(limit));
            const int getters = lua_gettop(L);
            for (int i = 0; i < limit; ++i) {
                if (found[i])
                    continue;
                lua_pushvalue(L, keys[i]);
                lua_rawget(L, getters);
                const bool named = !lua_isnil(L, -1);
                lua_pop(L, 1);
                if (named) {
                    limit = i;
                    break;
                }
            }
        }
        lua_pop(L, 1);
        lua_pushvalue(L, lookupNames + LOOKUP_BASE);
        lua_rawget(L, walker);
        lua_replace(L, walker);
    }

    // Then the class table and the tables its chain of __index fields leads to.
    lua_pushvalue(L, cls);
    lua_replace(L, walker);
    for (int steps = 1; readOpen(walker, limit) && lua_getmetatable(L, walker); ++steps) {
        lua_pushvalue(L, lookupNames + LOOKUP_INDEX);
        lua_rawget(L, -2);
        if (lua_isnil(L, -1))
            break;
        if (!lua_istable(L, -1) || steps >= MAX_CHAIN)
            return stop(firstOpen(limit));
        lua_replace(L, walker);
        lua_pop(L, 1);
    }
    return stop(limit);
}

} // namespace NX2
