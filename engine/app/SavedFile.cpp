/*
 * Handles saved-data files that cannot be used: one that cannot be read is renamed aside, and a
 * copy of its text can be written beside it. Both record a log line. readSavedTableFile reads a
 * file and loads it as a Lua table, and moves it aside when that fails.
 */
#include "engine/app/SavedFile.h"

#include "engine/app/Files.h"
#include "engine/app/Log.h"
#include "engine/script/LuaDataReader.h"
#include "platform/os/Folders.h"

#include <ctime>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <system_error>

namespace NX2 {

namespace {

// A name beside the file that no earlier copy holds; kind says what the copy is.
std::string asideName(const utf8string& path, const char* kind)
{
    // "players.dtt" becomes "players.dtt.unreadable-T", T being the current time in seconds; the
    // loop adds "-2", "-3" while that name exists.
    const std::string base = path.str() + "." + kind + "-" + std::to_string(static_cast<long long>(std::time(nullptr)));
    std::string target = base;
    for (int n = 2; std::filesystem::exists(target); ++n)
        target = base + "-" + std::to_string(n);
    return target;
}

} // namespace

bool savedFileIsFolder(const utf8string& path)
{
    if (!isDirectory(path))
        return false;
    static std::mutex mutex;
    // Remembers the paths already reported, across all threads, so each folder is logged once.
    static std::set<std::string> said;
    bool first;
    {
        std::lock_guard<std::mutex> lock(mutex);
        first = said.insert(path.str()).second;
    }
    // It would refuse every save: said while the game starts, once.
    if (first)
        log("Saved file " + path + " cannot be read nor written: it is a folder\n");
    return true;
}

void setSavedFileAside(const utf8string& path, const utf8string& reason)
{
    const std::string target = asideName(path, "unreadable");
    std::error_code failed;
    // Renaming moves the file itself out of the way; on failure it stays where it is and only the
    // log line records that.
    std::filesystem::rename(path.str(), target, failed);
    if (failed)
        log("Saved file " + path + " cannot be read (" + reason + ") nor be moved aside: " + failed.message() + "\n");
    else
        log("Saved file " + path + " cannot be read (" + reason + "); kept as " + target + "\n");
}

bool keepSavedCopy(const utf8string& path, const std::string& bytes, const utf8string& reason, SavedCopy kind)
{
    const std::string target = asideName(path, kind == SavedCopy::AsRead ? "as-read" : "unreadable");
    // Writes a new file and leaves the original in place.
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
    // A path that is not a regular file reads as absent; only a folder in its place is logged.
    if (!isFile(path)) {
        savedFileIsFolder(path);
        return false;
    }
    std::string bytes;
    if (!os::readWholeFile(path.str(), bytes)) {
        setSavedFileAside(path, "read error");
        return false;
    }
    utf8string error;
    // A read or parse failure moves the file aside, so the next load does not meet it again.
    if (!loadLuaDataAs(state, bytes, name, &error)) {
        setSavedFileAside(path, error);
        return false;
    }
    // The bytes are handed back only on success.
    if (bytesRead)
        *bytesRead = std::move(bytes);
    return true;
}

} // namespace NX2
