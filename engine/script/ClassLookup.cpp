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

size_t ChainNotes::slotOf(const void* table) const
{
    // Tables are at least 16-byte aligned: the low bits say nothing.
    return (reinterpret_cast<uintptr_t>(table) >> 4) * 0x9E3779B97F4A7C15ull >> 57;
}

const ChainNotes::Entry* ChainNotes::find(const void* table) const
{
    if (m_epoch != tableEpoch())
        return nullptr;
    const size_t slot = slotOf(table);
    for (size_t probe = 0; probe < PROBES; ++probe) {
        const Entry& entry = m_entries[(slot + probe) % CAPACITY];
        if (!entry.table)
            return nullptr;
        if (entry.table == table)
            return &entry;
    }
    return nullptr;
}

ChainNotes::Entry* ChainNotes::find(const void* table)
{
    const uint64_t epoch = tableEpoch();
    if (m_epoch != epoch) {
        m_epoch = epoch;
        for (Entry& entry : m_entries)
            entry.table = nullptr;
    }
    const size_t slot = slotOf(table);
    for (size_t probe = 0; probe < PROBES; ++probe) {
        Entry& entry = m_entries[(slot + probe) % CAPACITY];
        if (!entry.table) {
            entry = Entry{};
            entry.table = table;
        }
        if (entry.table == table)
            return &entry;
    }
    // Every slot on the way is taken: nothing is noted.
    return nullptr;
}

bool ChainNotes::absentFrom(const void* table, Phase phase, uint32_t& names, int& remaining) const
{
    const Entry* entry = find(table);
    if (!entry)
        return false;
    names = entry->names[phase];
    remaining = entry->remaining[phase];
    return true;
}

void ChainNotes::note(const void* table, Phase phase, uint32_t names, int remaining)
{
    if (Entry* entry = find(table)) {
        entry->names[phase] |= names;
        entry->remaining[phase] = remaining;
    }
}

uint32_t ChainNotes::absentForObjectsOf(const void* cls) const
{
    const Entry* entry = find(cls);
    return entry && entry->isClass ? entry->names[GETTERS] & entry->names[TABLES] : 0;
}

void ChainNotes::noteClass(const void* cls)
{
    if (Entry* entry = find(cls))
        entry->isClass = true;
}

namespace {

// Reads each key below limit not found yet from the table at the slot into its result slot; false
// when none is left open.
bool readOpenKeys(lua_State* L, int table, const int* keys, int limit, int results, bool* found)
{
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
}

// The walk of a class chain from the class table at slot cls for the keys not found yet.
int walkChain(lua_State* L, int cls, int lookupNames, const int* keys, int count, int results, bool* found,
              ChainNotes* notes, const int* keyIds)
{
    const int top = lua_gettop(L);
    auto firstOpen = [found](int limit) {
        int i = 0;
        while (i < limit && found[i])
            ++i;
        return i;
    };
    auto stop = [L, top](int read) {
        lua_settop(L, top);
        return read;
    };
    auto readOpen = [&](int table, int limit) { return readOpenKeys(L, table, keys, limit, results, found); };
    lua_pushvalue(L, lookupNames + LOOKUP_INDEX);
    lua_rawget(L, cls);
    if (lua_isnil(L, -1))
        return stop(count);
    lua_pushvalue(L, lookupNames + LOOKUP_CLASS_INDEX);
    lua_rawget(L, cls);
    if (!lua_isfunction(L, -1) || !lua_rawequal(L, -1, -2))
        return stop(firstOpen(count));
    lua_settop(L, top);

    if (!keyIds)
        notes = nullptr;
    if (notes)
        notes->noteClass(lua_topointer(L, cls));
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
    const int walker = top + 1;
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

} // namespace

int readClassFields(lua_State* L, int owner, int lookupNames, const int* keys, int count, int results,
                    ChainNotes* notes, const int* keyIds)
{
    count = std::min(count, MAX_KEYS);
    if (!lua_istable(L, owner))
        return count;
    const int top = lua_gettop(L);
    bool found[MAX_KEYS] = {};
    if (!readOpenKeys(L, owner, keys, count, results, found) || !lua_getmetatable(L, owner))
        return count;
    const int read = walkChain(L, top + 1, lookupNames, keys, count, results, found, notes, keyIds);
    lua_settop(L, top);
    return read;
}

int readClassChain(lua_State* L, int cls, int lookupNames, const int* keys, int count, int results,
                   ChainNotes* notes, const int* keyIds)
{
    count = std::min(count, MAX_KEYS);
    bool found[MAX_KEYS] = {};
    return walkChain(L, cls, lookupNames, keys, count, results, found, notes, keyIds);
}

} // namespace NX2
