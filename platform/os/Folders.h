#pragma once
// Files and folders over POSIX, and the user's folders after the XDG base directories.
// Paths are UTF-8 with "/" separators. What the engine creates is private to the user:
// folders 0700, files 0600.

#include <cstdio>
#include <string>
#include <vector>

namespace NX2::os {

// $XDG_DATA_HOME, else $HOME/.local/share; empty when neither is set.
std::string userDataFolder();
// $XDG_CONFIG_HOME, else $HOME/.config; empty when neither is set.
std::string userConfigFolder();
// $XDG_CACHE_HOME, else $HOME/.cache; empty when neither is set.
std::string userCacheFolder();
// $XDG_RUNTIME_DIR; empty when it is not set.
std::string userRuntimeFolder();

bool isFile(const std::string& path);
bool isDirectory(const std::string& path);
// One folder (its parent must exist), mode 0700; true when it exists afterwards.
bool makeDirectory(const std::string& path);
// Entry names of a folder without "." and "..", in the system's order; false when it cannot be read.
bool listDirectory(const std::string& path, std::vector<std::string>& names);

// fopen, except that a file it creates gets mode 0600.
std::FILE* openFile(const std::string& path, const char* mode);
// Writes bytes to a temporary file beside path, then renames it over path (mode 0600):
// a reader sees the old or the new content, never a part. Not `durable`, it skips the flushes to
// the disk: for files that can be made again, where a crash may lose the new content. On failure,
// `failure` (when given) receives the system's reason ("Read-only file system", "Is a directory").
bool writeFileAtomically(const std::string& path, const std::string& bytes, bool durable = true,
                         std::string* failure = nullptr);
bool readWholeFile(const std::string& path, std::string& bytes);

std::string currentDirectory();
std::string executablePath();

} // namespace NX2::os
