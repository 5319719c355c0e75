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

// A name beside the file that no earlier copy holds.
std::string asideName(const utf8string& path)
{
    const std::string base = path.str() + ".unreadable-" + std::to_string(static_cast<long long>(std::time(nullptr)));
    std::string target = base;
    for (int n = 2; std::filesystem::exists(target); ++n)
        target = base + "-" + std::to_string(n);
    return target;
}

} // namespace

void setSavedFileAside(const utf8string& path, const utf8string& reason)
{
    const std::string target = asideName(path);
    std::error_code failed;
    std::filesystem::rename(path.str(), target, failed);
    if (failed)
        log("Saved file " + path + " cannot be read (" + reason + ") nor be moved aside: " + failed.message() + "\n");
    else
        log("Saved file " + path + " cannot be read (" + reason + "); kept as " + target + "\n");
}

bool keepSavedCopy(const utf8string& path, const std::string& bytes, const utf8string& reason)
{
    const std::string target = asideName(path);
    if (!os::writeFileAtomically(target, bytes)) {
        log("Saved file " + path + ": " + reason + "; a copy could not be kept\n");
        return false;
    }
    log("Saved file " + path + ": " + reason + "; the file as read is kept as " + target + "\n");
    return true;
}

bool readSavedTableFile(LuaState* state, const utf8string& path, const utf8string& name, std::string* bytesRead)
{
    if (!state || path.empty())
        return false;
    if (!isFile(path)) {
        // A folder in the file's place would refuse every save: say so while the game starts.
        if (isDirectory(path))
            log("Saved file " + path + " cannot be read: it is a folder\n");
        return false;
    }
    std::string bytes;
    if (!os::readWholeFile(path.str(), bytes)) {
        setSavedFileAside(path, "read error");
        return false;
    }
    utf8string error;
    if (!loadLuaDataAs(state, bytes, name, &error)) {
        setSavedFileAside(path, error);
        return false;
    }
    if (bytesRead)
        *bytesRead = std::move(bytes);
    return true;
}

} // namespace NX2
