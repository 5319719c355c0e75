#pragma once
// The one embedded Lua 5.1 interpreter: creation, engine globals, protected calls and their
// message handler, tracebacks, garbage collection. Every LuaVar names the state it lives in.

#include "engine/app/utf8string.h"
#include "engine/script/BaseObject.h"
#include "engine/script/ClassLookup.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct lua_State;

namespace NX2 {

class LuaMemory;
class LuaState;
class LuaVar;

// Where the values of a state find it. A value keeps this record and the generation it was made in,
// never the state's address: the record outlives the state (it goes back to a pool when the state
// closes, and a later state takes it under a new generation), so a value kept past its state's
// close still reads memory that is there, finds another generation and acts as no value, where the
// state's own memory would be gone. The check is two reads and a compare, no count is touched.
struct LuaStateLife {
    LuaState* state = nullptr;
    lua_State* lua = nullptr;
    uint32_t generation = 1;
    // The closed generation whose outliving values were last reported (once per state).
    uint32_t reported = 0;
};

class LuaState : public BaseObject {
public:
    // A script run with the remember option; rerun in this order when a level loads.
    struct ScriptRecord {
        utf8string name;
        int kind = 0; // 0 a file, 1 a code string
        bool mustExist = false;
    };

    LuaState();
    ~LuaState() override;
    LuaState(const LuaState&) = delete;
    LuaState& operator=(const LuaState&) = delete;

    bool init();

    lua_State* getLuaState() const { return m_lua; }
    // The record the values of this state find it by (see LuaStateLife).
    LuaStateLife* getLife() const { return m_life; }
    // The state that script objects make their tables in: the application's. The first state made
    // becomes it until destroyed; setMain chooses another (or none).
    static LuaState* getMain();
    static void setMain(LuaState* state);
    // The LuaState that owns an interpreter (null for one made elsewhere).
    static LuaState* fromLua(lua_State* L);

    LuaVar getGlobals();
    LuaVar getNxfTable();
    LuaVar newTable();
    LuaVar getClass(const utf8string& className);

    static utf8string typeName(int typeCode);

    int getTop() const;
    void setTop(int index);
    int collectGarbage();

    utf8string dumpStack();
    static utf8string getTraceback(lua_State* L, const utf8string& message);
    static utf8string cleanChunkName(const utf8string& text);

    static int onError(lua_State* L);
    static int onAlert(lua_State* L);
    static int onPanic(lua_State* L);

    // Pushing native values. Strings end at their first zero byte; a null C string pushes nil.
    void pushString(const char* text);
    void pushStdString(const std::string& text);
    void pushInteger(int value);
    void pushNumber(double value);
    void pushBool(bool value);

    // Calls the function sitting below its argCount arguments on the stack with onError as message
    // handler. On success the results (resultCount, or all of them for -1) replace the function and
    // its arguments; on an error both are gone and nothing is left. No error ever escapes.
    bool protectedCall(int argCount, int resultCount);

    // Reads t[k] honouring metamethods, with t at tableIndex and k on top: k is replaced by the
    // value. A value that cannot be indexed, or an error in a metamethod, gives nil.
    void getTable(int tableIndex);
    // Writes t[k] = v honouring metamethods, with t at tableIndex and k, v on top (both popped).
    // Returns false (and writes nothing) when t cannot be indexed or a metamethod fails.
    bool setTable(int tableIndex);
    // Lua equality with __eq for the values at the two indexes; a failing metamethod gives false.
    bool equal(int index1, int index2);
    // lua_next that cannot raise: false at the end or on an invalid key (the key is then popped).
    bool next(int tableIndex);

    // Script files.
    LuaVar run(const utf8string& text, int mode);
    LuaVar runFile(const utf8string& fileName, int remember, bool mustExist);
    // A code string that does not compile is tried once more descrambled; the caller's text is never changed.
    LuaVar runString(utf8string& code);
    // Whether the file exists and compiles (plain or scrambled); it is not run.
    bool isValidFile(const utf8string& fileName);
    bool isValidBuffer(utf8string& code);
    void rerunScripts();

