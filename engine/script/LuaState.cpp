/*
 * Creates a Lua state with an allocator, records the owning LuaState in the state's registry, and
 * installs the globals and nxf functions that scripts use. Each state borrows a life record from a
 * process-wide pool and hands it back with a higher generation, so values that outlive the state
 * can see that it has closed. Table reads, writes, comparisons and iteration go through small C
 * functions run under lua_pcall with onError as the message handler. The table epoch is advanced
 * around every such call and after every raw write. A read of a class field that finds nothing is
 * noted by metatable and name, and the note is used while the epoch is unchanged or while its kept
 * class chain still stands.
 */
#include "engine/script/LuaState.h"

#include "engine/app/Files.h"
#include "engine/app/Log.h"
#include "engine/app/PlatformUtils.h"
#include "engine/script/ClassLookup.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/LuaMemory.h"
#include "engine/script/LuaVar.h"

#include <lua.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace NX2 {

namespace {

#if defined(__SANITIZE_ADDRESS__)
// Defined only under the address checker; it makes init take heapBlocks instead of the LuaMemory
// pool.
#define NX2_ADDRESS_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NX2_ADDRESS_CHECKED 1
#endif
#endif

#ifdef NX2_ADDRESS_CHECKED
// Under the address checker every Lua block comes from the C heap, so that the checker sees an
// overrun or a use after free of each one; the pool's chunks would hide them.
void* heapBlocks(void*, void* block, size_t, size_t newSize)
{
    // Lua asks for a free by passing a new size of zero; the allocator must then answer null.
    if (newSize == 0) {
        std::free(block);
        return nullptr;
    }
    // On Lua's first request for a block, the block pointer is null, so realloc acts as malloc.
    return std::realloc(block, newSize);
}
#endif

// Address used as the registry key of the owning LuaState.
const char g_stateKey = 0;

// The first LuaState constructed becomes the main state, unless setMain changes it; the destructor
// clears it when that state dies.
LuaState* g_mainState = nullptr;

// The records of closed states, for the next states to take. Records are never freed: a value may
// outlive its state by any time, and to the end of the program (a static holder), so this pool is
// made once and never destroyed; it holds as many records as states ever lived at once.
struct LifePool {
    // Guards the free list, because takeLife and giveBackLife may run on more than one thread.
    std::mutex lock;
    std::vector<LuaStateLife*> free;
};

LifePool& lifePool()
{
    static LifePool* const pool = new LifePool;
    return *pool;
}

// Reuses a returned record when there is one, keeping the generation its last state raised, or
// allocates a new record. The state is set outside the lock, because the record now belongs only
// to this caller.
LuaStateLife* takeLife(LuaState* state)
{
    LifePool& pool = lifePool();
    LuaStateLife* life = nullptr;
    {
        const std::lock_guard<std::mutex> hold(pool.lock);
        if (!pool.free.empty()) {
            life = pool.free.back();
            pool.free.pop_back();
        }
    }
    if (!life)
        life = new LuaStateLife;
    life->state = state;
    return life;
}

// Every value made in the closed state now finds another generation than its own.
void giveBackLife(LuaStateLife* life)
{
    // The pointers are cleared and the generation raised before the record goes back to the pool,
    // so a record in the pool never names a live state.
    life->state = nullptr;
    life->lua = nullptr;
    ++life->generation;
    LifePool& pool = lifePool();
    const std::lock_guard<std::mutex> hold(pool.lock);
    pool.free.push_back(life);
}

// Stands in for print; it returns no results.
int doNothing(lua_State*)
{
    return 0;
}

// The small bodies run under lua_pcall by the table operations that may reach a metamethod.
int protectedGetTable(lua_State* L)
{
    // Runs with the table at index 1 and the key at 2. lua_gettable swaps the key for the value,
    // which is the one result returned.
    lua_gettable(L, 1);
    return 1;
}

int protectedSetTable(lua_State* L)
{
    // Runs with table, key and value at 1 to 3; lua_settable pops the key and value and may reach
    // __newindex.
    lua_settable(L, 1);
    return 0;
}

int protectedEqual(lua_State* L)
{
    // lua_equal may call __eq, which is why this runs protected.
    lua_pushboolean(L, lua_equal(L, 1, 2));
    return 1;
}

int protectedNext(lua_State* L)
{
    // lua_next pops the key and pushes the next key and value, or nothing once the table ends;
    // that gives 2 results or 0.
    return lua_next(L, 1) ? 2 : 0;
}

// The null-terminated names for getEnumField; an entry's position is the kind passed to
// showMessageBox, so "ok" is 0.
const char* const g_messageBoxStyles[] = {"ok", "ok_cancel", "yes_no", "yes_no_cancel", "abort_retry_ignore", nullptr};

// A string argument is the text alone. A table gives "msg" and "head", or positional entries 1 and
// 2 when those are missing. Example: {"Saved", "Game"} gives the text "Saved" and the caption
// "Game".
int scriptMessageBox(LuaVar argument)
{
    utf8string caption = "Lua message";
    utf8string text;
    int kind = 0;
    if (argument.isString()) {
        text = argument.toString();
    } else if (argument.isTable()) {
        if (!argument.readString("msg", text))
            argument.tryGetStringAt(1, text);
        if (!argument.readString("head", caption))
            argument.tryGetStringAt(2, caption);
        // A negative answer from getEnumField becomes 0, the "ok" style.
        kind = std::max(0, argument.getEnumField("style", g_messageBoxStyles));
    }
    return showMessageBox(text, caption, kind);
}

void doNothingNative()
{
}

// luaL_ref pops the value and answers an integer key into the registry; the value stays alive for
// as long as that key is held.
int makeRegistryFunction(lua_State* L, lua_CFunction function)
{
    lua_pushcfunction(L, function);
    return luaL_ref(L, LUA_REGISTRYINDEX);
}

int makeRegistryString(lua_State* L, const char* text)
{
    lua_pushstring(L, text);
    return luaL_ref(L, LUA_REGISTRYINDEX);
}

void setGlobalFunction(lua_State* L, const char* name, lua_CFunction function)
{
    lua_pushcfunction(L, function);
    lua_setfield(L, LUA_GLOBALSINDEX, name);
}

} // namespace

