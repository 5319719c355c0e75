/*
 * Path helpers on "/" or "\" separated strings, file-name sanitising, thin wrappers over the os
 * layer and the chain of saved-data folders. getSaveRootFolder builds the root under the user data
 * folder; makeSavedDataDir appends a sanitised game name; getSavedDataDir and getSavedDataDirOf
 * return that folder only when it exists; getTempDir adds "_temp". Each step creates what it
 * returns and passes on an empty string when it cannot, so callers test for empty.
 */
#include "engine/app/Files.h"

#include "engine/app/Application.h"
#include "engine/app/Log.h"
#include "engine/app/Utf8IndexScan.h"
#include "platform/os/Folders.h"

#include <atomic>
#include <cstring>
#include <vector>

namespace NX2 {

namespace {

const utf8string& separators()
{
    static const utf8string set("/\\");
    return set;
}

bool isReservedDeviceName(const std::string& name)
{
    static const char* const reserved[] = {
        "CON", "PRN", "AUX", "CLOCK$", "NUL",
        "COM0", "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8", "COM9",
        "LPT0", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9",
    };
    for (const char* device : reserved) {
        const size_t n = std::strlen(device);
        // Matches a listed name alone or followed by a dot, case-sensitively: "COM1.log" and "NUL"
        // match, "CONSOLE" and "con" do not.
        if (name.compare(0, n, device) == 0 && (name.size() == n || name[n] == '.'))
            return true;
    }
    return false;
}

} // namespace

utf8string sanitizeFileName(const utf8string& name)
{
    const bool reserved = isReservedDeviceName(name.str());
    const int32_t length = static_cast<int32_t>(name.length());
    utf8string result;
    Utf8IndexScan scan(name);
    for (int32_t i = 0; i < length; ++i) {
        const uint32_t c = scan.charAt(i);
        // For a reserved name only the first input character is dropped: "AUX.txt" becomes
        // "UX.txt".
        if (i == 0 && (reserved || c == '.' || c == ' '))
            continue;
        // Keeps printable ASCII only; control characters are excluded before strchr, so its
        // terminating zero is never matched.
        if (c < 0x20 || c > 0x7E || std::strchr("*+#:?[]|<>/\\\"", static_cast<int>(c)))
            continue;
        if (c == '.' && i == length - 1)
            continue;
        result.appendCodePoint(c);
    }
    return result;
}

utf8string normalizePath(const utf8string& path)
{
    if (path.empty())
        return path;
    utf8string result = path;
    result.replaceAll("\\", "/");
    result.replaceAll("//", "/");
    if (result.endsWith("/"))
        result = utf8string(result.str().substr(0, result.byteLength() - 1));
    std::string bytes = result.str();
    size_t at = 0;
    // "a/./b" becomes "a/b"; in "../x" the dot before "./" moves the search on and the parent
    // reference stays.
    while ((at = bytes.find("./", at)) != std::string::npos) {
        if (at > 0 && bytes[at - 1] == '.')
            ++at; // "../" stays
        else
            bytes.erase(at, 2);
    }
    return utf8string(std::move(bytes));
}

utf8string normalizeRelativePath(const utf8string& path)
{
    utf8string result = normalizePath(path);
    if (result.startsWith("/"))
        return utf8string(result.str().substr(1));
    return result;
}

utf8string getDirectoryPart(const utf8string& path)
{
    // The last separator of either kind; with none the directory part is empty.
    const int32_t cut = path.findLastOf(separators(), -1);
    return cut < 0 ? utf8string() : path.substr(0, cut);
}

utf8string getFileNameOnly(const utf8string& path)
{
    const int32_t cut = path.findLastOf(separators(), -1);
    return cut < 0 ? path : path.substr(cut + 1);
}

utf8string getFileNameOnlyWithoutExtension(const utf8string& path)
{
    const utf8string name = getFileNameOnly(path);
    // A path ending in a separator has no file name and comes back whole.
    return name.empty() ? path : removeExtension(name);
}

utf8string getExtension(const utf8string& path)
{
    const size_t dot = path.str().rfind('.');
    if (dot == std::string::npos || dot + 1 == path.byteLength())
        return utf8string();
    return caseFold(utf8string(path.str().substr(dot + 1)));
}

utf8string removeExtension(const utf8string& path)
{
    const std::string& bytes = path.str();
    const size_t dot = bytes.rfind('.');
    // A dot before the last separator belongs to a folder: "dir.v2/file" is returned unchanged.
    if (dot == std::string::npos || bytes.find_first_of("/\\", dot) != std::string::npos)
        return path;
    return utf8string(bytes.substr(0, dot));
}

std::FILE* openFile(const utf8string& path, const char* mode)
{
    return os::openFile(path.str(), mode);
}

bool isFile(const utf8string& path)
{
    return os::isFile(path.str());
}

bool isDirectory(const utf8string& path)
{
    return os::isDirectory(path.str());
}

void createDirectories(const utf8string& path)
{
    // An existing folder ends the recursion, so parents are created first, from the top down.
    if (path.empty() || isDirectory(path))
        return;
    const int32_t cut = path.findLastOf(separators(), -1);
    // cut > 0 keeps a leading "/" from being made on its own.
    if (cut > 0 && cut < static_cast<int32_t>(path.length()))
        createDirectories(path.substr(0, cut));
    // The result is not checked; callers find failure through isDirectory.
    os::makeDirectory(path.str());
    grantEveryoneAccess(path);
}

utf8string getCurrentDirectory()
{
    return utf8string(os::currentDirectory());
}

utf8string getExecutablePath()
{
    return utf8string(os::executablePath());
}

utf8string getExecutableFolder()
{
    const utf8string path = getExecutablePath();
    const int32_t cut = path.findLastOf(separators(), -1);
    return cut < 0 ? path : path.substr(0, cut);
}

bool listFiles(const utf8string& folder, NXVector<utf8string>& out, bool recursive)
{
    utf8string dir = folder;
    if (!dir.endsWith("/"))
        dir += "/";
    std::vector<std::string> names;
    if (!os::listDirectory(dir.str(), names))
        return false;
    for (const std::string& name : names) {
        const utf8string full = dir + utf8string(name);
        // A subfolder that cannot be read is skipped; only the top folder's failure is reported.
        if (!isDirectory(full))
            out.push_back(full);
        else if (recursive)
            listFiles(full, out, true);
    }
    return true;
}

bool grantEveryoneAccess(const utf8string& /*path*/)
{
    // Opening the folder to every account would let another local user plant files that the
    // game later reads as its own.
    return true;
}

utf8string getSaveRootFolder()
{
    utf8string root(os::userDataFolder());
    if (root.empty())
        return root;
    if (!root.endsWith("/") && !root.endsWith("\\"))
        root += "/";
    root = normalizePath(root + "Quillmark/Games");
    createDirectories(root);
    return root;
}

namespace {

// The folder path, whether or not it could be made.
utf8string makeSavedDataDir(const utf8string& gameName)
{
    utf8string dir = getSaveRootFolder();
    // An empty root yields an empty result, with nothing created.
    if (!dir.empty()) {
        dir += "/";
        dir += sanitizeFileName(gameName);
        createDirectories(dir);
    }
    return dir;
}

} // namespace

utf8string getSavedDataDirOf(const utf8string& gameName)
{
    const utf8string dir = makeSavedDataDir(gameName);
    return !dir.empty() && isDirectory(dir) ? dir : utf8string();
}

utf8string getSavedDataDir()
{
    // The exchange lets exactly one caller log, even across threads.
    static std::atomic<bool> reported{false};
    const Application* app = Application::getInstance();
    const utf8string dir = makeSavedDataDir(app ? app->getName() : utf8string("Untitled"));
    if (!dir.empty() && isDirectory(dir))
        return dir;
    if (!reported.exchange(true))
        log("No saved-data folder could be made (" + dir + "): nothing will be saved.\n");
    return utf8string();
}

utf8string getTempDir()
{
    const utf8string saved = getSavedDataDir();
    if (saved.empty())
        return saved;
    const utf8string dir = normalizePath(saved + "/_temp");
    createDirectories(dir);
    return dir;
}

} // namespace NX2
