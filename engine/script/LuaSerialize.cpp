// Saving tables: the engine script writes the text, native code writes the file.
#include "engine/script/LuaState.h"

#include "engine/app/Log.h"
#include "engine/resources/Scrambler.h"
#include "engine/script/LuaVar.h"
#include "platform/os/Folders.h"

namespace NX2 {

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
    const LuaVar result = serializer.call(name, table, fileName, 3);
    if (!result.isTable() || !result.at(1).isString() || result.at(2).isTrue())
        return nil;
    const LuaVar text = result.at(1);
    // The final bytes are made in memory and replace the old file in one rename, so a failed or
    // interrupted save never leaves a part of a file behind.
    std::string bytes = text.toString().str();
    if (scramble)
        scrambleBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    if (!os::writeFileAtomically(fileName.str(), bytes)) {
        log("Could not write " + fileName + "\n", "Save");
        return nil;
    }
    return text;
}

} // namespace NX2
