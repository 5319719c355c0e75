#pragma once
// Paths, folders and the saved-data folders. Paths inside the engine use "/" between parts.
// Saved data is private to the user: the folders made here are 0700, files 0600.

#include "engine/app/NXVector.h"
#include "engine/app/utf8string.h"

#include <cstdio>

namespace NX2 {

// A player or game name made safe as a file name: a reserved device name loses its first
// character; control characters, everything above U+007E, the characters *+#:?[]|<>/\" ,
// a leading dot or space and a trailing dot are dropped. The result may be empty.
utf8string sanitizeFileName(const utf8string& name);
// "\" become "/", doubled separators are halved, a trailing "/" and "./" parts are removed.
utf8string normalizePath(const utf8string& path);
// normalizePath without a leading "/".
utf8string normalizeRelativePath(const utf8string& path);

utf8string getDirectoryPart(const utf8string& path);
utf8string getFileNameOnly(const utf8string& path);
utf8string getFileNameOnlyWithoutExtension(const utf8string& path);
// The case-folded text after the last "."; empty without one or when the path ends with it.
utf8string getExtension(const utf8string& path);
// The path up to its last "." unless that dot belongs to a folder name.
utf8string removeExtension(const utf8string& path);

std::FILE* openFile(const utf8string& path, const char* mode);
bool isFile(const utf8string& path);
bool isDirectory(const utf8string& path);
// Makes the folder and every missing parent; failures show as a folder that does not exist.
void createDirectories(const utf8string& path);
utf8string getCurrentDirectory();
utf8string getExecutablePath();
utf8string getExecutableFolder();
// Appends the full paths of the files of folder (and, when recursive, of its subfolders,
// depth first); folders themselves are not listed. False when folder cannot be read.
bool listFiles(const utf8string& folder, NXVector<utf8string>& out, bool recursive);
// Kept for callers that open their folders to other accounts: saved data stays private here,
// so this does nothing and answers true.
bool grantEveryoneAccess(const utf8string& path);

// "$XDG_DATA_HOME/Quillmark/Games", created; empty when there is no user data folder.
utf8string getSaveRootFolder();
// The root plus the application's sanitised name ("Untitled" without an application), created.
// Empty (and logged once) when the folder cannot be made: nothing is then saved anywhere else.
utf8string getSavedDataDir();
// The same folder for the game of that name, created; empty, without a log line, when it cannot be made.
utf8string getSavedDataDirOf(const utf8string& gameName);
// getSavedDataDir + "/_temp", created; empty when there is no saved-data folder.
utf8string getTempDir();

} // namespace NX2
