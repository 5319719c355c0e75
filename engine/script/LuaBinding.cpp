/*
 * Implements the runtime side of script bindings: converting stack slots to native values and
 * back, building the closure that holds a wrapper, matching script arguments to declared
 * parameters, and registering classes. A bound function is a C closure with two upvalues, the
 * wrapper userdata and the string "__cpp". luaWrapperDispatch takes the wrapper from the first
 * upvalue, and luabind::object reads the second to find an object's engine link in a table
 * argument. Wrappers live inside Lua-owned userdata whose shared metatable runs their destructor
 * from __gc. LuaBinder writes functions into a class table and its getters and setters tables, and
 * registerLuaClass makes a base class known before its derived one.
 */
#include "engine/script/LuaBinding.h"
#include "engine/script/ClassLookup.h"
#include "engine/script/KeyAlternatives.h"

#include <lua.hpp>

#include <cstdlib>
#include <cstring>

namespace NX2 {

namespace {

// Registry key of the one metatable shared by all wrapper userdata; finishWrapper creates it on
// first use.
const char* const g_wrapperMetatableKey = "NX2.LuaWrapper";

int luaWrapperDispatch(lua_State* L)
{
    // Script code ran up to here: what the engine learned about tables before is old.
    advanceTableEpoch();
    // Upvalue 1 is the userdata that pushLuaFunction constructed the wrapper in. A wrapper without
    // a callable returns no results.
    auto* wrapper = static_cast<LuaWrapperBase*>(lua_touserdata(L, lua_upvalueindex(1)));
    if (wrapper && wrapper->isValid())
        return wrapper->invoke(L);
    return 0;
}

int luaWrapperGc(lua_State* L)
{
    // The block belongs to Lua: destroy the wrapper in place, never free it.
    if (auto* wrapper = static_cast<LuaWrapperBase*>(lua_touserdata(L, 1)))
        wrapper->~LuaWrapperBase();
    return 0;
}

// Looks name up in the table at stack index table, trying each spelling through state->getTable.
// For "pos|position" it tries "pos|position", then "pos", then "position". On a miss every pushed
// value has been popped and it answers false.
bool lookupNamed(LuaState* state, lua_State* L, int table, const utf8string& name)
{
    // Leaves the first non-nil value on top.
    return tryKeyAlternatives(name.str(), [&](std::string_view key) {
        lua_pushlstring(L, key.data(), key.size());
        state->getTable(table);
        if (!lua_isnil(L, -1))
            return true;
        lua_pop(L, 1);
        return false;
    });
}

} // namespace

// ---- conversions -----------------------------------------------------------------------------

namespace luabind {

// Slot 0, and values that are neither numbers nor strings, give 0. A string goes through
// lua_tonumber, which gives 0 when the string does not read as a number.
double number(lua_State* L, int slot)
{
    if (slot == 0)
        return 0;
    const int type = lua_type(L, slot);
    return (type == LUA_TNUMBER || type == LUA_TSTRING) ? lua_tonumber(L, slot) : 0;
}

int toInt(double value)
{
    return numberToInt(value);
}

// Lua truthiness applies: only nil and false are false, so 0 and an empty string count as true.
// Slot 0 is false.
bool truth(lua_State* L, int slot)
{
    return slot != 0 && lua_toboolean(L, slot) != 0;
}

utf8string text(lua_State* L, int slot)
{
    if (slot == 0)
        return utf8string();
    const int type = lua_type(L, slot);
    size_t len = 0;
    if (type == LUA_TSTRING) {
        const char* bytes = lua_tolstring(L, slot, &len);
        return utf8string(bytes, len);
    }
    if (type != LUA_TNUMBER)
        return utf8string();
    // Convert a copy: the argument itself stays a number.
    lua_pushvalue(L, slot);
    const char* bytes = lua_tolstring(L, -1, &len);
    utf8string result(bytes, len);
    lua_pop(L, 1);
    return result;
}

// Resolves a table argument through its "__cpp" field to a light userdata link, or takes a light
// userdata argument as the link itself. Anything else gives a null link, which still goes to
// LuaObject::fromLink.
LuaObject* object(lua_State* L, int slot)
{
    if (slot == 0)
        return nullptr;
    void* link = nullptr;
    const int type = lua_type(L, slot);
    if (type == LUA_TTABLE) {
        // Upvalue 2 of the running bound function holds the key, already interned.
        lua_pushvalue(L, lua_upvalueindex(2));
        lua_rawget(L, slot);
        if (lua_isnil(L, -1)) {
            // Not the object's own table: the field may still come through its metatable.
            if (LuaState* state = LuaState::fromLua(L)) {
                lua_pop(L, 1);
                lua_pushliteral(L, "__cpp");
                state->getTable(slot);
            }
        }
        // A "__cpp" value that is not a light userdata leaves the link null.
        if (lua_type(L, -1) == LUA_TLIGHTUSERDATA)
            link = lua_touserdata(L, -1);
        lua_pop(L, 1);
    } else if (type == LUA_TLIGHTUSERDATA) {
        link = lua_touserdata(L, slot);
    }
    // Full userdata carry no engine link; a light one must name a live object. The object is
    // fetched while the set of live ones is searched: the call goes on to read it.
    if (link)
        __builtin_prefetch(link);
    return LuaObject::fromLink(link);
}

// A non-table argument gives a default-constructed point. A table is copied into a LuaVar and read
// by the overload below.
Point_t<float> point(lua_State* L, int slot)
{
    Point_t<float> result;
    if (slot == 0 || lua_type(L, slot) != LUA_TTABLE)
        return result;
    return point(value(LuaState::fromLua(L), slot));
}

Point_t<float> point(const LuaVar& table)
{
    Point_t<float> result;
    if (!table.readFloat("x", result.x))
        table.readFloatAt(1, result.x);
    if (!table.readFloat("y", result.y))
        table.readFloatAt(2, result.y);
    return result;
}

LuaVar value(LuaState* state, int slot)
{
    LuaVar result;
    if (slot == 0 || !state || !state->getLuaState())
        return result;
    // Binds the result to the state before taking the copy pushed next from the top of the stack.
    result.reset(state);
    lua_pushvalue(state->getLuaState(), slot);
    result.takeFromStack(-1);
    return result;
}

Color color(LuaState* state, int slot)
{
    Color result;
    if (slot != 0)
        result.loadDescriptionAt(state, slot);
    result.toColor32();
    return result;
}

void pushNil(lua_State* L)
{
    lua_pushnil(L);
}

void pushNumber(lua_State* L, double value)
{
    lua_pushnumber(L, value);
}

void pushBool(lua_State* L, bool value)
{
    lua_pushboolean(L, value ? 1 : 0);
}

void pushText(lua_State* L, const utf8string& value)
{
    lua_pushlstring(L, value.c_str(), value.byteLength());
}

void pushCString(lua_State* L, const char* value)
{
    if (value)
        lua_pushstring(L, value);
    else
        lua_pushnil(L);
}

void pushObject(lua_State* L, const LuaObject* object)
{
    // The object's table is pushed only when it lives in this very lua_State. An object of another
    // interpreter, or no object, becomes nil.
    if (object && object->getLuaTable().hasInterpreter() && object->getLuaTable().getState()->getLuaState() == L)
        object->getLuaTable().push();
    else
        lua_pushnil(L);
}

void pushValue(lua_State* L, const LuaVar& value)
{
    // The same rule holds for any value: an unbound value, or one of another interpreter, is
    // pushed as nil.
    if (value.hasInterpreter() && value.getState()->getLuaState() == L)
        value.push();
    else
        lua_pushnil(L);
}

void pushSlot(lua_State* L, const LuaTableRef& slot)
{
    pushValue(L, slot.toLuaVar());
}

void* newWrapperMemory(lua_State* L, size_t size)
{
    return lua_newuserdata(L, size);
}

// Expects the fresh userdata, with the wrapper constructed in it, on top. After lua_setmetatable
// pops the metatable, the userdata and the "__cpp" string become the closure's two upvalues and
// are popped, so only the closure is left in the userdata's place.
void finishWrapper(lua_State* L)
{
    // One shared metatable marks every wrapper and destroys it when its closure is collected.
    lua_getfield(L, LUA_REGISTRYINDEX, g_wrapperMetatableKey);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushcfunction(L, luaWrapperGc);
        lua_setfield(L, -2, "__gc");
        // The copy stays on the stack for lua_setmetatable, while the original goes into the
        // registry.
        lua_pushvalue(L, -1);
        lua_setfield(L, LUA_REGISTRYINDEX, g_wrapperMetatableKey);
    }
    lua_setmetatable(L, -2);
    lua_pushliteral(L, "__cpp");
    lua_pushcclosure(L, luaWrapperDispatch, 2);
}

void raiseMissingObject(lua_State* L)
{
    luaL_error(L, "method called on a value that is not its object");
    // luaL_error does not return; the compiler cannot know that of a C function.
    std::abort();
}

void storeTop(LuaVar& table, const char* name)
{
    table[name].assignFromStack();
}

} // namespace luabind

