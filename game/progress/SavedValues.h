#pragma once
// How a profile reads the numbers of its saved table. The player file is plain text the player
// may edit, so any number can stand where an int is kept: every int of a profile goes through
// these reads, which use the script value reader's one conversion (numberToInt): the int range's
// ends for numbers beyond it instead of a wrap.

#include "engine/script/LuaVar.h"

#include <cstdint>

// The field when it is a Lua number (a numeric string does not count); false, with out as it was,
// otherwise, and for NaN (with a line naming the key).
bool readSavedInt(const NX2::LuaVar& table, const char* key, int32_t& out);
// A value converted by Lua's rule (numbers and numeric strings; anything else, and NaN, 0).
int32_t savedNumberToInt(const NX2::LuaVar& value);
