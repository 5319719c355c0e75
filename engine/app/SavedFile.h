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

// Whether a folder stands in the saved file's place. The first time for a path in a run it is
// logged; every later read and save of it finds the folder silently.
bool savedFileIsFolder(const utf8string& path);

// Renames a saved file that cannot be used aside ("<file>.unreadable-<stamp>") with a log line
// giving the reason.
void setSavedFileAside(const utf8string& path, const utf8string& reason);

// What a copy kept beside a saved file is: a file that could not be used, or one that was read and
// that a save is about to change.
enum class SavedCopy { Unreadable, AsRead };

// Writes a copy of what a saved file held, next to it ("<file>.unreadable-<stamp>" or
// "<file>.as-read-<stamp>"), before a save replaces it with less than it held; the log line says
// why. False when the copy failed.
bool keepSavedCopy(const utf8string& path, const std::string& bytes, const utf8string& reason, SavedCopy kind);

} // namespace NX2
