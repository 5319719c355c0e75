#pragma once
// The script class library's look-up (engine/core.lua) done by native code with raw reads only:
// object fields are read without calling the library's __index function whenever the answer needs
// no script code.

#include <cstddef>
#include <cstdint>

struct lua_State;

namespace NX2 {

// A count that moves on whenever script code may have run or the engine may have written a table:
// before and after every call into script code, at every call from script code into the engine,
// at every write and metatable change through the engine's table writers. What native code
// learned about tables may be used again only while the count stands still, so a script can never
// see an answer older than its own last change.
uint64_t tableEpoch();
void advanceTableEpoch();

// The names the look-up walks by, at consecutive stack slots in this order.
enum ClassLookupName : int { LOOKUP_INDEX, LOOKUP_CLASS_INDEX, LOOKUP_GETTERS, LOOKUP_BASE, LOOKUP_NAME_COUNT };

// The tables a finished walk of a class chain read (the classes, their getter tables and their
// metatables), each with its metatable, taken so that a later look-up can tell whether the chain still
// stands exactly as walked: no key stored into any of its tables or their metatables since and no
// metatable changed. A table taken carries a mark in its header that every store of a key into it
// clears (see ClassLookup.cpp); where the script library's tables carry no such header, nothing is
// ever taken. Only the collector removes a key without a store, from a table with weak entries:
// a chain holding one (a table whose metatable has a __mode) is never taken. Each table is reached
// from one added before it, and stands() reads them in that order, so it never reads a table that a
// change it has not seen yet may have let go, as long as the first table lives.
class ChainSnapshot {
public:
    static constexpr int CAPACITY = 48;
    void clear() { m_count = 0; }
    // The table at the slot, reached from one added before. False once the chain has more tables
    // than a snapshot holds or one whose entries the collector may remove.
    bool add(lua_State* L, int slot);
    // Marks the tables added; false when the chain cannot be taken.
    bool take();
    bool stands() const;

private:
    struct Link {
        const void* table;
        const void* metatable;
    };
    uint64_t m_generation = 0;
    int m_count = 0;
    Link m_links[CAPACITY];
};

// What the look-ups of one table epoch learned about a caller's fixed names (at most 32, known by
// their number): from a table on, along the getters' base chain, no getter is named so; along its
// chain of __index tables, no table holds the name. Classes share their bases, so once one
// object's walk has gone down to the root, the next class's walk stops where its chain joins the
// one walked. Notes count only in the epoch they were made in, like every note of a table's
// contents. The tables are known by address, which no other table can take before the epoch ends:
// a table that stops being reachable is unlinked by a write, and a write ends the epoch.
class ChainNotes {
public:
    enum Phase { GETTERS, TABLES };
    // The notes a script state keeps under the registry key, made on first use: they live as long as
    // the state, so what they learned beyond an epoch serves every later look-up.
    static ChainNotes* ofState(lua_State* L, const void* key);
    // Whether the table was noted in this epoch; then the names known absent from it on, as bits by
    // number, and how many tables the chain has after it.
    bool absentFrom(const void* table, Phase phase, uint32_t& names, int& remaining) const;
    void note(const void* table, Phase phase, uint32_t names, int remaining);
    // The names known absent from a class on for an object whose metatable it is: only where a walk
    // started at it in this epoch, so that it is a class of the library (its __classIndex is its
    // __index) and not only a table other chains go through.
    uint32_t absentForObjectsOf(const void* cls) const;
    void noteClass(const void* cls);
    // Beyond the epoch: the names known absent along the whole chain from a class, for as long as the
    // chain stands as the walk that found them took it. A record holds its class (in a table the
    // registry keeps for these notes), so no other table takes the class's address while it is kept.
    uint32_t absentAlongChain(const void* cls) const;
    // For the class at the slot.
    void noteChain(lua_State* L, int cls, uint32_t names, const ChainSnapshot& chain);

private:
    struct Entry {
        const void* table = nullptr;
        uint32_t names[2] = {};
        int remaining[2] = {};
        bool isClass = false;
    };
    Entry* find(const void* table);
    const Entry* find(const void* table) const;
    // Open addressing by the table's address; a full table keeps what it has.
    static constexpr size_t CAPACITY = 128;
    static constexpr size_t PROBES = 8;
    size_t slotOf(const void* table) const;
    uint64_t m_epoch = UINT64_MAX;
    Entry m_entries[CAPACITY];
    struct ChainRecord {
        const void* cls = nullptr;
        uint32_t absent = 0;
        ChainSnapshot chain;
    };
    static constexpr size_t CHAIN_RECORDS = 64;
    static constexpr size_t CHAIN_PROBES = 4;
    ChainRecord* findChain(const void* cls);
    const ChainRecord* findChain(const void* cls) const;
    // Keeps the class at the slot as the given record's; false when it cannot.
    bool hold(lua_State* L, int cls, size_t record);
    ChainRecord m_chains[CHAIN_RECORDS];
};

// Reads owner[key] for the keys at the given stack slots, as a script read would (the owner's own
// field; else, when its metatable is a class of the library, the getters along the class's base
// chain, then the class table through its chain of __index tables), and writes each value into its
// result slot (results + i; nil stays there for an absent one). A key that only script code can
// answer (a getter, a metamethod that is a function, an error the look-up would raise) and every
// key after it are left unread: the answer is how many leading keys were read. A non-table owner
// has no fields. Nothing a script can see happens; the stack is left as it was. With notes, keyIds
// gives each key's number there: the walk stops where the notes answer every key still open, and
// leaves notes of what it learned.
// With chain, a walk that read the whole chain from the owner's class and left a key absent takes
// the chain's tables into it (else it is left empty).
int readClassFields(lua_State* L, int owner, int lookupNames, const int* keys, int count, int results,
                    ChainNotes* notes = nullptr, const int* keyIds = nullptr, ChainSnapshot* chain = nullptr);
// The same for an owner whose own table holds none of the keys and whose metatable sits at cls.
int readClassChain(lua_State* L, int cls, int lookupNames, const int* keys, int count, int results,
                   ChainNotes* notes = nullptr, const int* keyIds = nullptr);

// The class library's maker of a class's __index and __newindex functions (engine/core.lua calls
// it from the registry field "nxClassAccessors" with the class table, and gets both back). Reading
// a field asks the getters along the class's base chain (the first class whose "__getters" names
// the key), else reads the class table; writing one calls the first setter named so along the
// chain, else stores it raw in the object.
int makeClassAccessors(lua_State* L);

} // namespace NX2
