#pragma once
// How a profile reads the numbers of its saved table. The player file is plain text the player
// may edit, so any number can stand where an int is kept: every int of a profile goes through
// these reads, which hold it to the int range (NaN reads as 0) instead of letting it wrap.

#include "engine/script/LuaVar.h"

#include <cstdint>

// The field when it is a Lua number (a numeric string does not count); false, with out as it was,
// otherwise.
bool readSavedInt(const NX2::LuaVar& table, const char* key, int32_t& out);
// A value converted by Lua's rule (numbers and numeric strings; anything else 0).
int32_t savedNumberToInt(const NX2::LuaVar& value);
