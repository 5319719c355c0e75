/*
 * Each LuaVar pins one Lua value through a registry reference in the state named by its
 * LuaStateLife record and generation. A value whose state has closed acts as no value and never
 * touches that state's memory. Readers push the value, inspect the stack copy and let a
 * LuaStackGuard restore the height. LuaTableRef names a slot t[k], keeping a short text key as
 * bytes until a LuaVar key is needed; reads go through LuaState::getTable and writes through
 * assignFromStack and LuaState::setTable, so metamethods apply and errors are contained. Calls
 * push the function and arguments, run protectedCall and fold the results into one value through
 * collectResults.
 */
#include "engine/script/LuaVar.h"
#include "engine/script/ClassLookup.h"
#include "engine/script/KeyAlternatives.h"

#include "engine/app/Log.h"

#include "engine/script/LuaObject.h"

#include <lua.hpp>

#include <atomic>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace NX2 {

namespace {

// What the interpreter reports for a call of nil, with the name it has no way of knowing.
void reportMissingFunctionNamed(const utf8string& name)
{
    // Only logged under the Lua channel; nothing is raised, and the callers return an empty value
    // afterwards.
    log("LuaState error: attempt to call a nil value (the function '" + name + "' is missing)\n", "Lua");
}

// The length is kept so that embedded zero bytes survive. lua_tolstring turns a number at index
// into a string in place, so callers pass a pushed copy; any other type gives null and so the
// empty text.
utf8string stringAt(lua_State* L, int index)
{
    size_t len = 0;
    const char* bytes = lua_tolstring(L, index, &len);
    return bytes ? utf8string(bytes, len) : utf8string();
}

// Counts NaN reads and numbers clamped by numberToInt, across every state; it is atomic so
// countNumbersNotFittingInt may read it from any thread.
std::atomic<uint64_t> g_numbersNotFittingInt{0};

} // namespace

namespace {

// The number at index as an int field named key (for the log line).
bool readIntAt(lua_State* L, int index, const utf8string& key, int& out)
{
    // Only a real number passes; a numeric string such as "12" is refused, and out then keeps what
    // the caller put there.
    if (lua_type(L, index) != LUA_TNUMBER)
        return false;
    const double number = lua_tonumber(L, index);
    if (std::isnan(number)) {
        ++g_numbersNotFittingInt;
        log("Script value '" + key + "' is not a number (NaN); it keeps its default\n");
        return false;
    }
    // numberToInt truncates toward zero or clamps. Comparing with trunc tells the two apart: 2.7
    // gives 2, equal to trunc(2.7), so nothing is logged; 3e9 gives INT_MAX, which differs, so the
    // clamp is logged but the read still succeeds.
    out = numberToInt(number);
    if (static_cast<double>(out) != std::trunc(number)) {
        char text[64];
        std::snprintf(text, sizeof text, "%g; read as %d", number, out);
        log("Script value '" + key + "' is beyond the integer range: " + text + "\n");
    }
    return true;
}

} // namespace

bool LuaVar::readAsInt(const utf8string& key, int& out) const
{
    // An unset reference or a closed state reads as nothing, so out is left untouched.
    if (m_ref < 0 || !hasInterpreter())
        return false;
    // The guard pops the pushed copy on every return path.
    LuaStackGuard guard(getState());
    push();
    return readIntAt(lua(), -1, key, out);
}

namespace {

// Lua's own test: a table whose metatable holds a callable "__call".
bool isCallableAt(lua_State* L, int index, int depth)
{
    // index must be absolute, because the recursion pushes the metatable and its field above it.
    const int type = lua_type(L, index);
    if (type == LUA_TFUNCTION)
        return true;
    // The depth cap ends a chain of tables whose __call fields are tables again. The top value is
    // depth 0, so a fifth nested __call table is already refused.
    if (type != LUA_TTABLE || depth > 4 || !lua_getmetatable(L, index))
        return false;
    lua_getfield(L, -1, "__call");
    const bool callable = isCallableAt(L, lua_gettop(L), depth + 1);
    // Pops the __call field and the metatable, leaving the stack as it was.
    lua_pop(L, 2);
    return callable;
}

// The conversions of a value on the stack: the wrong type gives false, 0 or the empty text.
bool boolAt(lua_State* L, int index)
{
    // Stricter than Lua truth: only the string "true" counts, so "1" and "yes" are false; the
    // number 0 is false and any other number is true.
    switch (lua_type(L, index)) {
    case LUA_TBOOLEAN: return lua_toboolean(L, index) != 0;
    case LUA_TNUMBER: return lua_tonumber(L, index) != 0; // NaN counts as true
    case LUA_TSTRING: return stringAt(L, index) == "true";
    default: return false;
    }
}

double numberAt(lua_State* L, int index)
{
    const int t = lua_type(L, index);
    // lua_tonumber reads a numeric string such as " 4.5 " and gives 0 for one that does not parse;
    // every other type gives 0 as well.
    if (t != LUA_TNUMBER && t != LUA_TSTRING)
        return 0;
    return lua_tonumber(L, index);
}

utf8string textAt(lua_State* L, int index)
{
    // Numbers come back as text, for example 3 gives "3"; tables, booleans and nil give the empty
    // text.
    const int t = lua_type(L, index);
    if (t != LUA_TSTRING && t != LUA_TNUMBER)
        return utf8string();
    // Converts the pushed copy; the held value stays a number.
    return stringAt(L, index);
}

} // namespace

// ---- lifetime -------------------------------------------------------------------------------

void LuaVar::bindTo(LuaState* state)
{
    // With no state the value is unbound: no life record and generation 0.
    m_life = state ? state->getLife() : nullptr;
    m_generation = m_life ? m_life->generation : 0;
}

// A value of a closed state is empty: its copy is too (and says so once), and it keeps no reference.
LuaVar::LuaVar(const LuaVar& other)
{
    // The copy takes a registry reference of its own, so either side can be released on its own. A
    // nil source makes luaL_ref return LUA_REFNIL, which is below 1 and so is never handed back.
    shareStateOf(other);
    if (other.hasInterpreter()) {
        other.push();
        m_ref = luaL_ref(lua(), LUA_REGISTRYINDEX);
    } else if (other.hasOutlivedItsState()) {
        other.noteOutlivedState();
    }
}

LuaVar::LuaVar(LuaVar&& other) noexcept
{
    // The reference is taken over, not copied. The source is left at NoValue, so its destructor
    // frees nothing; an unset source arrives here as an explicit nil.
    shareStateOf(other);
    if (other.hasInterpreter()) {
        m_ref = other.m_ref == NoValue ? NilRef : other.m_ref;
        other.m_ref = NoValue;
    }
}

// Pushing the slot reads t[k] through metamethods once; the copy then keeps that value, not the
// slot.
LuaVar::LuaVar(const LuaTableRef& slot)
{
    shareStateOf(slot.getTable());
    if (slot.getTable().hasInterpreter()) {
        slot.push();
        m_ref = luaL_ref(lua(), LUA_REGISTRYINDEX);
    }
}

