// Running script files and code strings. Files come through the archives; a text that does
// not compile is taken to be scrambled, descrambled and compiled once more.
#include "engine/script/LuaState.h"

#include "engine/app/Application.h"
#include "engine/app/Log.h"
#include "engine/resources/ArchiveFile.h"
#include "engine/resources/Scrambler.h"
#include "engine/script/LuaVar.h"

#include <lua.hpp>

#include <memory>

namespace NX2 {

namespace {

bool startsWithByteOrderMark(const char* bytes, size_t size)
{
    return size >= 3 && static_cast<unsigned char>(bytes[0]) == 0xEF && static_cast<unsigned char>(bytes[1]) == 0xBB
        && static_cast<unsigned char>(bytes[2]) == 0xBF;
}

// The buffer loader skips a leading UTF-8 byte-order mark.
int loadBuffer(lua_State* L, const char* bytes, size_t size, const char* chunkName)
{
    const size_t offset = startsWithByteOrderMark(bytes, size) ? 3 : 0;
    return luaL_loadbuffer(L, bytes + offset, size - offset, chunkName);
}

// The reader lua_load pulls a file through, 512 bytes at a time; a byte-order mark is skipped
// only at the very start of the file.
struct FileChunkReader {
    std::shared_ptr<ArchiveFile> file;
    char buffer[512];
    bool first = true;
};

const char* readFileChunk(lua_State*, void* data, size_t* size)
{
    auto* reader = static_cast<FileChunkReader*>(data);
    const int32_t n = reader->file->read(reader->buffer, sizeof reader->buffer);
    const bool first = reader->first;
    reader->first = false;
    if (n <= 0) {
        *size = 0;
        return nullptr;
    }
    if (first && startsWithByteOrderMark(reader->buffer, size_t(n))) {
        *size = size_t(n) - 3;
        return reader->buffer + 3;
    }
    *size = size_t(n);
    return reader->buffer;
}

utf8string popMessage(lua_State* L)
{
    size_t len = 0;
    const char* text = lua_tolstring(L, -1, &len);
    utf8string message = text ? utf8string(text, len) : utf8string("(no message)");
    lua_pop(L, 1);
    return message;
}

void logSyntaxError(const utf8string& message)
{
    logf("Lua syntax error: %s\n", message.c_str());
}

// Loads a file and, after a syntax error, its descrambled bytes; leaves the chunk on the stack and
// answers 0, or answers the failing status with nothing pushed.
int loadFile(lua_State* L, const std::shared_ptr<ArchiveFile>& file, const char* chunkName, bool logErrors)
{
    file->size();
    file->seek(0, 0);
    FileChunkReader reader;
    reader.file = file;
    int status = lua_load(L, readFileChunk, &reader, chunkName);
    if (status != LUA_ERRSYNTAX || !file->isScrambled()) {
        if (status != 0) {
            const utf8string message = popMessage(L);
            if (status == LUA_ERRSYNTAX && logErrors)
                logSyntaxError(message);
        }
        return status;
    }
    const utf8string firstMessage = popMessage(L);
    if (!file->toggleScramble() || !file->data())
        return LUA_ERRFILE;
    file->seek(0, 0);
    status = loadBuffer(L, reinterpret_cast<const char*>(file->data()), file->size(), chunkName);
    if (status != 0) {
        lua_pop(L, 1);
        // The plain text's message is the one that explains a real syntax error.
        if (status == LUA_ERRSYNTAX && logErrors)
            logSyntaxError(firstMessage);
    }
    return status;
}

// Loads a code string and, after a syntax error, a descrambled copy of it: the caller's text is
// never changed.
int loadString(lua_State* L, const utf8string& code, const char* chunkName, const char* decryptedName, bool logErrors)
{
    int status = loadBuffer(L, code.c_str(), code.byteLength(), chunkName);
    if (status != 0 && status != LUA_ERRSYNTAX)
        lua_pop(L, 1);
    if (status != LUA_ERRSYNTAX)
        return status;
    const utf8string firstMessage = popMessage(L);
    std::string copy = code.str();
    scrambleBuffer(copy.data(), int64_t(copy.size()));
    status = loadBuffer(L, copy.data(), copy.size(), decryptedName);
    if (status != 0) {
        lua_pop(L, 1);
        if (status == LUA_ERRSYNTAX && logErrors)
            logSyntaxError(firstMessage);
    }
    return status;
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
        const std::shared_ptr<ArchiveFile> file = Application::readFile(text);
        if (!file)
            return result;
        status = loadFile(L, file, text.c_str(), true);
    } else {
        status = loadString(L, text, "Run From String", "Run From String (Decrypted)", true);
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

bool LuaState::isValidFile(const utf8string& fileName)
{
    if (!m_lua)
        return false;
    const std::shared_ptr<ArchiveFile> file = Application::readFile(fileName);
    if (!file)
        return false;
    // Package contents were checked when the package was built.
    if (file->kind() == ArchiveFile::PackageSlice)
        return true;
    LuaStackGuard guard(this);
    return loadFile(m_lua, file, "", false) == 0;
}

bool LuaState::isValidBuffer(utf8string& code)
{
    if (!m_lua)
        return false;
    LuaStackGuard guard(this);
    return loadString(m_lua, code, "Valid Buffer Check", "Valid Buffer Check (Decrypted)", false) == 0;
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
