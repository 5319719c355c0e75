#include "engine/script/ClassLookup.h"
#include "engine/script/TableMarks.h"

#include <lua.hpp>

#include <algorithm>
#include <cstdlib>
#include <atomic>
#include <cstring>
#include <new>
#include <type_traits>

namespace NX2 {

namespace {

constexpr int MAX_KEYS = 16;
// Lua's own bound on __index chains.
constexpr int MAX_CHAIN = 100;
// The longest walk whose tables are noted.
constexpr int MAX_NOTED = 32;

std::atomic<uint64_t> g_tableEpoch{0};

// Lua 5.1's table header begins with the collector's link, the type byte, the collector's mark and a
// byte of flags by which the table caches which metamethods it lacks; its metatable follows at the
// next pointer boundary. The flags byte only ever gains the low bits of that cache, and every store of
// a key through the table-set path (a script assignment, rawset, lua_setfield, lua_settable,
// lua_rawset) sets it to 0 first. Its top bit is therefore a mark that survives exactly as long as no
// key is stored. Stores by integer index (lua_rawseti, list constructors) leave it, which is of no
// account to names, all strings. A new table starts with every flag set: it holds no key yet.
constexpr size_t TYPE_OFFSET = sizeof(void*);
constexpr size_t FLAGS_OFFSET = sizeof(void*) + 2;
constexpr size_t METATABLE_OFFSET = (sizeof(void*) + 4 + alignof(void*) - 1) / alignof(void*) * alignof(void*);
constexpr unsigned char UNCHANGED = 0x80;
// The next two bits, which the metamethod cache never sets either, are the named-field mark
// (TableMarks.h): the first set and the second clear. A new table has both set, so a mark found
// on a table was set on that very table.
constexpr unsigned char FIELDS_MARK = 0x40;
constexpr unsigned char FIELDS_MARK_CLEAR = 0x20;
constexpr unsigned char MARK_BITS = UNCHANGED | FIELDS_MARK | FIELDS_MARK_CLEAR;
// The bit of the metamethod cache by which a metatable says it has no __mode: the collector looks
// the mode up in the metatable of every table it goes through, and a store into the metatable
// clears the bit with every other flag.
constexpr unsigned char MODE_ABSENT = 1u << 3;

unsigned char& flagsOf(const void* table)
{
    return *(static_cast<unsigned char*>(const_cast<void*>(table)) + FLAGS_OFFSET);
}

const void* metatableOf(const void* table)
{
    const void* metatable = nullptr;
    std::memcpy(&metatable, static_cast<const unsigned char*>(table) + METATABLE_OFFSET, sizeof metatable);
    return metatable;
}

// Whether the linked Lua keeps its tables' headers as above: checked once on a state of its own.
bool checkTableMarks()
{
    lua_State* L = luaL_newstate();
    if (!L)
        return false;
    lua_newtable(L);
    const void* table = lua_topointer(L, -1);
    const int t = lua_gettop(L);
    const auto* bytes = static_cast<const unsigned char*>(table);
    bool works = bytes[TYPE_OFFSET] == LUA_TTABLE && flagsOf(table) == 0xFF && metatableOf(table) == nullptr;
    auto clearedBy = [&](auto&& store) {
        flagsOf(table) |= MARK_BITS;
        store();
        return (flagsOf(table) & MARK_BITS) == 0;
    };
    works = works && clearedBy([&] {
        lua_pushstring(L, "raw");
        lua_pushboolean(L, 1);
        lua_rawset(L, t);
    });
    works = works && clearedBy([&] {
        lua_pushboolean(L, 1);
        lua_setfield(L, t, "field");
    });
    works = works && clearedBy([&] {
        lua_pushstring(L, "raw");
        lua_pushnil(L);
        lua_settable(L, t);
    });
    lua_pushvalue(L, t);
    lua_setglobal(L, "t");
    works = works && clearedBy([&] {
        if (luaL_loadstring(L, "t.script = 1") == 0)
            lua_pcall(L, 0, 0, 0);
        lua_settop(L, t);
    });
    lua_newtable(L);
    const void* metatable = lua_topointer(L, -1);
    lua_setmetatable(L, t);
    works = works && metatableOf(table) == metatable;
    // A read through the metatable fills the metamethod cache and leaves the marks.
    flagsOf(table) = static_cast<unsigned char>((flagsOf(table) | UNCHANGED | FIELDS_MARK) & ~FIELDS_MARK_CLEAR);
    lua_getfield(L, t, "absent");
    works = works && (flagsOf(table) & MARK_BITS) == (UNCHANGED | FIELDS_MARK);
    // A collection notes in a reachable table's metatable that it has no mode, and not for one with.
    auto metatableFlagsAfterCollection = [&](const char* mode) {
        lua_newtable(L);
        lua_newtable(L);
        lua_pushstring(L, "k");
        lua_setfield(L, -2, mode);
        const void* metatable = lua_topointer(L, -1);
        lua_setmetatable(L, -2);
        lua_gc(L, LUA_GCCOLLECT, 0);
        const unsigned char flags = flagsOf(metatable);
        lua_pop(L, 1);
        return flags;
    };
    works = works && (metatableFlagsAfterCollection("other") & MODE_ABSENT) != 0 &&
            (metatableFlagsAfterCollection("__mode") & MODE_ABSENT) == 0;
    lua_close(L);
    return works;
}

bool tableMarksWork()
{
    static const bool works = checkTableMarks();
    return works;
}

// Moves on whenever a snapshot marks a table whose mark a store had cleared: every snapshot taken
// before may have relied on that table as it was, and none stands from then on.
std::atomic<uint64_t> g_markGeneration{1};

} // namespace

bool markNamedFields(const void* table)
{
    if (!tableMarksWork())
        return false;
    unsigned char& flags = flagsOf(table);
    flags = static_cast<unsigned char>((flags | FIELDS_MARK) & ~FIELDS_MARK_CLEAR);
    return true;
}

bool namedFieldsUnchanged(const void* table)
{
    return tableMarksWork() && (flagsOf(table) & (FIELDS_MARK | FIELDS_MARK_CLEAR)) == FIELDS_MARK;
}

namespace {

// Whether the collector leaves the entries of the table at the slot alone: its metatable has no
// __mode. What a metatable was found to lack is kept in its flags, as Lua keeps it, until a store.
bool keepsItsEntries(lua_State* L, int slot, const void* table)
{
    const void* metatable = metatableOf(table);
    if (!metatable || (flagsOf(metatable) & MODE_ABSENT) != 0)
        return true;
    if (!lua_checkstack(L, 2))
        return false;
    lua_getmetatable(L, slot);
    lua_pushliteral(L, "__mode");
    lua_rawget(L, -2);
    const bool keeps = lua_isnil(L, -1);
    lua_pop(L, 2);
    if (keeps)
        flagsOf(metatable) |= MODE_ABSENT;
    return keeps;
}

// Sets the table's mark; true when a store had cleared it.
bool mark(const void* table)
{
    unsigned char& flags = flagsOf(table);
    if ((flags & UNCHANGED) != 0)
        return false;
    flags |= UNCHANGED;
    return true;
}

} // namespace

bool ChainSnapshot::add(lua_State* L, int slot)
{
    if (m_count >= CAPACITY || !tableMarksWork())
        return false;
    const void* table = lua_topointer(L, slot);
    if (!keepsItsEntries(L, slot, table))
        return false;
    m_links[m_count++] = Link{table, nullptr};
    return true;
}

bool ChainSnapshot::take()
{
    if (!tableMarksWork())
        return false;
    bool changed = false;
    for (int i = 0; i < m_count; ++i) {
        Link& link = m_links[i];
        changed |= mark(link.table);
        // A store into the metatable may give it a mode.
        link.metatable = metatableOf(link.table);
        if (link.metatable)
            changed |= mark(link.metatable);
    }
    if (changed)
        g_markGeneration.fetch_add(1, std::memory_order_relaxed);
    m_generation = g_markGeneration.load(std::memory_order_relaxed);
    return true;
}

bool ChainSnapshot::stands() const
{
    if (m_count == 0 || m_generation != g_markGeneration.load(std::memory_order_relaxed))
        return false;
    for (int i = 0; i < m_count; ++i) {
        const Link& link = m_links[i];
        if ((flagsOf(link.table) & UNCHANGED) == 0 || metatableOf(link.table) != link.metatable ||
            (link.metatable && (flagsOf(link.metatable) & UNCHANGED) == 0))
            return false;
    }
    return true;
}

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

ChainNotes* ChainNotes::ofState(lua_State* L, const void* key)
{
    static_assert(std::is_trivially_destructible_v<ChainNotes>, "the notes live in a userdata without a finaliser");
    lua_pushlightuserdata(L, const_cast<void*>(key));
    lua_rawget(L, LUA_REGISTRYINDEX);
    auto* notes = static_cast<ChainNotes*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    if (notes)
        return notes;
    notes = new (lua_newuserdata(L, sizeof(ChainNotes))) ChainNotes();
    lua_pushlightuserdata(L, const_cast<void*>(key));
    lua_insert(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
    return notes;
}

const ChainNotes::ChainRecord* ChainNotes::findChain(const void* cls) const
{
    const size_t slot = slotOf(cls) % CHAIN_RECORDS;
    for (size_t probe = 0; probe < CHAIN_PROBES; ++probe) {
        const ChainRecord& record = m_chains[(slot + probe) % CHAIN_RECORDS];
        if (record.cls == cls)
            return &record;
    }
    return nullptr;
}

ChainNotes::ChainRecord* ChainNotes::findChain(const void* cls)
{
    return const_cast<ChainRecord*>(static_cast<const ChainNotes*>(this)->findChain(cls));
}

bool ChainNotes::hold(lua_State* L, int cls, size_t record)
{
    if (!lua_checkstack(L, 3))
        return false;
    const int slot = cls < 0 ? lua_gettop(L) + cls + 1 : cls;
    lua_pushlightuserdata(L, this);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_createtable(L, static_cast<int>(CHAIN_RECORDS), 0);
        lua_pushlightuserdata(L, this);
        lua_pushvalue(L, -2);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
    lua_pushvalue(L, slot);
    lua_rawseti(L, -2, static_cast<int>(record) + 1);
    lua_pop(L, 1);
    return true;
}

uint32_t ChainNotes::absentAlongChain(const void* cls) const
{
    const ChainRecord* record = findChain(cls);
    return record && record->chain.stands() ? record->absent : 0;
}

void ChainNotes::noteChain(lua_State* L, int clsSlot, uint32_t names, const ChainSnapshot& chain)
{
    const void* cls = lua_topointer(L, clsSlot);
    ChainRecord* record = findChain(cls);
    if (record) {
        // Names an earlier walk found absent hold as long as that walk's chain stands, which is the
        // chain just taken.
        if (record->chain.stands())
            names |= record->absent;
    } else {
        // A free slot on the way, else one whose chain no longer stands, else the first is taken over.
        const size_t slot = slotOf(cls) % CHAIN_RECORDS;
        record = &m_chains[slot];
        for (size_t probe = 0; probe < CHAIN_PROBES; ++probe) {
            ChainRecord& candidate = m_chains[(slot + probe) % CHAIN_RECORDS];
            if (!candidate.cls || !candidate.chain.stands()) {
                record = &candidate;
                break;
            }
        }
        if (!hold(L, clsSlot, static_cast<size_t>(record - m_chains))) {
            record->cls = nullptr;
            return;
        }
    }
    record->cls = cls;
    record->absent = names;
    record->chain = chain;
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
              ChainNotes* notes, const int* keyIds, ChainSnapshot* chain = nullptr)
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
    // A chain that stands as a finished walk took it lacks what that walk did not find. Only names
    // (string keys) are answered so: a store by integer index leaves a table's mark.
    bool byChain = (notes || chain) && lua_istable(L, cls);
    for (int i = 0; byChain && i < count; ++i)
        byChain = lua_type(L, keys[i]) == LUA_TSTRING;
    const uint32_t wanted = openNames(count);
    if (byChain && wanted != 0 && (notes->absentAlongChain(lua_topointer(L, cls)) & wanted) == wanted)
        return count;
    lua_pushvalue(L, lookupNames + LOOKUP_INDEX);
    lua_rawget(L, cls);
    if (lua_isnil(L, -1))
        return stop(count);
    lua_pushvalue(L, lookupNames + LOOKUP_CLASS_INDEX);
    lua_rawget(L, cls);
    if (!lua_isfunction(L, -1) || !lua_rawequal(L, -1, -2))
        return stop(firstOpen(count));
    lua_settop(L, top);

    if (notes)
        notes->noteClass(lua_topointer(L, cls));
    // Every table the walk reads, while it reads the whole chain.
    ChainSnapshot snapshot;
    bool whole = byChain;
    auto take = [&](int table) {
        if (whole)
            whole = snapshot.add(L, table);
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
        // A walk that can take the chain reads it whole: its record then answers later epochs too.
        if (!whole && answered(walker, ChainNotes::GETTERS, limit, steps, tail))
            break;
        visit(walker);
        take(walker);
        lua_pushvalue(L, lookupNames + LOOKUP_GETTERS);
        lua_rawget(L, walker);
        if (lua_toboolean(L, -1)) {
            if (!lua_istable(L, -1))
                return stop(firstOpen(limit));
            const int getters = lua_gettop(L);
            take(getters);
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
        if (!whole && answered(walker, ChainNotes::TABLES, limit, steps, tail))
            break;
        visit(walker);
        take(walker);
        if (!readOpen(walker, limit) || !lua_getmetatable(L, walker))
            break;
        take(lua_gettop(L));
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
    const uint32_t absent = openNames(limit);
    noteVisited(ChainNotes::TABLES, absent, tail);
    if (whole && firstOpen(limit) < limit && snapshot.take()) {
        if (notes && absent != 0)
            notes->noteChain(L, cls, absent, snapshot);
        if (chain)
            *chain = snapshot;
    }
    return stop(limit);
}

} // namespace

namespace {

// The upvalues of the accessor functions.
constexpr int UPVALUE_CLASS = 1;
constexpr int UPVALUE_ACCESSORS = 2; // "__getters" or "__setters"
constexpr int UPVALUE_BASE = 3;      // "__base"
constexpr int UPVALUE_MEMO = 4;      // the AccessorMemo
constexpr int UPVALUE_ANSWERS = 5;   // name -> the accessor found for it, or the mark of none

// What an accessor function learned of its class chain: the chain's tables (each class and its
// accessor table) as a walk of the whole chain took them, while the answers table keeps, by name,
// what each walk for a name found. The answers hold as long as the chain stands; a walk by raw
// reads gives the same answer again until then.
struct AccessorMemo {
    ChainSnapshot chain;
    int answers = 0;
};
// Names remembered before the answers are forgotten and gathered again.
constexpr int MAX_ANSWERS = 64;
// The answer for a name no class of the chain has an accessor for (any script value can be an
// accessor, false included).
const char g_noAccessor = 0;

bool isNoAccessor(lua_State* L, int slot)
{
    return lua_type(L, slot) == LUA_TLIGHTUSERDATA && lua_touserdata(L, slot) == &g_noAccessor;
}

// The error a raw read of a value that is not a table raises, without a position.
[[noreturn]] void raiseNotATable(lua_State* L, int type)
{
    lua_pushfstring(L, "bad argument #1 to 'rawget' (table expected, got %s)", lua_typename(L, type));
    lua_error(L);
    // lua_error does not return; the compiler cannot know that of a C function.
    std::abort();
}

bool isFalse(lua_State* L, int type, int slot)
{
    return type == LUA_TNIL || (type == LUA_TBOOLEAN && !lua_toboolean(L, slot));
}

// The accessor named by the key at the slot, from the class along its base chain: pushed, and
// true; false, with nothing pushed, when no class names it. Raises the error the same raw reads
// would raise from a script where a base or an accessor table is not a table.
bool walkAccessors(lua_State* L, int key)
{
    lua_pushvalue(L, lua_upvalueindex(UPVALUE_CLASS));
    const int walker = lua_gettop(L);
    for (;;) {
        const int type = lua_type(L, walker);
        if (type != LUA_TTABLE) {
            if (isFalse(L, type, walker))
                break;
            raiseNotATable(L, type);
        }
        lua_pushvalue(L, lua_upvalueindex(UPVALUE_ACCESSORS));
        lua_rawget(L, walker);
        const int accessorsType = lua_type(L, -1);
        if (accessorsType == LUA_TTABLE) {
            lua_pushvalue(L, key);
            lua_rawget(L, -2);
            if (lua_type(L, -1) != LUA_TNIL) {
                lua_replace(L, walker);
                lua_settop(L, walker);
                return true;
            }
        } else if (!isFalse(L, accessorsType, -1)) {
            raiseNotATable(L, accessorsType);
        }
        lua_settop(L, walker);
        lua_pushvalue(L, lua_upvalueindex(UPVALUE_BASE));
        lua_rawget(L, walker);
        lua_replace(L, walker);
    }
    lua_settop(L, walker - 1);
    return false;
}

// Takes the whole chain into the memo, each class with its accessor table; false for a chain a
// walk could fail on or one longer than a snapshot holds.
bool takeChain(lua_State* L, AccessorMemo& memo)
{
    memo.chain.clear();
    lua_pushvalue(L, lua_upvalueindex(UPVALUE_CLASS));
    const int walker = lua_gettop(L);
    bool whole = true;
    while (whole) {
        const int type = lua_type(L, walker);
        if (isFalse(L, type, walker))
            break;
        whole = type == LUA_TTABLE && memo.chain.add(L, walker);
        if (!whole)
            break;
        lua_pushvalue(L, lua_upvalueindex(UPVALUE_ACCESSORS));
        lua_rawget(L, walker);
        const int accessorsType = lua_type(L, -1);
        if (accessorsType == LUA_TTABLE)
            whole = memo.chain.add(L, lua_gettop(L));
        else
            whole = isFalse(L, accessorsType, -1);
        lua_pop(L, 1);
        lua_pushvalue(L, lua_upvalueindex(UPVALUE_BASE));
        lua_rawget(L, walker);
        lua_replace(L, walker);
    }
    lua_settop(L, walker - 1);
    return whole && memo.chain.take();
}

// Empties the answers table in place (no garbage when a chain changes often).
void forgetAnswers(lua_State* L, AccessorMemo& memo)
{
    const int answers = lua_upvalueindex(UPVALUE_ANSWERS);
    lua_pushnil(L);
    while (lua_next(L, answers)) {
        lua_pop(L, 1);
        lua_pushvalue(L, -1);
        lua_pushnil(L);
        lua_rawset(L, answers);
    }
    memo.answers = 0;
}

// walkAccessors, answered from the memo while the chain stands. Only names are remembered: a
// store by integer index does not clear a table's mark.
bool pushAccessor(lua_State* L, int key)
{
    auto* memo = lua_type(L, key) == LUA_TSTRING
                     ? static_cast<AccessorMemo*>(lua_touserdata(L, lua_upvalueindex(UPVALUE_MEMO)))
                     : nullptr;
    if (!memo)
        return walkAccessors(L, key);
    const int answers = lua_upvalueindex(UPVALUE_ANSWERS);
    if (memo->chain.stands()) {
        lua_pushvalue(L, key);
        lua_rawget(L, answers);
        if (isNoAccessor(L, -1)) {
            lua_pop(L, 1);
            return false;
        }
        if (!lua_isnil(L, -1))
            return true;
        lua_pop(L, 1);
    } else {
        forgetAnswers(L, *memo);
        if (!takeChain(L, *memo))
            return walkAccessors(L, key);
    }
    const bool found = walkAccessors(L, key);
    if (memo->answers >= MAX_ANSWERS)
        forgetAnswers(L, *memo);
    lua_pushvalue(L, key);
    if (found)
        lua_pushvalue(L, -2);
    else
        lua_pushlightuserdata(L, const_cast<char*>(&g_noAccessor));
    lua_rawset(L, answers);
    ++memo->answers;
    return found;
}

// __index(object, key): the getter's answer, else the class's field.
int classIndex(lua_State* L)
{
    lua_settop(L, 2);
    if (pushAccessor(L, 2)) {
        lua_pushvalue(L, 1);
        lua_call(L, 1, 1);
        return 1;
    }
    lua_gettable(L, lua_upvalueindex(UPVALUE_CLASS));
    return 1;
}

// __newindex(object, key, value): the setter called, else a raw write into the object.
int classNewIndex(lua_State* L)
{
    lua_settop(L, 3);
    if (pushAccessor(L, 2)) {
        lua_pushvalue(L, 1);
        lua_pushvalue(L, 3);
        lua_call(L, 2, 0);
        return 0;
    }
    luaL_checktype(L, 1, LUA_TTABLE);
    lua_rawset(L, 1);
    advanceTableEpoch();
    return 0;
}

} // namespace

int makeClassAccessors(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TTABLE);
    auto pushClosure = [L](const char* accessors, lua_CFunction function) {
        lua_pushvalue(L, 1);
        lua_pushstring(L, accessors);
        lua_pushliteral(L, "__base");
        static_assert(std::is_trivially_destructible_v<AccessorMemo>, "the memo lives in a userdata without a finaliser");
        new (lua_newuserdata(L, sizeof(AccessorMemo))) AccessorMemo();
        lua_newtable(L);
        lua_pushcclosure(L, function, 5);
    };
    pushClosure("__getters", classIndex);
    pushClosure("__setters", classNewIndex);
    return 2;
}

int readClassFields(lua_State* L, int owner, int lookupNames, const int* keys, int count, int results,
                    ChainNotes* notes, const int* keyIds, ChainSnapshot* chain)
{
    if (chain)
        chain->clear();
    count = std::min(count, MAX_KEYS);
    if (!lua_istable(L, owner))
        return count;
    const int top = lua_gettop(L);
    bool found[MAX_KEYS] = {};
    if (!readOpenKeys(L, owner, keys, count, results, found) || !lua_getmetatable(L, owner))
        return count;
    const int read = walkChain(L, top + 1, lookupNames, keys, count, results, found, notes, keyIds, chain);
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