// Each typed constructor binds first and pins the pushed value through setFromTop; with no live
// interpreter it stays unset.
LuaVar::LuaVar(LuaState* state, int value)
{
    bindTo(state);
    if (hasInterpreter()) {
        lua_pushinteger(lua(), value);
        setFromTop();
    }
}

LuaVar::LuaVar(LuaState* state, double value)
{
    bindTo(state);
    if (hasInterpreter()) {
        lua_pushnumber(lua(), value);
        setFromTop();
    }
}

LuaVar::LuaVar(LuaState* state, bool value)
{
    bindTo(state);
    if (hasInterpreter()) {
        lua_pushboolean(lua(), value ? 1 : 0);
        setFromTop();
    }
}

LuaVar::LuaVar(LuaState* state, const utf8string& value)
{
    bindTo(state);
    if (hasInterpreter()) {
        lua_pushlstring(lua(), value.c_str(), value.byteLength());
        setFromTop();
    }
}

LuaVar::LuaVar(LuaState* state, const char* value)
{
    bindTo(state);
    if (hasInterpreter()) {
        // pushString turns a null C string into nil, so LuaVar(state, nullptr) holds nil.
        state->pushString(value);
        setFromTop();
    }
}

LuaVar::~LuaVar()
{
    release();
}

// The reference of a value whose state has closed went with the state's registry.
void LuaVar::release()
{
    // References of 1 and up are live registry entries. For a closed state the registry went with
    // it, so nothing is unreferenced; the outliving value is only reported.
    if (m_ref >= 1) {
        if (hasInterpreter())
            luaL_unref(lua(), LUA_REGISTRYINDEX, m_ref);
        else if (hasOutlivedItsState())
            noteOutlivedState();
    }
    // After this the value reads as unset whatever it held.
    m_ref = NoValue;
}

// Does nothing when NDEBUG is defined. reported records the generation already logged, so many
// holders of one closed state give a single line.
void LuaVar::noteOutlivedState() const
{
#ifndef NDEBUG
    // Once for each closed state: its holders may be many, and one line names the fault.
    if (m_life->reported == m_generation)
        return;
    m_life->reported = m_generation;
    log("A script value outlived its Lua state: it reads as nil and gives nothing back. Its holder "
        "should let it go before the state closes.\n", "Lua");
#endif
}

// Precondition: the value to keep is on top of this value's own state. luaL_ref pops it into a new
// registry slot first; the old reference is freed only afterwards.
void LuaVar::setFromTop()
{
    const int ref = luaL_ref(lua(), LUA_REGISTRYINDEX);
    release();
    m_ref = ref;
}

// Assigning a value to itself would otherwise take and drop references for nothing.
LuaVar& LuaVar::operator=(const LuaVar& other)
{
    if (this == &other)
        return *this;
    if (other.hasInterpreter()) {
        // The old reference is freed while this value is still bound to its old state; rebinding
        // first would unreference that number in the new state's registry.
        if (!sharesStateWith(other)) {
            release();
            shareStateOf(other);
        }
        other.push();
        setFromTop();
    } else if (m_life) {
        setNil();
    }
    return *this;
}

// The target's reference is freed before the source's is taken over, so the old one never leaks,
// even when both share a state.
LuaVar& LuaVar::operator=(LuaVar&& other) noexcept
{
    if (this == &other)
        return *this;
    if (other.hasInterpreter()) {
        release();
        shareStateOf(other);
        m_ref = other.m_ref == NoValue ? NilRef : other.m_ref;
        other.m_ref = NoValue;
    } else if (m_life) {
        setNil();
    }
    return *this;
}

// Reads the slot into a temporary and moves it in, so the registry entry is made only once.
LuaVar& LuaVar::operator=(const LuaTableRef& slot)
{
    return *this = LuaVar(slot);
}

// Without a live interpreter the assignment does nothing and the old value stays.
LuaVar& LuaVar::operator=(bool value)
{
    if (hasInterpreter()) {
        lua_pushboolean(lua(), value ? 1 : 0);
        setFromTop();
    }
    return *this;
}

LuaVar& LuaVar::operator=(const char* value)
{
    if (hasInterpreter()) {
        state()->pushString(value);
        setFromTop();
    }
    return *this;
}

// Frees the reference in the old state before binding to the new one; a null state leaves the
// value unbound.
void LuaVar::reset(LuaState* state)
{
    release();
    bindTo(state);
}

// A value that already holds nil keeps its binding and does no registry work.
void LuaVar::setNil()
{
    if (m_ref == NilRef)
        return;
    release();
    m_ref = NilRef;
}

// The nil is bound to this value's state, so it can be pushed and compared there; iteration starts
// its key from it.
LuaVar LuaVar::nilValue() const
{
    LuaVar nil;
    nil.shareStateOf(*this);
    nil.m_ref = NilRef;
    return nil;
}

// Pushes exactly one value whenever the interpreter is live and nothing otherwise, so a caller
// that counts the stack must check hasInterpreter first.
void LuaVar::push() const
{
    if (!hasInterpreter())
        return;
    if (m_ref < 0)
        lua_pushnil(lua());
    else
        lua_rawgeti(lua(), LUA_REGISTRYINDEX, m_ref);
}

// The value at index ends in this value and the stack shrinks by one. With top 5 and index -2
// (slot 4): the copy goes to 6, the absolute index is 6 - 2 = 4, and slot 4 is removed.
void LuaVar::takeFromStack(int index)
{
    if (!hasInterpreter())
        return;
    lua_State* L = lua();
    // A value already on top is stored directly.
    if (index != -1) {
        lua_pushvalue(L, index);
        const int absolute = index < 0 ? lua_gettop(L) + index : index;
        lua_remove(L, absolute);
    }
    setFromTop();
}

// With no state this gives an unbound value, not a nil of some state.
LuaVar LuaVar::getGlobals() const
{
    LuaState* const state = getState();
    return state ? state->getGlobals() : LuaVar();
}

LuaVar LuaVar::newTable() const
{
    return newLuaTable(getState());
}

void LuaVar::setNewTable()
{
    if (hasInterpreter()) {
        lua_newtable(lua());
        setFromTop();
    }
}

// Any other type, number or string alike, is replaced by a new empty table.
void LuaVar::ensureTable()
{
    if (!isTable())
        setNewTable();
}

// ---- types -----------------------------------------------------------------------------------

int LuaVar::type() const
{
    // An unset reference or a closed state reads as nil. Otherwise the value is read straight from
    // the registry and popped, so no guard is needed.
    if (m_ref < 0 || !hasInterpreter())
        return LUA_TNIL;
    lua_State* L = lua();
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_ref);
    const int t = lua_type(L, -1);
    lua_pop(L, 1);
    return t;
}

utf8string LuaVar::typeName() const
{
    return LuaState::typeName(type());
}

