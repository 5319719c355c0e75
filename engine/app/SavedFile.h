#pragma once
// Reading the saved table files ("registry.lua", "players.dtt") without running them.

#include "engine/app/utf8string.h"

#include <string>

namespace NX2 {

class LuaState;

// Assigns the table a saved file holds to its name (a global, or "a.b" for a field of a global
// table); any other name is refused. True when the file was read. A file that exists but cannot be
// read is renamed aside ("<file>.unreadable-<stamp>") with a log line, so that the next save starts
// a fresh file without destroying what the player had.
// The bytes read are left in bytesRead when it is given.
bool readSavedTableFile(LuaState* state, const utf8string& path, const utf8string& name,
                        std::string* bytesRead = nullptr);

// Renames a saved file that cannot be used aside ("<file>.unreadable-<stamp>") with a log line
// giving the reason.
void setSavedFileAside(const utf8string& path, const utf8string& reason);

// Writes a copy of what a saved file held ("<file>.unreadable-<stamp>", next to it) before a save
// replaces it with less than it held; the log line says why. False when the copy failed.
bool keepSavedCopy(const utf8string& path, const std::string& bytes, const utf8string& reason);

} // namespace NX2
