// Running script files and code strings.
#include "engine/script/LuaState.h"

#include "engine/script/LuaVar.h"

#include <lua.hpp>

#include <fstream>
#include <iterator>

namespace NX2 {

namespace {

bool readWholeFile(const utf8string& fileName, std::string& bytes)
{
    std::ifstream file(fileName.str(), std::ios::binary);
    if (!file)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return !file.bad();
}

// The buffer loader skips a leading UTF-8 byte-order mark.
int loadBuffer(lua_State* L, const std::string& bytes, const char* chunkName)
{
    size_t offset = 0;
    if (bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xEF && static_cast<unsigned char>(bytes[1]) == 0xBB
        && static_cast<unsigned char>(bytes[2]) == 0xBF)
        offset = 3;
    return luaL_loadbuffer(L, bytes.data() + offset, bytes.size() - offset, chunkName);
}

} // namespace

LuaVar LuaState::run(const utf8string& text, int mode)
{
    LuaVar result;
    result.reset(this);
    result.setNil();
    if (!m_lua || (mode != 0 && mode != 1))
        return result;
    lua_State* L = m_lua;
    LuaStackGuard guard(this);
    const int base = lua_gettop(L);

    int status = 0;
    if (mode == 0) {
        m_runThisPass.push_back(text);
        std::string bytes;
        if (!readWholeFile(text, bytes))
            return result;
        status = loadBuffer(L, bytes, text.c_str());
    } else {
        status = loadBuffer(L, text.str(), "Run From String");
    }
    if (status != 0)
        return result;
    if (!protectedCall(0, -1))
        return result;
    if (lua_gettop(L) > base) {
        lua_settop(L, base + 1);
        result.takeFromStack(-1);
    }
    return result;
}

LuaVar LuaState::runFile(const utf8string& fileName, int remember, bool mustExist)
{
    if (remember == 1) {
        bool known = false;
        for (const ScriptRecord& record : m_scripts)
            known = known || record.name == fileName;
        if (!known)
            m_scripts.push_back(ScriptRecord{fileName, 0, mustExist});
    }
    return run(fileName, 0);
}

LuaVar LuaState::runString(utf8string& code)
{
    return run(code, 1);
}

bool LuaState::isValidBuffer(utf8string& code)
{
    if (!m_lua)
        return false;
    LuaStackGuard guard(this);
    return loadBuffer(m_lua, code.str(), "Valid Buffer Check") == 0;
}

void LuaState::rerunScripts()
{
    m_runThisPass.clear();
    const std::vector<ScriptRecord> records = m_scripts;
    for (const ScriptRecord& record : records) {
        bool ranThisPass = false;
        for (const utf8string& name : m_runThisPass)
            ranThisPass = ranThisPass || (record.kind == 0 && name == record.name);
        if (!ranThisPass)
            run(record.name, record.kind);
    }
}

} // namespace NX2