// Each test pushes and pops the value once through type().
bool LuaVar::isBoolean() const { return type() == LUA_TBOOLEAN; }
bool LuaVar::isLightUserdata() const { return type() == LUA_TLIGHTUSERDATA; }
bool LuaVar::isNumber() const { return type() == LUA_TNUMBER; }
bool LuaVar::isString() const { return type() == LUA_TSTRING; }
bool LuaVar::isTable() const { return type() == LUA_TTABLE; }
bool LuaVar::isFunction() const { return type() == LUA_TFUNCTION; }
bool LuaVar::isUserdata() const { return type() == LUA_TUSERDATA; }

// True only for functions written in C; a Lua function or a callable table gives false.
bool LuaVar::isCFunction() const
{
    if (m_ref < 0 || !hasInterpreter())
        return false;
    LuaStackGuard guard(getState());
    push();
    return lua_iscfunction(lua(), -1) != 0;
}

// True for functions and for tables callable through __call, following isCallableAt's depth cap.
bool LuaVar::isCallable() const
{
    if (m_ref < 0 || !hasInterpreter())
        return false;
    LuaStackGuard guard(getState());
    push();
    lua_State* L = lua();
    return isCallableAt(L, lua_gettop(L), 0);
}

// ---- truth and conversions -------------------------------------------------------------------

bool LuaVar::isTrue() const
{
    if (m_ref < 0 || !hasInterpreter())
        return false;
    LuaStackGuard guard(getState());
    push();
    return lua_toboolean(lua(), -1) != 0;
}

// Uses boolAt's rules: the string "true" or a non-zero number counts, and Lua truth does not.
bool LuaVar::toBool() const
{
    if (m_ref < 0 || !hasInterpreter())
        return false;
    LuaStackGuard guard(getState());
    push();
    return boolAt(lua(), -1);
}

double LuaVar::toNumber() const
{
    if (m_ref < 0 || !hasInterpreter())
        return 0;
    LuaStackGuard guard(getState());
    push();
    return numberAt(lua(), -1);
}

// Clamped and counted when out of range: 1e10 gives INT_MAX, and NaN gives 0.
int LuaVar::toInt() const
{
    return numberToInt(toNumber());
}

// Booleans read as 1 or 0, and numbers as they are.
double LuaVar::toDouble() const
{
    if (m_ref < 0 || !hasInterpreter())
        return 0;
    LuaStackGuard guard(getState());
    push();
    lua_State* L = lua();
    switch (lua_type(L, -1)) {
    case LUA_TBOOLEAN: return lua_toboolean(L, -1) ? 1 : 0;
    case LUA_TNUMBER: return lua_tonumber(L, -1);
    case LUA_TSTRING: {
        // A leading decimal number is enough; hexadecimal and "inf"/"nan" words read as 0, as the
        // desktop build's scanf did.
        std::string text = stringAt(L, -1).str();
        // The text is cut at the first character outside the set. "12.5kg" becomes "12.5" and
        // reads 12.5; "0x10" becomes "0" and reads 0; "inf" becomes empty and reads 0.
        text.resize(text.find_first_not_of(" \t\n\r\f\v+-0123456789.eE") == std::string::npos
                ? text.size()
                : text.find_first_not_of(" \t\n\r\f\v+-0123456789.eE"));
        double value = 0;
        // sscanf reads the longest number it can from the cut text, so "1-2" gives 1.
        if (!text.empty() && std::sscanf(text.c_str(), "%lf", &value) == 1)
            return value;
        return 0;
    }
    default: return 0;
    }
}

// A number is converted on the pushed copy, which the guard pops, so the stored value stays a
// number.
utf8string LuaVar::toString() const
{
    if (m_ref < 0 || !hasInterpreter())
        return utf8string();
    LuaStackGuard guard(getState());
    push();
    return textAt(lua(), -1);
}

const char* LuaVar::toCString() const
{
    if (m_ref < 0 || !hasInterpreter())
        return nullptr;
    LuaStackGuard guard(getState());
    push();
    lua_State* L = lua();
    // Numbers give null rather than being converted: the converted string would exist only in the
    // popped copy, and nothing would keep it alive.
    if (lua_type(L, -1) != LUA_TSTRING)
        return nullptr;
    // The registry keeps the string alive as long as this value holds it.
    return lua_tostring(L, -1);
}

utf8string LuaVar::toDisplayString() const
{
    if (m_ref < 0 || !hasInterpreter())
        return utf8string();
    LuaStackGuard guard(getState());
    push();
    lua_State* L = lua();
    switch (lua_type(L, -1)) {
    case LUA_TBOOLEAN: return lua_toboolean(L, -1) ? "true" : "false";
    case LUA_TNUMBER: {
        // The buffer is sized for %lf of the largest doubles, which print more than 300 digits
        // before the point.
        char buffer[512];
        std::snprintf(buffer, sizeof buffer, "%lf", static_cast<double>(lua_tonumber(L, -1)));
        std::string text = buffer;
        // Trailing zeros are trimmed only when a point is there, so 2.5 prints as "2.5", 3 as "3"
        // and 1e-7 as "0"; the point stops the loop before integer digits.
        if (text.find('.') != std::string::npos) {
            while (!text.empty() && text.back() == '0')
                text.pop_back();
            if (!text.empty() && text.back() == '.')
                text.pop_back();
        }
        return utf8string(std::move(text));
    }
    case LUA_TSTRING: return stringAt(L, -1);
    // Tables, functions, userdata and nil give the empty text.
    default: return utf8string();
    }
}

// names is a list ended by a null pointer. For {"low", "high", nullptr} the text "high" gives 1;
// no match, a non-string or a null list gives -1.
int LuaVar::toEnumIndex(const char* const* names) const
{
    if (!isString() || !names)
        return -1;
    const utf8string text = toString();
    for (int i = 0; names[i]; ++i)
        if (text == names[i])
            return i;
    return -1;
}

int LuaVar::length() const
{
    if (m_ref < 0 || !hasInterpreter())
        return 0;
    LuaStackGuard guard(getState());
    push();
    // lua_objlen gives a string's byte length or a table's raw # length, so __len is not
    // consulted.
    return static_cast<int>(lua_objlen(lua(), -1));
}

// Counts every pair, keys of any kind included: {1, 2, x = 3} gives 3, where length gives 2.
int LuaVar::countEntries() const
{
    if (!isTable())
        return 0;
    LuaStackGuard guard(getState());
    lua_State* L = lua();
    push();
    int count = 0;
    lua_pushnil(L);
    while (lua_next(L, -2)) {
        ++count;
        lua_pop(L, 1);
    }
    return count;
}

