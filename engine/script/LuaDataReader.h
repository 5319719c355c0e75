#pragma once
// Reads saved data without running it. Saved files (settings, the player list) are data the player
// can edit, so they are never executed: this reader accepts exactly what the serialiser writes,
// `<name> = <table constructor>` with strings, numbers (and "0/0", the serialiser's NaN), booleans
// and nested tables, and refuses
// everything else (calls, operators, bytecode). Plain and scrambled texts are both accepted.

#include "engine/app/utf8string.h"

#include <string>

namespace NX2 {

class LuaState;

// How deep saved tables may nest (the outermost table is level 1): the serialiser refuses to save
// deeper tables, so that whatever it writes this reader reads back.
inline constexpr int SAVED_TABLE_MAX_DEPTH = 64;

struct LuaDataLimits {
    size_t maxBytes = 16u << 20;
    int maxDepth = SAVED_TABLE_MAX_DEPTH;
    int maxItems = 1000000;
};

// Parses the text (a leading byte-order mark skipped; a text that does not parse is descrambled
// in a copy and parsed again) and assigns the table to its name as running it would: a plain name
// becomes a global, "a.b" a field of the global table a. False, with a reason in error, when the
// text is no such assignment; nothing is assigned then.
bool loadLuaData(LuaState* state, const std::string& bytes, utf8string* error = nullptr,
    const LuaDataLimits& limits = LuaDataLimits());

// The same for a file; false when it cannot be read whole.
bool loadLuaDataFile(LuaState* state, const utf8string& path, utf8string* error = nullptr);

// As loadLuaData, but only an assignment to expectedName ("playerManager", "nxf.registry") is
// accepted: a saved file must not be able to replace any other global.
bool loadLuaDataAs(LuaState* state, const std::string& bytes, const utf8string& expectedName,
    utf8string* error = nullptr);

} // namespace NX2
