#include "platform/os/Folders.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace NX2::os {

namespace {

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// XDG says relative values are to be ignored.
std::string baseFolder(const char* variable, const char* underHome)
{
    std::string value = environment(variable);
    if (!value.empty() && value[0] == '/')
        return value;
    const std::string home = environment("HOME");
    if (home.empty())
        return {};
    return home + underHome;
}

} // namespace

std::string userDataFolder()
{
    return baseFolder("XDG_DATA_HOME", "/.local/share");
}

std::string userConfigFolder()
{
    return baseFolder("XDG_CONFIG_HOME", "/.config");
}

std::string userCacheFolder()
{
    return baseFolder("XDG_CACHE_HOME", "/.cache");
}

std::string userRuntimeFolder()
{
    std::string value = environment("XDG_RUNTIME_DIR");
    return (!value.empty() && value[0] == '/') ? value : std::string();
}

bool isFile(const std::string& path)
{
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool isDirectory(const std::string& path)
{
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool makeDirectory(const std::string& path)
{
    if (path.empty())
        return false;
    if (::mkdir(path.c_str(), 0700) == 0)
        return true;
    return errno == EEXIST && isDirectory(path);
}

bool listDirectory(const std::string& path, std::vector<std::string>& names)
{
    DIR* dir = ::opendir(path.c_str());
    if (!dir)
        return false;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    return true;
}

std::FILE* openFile(const std::string& path, const char* mode)
{
    if (path.empty() || !mode || !*mode)
        return nullptr;
    const std::string m = mode;
    const bool plus = m.find('+') != std::string::npos;
    int flags = 0;
    switch (m[0]) {
    case 'r': flags = plus ? O_RDWR : O_RDONLY; break;
    case 'w': flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC; break;
    case 'a': flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND; break;
    default: return nullptr;
    }
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0600);
    if (fd < 0)
        return nullptr;
    std::FILE* file = ::fdopen(fd, mode);
    if (!file)
        ::close(fd);
    return file;
}

namespace {

// The folder part of a path ("." without one) and the name after it.
void splitPath(const std::string& path, std::string& folder, std::string& name)
{
    const size_t slash = path.rfind('/');
    folder = slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
    name = slash == std::string::npos ? path : path.substr(slash + 1);
}

// A save killed between making its temporary file and the rename leaves "<file>.XXXXXX" beside
// the file; the next save of that file takes such leftovers away. A temporary file that a save is
// still writing is locked by it and stays.
void removeLeftoverTemporaries(const std::string& path)
{
    std::string folder, name;
    splitPath(path, folder, name);
    const std::string prefix = name + ".";
    std::vector<std::string> names;
    if (!listDirectory(folder, names))
        return;
    for (const std::string& entry : names) {
        if (entry.size() != prefix.size() + 6 || entry.compare(0, prefix.size(), prefix) != 0)
            continue;
        bool generated = true;
        for (size_t i = prefix.size(); i < entry.size(); ++i)
            generated = generated && std::isalnum(static_cast<unsigned char>(entry[i]));
        if (!generated)
            continue;
        const std::string leftover = folder + "/" + entry;
        const int fd = ::open(leftover.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(leftover.c_str());
        ::close(fd);
    }
}

// True when path is a regular file (not a link) that holds exactly bytes.
bool holdsExactly(const std::string& path, const std::string& bytes)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    struct stat info{};
    bool same = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && static_cast<size_t>(info.st_size) == bytes.size();
    char buffer[4096];
    size_t at = 0;
    while (same && at < bytes.size()) {
        const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, bytes.size() - at));
        if (n < 0 && errno == EINTR)
            continue;
        same = n > 0 && std::memcmp(buffer, bytes.data() + at, static_cast<size_t>(n)) == 0;
        at += n > 0 ? static_cast<size_t>(n) : 0;
    }
    ::close(fd);
    return same;
}

} // namespace

bool writeFileAtomically(const std::string& path, const std::string& bytes, bool durable, std::string* failure)
{
    // The game saves its settings and players again on the way out, mostly unchanged: a save of
    // what the file already holds spares the disk two flushes.
    if (holdsExactly(path, bytes))
        return true;
    auto failed = [failure](int error) {
        if (failure)
            *failure = std::generic_category().message(error);
        return false;
    };
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkstemp(temp.data()); // created 0600
    if (fd < 0)
        return failed(errno);
    // Held until the file is renamed: a save of the same file elsewhere leaves it alone.
    ::flock(fd, LOCK_EX);
    size_t done = 0;
    int error = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = n < 0 ? errno : ENOSPC;
            break;
        }
        done += static_cast<size_t>(n);
    }
    if (error == 0 && durable && ::fsync(fd) != 0)
        error = errno;
    // Renamed before the lock goes with the descriptor; the bytes are on the disk by then.
    if (error == 0 && ::rename(temp.c_str(), path.c_str()) != 0)
        error = errno;
    ::close(fd);
    if (error != 0) {
        ::unlink(temp.c_str());
        return failed(error);
    }
    removeLeftoverTemporaries(path);
    if (!durable)
        return true;
    // The rename itself must reach the disk too, or a crash may bring back the old file.
    std::string folder, name;
    splitPath(path, folder, name);
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

bool readWholeFile(const std::string& path, std::string& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    bytes.clear();
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.append(buffer, n);
    const bool ok = !std::ferror(file);
    std::fclose(file);
    return ok;
}

std::string currentDirectory()
{
    std::vector<char> buffer(PATH_MAX);
    if (!::getcwd(buffer.data(), buffer.size()))
        return {};
    return buffer.data();
}

std::string executablePath()
{
    std::vector<char> buffer(PATH_MAX);
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (n <= 0)
        return {};
    return std::string(buffer.data(), static_cast<size_t>(n));
}

} // namespace NX2::os