// Only two levels of a table expand. The top call has an empty indent, so its table values expand;
// deeper calls carry a tab, so their table values print as "{..table..}". Table keys always print
// as "{table}", and pairs come in lua_next order.
utf8string LuaVar::toDebugString(const utf8string& indent) const
{
    switch (type()) {
    case LUA_TBOOLEAN: return toBool() ? "true" : "false";
    case LUA_TNUMBER: {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%lg", toNumber());
        return buffer;
    }
    case LUA_TSTRING: return "\"" + toString() + "\"";
    case LUA_TFUNCTION: return isCFunction() ? "<C function>" : "<Lua function>";
    case LUA_TTABLE: {
        const utf8string deeper = indent + "\t";
        utf8string text = "{\n";
        for (const iterator& pair : *this) {
            text += deeper;
            text += pair.key.isTable() ? utf8string("{table}") : pair.key.toDebugString(deeper);
            text += " = ";
            if (pair.value.isTable() && !indent.empty())
                text += "{..table..}";
            else
                text += pair.value.toDebugString(deeper);
            text += "\n";
        }
        text += indent + "}";
        return text;
    }
    default: return "<" + LuaState::typeName(type()) + ">";
    }
}

// ---- equality --------------------------------------------------------------------------------

bool LuaVar::operator==(const LuaVar& other) const
{
    // Either side's state serves. When neither has one, only two nils compare equal.
    LuaState* state = getState() ? getState() : other.getState();
    if (!state || !state->getLuaState())
        return isNil() && other.isNil();
    LuaStackGuard guard(state);
    lua_State* L = state->getLuaState();
    if (hasInterpreter())
        push();
    else
        lua_pushnil(L);
    // A value from another state is pushed as nil, so across states only a nil on this side can
    // match.
    if (other.hasInterpreter() && other.getState() == state)
        other.push();
    else
        lua_pushnil(L);
    // Compared through the state's protected equal, so __eq applies and a failing metamethod gives
    // false.
    return state->equal(-2, -1);
}

// Without an interpreter both sides read as nil.
bool LuaVar::operator==(const utf8string& text) const
{
    if (!hasInterpreter())
        return isNil();
    LuaStackGuard guard(getState());
    push();
    lua_pushlstring(lua(), text.c_str(), text.byteLength());
    return state()->equal(-2, -1);
}

bool LuaVar::operator==(const char* text) const
{
    if (!hasInterpreter())
        return isNil();
    LuaStackGuard guard(getState());
    push();
    state()->pushString(text);
    return state()->equal(-2, -1);
}

bool LuaVar::operator==(bool value) const
{
    if (!hasInterpreter())
        return isNil();
    LuaStackGuard guard(getState());
    push();
    lua_pushboolean(lua(), value ? 1 : 0);
    return state()->equal(-2, -1);
}

bool LuaVar::operator==(int value) const
{
    if (!hasInterpreter())
        return isNil();
    LuaStackGuard guard(getState());
    push();
    // Lua 5.1 numbers are all doubles, so a stored 3.0 equals 3.
    lua_pushinteger(lua(), value);
    return state()->equal(-2, -1);
}

// ---- indexing --------------------------------------------------------------------------------

LuaTableRef LuaVar::makeTableRef(const LuaVar& key)
{
    // The non-const forms make an unset value a table before naming the slot, so writes such as
    // v["x"] = 1 have somewhere to land.
    if (hasInterpreter() && m_ref < 0)
        setNewTable();
    return LuaTableRef(*this, key);
}

LuaTableRef LuaVar::operator[](int key) { return makeTableRef(LuaVar(getState(), key)); }
LuaTableRef LuaVar::operator[](const LuaVar& key) { return makeTableRef(key); }
// The const forms never create a table; a slot of a non-table reads as nil.
LuaTableRef LuaVar::operator[](int key) const { return LuaTableRef(*this, LuaVar(getState(), key)); }
LuaTableRef LuaVar::operator[](const LuaVar& key) const { return LuaTableRef(*this, key); }

LuaTableRef LuaVar::operator[](const utf8string& key)
{
    if (hasInterpreter() && m_ref < 0)
        setNewTable();
    return std::as_const(*this)[key];
}

LuaTableRef LuaVar::operator[](const char* key)
{
    if (hasInterpreter() && m_ref < 0)
        setNewTable();
    return std::as_const(*this)[key];
}

// Short string keys stay bytes in the slot; a longer key, or a null one (nil), becomes a value.
LuaTableRef LuaVar::operator[](const utf8string& key) const
{
    // A key up to MaxTextKey bytes is copied into the slot, so no Lua string is made until one is
    // needed.
    if (key.byteLength() <= LuaTableRef::MaxTextKey)
        return LuaTableRef(*this, key.c_str(), key.byteLength());
    return LuaTableRef(*this, LuaVar(getState(), key));
}

LuaTableRef LuaVar::operator[](const char* key) const
{
    if (key) {
        const size_t length = std::strlen(key);
        if (length <= LuaTableRef::MaxTextKey)
            return LuaTableRef(*this, key, length);
    }
    // A null key becomes nil through pushString, and a long key becomes a string value of this
    // state.
    return LuaTableRef(*this, LuaVar(getState(), key));
}

// Reads through metamethods with LuaState::getTable, so a missing field, an unindexable value or a
// failing __index all give a nil bound to this state.
LuaVar LuaVar::lookup(const LuaVar& key) const
{
    LuaVar result;
    result.shareStateOf(*this);
    LuaStackGuard guard(getState());
    push();
    key.push();
    state()->getTable(-2);
    result.setFromTop();
    return result;
}

LuaVar LuaVar::lookup(const char* key) const
{
    LuaVar result;
    result.shareStateOf(*this);
    LuaStackGuard guard(getState());
    push();
    // A null key is pushed as nil by lua_pushstring.
    lua_pushstring(lua(), key);
    state()->getTable(-2);
    result.setFromTop();
    return result;
}

LuaVar LuaVar::at(int index) const
{
    if (m_ref < 0 || !hasInterpreter())
        return LuaVar();
    return lookup(LuaVar(getState(), index));
}

// Looks up each alternative tryKeyAlternatives offers, until one gives a non-nil value; when none
// does, the result is a nil of this state.
LuaVar LuaVar::getFirstOf(const utf8string& key) const
{
    if (m_ref < 0 || !hasInterpreter())
        return LuaVar();
    LuaVar found;
    if (tryKeyAlternatives(key.str(), [&](std::string_view piece) {
            found = lookup(std::string(piece).c_str());
            return !found.isNil();
        }))
        return found;
    return nilValue();
}

// Leaves exactly one value above the caller's height: the first non-nil field or nil. It returns
// false, pushing nothing, only when there is no interpreter or no reference.
bool LuaVar::pushFirstOf(const utf8string& key) const
{
    if (m_ref < 0 || !hasInterpreter())
        return false;
    lua_State* L = lua();
    push();
    // The absolute index stays valid while the pieces are pushed above it, and the final remove
    // takes the table away from under the result.
    const int table = lua_gettop(L);
    if (!tryKeyAlternatives(key.str(), [&](std::string_view piece) {
            lua_pushlstring(L, piece.data(), piece.size());
            state()->getTable(table);
            if (!lua_isnil(L, -1))
                return true;
            lua_pop(L, 1);
            return false;
        }))
        lua_pushnil(L);
    lua_remove(L, table);
    return true;
}