// m_life is taken before init runs, because init writes the new lua_State into it.
LuaState::LuaState()
    : m_life(takeLife(this))
{
    init();
    if (!g_mainState)
        g_mainState = this;
}

LuaState::~LuaState()
{
    if (g_mainState == this)
        g_mainState = nullptr;
    // Values released by the finalizers that closing runs still give their references back to it.
    if (m_lua) {
        lua_close(m_lua);
        m_lua = nullptr;
    }
    // The record goes back only after lua_close, so the finalizers that closing runs still find
    // the state alive through it.
    giveBackLife(m_life);
    m_life = nullptr;
    m_scripts.clear();
    m_runThisPass.clear();
}

// Calling init again reuses the LuaMemory pool made the first time. Answers false, with m_lua
// null, when Lua cannot make a state.
bool LuaState::init()
{
#ifdef NX2_ADDRESS_CHECKED
    m_lua = lua_newstate(&heapBlocks, nullptr);
#else
    if (!m_memory)
        m_memory = std::make_unique<LuaMemory>();
    m_lua = lua_newstate(&LuaMemory::allocate, m_memory.get());
#endif
    if (!m_lua)
        return false;
    m_life->lua = m_lua;
    lua_State* L = m_lua;

    // The address of g_stateKey is a registry key no script can make; fromLua reads it back to
    // find this object from any lua_State that shares the registry.
    lua_pushlightuserdata(L, const_cast<char*>(&g_stateKey));
    lua_pushlightuserdata(L, this);
    lua_rawset(L, LUA_REGISTRYINDEX);

    setGlobalFunction(L, "_ALERT", &LuaState::onAlert);
    // The panic handler only logs; Lua 5.1 exits the process once a panic function returns.
    lua_atpanic(L, &LuaState::onPanic);
    luaL_openlibs(L);

    // Registry references used later: onError is the message handler for protectedCall, and the
    // four protected bodies serve getTable, setTable, equal and next.
    m_onErrorRef = makeRegistryFunction(L, &LuaState::onError);
    m_getTableRef = makeRegistryFunction(L, protectedGetTable);
    m_setTableRef = makeRegistryFunction(L, protectedSetTable);
    m_equalRef = makeRegistryFunction(L, protectedEqual);
    m_nextRef = makeRegistryFunction(L, protectedNext);
    // The key strings that classLookup pushes with lua_rawgeti, so no string is made on each
    // lookup.
    m_indexKeyRef = makeRegistryString(L, "__index");
    m_classIndexKeyRef = makeRegistryString(L, "__classIndex");
    m_gettersKeyRef = makeRegistryString(L, "__getters");
    m_baseKeyRef = makeRegistryString(L, "__base");
    // Holds, at slot index plus one, the metatable of each kept class chain (see keepChain).
    lua_createtable(L, static_cast<int>(CLASS_CHAINS), 0);
    m_chainClassesRef = luaL_ref(L, LUA_REGISTRYINDEX);
    // For the class library (engine/core.lua).
    lua_pushcfunction(L, makeClassAccessors);
    lua_setfield(L, LUA_REGISTRYINDEX, "nxClassAccessors");

    // Script output is discarded.
    setGlobalFunction(L, "print", doNothing);
    // A light userdata holding a null pointer, so scripts have a value that stands for a null
    // native pointer.
    lua_pushlightuserdata(L, nullptr);
    lua_setfield(L, LUA_GLOBALSINDEX, "null");
    lua_pushboolean(L, 0);
    lua_setfield(L, LUA_GLOBALSINDEX, "isDebug");
    lua_pushboolean(L, 1);
    lua_setfield(L, LUA_GLOBALSINDEX, "Windows");
    LuaVar globals = getGlobals();
    LuaBinder(globals).method("allowBreakHere", &doNothingNative);
    LuaBinder(globals).method("breakHere", &doNothingNative);

    LuaBinder nxf(getNxfTable());
    nxf.method("messageBox", &scriptMessageBox);
    // Passes 0 as the remember argument, so files loaded this way are not recorded for
    // rerunScripts. A non-string name becomes empty, and mustExist is true unless a boolean says
    // otherwise.
    nxf.method("loadfile", [this](LuaVar name, LuaVar mustExist) {
        return runFile(name.isString() ? name.toString() : utf8string(), 0, mustExist.isBoolean() ? mustExist.isTrue() : true);
    });
    nxf.method("traceback", [this]() { return dumpStack(); });
    return true;
}

