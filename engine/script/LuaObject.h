#pragma once
// Base of every native object that scripts can see: it owns the object's Lua table, whose field
// "__cpp" points back at this part and whose metatable is the object's Lua class. When the object
// dies, a table that scripts still hold is left harmless ("__cpp" = "<deleted>", no metatable).

#include "engine/script/BaseObject.h"
#include "engine/script/LuaVar.h"

namespace NX2 {

class LuaObject : public Interface {
public:
    LuaObject() = default;
    ~LuaObject() override;
    LuaObject(const LuaObject&) = delete;
    LuaObject& operator=(const LuaObject&) = delete;

    // Applies a description: a nested "setup" table first, then the script's copySetupTable,
    // then a callable "init" is kept on the object's table.
    virtual void setup(const LuaVar& description);
    // Calls the object's Lua method "layout" when it has one.
    virtual void layout();

    // The last step of every script-visible constructor: makes the table when missing and gives it
    // the class's metatable (the most derived constructor runs last and wins).
    void setLuaClass(const utf8string& className);
    // Makes the table, with "__cpp" pointing here, in the main script state (nothing without one).
    void createLuaTable();

    const LuaVar& getLuaTable() const { return luaTable; }
    LuaVar& getLuaTable() { return luaTable; }

    // The live object an engine link names; null for anything else (a destroyed object's old address,
    // a pointer that never was a link).
    static LuaObject* fromLink(const void* link);

    static void registerClass(LuaState* state);
    static void exportToLua(LuaVar& classTable);

protected:
    LuaVar luaTable;
};

// "__tostring" of nodes and modifiers: "<deleted>" for the table of a destroyed object, otherwise
// the object's text form (ToStringable::toString; empty for an object without one).
utf8string luaObjectToString(const LuaVar& value);

} // namespace NX2