// Like toEnumIndex but on a field found through the key's alternatives; a missing or non-string
// field gives -1.
int LuaVar::getEnumField(const utf8string& key, const char* const* names) const
{
    LuaStackGuard guard(getState());
    if (!pushFirstOf(key))
        return -1;
    lua_State* L = lua();
    if (lua_type(L, -1) != LUA_TSTRING || !names)
        return -1;
    const utf8string text = stringAt(L, -1);
    for (int i = 0; names[i]; ++i)
        if (text == names[i])
            return i;
    return -1;
}

// ---- typed readers ---------------------------------------------------------------------------

// The readers look the field up on the stack: no copy of it is kept.
bool LuaVar::readInt(const utf8string& key, int& out) const
{
    // False, with out unchanged, when the field is missing or not a number; a numeric string is
    // refused here too.
    LuaStackGuard guard(getState());
    return pushFirstOf(key) && readIntAt(lua(), -1, key, out);
}

bool LuaVar::readFloat(const utf8string& key, float& out) const
{
    double number = 0;
    if (!readDouble(key, number))
        return false;
    // Narrowed to float: 1e40 becomes infinity, and small differences of precision are lost.
    out = static_cast<float>(number);
    return true;
}

// Only a real number is read; a numeric string such as "3" makes it return false.
bool LuaVar::readDouble(const utf8string& key, double& out) const
{
    LuaStackGuard guard(getState());
    if (!pushFirstOf(key))
        return false;
    lua_State* L = lua();
    if (lua_type(L, -1) != LUA_TNUMBER)
        return false;
    out = lua_tonumber(L, -1);
    return true;
}

// Only a real boolean passes; 1 and "true" are refused and out keeps its value.
bool LuaVar::readBool(const utf8string& key, bool& out) const
{
    LuaStackGuard guard(getState());
    if (!pushFirstOf(key))
        return false;
    lua_State* L = lua();
    if (lua_type(L, -1) != LUA_TBOOLEAN)
        return false;
    out = lua_toboolean(L, -1) != 0;
    return true;
}

// Numbers are refused rather than converted, so out changes only for real strings.
bool LuaVar::readString(const utf8string& key, utf8string& out) const
{
    LuaStackGuard guard(getState());
    if (!pushFirstOf(key))
        return false;
    lua_State* L = lua();
    if (lua_type(L, -1) != LUA_TSTRING)
        return false;
    out = stringAt(L, -1);
    return true;
}

bool LuaVar::getIntAt(int index, int& out) const
{
    // The index doubles as the key in a log line: element 3 beyond the int range is reported as
    // '3'.
    return at(index).readAsInt(utf8string(std::to_string(index)), out);
}

// Reads through getTable on the stack without taking a registry copy of the element.
bool LuaVar::readFloatAt(int index, float& out) const
{
    if (m_ref < 0 || !hasInterpreter())
        return false;
    LuaStackGuard guard(getState());
    lua_State* L = lua();
    push();
    lua_pushinteger(L, index);
    state()->getTable(-2);
    if (lua_type(L, -1) != LUA_TNUMBER)
        return false;
    out = static_cast<float>(lua_tonumber(L, -1));
    return true;
}

// Only a real boolean is read; any other type leaves out unchanged.
bool LuaVar::getBoolAt(int index, bool& out) const
{
    const LuaVar value = at(index);
    if (!value.isBoolean())
        return false;
    out = value.isTrue();
    return true;
}

bool LuaVar::tryGetStringAt(int index, utf8string& out) const
{
    return at(index).tryGetString(out);
}

// Numbers are refused here, though toString would convert them.
bool LuaVar::tryGetString(utf8string& out) const
{
    if (!isString())
        return false;
    out = toString();
    return true;
}

// ---- native links and metatables -------------------------------------------------------------

void* LuaVar::getCppPointer() const
{
    if (m_ref < 0 || !hasInterpreter())
        return nullptr;
    LuaStackGuard guard(getState());
    lua_State* L = lua();
    push();
    // A table gives its "__cpp" field, read through metamethods; a userdata gives its own pointer.
    // A table without that field, and any other type, gives null.
    if (lua_type(L, -1) == LUA_TTABLE) {
        lua_pushstring(L, "__cpp");
        state()->getTable(-2);
    }
    const int t = lua_type(L, -1);
    if (t == LUA_TLIGHTUSERDATA || t == LUA_TUSERDATA)
        return lua_touserdata(L, -1);
    return nullptr;
}

// Reads without metamethods. A non-table gives an unbound value, and a null key looks up nil,
// which gives nil.
LuaVar LuaVar::rawGet(const char* key) const
{
    if (!isTable())
        return LuaVar();
    LuaVar result;
    result.shareStateOf(*this);
    LuaStackGuard guard(getState());
    lua_State* L = lua();
    push();
    lua_pushstring(L, key);
    lua_rawget(L, -2);
    result.setFromTop();
    return result;
}

void LuaVar::rawSet(const char* key, const LuaVar& value)
{
    if (!isTable())
        return;
    LuaStackGuard guard(getState());
    lua_State* L = lua();
    push();
    lua_pushstring(L, key);
    // A value from another state is stored as nil, which removes the key.
    if (value.hasInterpreter() && value.sharesStateWith(*this))
        value.push();
    else
        lua_pushnil(L);
    lua_rawset(L, -3);
    // Starts a new table epoch, so the class look-up's remembered absent names no longer count
    // across this raw write.
    advanceTableEpoch();
}

LuaVar LuaVar::getRawCpp() const
{
    return rawGet("__cpp");
}

// Only a table whose field is nil gets a new empty table, stored raw; a non-table gives an unbound
// value.
LuaVar LuaVar::rawGetOrCreate(const char* key)
{
    LuaVar field = rawGet(key);
    if (isTable() && field.isNil()) {
        field.setNewTable();
        rawSet(key, field);
    }
    return field;
}

// Made on first use, so a class table always has a "__getters" table to fill.
LuaVar LuaVar::getGetters()
{
    return rawGetOrCreate("__getters");
}

LuaVar LuaVar::getSetters()
{
    return rawGetOrCreate("__setters");
}

// Reads the first upvalue of a C function when that upvalue is userdata. A Lua function, a missing
// upvalue or another type gives null.
void* LuaVar::getClosureWrapper() const
{
    if (m_ref < 0 || !hasInterpreter())
        return nullptr;
    LuaStackGuard guard(getState());
    lua_State* L = lua();
    push();
    if (!lua_iscfunction(L, -1) || !lua_getupvalue(L, -1, 1))
        return nullptr;
    const int t = lua_type(L, -1);
    if (t == LUA_TLIGHTUSERDATA || t == LUA_TUSERDATA)
        return lua_touserdata(L, -1);
    return nullptr;
}