    // Calls the script function serializeTable for the table and writes the text it returns to
    // fileName (scrambled when asked) through a temporary file renamed over the old one. The text
    // written, or nil on any failure (the old file then stays as it was).
    LuaVar serializeTable(const LuaVar& table, const utf8string& name, const utf8string& fileName, bool scramble);

    const std::vector<ScriptRecord>& getScripts() const { return m_scripts; }
    const std::vector<utf8string>& getRunThisPass() const { return m_runThisPass; }

private:
    int pushRegistryFunction(int ref) const;
    bool classLookup(int tableIndex);

    // Every block of the state comes from here; the destructor closes the state before it goes.
    std::unique_ptr<LuaMemory> m_memory;
    lua_State* m_lua = nullptr;
    // Taken before the interpreter is made, given back once it is closed.
    LuaStateLife* m_life = nullptr;
    std::vector<ScriptRecord> m_scripts;
    std::vector<utf8string> m_runThisPass;
    // Registry references of the small C functions behind the protected table operations.
    int m_onErrorRef = -2;
    int m_getTableRef = -2;
    int m_setTableRef = -2;
    int m_equalRef = -2;
    int m_nextRef = -2;
    // Registry references of the key strings the class look-up walks by.
    int m_indexKeyRef = -2;
    int m_classIndexKeyRef = -2;
    int m_gettersKeyRef = -2;
    int m_baseKeyRef = -2;
    // Names the class look-up found in no class of a chain, by the class table (the owner's
    // metatable): objects of one class ask the same missing fields over and over, and each miss
    // walks the whole chain. A slot counts only in the table epoch it was filled in, so no script
    // change and no engine write goes unseen, and a new epoch empties the table without touching
    // it. The slots and their names' storage are reused, so a steady frame allocates nothing.
    // Names are kept by their text: a string's address may be reused once it is gone. A name found
    // by a walk that read the whole chain also counts beyond its epoch, for as long as the chain
    // stands as that walk took it (the chain's record with the slot's serial).
    struct AbsentName {
        uint64_t epoch = UINT64_MAX;  // never filled
        const void* cls = nullptr;
        size_t hash = 0;
        uint64_t chainSerial = 0;  // none
        std::string name;
    };
    struct ClassChain {
        const void* cls = nullptr;
        uint64_t serial = 0;
        ChainSnapshot chain;
    };
    static constexpr size_t ABSENT_SLOTS = 256;
    static constexpr size_t ABSENT_PROBES = 8;
    static constexpr size_t CLASS_CHAINS = 64;
    static constexpr size_t CHAIN_PROBES = 4;
    bool isKnownAbsent(const void* cls, std::string_view name, size_t hash) const;
    // cls is the metatable of the table at the slot owner.
    void noteAbsent(int owner, const void* cls, std::string_view name, size_t hash, const ChainSnapshot& chain);
    bool slotCounts(const AbsentName& slot, uint64_t epoch) const;
    uint64_t keepChain(int owner, const void* cls, const ChainSnapshot& chain);
    const ClassChain* keptChain(const void* cls) const;
    std::vector<AbsentName> m_absentNames = std::vector<AbsentName>(ABSENT_SLOTS);
    std::vector<ClassChain> m_classChains = std::vector<ClassChain>(CLASS_CHAINS);
    uint64_t m_lastChainSerial = 0;
    // Registry reference of the list that holds each kept chain's class, by its place.
    int m_chainClassesRef = -2;
};

// A new empty table in the given state.
LuaVar newLuaTable(LuaState* state);

// Restores the stack height on scope exit: pops what was pushed, or pushes nils when values were removed.
class LuaStackGuard {
public:
    explicit LuaStackGuard(LuaState* state, bool restore = true);
    ~LuaStackGuard();
    LuaStackGuard(const LuaStackGuard&) = delete;
    LuaStackGuard& operator=(const LuaStackGuard&) = delete;

    int getSavedCount() const { return m_savedCount; }

private:
    LuaState* m_state;
    int m_savedCount;
    bool m_restore;
};

} // namespace NX2