// ---- parameters ------------------------------------------------------------------------------

LuaWrapperBase& LuaWrapperBase::setParameter(const utf8string& name, const LuaVar& defaultValue)
{
    // Parameters are declared in call order. Index i here is slot i of fetchParameters, so a
    // method's object parameter takes index 0.
    m_parameters.push_back(Parameter{name, defaultValue});
    return *this;
}

void LuaWrapperBase::reportParameterError(int, const utf8string&)
{
}

void LuaWrapperBase::reportInvalidCall()
{
}

// Resolves parameter index against the table at stack index table: first by its declared name
// spellings, then, when positional, at table[index + 1]. On success the value stays pushed and
// slot names it. Otherwise a declared parameter gets its default (pushed, or slot 0 when the
// default is unbound), and an undeclared one leaves slot untouched; both cases answer false.
bool LuaWrapperBase::fetchParameter(lua_State* L, int table, int* slot, int index, bool positional)
{
    const bool declared = index < static_cast<int>(m_parameters.size());
    if (declared && lookupNamed(m_state, L, table, m_parameters[index].name)) {
        *slot = lua_gettop(L);
        return true;
    }
    if (positional) {
        lua_pushinteger(L, index + 1);
        m_state->getTable(table);
        if (!lua_isnil(L, -1)) {
            *slot = lua_gettop(L);
            return true;
        }
        lua_pop(L, 1);
    }
    if (declared)
        pushDefault(L, slot, index);
    return false;
}