// No metatable gives an unbound value, not a nil of this state.
LuaVar LuaVar::getMetatable() const
{
    if (m_ref < 0 || !hasInterpreter())
        return LuaVar();
    LuaStackGuard guard(getState());
    push();
    if (!lua_getmetatable(lua(), -1))
        return LuaVar();
    LuaVar metatable;
    metatable.shareStateOf(*this);
    metatable.setFromTop();
    return metatable;
}

// Only tables and full userdata get a new empty metatable; for other types the result is whatever
// getMetatable gave.
LuaVar LuaVar::getOrCreateMetatable()
{
    LuaVar metatable = getMetatable();
    const int t = type();
    if (metatable.isNil() && (t == LUA_TTABLE || t == LUA_TUSERDATA)) {
        metatable = newTable();
        setMetatable(metatable);
    }
    return metatable;
}

void LuaVar::setMetatable(const LuaVar& metatable)
{
    // Only tables and full userdata have metatables of their own; other types share one per type.
    const int t = type();
    if (t != LUA_TTABLE && t != LUA_TUSERDATA)
        return;
    LuaStackGuard guard(getState());
    lua_State* L = lua();
    push();
    // A non-table metatable, or one from another state, clears the metatable.
    if (metatable.isTable() && metatable.sharesStateWith(*this))
        metatable.push();
    else
        lua_pushnil(L);
    lua_setmetatable(L, -2);
    // The class look-up walks metatables, so changing one must end the current epoch.
    advanceTableEpoch();
}

// ---- arrays and copies -----------------------------------------------------------------------

void LuaVar::append(const LuaVar& value)
{
    // A nil value first becomes a table. The new element goes at the raw length plus one: {10, 20}
    // gets the value at 3. The write goes through setTable, so __newindex applies, and a value
    // that cannot be indexed takes nothing.
    if (!hasInterpreter())
        return;
    if (isNil())
        setNewTable();
    LuaStackGuard guard(getState());
    lua_State* L = lua();
    push();
    lua_pushinteger(L, static_cast<lua_Integer>(lua_objlen(L, -1)) + 1);
    if (value.hasInterpreter() && value.sharesStateWith(*this))
        value.push();
    else
        lua_pushnil(L);
    state()->setTable(-3);
}

void LuaVar::append(const utf8string& value)
{
    append(LuaVar(getState(), value));
}

// The new table is returned as well as appended, so the caller fills it in place.
LuaVar LuaVar::appendNewTable()
{
    if (!hasInterpreter())
        return LuaVar();
    if (isNil())
        setNewTable();
    const LuaVar table = newTable();
    append(table);
    return table;
}

// At depth 0, or for a non-table, the copy shares the same Lua value; only a table is copied, into
// a new table.
LuaVar LuaVar::clone(int depth) const
{
    LuaVar copy;
    copy.assign(*this, depth, false);
    return copy;
}

void LuaVar::assign(const LuaVar& source, int depth, bool flag)
{
    if (depth == 0 || !source.isTable()) {
        *this = source;
        return;
    }
    // Bound to the source's state first, so the new table is made there.
    reset(source.getState());
    setNewTable();
    copyTableInto(source, depth, flag);
}

LuaVar LuaVar::copyTableInto(const LuaVar& source, int depth, bool flag)
{
    if (!hasInterpreter())
        return LuaVar();
    // The copy is done by the script function table.copy_into, looked up in the globals on each
    // call; depth and flag are passed on to it.
    const LuaVar copyInto = getGlobals()["table"]["copy_into"].toLuaVar();
    return copyInto.call(*this, source, depth, flag, false);
}

LuaVar LuaVar::runWithSelf(const utf8string& code)
{
    if (!hasInterpreter())
        return LuaVar();
    LuaVar globals = getGlobals();
    // The value reaches the wrapper through the global _this. The wrapper reads it into a local
    // and clears the global before calling the code with it as self.
    globals.rawSet("_this", *this);
    // The wrapper adds no newline, so a line number in an error message is the line of the
    // caller's own code.
    utf8string text = "local _wrapper_func = function(self)\t" + code
        + "\t\t\t\t\t\t\tend\t\t\t\t\t\t\t\t\tlocal _this = _G._this;\t\t\t\t_G._this = nil;\t\t\t\t\t\treturn _wrapper_func(_this)\t\t\t";
    LuaVar result = state()->runString(text);
    // A failed run leaves the global behind; nothing else should see it.
    globals.rawSet("_this", nilValue());
    return result;
}

LuaVar LuaVar::serialize(const utf8string& name, const utf8string& fileName, bool scramble) const
{
    LuaState* const state = getState();
    // With no state the result is an unbound nil.
    if (!state) {
        LuaVar nil;
        nil.m_ref = NilRef;
        return nil;
    }
    return state->serializeTable(*this, name, fileName, scramble);
}

// ---- calls -----------------------------------------------------------------------------------

LuaVar LuaVar::callMethod(const utf8string& key, const LuaObject* object) const
{
    // Looks the function up through metamethods, drops the table and calls f(self, object), with
    // self this table and object's Lua table or nil.
    if (!hasInterpreter())
        return LuaVar();
    LuaStackGuard guard(getState());
    lua_State* L = lua();
    push();
    lua_pushstring(L, key.c_str());
    state()->getTable(-2);
    lua_remove(L, -2);
    // A missing function is logged by name and gives an unbound value; nothing is called.
    if (lua_isnil(L, -1)) {
        reportMissingFunctionNamed(key);
        return LuaVar();
    }
    pushArg(state(), *this);
    pushArg(state(), object);
    // Every value above the guard's saved height is a result.
    return callPushed(2, guard.getSavedCount());
}

LuaVar LuaVar::callPushed(int argCount, int baseHeight) const
{
    // All results are kept; after an error protectedCall leaves none, so the result is nil.
    state()->protectedCall(argCount, -1);
    return collectResults(baseHeight);
}

// No results give a nil of this state; one result gives that value; more give a new array. With
// base 3 and results 4, 5 on the stack, count is 2, the table is {4, 5}, and the stack is cut back
// to 3.
LuaVar LuaVar::collectResults(int baseHeight) const
{
    lua_State* L = lua();
    const int count = lua_gettop(L) - baseHeight;
    LuaVar result;
    result.shareStateOf(*this);
    if (count <= 0) {
        result.m_ref = NilRef;
    } else if (count == 1) {
        result.setFromTop();
    } else {
        lua_createtable(L, count, 0);
        for (int i = 1; i <= count; ++i) {
            lua_pushvalue(L, baseHeight + i);
            lua_rawseti(L, -2, i);
        }
        result.setFromTop();
        lua_settop(L, baseHeight);
    }
    return result;
}

void LuaVar::pushArg(LuaState* state, const LuaVar& value)
{
    // A registry reference means something only in its own state, so a value from elsewhere, or an
    // unbound one, goes in as nil. state must be non-null.
    if (value.hasInterpreter() && value.getState() == state)
        value.push();
    else
        lua_pushnil(state->getLuaState());
}

