#include "engine/app/SavedFile.h"

#include "engine/app/Files.h"
#include "engine/app/Log.h"
#include "engine/script/LuaDataReader.h"
#include "platform/os/Folders.h"

#include <ctime>
#include <filesystem>
#include <string>
#include <system_error>

namespace NX2 {

namespace {

void setAside(const utf8string& path, const utf8string& reason)
{
    const std::string base = path.str() + ".unreadable-" + std::to_string(static_cast<long long>(std::time(nullptr)));
    std::string target = base;
    for (int n = 2; std::filesystem::exists(target); ++n)
        target = base + "-" + std::to_string(n);
    std::error_code failed;
    std::filesystem::rename(path.str(), target, failed);
    if (failed)
        log("Saved file " + path + " cannot be read (" + reason + ") nor be moved aside: " + failed.message() + "\n");
    else
        log("Saved file " + path + " cannot be read (" + reason + "); kept as " + target + "\n");
}

} // namespace

bool readSavedTableFile(LuaState* state, const utf8string& path, const utf8string& name)
{
    if (!state || path.empty() || !isFile(path))
        return false;
    std::string bytes;
    if (!os::readWholeFile(path.str(), bytes)) {
        setAside(path, "read error");
        return false;
    }
    utf8string error;
    if (!loadLuaDataAs(state, bytes, name, &error)) {
        setAside(path, error);
        return false;
    }
    return true;
}

} // namespace NX2