void LuaWrapperBase::pushDefault(lua_State* L, int* slot, int index)
{
    const LuaVar& defaultValue = m_parameters[index].defaultValue;
    if (defaultValue.hasInterpreter()) {
        luabind::pushValue(L, defaultValue);
        *slot = lua_gettop(L);
    } else {
        *slot = 0;
    }
}

// A single table argument stands for itself. Otherwise arguments first..last are copied into a new
// array pushed on top; for example, arguments 2..4 holding a, b, c become {a, b, c}.
int LuaWrapperBase::argumentsAsTable(lua_State* L, int first, int last)
{
    if (first == last && lua_type(L, first) == LUA_TTABLE)
        return first;
    lua_createtable(L, last - first + 1, 0);
    for (int i = first; i <= last; ++i) {
        lua_pushvalue(L, i);
        lua_rawseti(L, -2, i - first + 1);
    }
    return lua_gettop(L);
}

// The caller zeroes the slots (no value). Each branch below overwrites only what it matches, so
// argument patterns it does not handle leave their parameters empty.
void LuaWrapperBase::fetchParameters(lua_State* L, int count, int* slots)
{
    const int n = lua_gettop(L);
    const int declared = static_cast<int>(m_parameters.size());
    auto isTable = [L](int index) { return lua_type(L, index) == LUA_TTABLE; };

    if (n == 0) {
        // Only defaults, and only when every parameter is declared.
        if (declared >= count)
            for (int i = count - 1; i >= 0; --i)
                pushDefault(L, &slots[i], i);
        return;
    }
    // One parameter takes the first argument. When that argument is a lone table with a field
    // under the parameter's name, the field's value replaces it; with no such field, the table
    // itself is the value.
    if (count == 1) {
        slots[0] = 1;
        if (n == 1 && isTable(1) && !fetchParameter(L, 1, &slots[0], 0, false))
            slots[0] = 1;
        return;
    }
    // Two parameters. A lone table is searched for both by name or position, and is itself the
    // first parameter when neither is found. With two arguments, a table second argument may hold
    // the value by name. With more, an object table receives the rest packed into one array, so
    // obj:f(a, b, c) passes {a, b, c}.
    if (count == 2) {
        slots[0] = 1;
        if (n == 1) {
            if (isTable(1)) {
                const bool found1 = fetchParameter(L, 1, &slots[1], 1, true);
                const bool found0 = fetchParameter(L, 1, &slots[0], 0, true);
                if (!found1 && !found0)
                    slots[0] = 1;
            }
        } else if (n == 2) {
            slots[1] = 2;
            if (isTable(2) && !fetchParameter(L, 2, &slots[1], 1, false))
                slots[1] = 2;
        } else {
            slots[1] = isTable(1) ? argumentsAsTable(L, 2, n) : 2;
        }
        return;
    }
    // Three or more parameters.
    if (n >= count) {
        for (int i = 0; i < count; ++i)
            slots[i] = i + 1;
    } else if (n == 1) {
        if (!isTable(1))
            return;
        bool found = false;
        for (int i = count - 1; i >= 0; --i)
            found = fetchParameter(L, 1, &slots[i], i, true) || found;
        if (!found)
            slots[0] = 1;
    } else if (n == 2) {
        if (!isTable(2))
            return;
        for (int i = count - 1; i >= 1; --i)
            fetchParameter(L, 2, &slots[i], i, true);
        slots[0] = 1;
    }
}