void LuaVar::pushArg(LuaState* state, const LuaTableRef& slot)
{
    // A slot of the same state is read directly onto the stack, with no registry copy in between.
    if (slot.getTable().hasInterpreter() && slot.getTable().getState() == state)
        slot.push();
    else
        pushArg(state, slot.toLuaVar());
}

void LuaVar::pushArg(LuaState* state, const utf8string& value) { state->pushStdString(value.str()); }
void LuaVar::pushArg(LuaState* state, const std::string& value) { state->pushStdString(value); }
void LuaVar::pushArg(LuaState* state, const char* value) { state->pushString(value); }
void LuaVar::pushArg(LuaState* state, int value) { state->pushInteger(value); }
// Pushed as a double, so 3000000000 stays that number instead of wrapping through an int.
void LuaVar::pushArg(LuaState* state, unsigned value) { state->pushNumber(value); }
void LuaVar::pushArg(LuaState* state, float value) { state->pushNumber(value); }
void LuaVar::pushArg(LuaState* state, double value) { state->pushNumber(value); }
void LuaVar::pushArg(LuaState* state, bool value) { state->pushBool(value); }
void LuaVar::pushArg(LuaState* state, std::nullptr_t) { lua_pushnil(state->getLuaState()); }

void LuaVar::pushArg(LuaState* state, const LuaObject* object)
{
    // An object goes in as its Lua table; a null object goes in as nil.
    if (object)
        pushArg(state, object->getLuaTable());
    else
        lua_pushnil(state->getLuaState());
}

// ---- iteration -------------------------------------------------------------------------------

LuaVar::iterator LuaVar::begin() const
{
    // The key starts at nil, so the first increment fetches the first pair; an empty table ends at
    // once and equals end().
    iterator it{*this, nilValue(), nilValue()};
    ++it;
    return it;
}

LuaVar::iterator LuaVar::end() const
{
    return iterator{nilValue(), nilValue(), nilValue()};
}

// As with lua_next, adding fields to the table during the loop is not allowed; assigning to
// existing ones or clearing them is.
LuaVar::iterator& LuaVar::iterator::operator++()
{
    if (table.isNil() || !table.hasInterpreter())
        return *this;
    LuaState* state = table.getState();
    LuaStackGuard guard(state);
    table.push();
    key.push();
    // next replaces the key with the next key and its value, the value on top. So the value is
    // taken first, and then the key, now on top.
    if (state->next(-2)) {
        value.takeFromStack(-1);
        key.takeFromStack(-1);
    } else {
        // An exhausted iterator nils all three parts, which makes it equal to end().
        table.setNil();
        key.setNil();
        value.setNil();
    }
    return *this;
}

bool LuaVar::iterator::operator==(const iterator& other) const
{
    // Any two ended iterators are equal. Two live ones are equal when they hold the same table, by
    // Lua equality, and the same key.
    const bool ended = table.isNil();
    const bool otherEnded = other.table.isNil();
    if (ended || otherEnded)
        return ended == otherEnded;
    return table == other.table && key == other.key;
}

// ---- slots -----------------------------------------------------------------------------------

LuaTableRef::LuaTableRef(LuaVar table, const char* key, size_t length)
    : m_table(std::move(table))
    , m_textLength(static_cast<int>(length))
{
    // The bytes are copied without a terminator. Every caller checks the length against MaxTextKey
    // first, and a length of zero or more marks a text key.
    std::memcpy(m_text, key, length);
}

const LuaVar& LuaTableRef::getKey() const
{
    // The key value is made on first request only and kept in m_key; while the table is unbound
    // none is made.
    if (m_textLength >= 0 && !m_key.getState() && m_table.getState())
        m_key = LuaVar(m_table.getState(), utf8string(m_text, static_cast<size_t>(m_textLength)));
    return m_key;
}

void LuaTableRef::reportMissingFunction() const
{
    reportMissingFunctionNamed(getKey().toString());
}

void LuaTableRef::pushKey() const
{
    LuaState* state = m_table.getState();
    // A text key is pushed straight from the buffer, so reading a slot makes no registry
    // reference.
    if (m_textLength >= 0)
        lua_pushlstring(state->getLuaState(), m_text, static_cast<size_t>(m_textLength));
    else
        LuaVar::pushArg(state, m_key);
}

// Leaves exactly the slot's value, read through metamethods, with the table removed from under it;
// an unbound table pushes nothing.
void LuaTableRef::push() const
{
    LuaState* state = m_table.getState();
    if (!m_table.hasInterpreter())
        return;
    m_table.push();
    pushKey();
    state->getTable(-2);
    lua_remove(state->getLuaState(), -2);
}

// The readers below see the slot's value on the stack, as a copy taken by toLuaVar would hold it.
int LuaTableRef::type() const
{
    if (!m_table.hasInterpreter())
        return LUA_TNIL;
    LuaStackGuard guard(m_table.getState());
    push();
    return lua_type(m_table.getState()->getLuaState(), -1);
}

bool LuaTableRef::isNil() const { return type() == LUA_TNIL; }
bool LuaTableRef::isNumber() const { return type() == LUA_TNUMBER; }
bool LuaTableRef::isString() const { return type() == LUA_TSTRING; }
bool LuaTableRef::isTable() const { return type() == LUA_TTABLE; }

bool LuaTableRef::isTrue() const
{
    if (!m_table.hasInterpreter())
        return false;
    LuaStackGuard guard(m_table.getState());
    push();
    return lua_toboolean(m_table.getState()->getLuaState(), -1) != 0;
}

bool LuaTableRef::isCallable() const
{
    if (!m_table.hasInterpreter())
        return false;
    LuaStackGuard guard(m_table.getState());
    push();
    lua_State* L = m_table.getState()->getLuaState();
    return isCallableAt(L, lua_gettop(L), 0);
}

bool LuaTableRef::toBool() const
{
    if (!m_table.hasInterpreter())
        return false;
    LuaStackGuard guard(m_table.getState());
    push();
    return boolAt(m_table.getState()->getLuaState(), -1);
}

double LuaTableRef::toNumber() const
{
    if (!m_table.hasInterpreter())
        return 0;
    LuaStackGuard guard(m_table.getState());
    push();
    return numberAt(m_table.getState()->getLuaState(), -1);
}

int LuaTableRef::toInt() const
{
    return numberToInt(toNumber());
}

utf8string LuaTableRef::toString() const
{
    if (!m_table.hasInterpreter())
        return utf8string();
    LuaStackGuard guard(m_table.getState());
    push();
    return textAt(m_table.getState()->getLuaState(), -1);
}

bool LuaTableRef::operator==(const LuaVar& value) const
{
    // An unbound table falls back to comparing a copy of the slot.
    if (!m_table.hasInterpreter())
        return toLuaVar() == value;
    LuaState* state = m_table.getState();
    LuaStackGuard guard(state);
    push();
    LuaVar::pushArg(state, value);
    return state->equal(-2, -1);
}

