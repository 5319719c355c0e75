#include "engine/script/ClassLookup.h"

#include <lua.hpp>

#include <algorithm>
#include <atomic>

namespace NX2 {

namespace {

constexpr int MAX_KEYS = 16;
// Lua's own bound on __index chains.
constexpr int MAX_CHAIN = 100;
// The longest walk whose tables are noted.
constexpr int MAX_NOTED = 32;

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

bool ChainNotes::absentFrom(const void* table, Phase phase, uint32_t& names, int& remaining) const
{
    if (m_epoch != tableEpoch())
        return false;
    for (size_t i = 0; i < m_count; ++i) {
        if (m_entries[i].table == table) {
            names = m_entries[i].names[phase];
            remaining = m_entries[i].remaining[phase];
            return true;
        }
    }
    return false;
}

void ChainNotes::note(const void* table, Phase phase, uint32_t names, int remaining)
{
    const uint64_t epoch = tableEpoch();
    if (m_epoch != epoch) {
        m_epoch = epoch;
        m_count = 0;
    }
    Entry* entry = nullptr;
    for (size_t i = 0; i < m_count && !entry; ++i) {
        if (m_entries[i].table == table)
            entry = &m_entries[i];
    }
    if (!entry) {
        // A full table keeps what it has; the names are walked again.
        if (m_count == CAPACITY)
            return;
        entry = &m_entries[m_count++];
        *entry = Entry{};
        entry->table = table;
    }
    entry->names[phase] |= names;
    entry->remaining[phase] = remaining;
}

int readClassFields(lua_State* L, int owner, int lookupNames, const int* keys, int count, int results,
                    ChainNotes* notes, const int* keyIds)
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

    if (!keyIds)
        notes = nullptr;
    // The open keys below limit as bits by number, for the notes.
    auto openNames = [&](int limit) {
        uint32_t names = 0;
        for (int i = 0; notes && i < limit; ++i) {
            if (!found[i])
                names |= 1u << keyIds[i];
        }
        return names;
    };
    // The tables a walk went through, to be noted once it ends; past the capacity nothing is noted.
    const void* visited[MAX_NOTED];
    int visitedCount = 0;
    // Whether the notes answer every open key below limit from the table at walker on, the chain
    // from there as short as a walk allows.
    auto answered = [&](int walker, ChainNotes::Phase phase, int limit, int steps, int& tail) {
        uint32_t absent = 0;
        int remaining = 0;
        if (!notes || !notes->absentFrom(lua_topointer(L, walker), phase, absent, remaining))
            return false;
        const uint32_t open = openNames(limit);
        if ((absent & open) != open || steps + remaining >= MAX_CHAIN)
            return false;
        tail = remaining + 1;
        return true;
    };
    auto visit = [&](int walker) {
        if (notes && visitedCount < MAX_NOTED)
            visited[visitedCount] = lua_topointer(L, walker);
        ++visitedCount;
    };
    auto noteVisited = [&](ChainNotes::Phase phase, uint32_t names, int tail) {
        if (!notes || names == 0 || visitedCount > MAX_NOTED)
            return;
        for (int i = 0; i < visitedCount; ++i)
            notes->note(visited[i], phase, names, tail + visitedCount - 1 - i);
    };

    // The getters come first: a key one of them names is the script's to answer.
    int limit = count;
    lua_pushvalue(L, cls);
    const int walker = cls + 1;
    int tail = 0;
    for (int steps = 0; lua_toboolean(L, walker); ++steps) {
        if (!lua_istable(L, walker) || steps >= MAX_CHAIN)
            return stop(firstOpen(limit));
        if (answered(walker, ChainNotes::GETTERS, limit, steps, tail))
            break;
        visit(walker);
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
    // No getter along the chain names the keys still open below limit.
    noteVisited(ChainNotes::GETTERS, openNames(limit), tail);

    // Then the class table and the tables its chain of __index fields leads to.
    lua_pushvalue(L, cls);
    lua_replace(L, walker);
    visitedCount = 0;
    tail = 0;
    for (int steps = 1;; ++steps) {
        if (answered(walker, ChainNotes::TABLES, limit, steps, tail))
            break;
        visit(walker);
        if (!readOpen(walker, limit) || !lua_getmetatable(L, walker))
            break;
        lua_pushvalue(L, lookupNames + LOOKUP_INDEX);
        lua_rawget(L, -2);
        if (lua_isnil(L, -1))
            break;
        if (!lua_istable(L, -1) || steps >= MAX_CHAIN)
            return stop(firstOpen(limit));
        lua_replace(L, walker);
        lua_pop(L, 1);
    }
    // The keys still open are in no table of the chain.
    noteVisited(ChainNotes::TABLES, openNames(limit), tail);
    return stop(limit);
}

} // namespace NX2