LuaTableRef& LuaTableRef::operator=(const std::function<void()>& callback)
{
    // Without an interpreter the assignment does nothing. Otherwise the callback becomes a bound
    // function stored in this slot.
    if (getTable().hasInterpreter()) {
        pushLuaFunction(getTable().getState(), callback);
        assignFromStack();
    }
    return *this;
}

// ---- binder and class exposure ---------------------------------------------------------------

void LuaBinder::guard(std::initializer_list<const char*> properties)
{
    // Each guarded property gets its own wrapper of reportInvalidCall in the setters table, so an
    // assignment calls a function that does nothing.
    LuaVar setters = m_table.getSetters();
    for (const char* property : properties) {
        pushLuaFunction(m_table.getState(), &LuaWrapperBase::reportInvalidCall);
        luabind::storeTop(setters, property);
    }
}

void LuaBinder::copyInto(const char* accessors, const char* name, std::initializer_list<const char*> properties)
{
    // The function must already be stored under name, as method() does; its value is copied under
    // each property. Only an exact "__getters" selects the getters table, and any other string
    // selects the setters.
    const LuaVar function = m_table.rawGet(name);
    LuaVar table = std::strcmp(accessors, "__getters") == 0 ? m_table.getGetters() : m_table.getSetters();
    for (const char* property : properties)
        table[property] = function;
}

bool luaClassExists(LuaState* state, const utf8string& className)
{
    return state && state->getClass(className).isTrue();
}

// Runs the script-side createCppClass and then setupMetatable, whose return value is taken as the
// class table. An empty base name calls setupMetatable with the class name alone.
LuaVar createCppClass(LuaState* state, const utf8string& className, const utf8string& baseName)
{
    LuaVar globals = state->getGlobals();
    globals["createCppClass"].call(className);
    if (baseName.empty())
        return globals["setupMetatable"].call(className);
    return globals["setupMetatable"].call(className, baseName);
}

void registerLuaClass(LuaState* state, const char* className, const char* baseName, LuaClassRegistration registerBase,
    LuaClassExport exportToLua)
{
    if (!state || !state->getLuaState())
        return;
    const utf8string base = baseName ? baseName : "";
    // The base is registered only when it is named, a registration function is given, and getClass
    // does not yet answer a true value for it.
    if (!base.empty() && registerBase && !luaClassExists(state, base))
        registerBase(state);
    LuaVar classTable = createCppClass(state, className, base);
    if (exportToLua)
        exportToLua(classTable);
}

} // namespace NX2
