// Saving tables: the engine script writes the text, native code writes the file.
#include "engine/script/LuaState.h"

#include "engine/app/Log.h"
#include "engine/resources/Scrambler.h"
#include "engine/script/LuaDataReader.h"
#include "engine/script/LuaVar.h"
#include "platform/os/Folders.h"

#include <lua.hpp>

#include <algorithm>
#include <string>
#include <vector>

namespace NX2 {

namespace {

// How many levels of tables the serialiser writes for the table on top of the stack (that table
// is level 1), counting no further than limit + 1. The serialiser writes a field only when its key
// is a string, a number or a boolean; a table that holds itself is the serialiser's to refuse.
int writtenDepth(lua_State* L, int limit, std::vector<const void*>& open)
{
    const void* self = lua_topointer(L, -1);
    if (std::find(open.begin(), open.end(), self) != open.end())
        return 0;
    if (static_cast<int>(open.size()) > limit || !lua_checkstack(L, 4))
        return limit + 1;
    open.push_back(self);
    int deepest = 0;
    lua_pushnil(L);
    while (deepest <= limit && lua_next(L, -2) != 0) {
        const int keyType = lua_type(L, -2);
        const bool written = keyType == LUA_TSTRING || keyType == LUA_TNUMBER || keyType == LUA_TBOOLEAN;
        if (written && lua_istable(L, -1))
            deepest = std::max(deepest, writtenDepth(L, limit, open));
        lua_pop(L, 1);
    }
    if (deepest > limit)
        lua_pop(L, 1); // the key lua_next left behind
    open.pop_back();
    return deepest + 1;
}

} // namespace

LuaVar LuaState::serializeTable(const LuaVar& table, const utf8string& name, const utf8string& fileName, bool scramble)
{
    LuaVar nil;
    nil.reset(this);
    nil.setNil();
    if (!m_lua)
        return nil;
    const LuaVar serializer = getGlobals()["serializeTable"].toLuaVar();
    if (!serializer.isCallable())
        return nil;
    if (table.isTable()) {
        // The saved file has to read back: a table the data-only reader would refuse is not
        // written, and the file keeps what it held.
        LuaStackGuard guard(this);
        table.push();
        std::vector<const void*> open;
        if (writtenDepth(m_lua, SAVED_TABLE_MAX_DEPTH, open) > SAVED_TABLE_MAX_DEPTH) {
            log("'" + name + "' is not saved to " + fileName + ": its tables nest deeper than "
                    + std::to_string(SAVED_TABLE_MAX_DEPTH) + " levels\n",
                "Save");
            return nil;
        }
    }
    const LuaVar result = serializer.call(name, table, fileName, 3);
    if (!result.isTable() || !result.at(1).isString() || result.at(2).isTrue())
        return nil;
    const LuaVar text = result.at(1);
    // The final bytes are made in memory and replace the old file in one rename, so a failed or
    // interrupted save never leaves a part of a file behind.
    std::string bytes = text.toString().str();
    if (scramble)
        scrambleBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    std::string failure;
    if (!os::writeFileAtomically(fileName.str(), bytes, true, &failure)) {
        log("Save: could not write " + fileName + ": " + failure + "\n");
        return nil;
    }
    return text;
}

} // namespace NX2