bool LuaTableRef::operator==(const char* text) const
{
    if (!m_table.hasInterpreter())
        return toLuaVar() == text;
    LuaState* state = m_table.getState();
    LuaStackGuard guard(state);
    push();
    state->pushString(text);
    return state->equal(-2, -1);
}

bool LuaTableRef::tryGetBool(bool& out) const
{
    if (!m_table.hasInterpreter())
        return false;
    LuaStackGuard guard(m_table.getState());
    push();
    lua_State* L = m_table.getState()->getLuaState();
    if (lua_type(L, -1) != LUA_TBOOLEAN)
        return false;
    out = lua_toboolean(L, -1) != 0;
    return true;
}

LuaTableRef& LuaTableRef::operator=(const LuaVar& value)
{
    if (!m_table.hasInterpreter())
        return *this;
    // The value pushed here is consumed by assignFromStack; a value of another state is written as
    // nil.
    LuaVar::pushArg(m_table.getState(), value);
    assignFromStack();
    return *this;
}

LuaTableRef& LuaTableRef::operator=(const LuaTableRef& other)
{
    if (this == &other)
        return *this;
    // Goes through a copy, because the other slot may name the same table or key.
    return *this = other.toLuaVar();
}

LuaTableRef& LuaTableRef::operator=(bool value)
{
    if (m_table.hasInterpreter()) {
        m_table.getState()->pushBool(value);
        assignFromStack();
    }
    return *this;
}

LuaTableRef& LuaTableRef::operator=(int value)
{
    if (m_table.hasInterpreter()) {
        m_table.getState()->pushInteger(value);
        assignFromStack();
    }
    return *this;
}

LuaTableRef& LuaTableRef::operator=(double value)
{
    if (m_table.hasInterpreter()) {
        m_table.getState()->pushNumber(value);
        assignFromStack();
    }
    return *this;
}

LuaTableRef& LuaTableRef::operator=(const utf8string& value)
{
    if (m_table.hasInterpreter()) {
        lua_pushlstring(m_table.getState()->getLuaState(), value.c_str(), value.byteLength());
        assignFromStack();
    }
    return *this;
}

LuaTableRef& LuaTableRef::operator=(const char* value)
{
    if (m_table.hasInterpreter()) {
        m_table.getState()->pushString(value);
        assignFromStack();
    }
    return *this;
}

// The caller has pushed the value. Table, key and a copy of the value follow; setTable pops the
// key and the copy, and the last pop removes the table and the caller's value. From height h+1
// that goes to h+4, then h+2, then h. A failed write leaves the slot as it was, without a report.
void LuaTableRef::assignFromStack()
{
    if (!m_table.hasInterpreter())
        return;
    LuaState* state = m_table.getState();
    lua_State* L = state->getLuaState();
    const int valueIndex = lua_gettop(L);
    m_table.push();
    pushKey();
    lua_pushvalue(L, valueIndex);
    state->setTable(-3);
    lua_pop(L, 2); // the table, then the caller's value
}

// An unbound LuaVar is pushed as nil, which removes the field.
void LuaTableRef::setNil()
{
    *this = LuaVar();
}

void LuaTableRef::setNewTable()
{
    if (m_table.hasInterpreter())
        *this = m_table.newTable();
}

// Only nil is replaced; a number or string in the slot stays.
void LuaTableRef::ensureTable()
{
    if (m_table.hasInterpreter() && isNil())
        setNewTable();
}

void LuaTableRef::setPointer(const void* pointer)
{
    if (!m_table.hasInterpreter())
        return;
    // Stored as light userdata; a null pointer stores nil and so removes the field.
    if (pointer)
        lua_pushlightuserdata(m_table.getState()->getLuaState(), const_cast<void*>(pointer));
    else
        lua_pushnil(m_table.getState()->getLuaState());
    assignFromStack();
}

LuaTableRef LuaTableRef::operator[](const LuaVar& key)
{
    LuaVar inner = toLuaVar();
    // A nil slot on a live table gets a new table stored in it, so chains like t["a"]["b"] = 1
    // build the middle tables. A non-nil non-table is left as it is.
    if (inner.hasInterpreter() && inner.isNil()) {
        inner = m_table.newTable();
        *this = inner;
    }
    return LuaTableRef(std::move(inner), key);
}

LuaTableRef LuaTableRef::nested(const char* key, size_t length)
{
    LuaVar inner = toLuaVar();
    if (inner.hasInterpreter() && inner.isNil()) {
        inner = m_table.newTable();
        *this = inner;
    }
    return LuaTableRef(std::move(inner), key, length);
}

LuaTableRef LuaTableRef::operator[](int key) { return (*this)[LuaVar(m_table.getState(), key)]; }

LuaTableRef LuaTableRef::operator[](const utf8string& key)
{
    // Short text keys stay as bytes in the inner slot, as in LuaVar's const operator[].
    if (key.byteLength() <= MaxTextKey)
        return nested(key.c_str(), key.byteLength());
    return (*this)[LuaVar(m_table.getState(), key)];
}

LuaTableRef LuaTableRef::operator[](const char* key)
{
    if (key && std::strlen(key) <= MaxTextKey)
        return nested(key, std::strlen(key));
    // A null key gives a nil key value.
    return (*this)[LuaVar(m_table.getState(), key)];
}

namespace {

void storeIfCallable(LuaVar value, const char* key, LuaVar& target)
{
    // A string is compiled as an expression, "return " plus its text: "function(x) return x * 2
    // end" becomes that function.
    if (value.isString()) {
        utf8string code = "return " + value.toString();
        value = value.getState()->runString(code);
    }
    // Only a callable result is written, raw, under key. Anything else leaves target's field as it
    // was.
    if (value.isCallable())
        target.rawSet(key, value);
}

} // namespace

void evaluateLuaExpression(LuaVar& table, const char* key)
{
    // The field is replaced in place by the function its text evaluates to, when it evaluates to
    // one.
    storeIfCallable(table.rawGet(key), key, table);
}

int numberToInt(double value)
{
    if (std::isnan(value)) {
        ++g_numbersNotFittingInt;
        return 0;
    }
    // INT_MIN - 1 and INT_MAX + 1 are exact doubles. 2147483647.9 truncates to INT_MAX and is not
    // counted, while 2147483648.0 is clamped and counted; -2147483648.5 truncates to INT_MIN.
    // Infinities are clamped.
    if (value <= static_cast<double>(INT_MIN) - 1.0 || value >= static_cast<double>(INT_MAX) + 1.0) {
        ++g_numbersNotFittingInt;
        return value < 0 ? INT_MIN : INT_MAX;
    }
    return static_cast<int>(value);
}

uint64_t countNumbersNotFittingInt()
{
    // A running total for all states, never reset here.
    return g_numbersNotFittingInt.load();
}

void evaluateLuaExpression(const LuaVar& description, const char* key, LuaVar& target)
{
    // The field is read from description through metamethods but written raw into target, which
    // may be a different table.
    storeIfCallable(description[key].toLuaVar(), key, target);
}

} // namespace NX2