LuaState* LuaState::getMain()
{
    return g_mainState;
}

void LuaState::setMain(LuaState* state)
{
    g_mainState = state;
}

// lua_touserdata gives null when the registry has no such entry, so a foreign lua_State yields
// nullptr.
LuaState* LuaState::fromLua(lua_State* L)
{
    if (!L)
        return nullptr;
    lua_pushlightuserdata(L, const_cast<char*>(&g_stateKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    LuaState* state = static_cast<LuaState*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return state;
}

LuaVar LuaState::getGlobals()
{
    LuaVar globals;
    globals.reset(this);
    if (m_lua) {
        lua_pushvalue(m_lua, LUA_GLOBALSINDEX);
        globals.takeFromStack(-1);
    }
    return globals;
}

LuaVar LuaState::getNxfTable()
{
    LuaVar globals = getGlobals();
    // rawGet, so a metatable on the globals cannot supply an "nxf" table; a missing or non-table
    // value is replaced by a fresh table.
    LuaVar nxf = globals.rawGet("nxf");
    if (!nxf.isTable()) {
        nxf = newTable();
        globals.rawSet("nxf", nxf);
    }
    return nxf;
}

LuaVar LuaState::newTable()
{
    LuaVar table;
    table.reset(this);
    table.setNewTable();
    return table;
}

LuaVar newLuaTable(LuaState* state)
{
    return state ? state->newTable() : LuaVar();
}

LuaVar LuaState::getClass(const utf8string& className)
{
    const LuaVar getClassFunction = getGlobals()["getClass"].toLuaVar();
    if (!getClassFunction.isCallable()) {
        LuaVar nil;
        nil.reset(this);
        nil.setNil();
        return nil;
    }
    return getClassFunction.call(className);
}

// The codes are Lua 5.1's LUA_T values, with -1 being LUA_TNONE.
utf8string LuaState::typeName(int typeCode)
{
    switch (typeCode) {
    case -1: return "no variable";
    case 0: return "nil";
    case 1: return "boolean";
    case 2: return "light user data";
    case 3: return "number";
    case 4: return "string";
    case 5: return "table";
    case 6: return "function";
    case 7: return "user data";
    case 8: return "thread";
    default: return "unknown";
    }
}

int LuaState::getTop() const
{
    return m_lua ? lua_gettop(m_lua) : 0;
}

void LuaState::setTop(int index)
{
    if (m_lua)
        lua_settop(m_lua, index);
}

// LUA_GCCOUNT reports kilobytes, so the answer is the kilobytes a full collection freed.
int LuaState::collectGarbage()
{
    if (!m_lua)
        return 0;
    const int before = lua_gc(m_lua, LUA_GCCOUNT, 0);
    lua_gc(m_lua, LUA_GCCOLLECT, 0);
    const int after = lua_gc(m_lua, LUA_GCCOUNT, 0);
    return before - after;
}

// Lists the slots from the bottom (1) upward, separated by CRLF, and then appends the traceback.
utf8string LuaState::dumpStack()
{
    if (!m_lua)
        return utf8string();
    lua_State* L = m_lua;
    const int count = lua_gettop(L);
    utf8string text;
    if (count == 0) {
        text = "No items on the stack. (# = 0)";
    } else {
        text = "Items on the stack: (# = " + utf8string(std::to_string(count)) + ")\n";
        for (int i = 1; i <= count; ++i) {
            if (i > 1)
                text += "\r\n";
            lua_pushvalue(L, i);
            LuaVar slot;
            slot.reset(this);
            slot.takeFromStack(-1);
            text += "\t" + utf8string(std::to_string(i)) + ": " + slot.toDebugString("\t");
        }
    }
    text += getTraceback(L, utf8string());
    return text;
}

// Calls debug.traceback(message, 1) under lua_pcall and restores the stack to base on every path.
// Example with current directory "/game": the line "engine/core.lua:12: in function 'x'" becomes
// "/game/engine/core.lua(12) : in function 'x'". Each output line starts with "\n".
utf8string LuaState::getTraceback(lua_State* L, const utf8string& message)
{
    const int base = lua_gettop(L);
    lua_getfield(L, LUA_GLOBALSINDEX, "debug");
    if (lua_type(L, -1) != LUA_TTABLE) {
        lua_settop(L, base);
        return "<no traceback available>\n";
    }
    lua_getfield(L, -1, "traceback");
    if (lua_type(L, -1) != LUA_TFUNCTION) {
        lua_settop(L, base);
        return "<no traceback available>\n";
    }
    lua_pushlstring(L, message.c_str(), message.byteLength());
    lua_pushinteger(L, 1);
    // A script may have replaced debug.traceback; its failure must not raise from here.
    advanceTableEpoch();
    const int status = lua_pcall(L, 2, 1, 0);
    advanceTableEpoch();
    if (status != 0) {
        lua_settop(L, base);
        return "<no traceback available>\n";
    }
    utf8string raw;
    if (lua_isstring(L, -1)) {
        size_t len = 0;
        const char* bytes = lua_tolstring(L, -1, &len);
        raw = utf8string(bytes, len);
    }
    lua_settop(L, base);

    std::vector<utf8string> lines;
    raw.split(lines, "\n", false);
    std::string out;
    // Paths as the system writes them: a script's name joined to the current directory; a line
    // naming an absolute path (a drive path too) stays as it is.
    std::string cwd = getCurrentDirectory().str();
    if (cwd.empty() || cwd.back() != '/')
        cwd += '/';
    for (utf8string& lineText : lines) {
        out += "\n";
        lineText.trimWhitespace(true);
        const std::string& line = lineText.str();
        const size_t c1 = line.find(':');
        const size_t c2 = c1 == std::string::npos ? std::string::npos : line.find(':', c1 + 1);
        // Only a line with two colons is rewritten. A colon followed by a backslash marks a drive
        // path such as "C:\x.lua:5:", which is left as it is.
        const bool located = c2 != std::string::npos && line[c1 + 1] != '\\';
        const std::string name = located ? cleanChunkName(line.substr(0, c1)).str() : std::string();
        if (located && (name.empty() || name[0] != '/')) {
            out += cwd;
            out += name;
            out += "(";
            out += line.substr(c1 + 1, c2 - c1 - 1);
            out += ") :";
            out += line.substr(c2 + 1);
        } else {
            out += line;
        }
    }
    return utf8string(std::move(out));
}

// Removes the wrapper Lua puts around chunk names made from strings and keeps the text around it.
// Example: [string "foo.lua"]:3: becomes foo.lua:3:.
utf8string LuaState::cleanChunkName(const utf8string& text)
{
    // The markers are ASCII, so byte positions find the same places as character positions.
    static const std::string opening = "[string \"";
    const std::string& bytes = text.str();
    const size_t s = bytes.find(opening);
    if (s == std::string::npos)
        return text;
    const size_t e = bytes.find("\"]", s + 1);
    // Also rejects a closing quote found inside the opening marker itself, as in [string "], where
    // e is 8 and the marker ends at 9.
    if (e == std::string::npos || e < s + opening.size())
        return text;
    return utf8string(bytes.substr(0, s) + bytes.substr(s + opening.size(), e - s - opening.size()) + bytes.substr(e + 2));
}

namespace {

// The traceback as whole lines: a hook failing every frame repeats it with its error, and the
// log holds back the pair as one message.
std::string tracebackLines(lua_State* L)
{
    // Strips the newlines that getTraceback puts at the front and makes sure the text ends in one
    // newline.
    std::string text = LuaState::getTraceback(L, utf8string()).str();
    text.erase(0, text.find_first_not_of('\n'));
    if (text.empty() || text.back() != '\n')
        text += '\n';
    return text;
}

} // namespace

// As the message handler, it receives the error value at index 1. A non-string error, such as a
// table, logs only the traceback. protectedCall throws away whatever pcall leaves behind.
int LuaState::onError(lua_State* L)
{
    std::string text;
    if (lua_isstring(L, 1))
        text = std::string("LuaState error: ") + lua_tostring(L, 1) + "\n";
    log(utf8string(text + tracebackLines(L)), "Lua");
    return 0;
}

int LuaState::onAlert(lua_State* L)
{
    log(utf8string(tracebackLines(L)), "Lua");
    return 0;
}

int LuaState::onPanic(lua_State* L)
{
    return onError(L);
}

void LuaState::pushString(const char* text)
{
    if (text)
        lua_pushstring(m_lua, text);
    else
        lua_pushnil(m_lua);
}

void LuaState::pushStdString(const std::string& text)
{
    // Text ends at its first zero byte, as a C string would.
    lua_pushstring(m_lua, text.c_str());
}

void LuaState::pushInteger(int value)
{
    lua_pushinteger(m_lua, value);
}

void LuaState::pushNumber(double value)
{
    lua_pushnumber(m_lua, value);
}

void LuaState::pushBool(bool value)
{
    lua_pushboolean(m_lua, value ? 1 : 0);
}

// Answers the absolute index of the pushed value.
int LuaState::pushRegistryFunction(int ref) const
{
    lua_rawgeti(m_lua, LUA_REGISTRYINDEX, ref);
    return lua_gettop(m_lua);
}

// Expects the function and argCount arguments on top of the stack. A resultCount below zero keeps
// all results. On failure, the function, the arguments and the handler are all removed. Example:
// top 5 with 2 arguments puts the function at 3; the handler takes slot 3, and a failure sets the
// top to 2.
bool LuaState::protectedCall(int argCount, int resultCount)
{
    lua_State* L = m_lua;
    const int functionIndex = lua_gettop(L) - argCount;
    pushRegistryFunction(m_onErrorRef);
    // The handler sits below the function so that lua_pcall can name it by index and the results
    // arrive above it.
    lua_insert(L, functionIndex);
    // The call may change any table, so absence notes that rest only on the epoch stop counting on
    // both sides of it.
    advanceTableEpoch();
    const int status = lua_pcall(L, argCount, resultCount < 0 ? LUA_MULTRET : resultCount, functionIndex);
    advanceTableEpoch();
    if (status != 0) {
        lua_settop(L, functionIndex - 1);
        return false;
    }
    lua_remove(L, functionIndex);
    return true;
}

// Expects the key on top and replaces it with the value, so the stack height stays the same. Any
// failure leaves nil.
void LuaState::getTable(int tableIndex)
{
    lua_State* L = m_lua;
    const int t = tableIndex < 0 ? lua_gettop(L) + tableIndex + 1 : tableIndex;
    const int type = lua_type(L, t);
    if (type == LUA_TTABLE) {
        // A copy of the key is used, so the original is still there for the class lookup or the
        // protected call.
        lua_pushvalue(L, -1);
        lua_rawget(L, t);
        // A present field never consults __index; neither does a table without a metatable.
        if (!lua_isnil(L, -1) || !lua_getmetatable(L, t)) {
            lua_remove(L, -2);
            return;
        }
        // The stack is key, nil, metatable, __index; popping 3 leaves the key alone on top.
        lua_getfield(L, -1, "__index");
        const bool plain = lua_isnil(L, -1);
        lua_pop(L, 3);
        if (plain) {
            lua_pop(L, 1);
            lua_pushnil(L);
            return;
        }
        // On success, classLookup has already put the value where the key was; otherwise the key
        // is still on top for the protected gettable.
        if (classLookup(t))
            return;
    } else if (type == LUA_TUSERDATA || type == LUA_TSTRING || type == LUA_TLIGHTUSERDATA) {
        if (!lua_getmetatable(L, t)) {
            lua_pop(L, 1);
            lua_pushnil(L);
            return;
        }
        lua_pop(L, 1);
    } else {
        // Numbers, booleans, functions and nil cannot be indexed by engine code.
        lua_pop(L, 1);
        lua_pushnil(L);
        return;
    }
    // After the function and the table are pushed, -3 is the key. On success the result sits above
    // the key, which is then removed.
    pushRegistryFunction(m_getTableRef);
    lua_pushvalue(L, t);
    lua_pushvalue(L, -3);
    if (protectedCall(2, 1)) {
        lua_remove(L, -2);
    } else {
        lua_pop(L, 1);
        lua_pushnil(L);
    }
}

namespace {

// Shifts away the always-zero alignment bits, multiplies, keeps high bits of the product and
// reduces them to a slot.
size_t chainSlotOf(const void* cls, size_t slots)
{
    // Tables are at least 16-byte aligned: the low bits say nothing.
    return static_cast<size_t>((reinterpret_cast<uintptr_t>(cls) >> 4) * 0x9E3779B97F4A7C15ull >> 40) % slots;
}

} // namespace

// Searches up to CHAIN_PROBES slots from the home slot, wrapping at CLASS_CHAINS.
const LuaState::ClassChain* LuaState::keptChain(const void* cls) const
{
    const size_t slot = chainSlotOf(cls, CLASS_CHAINS);
    for (size_t probe = 0; probe < CHAIN_PROBES; ++probe) {
        const ClassChain& kept = m_classChains[(slot + probe) % CLASS_CHAINS];
        if (kept.cls == cls)
            return &kept;
    }
    return nullptr;
}

// A note counts if it was made in the current epoch, or if its chain serial still names a kept
// chain that stands. Serial 0 means no chain was kept.
bool LuaState::slotCounts(const AbsentName& slot, uint64_t epoch) const
{
    if (slot.epoch == epoch)
        return true;
    if (slot.chainSerial == 0)
        return false;
    const ClassChain* kept = keptChain(slot.cls);
    return kept && kept->serial == slot.chainSerial && kept->chain.stands();
}

bool LuaState::isKnownAbsent(const void* cls, std::string_view name, size_t hash) const
{
    const uint64_t epoch = tableEpoch();
    for (size_t probe = 0; probe < ABSENT_PROBES; ++probe) {
        const AbsentName& slot = m_absentNames[(hash + probe) % ABSENT_SLOTS];
        // A slot whose epoch is UINT64_MAX ends the search: the name was never noted.
        if (slot.epoch == UINT64_MAX)
            return false;
        if (slot.cls == cls && slot.hash == hash && slot.name == name)
            return slotCounts(slot, epoch);
    }
    return false;
}

// Answers the serial that ties notes to this kept chain, or 0 when the metatable cannot be pinned.
uint64_t LuaState::keepChain(int owner, const void* cls, const ChainSnapshot& chain)
{
    // A chain kept that still stands is the one just walked: the names noted with it stay good.
    if (const ClassChain* kept = keptChain(cls); kept && kept->chain.stands())
        return kept->serial;
    const size_t slot = chainSlotOf(cls, CLASS_CHAINS);
    ClassChain* kept = &m_classChains[slot];
    for (size_t probe = 0; probe < CHAIN_PROBES; ++probe) {
        ClassChain& candidate = m_classChains[(slot + probe) % CLASS_CHAINS];
        // Takes the first probed slot that holds the same class, is empty, or whose chain no
        // longer stands. If none qualifies, the home slot is overwritten.
        if (candidate.cls == cls || !candidate.cls || !candidate.chain.stands()) {
            kept = &candidate;
            break;
        }
    }
    if (kept->cls != cls) {
        // Held while kept: no other class can come to its address and pass for it.
        lua_State* L = m_lua;
        if (!lua_checkstack(L, 2))
            return 0;
        lua_rawgeti(L, LUA_REGISTRYINDEX, m_chainClassesRef);
        lua_getmetatable(L, owner);
        // Pins the owner's metatable at this slot's index, which replaces and releases the class
        // that was pinned there before.
        lua_rawseti(L, -2, static_cast<int>(kept - m_classChains.data()) + 1);
        lua_pop(L, 1);
    }
    kept->cls = cls;
    // A fresh serial means notes tied to the slot's previous chain no longer match and stop
    // counting.
    kept->serial = ++m_lastChainSerial;
    kept->chain = chain;
    return kept->serial;
}

// Reuses the slot already noting this name, or else the first probed slot that no longer counts.
// Without a standing chain the serial is 0, and the note lasts only for the current epoch.
void LuaState::noteAbsent(int owner, const void* cls, std::string_view name, size_t hash, const ChainSnapshot& chain)
{
    const uint64_t epoch = tableEpoch();
    const uint64_t serial = chain.stands() ? keepChain(owner, cls, chain) : 0;
    AbsentName* free = nullptr;
    for (size_t probe = 0; probe < ABSENT_PROBES; ++probe) {
        AbsentName& slot = m_absentNames[(hash + probe) % ABSENT_SLOTS];
        if (slot.cls == cls && slot.hash == hash && slot.name == name) {
            free = &slot;
            break;
        }
        if (!free && !slotCounts(slot, epoch))
            free = &slot;
    }
    // Every slot on the way still counts: the name is walked again next time.
    if (!free)
        return;
    free->epoch = epoch;
    free->cls = cls;
    free->hash = hash;
    free->chainSerial = serial;
    free->name.assign(name);
}

// Expects the key on top of the stack. Only string keys on a table with a metatable are checked
// against, or added to, the absence notes. Answers false with the key still on top when
// readClassFields does not answer 1, so getTable falls back to a protected read.
bool LuaState::classLookup(int t)
{
    lua_State* L = m_lua;
    const int key = lua_gettop(L);
    std::string_view name;
    const void* cls = nullptr;
    size_t hash = 0;
    if (lua_type(L, key) == LUA_TSTRING && lua_getmetatable(L, t)) {
        cls = lua_topointer(L, -1);
        lua_pop(L, 1);
        size_t length = 0;
        const char* text = lua_tolstring(L, key, &length);
        name = std::string_view(text, length);
        // The class pointer is mixed into the hash, so the same name on two classes lands in
        // different slots.
        hash = std::hash<std::string_view>()(name) ^ (std::hash<const void*>()(cls) * 31);
        if (isKnownAbsent(cls, name, hash)) {
            lua_pushnil(L);
            lua_replace(L, key);
            return true;
        }
    }
    for (const int ref : {m_indexKeyRef, m_classIndexKeyRef, m_gettersKeyRef, m_baseKeyRef})
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    lua_pushnil(L);
    const int result = lua_gettop(L);
    ChainSnapshot chain;
    // Stack above the key: the four key strings, then the result slot, which starts as nil.
    const bool read = readClassFields(L, t, key + 1, &key, 1, result, nullptr, nullptr, &chain) == 1;
    if (read) {
        if (cls && lua_isnil(L, result))
            noteAbsent(t, cls, name, hash, chain);
        lua_replace(L, key);
    }
    // Drops the key strings and the result slot, leaving the value in the key's place, or the key
    // itself when the read failed.
    lua_settop(L, key);
    return read;
}

// Expects the key and then the value on top; both are gone afterwards in every case. Answers false
// when the target cannot take the write, the key is refused, or the protected call fails.
bool LuaState::setTable(int tableIndex)
{
    lua_State* L = m_lua;
    const int t = tableIndex < 0 ? lua_gettop(L) + tableIndex + 1 : tableIndex;
    const int type = lua_type(L, t);
    bool raw = false;
    if (type == LUA_TTABLE) {
        raw = true;
        if (lua_getmetatable(L, t)) {
            lua_getfield(L, -1, "__newindex");
            const bool hasNewIndex = !lua_isnil(L, -1);
            lua_pop(L, 2);
            // The raw write is kept only when the key already holds a non-nil value; a new key
            // goes through __newindex under protection.
            if (hasNewIndex) {
                // __newindex is consulted only for keys the table does not hold yet.
                lua_pushvalue(L, -2);
                lua_rawget(L, t);
                raw = !lua_isnil(L, -1);
                lua_pop(L, 1);
            }
        }
    } else if (type == LUA_TUSERDATA || type == LUA_TSTRING || type == LUA_TLIGHTUSERDATA) {
        if (!lua_getmetatable(L, t)) {
            lua_pop(L, 2);
            return false;
        }
        lua_pop(L, 1);
    } else {
        lua_pop(L, 2);
        return false;
    }
    if (raw) {
        const int keyType = lua_type(L, -2);
        // A nil key or a NaN key (the only number unequal to itself) would make lua_rawset raise
        // outside any protected call, so it is refused.
        const bool badKey = keyType == LUA_TNIL || (keyType == LUA_TNUMBER && lua_tonumber(L, -2) != lua_tonumber(L, -2));
        if (badKey) {
            lua_pop(L, 2);
            return false;
        }
        lua_rawset(L, t);
        // A raw write can add a name that an absence note says is missing, so the epoch moves on.
        advanceTableEpoch();
        return true;
    }
    pushRegistryFunction(m_setTableRef);
    lua_pushvalue(L, t);
    // With the function and the table pushed, -4 is the key; once the key is copied, -4 is the
    // value.
    lua_pushvalue(L, -4);
    lua_pushvalue(L, -4);
    const bool ok = protectedCall(3, 0);
    // protectedCall cleans up its own items on both paths; this removes the caller's key and
    // value.
    lua_pop(L, 2);
    return ok;
}

// Leaves the stack unchanged. Values of different types are never equal, and __eq is tried only
// for tables and userdata after a raw comparison fails.
bool LuaState::equal(int index1, int index2)
{
    lua_State* L = m_lua;
    const int a = index1 < 0 ? lua_gettop(L) + index1 + 1 : index1;
    const int b = index2 < 0 ? lua_gettop(L) + index2 + 1 : index2;
    const int type = lua_type(L, a);
    if (type != lua_type(L, b))
        return false;
    if (lua_rawequal(L, a, b))
        return true;
    if (type != LUA_TTABLE && type != LUA_TUSERDATA)
        return false;
    pushRegistryFunction(m_equalRef);
    lua_pushvalue(L, a);
    lua_pushvalue(L, b);
    if (!protectedCall(2, 1))
        return false;
    const bool result = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    return result;
}

// Expects the key on top, with nil to start. On success it is replaced by the next key and value.
// At the end, on error or for a non-table, the key is popped and the answer is false.
bool LuaState::next(int tableIndex)
{
    lua_State* L = m_lua;
    const int t = tableIndex < 0 ? lua_gettop(L) + tableIndex + 1 : tableIndex;
    if (lua_type(L, t) != LUA_TTABLE) {
        lua_pop(L, 1);
        return false;
    }
    const int base = lua_gettop(L) - 1;
    pushRegistryFunction(m_nextRef);
    lua_pushvalue(L, t);
    lua_pushvalue(L, -3);
    // Success leaves the old key, the new key and the value above base, three slots; the end of
    // the table leaves one.
    if (!protectedCall(2, -1) || lua_gettop(L) - base < 3) {
        lua_settop(L, base);
        return false;
    }
    lua_remove(L, base + 1);
    return true;
}

// Records the stack height at construction; the destructor restores it unless restore is false.
// Without a lua_State the height is recorded as 0.
LuaStackGuard::LuaStackGuard(LuaState* state, bool restore)
    : m_state(state)
    , m_savedCount(state ? state->getTop() : 0)
    , m_restore(restore)
{
}

// Extra slots are popped, and missing ones are filled with nil, so the height matches the recorded
// count again.
LuaStackGuard::~LuaStackGuard()
{
    if (!m_restore || !m_state || !m_state->getLuaState())
        return;
    lua_State* L = m_state->getLuaState();
    const int difference = lua_gettop(L) - m_savedCount;
    if (difference > 0) {
        lua_pop(L, difference);
    } else {
        for (int i = difference; i < 0; ++i)
            lua_pushnil(L);
    }
}

} // namespace NX2
