#include "game/progress/SavedValues.h"

#include "engine/app/Numeric.h"

using namespace NX2;

bool readSavedInt(const LuaVar& table, const char* key, int32_t& out)
{
    const LuaVar value = table[key].toLuaVar();
    if (!value.isNumber())
        return false;
    out = saturateNumberToInt(value.toNumber());
    return true;
}

int32_t savedNumberToInt(const LuaVar& value)
{
    return saturateNumberToInt(value.toNumber());
}
