#include "game/progress/SavedValues.h"

#include "engine/app/Numeric.h"

using namespace NX2;

bool readSavedInt(const LuaVar& table, const char* key, int32_t& out)
{
    // The script value reader's conversion: its ends for numbers beyond the range, the default
    // (with a line naming the key) for NaN.
    return table[key].toLuaVar().readAsInt(key, out);
}

int32_t savedNumberToInt(const LuaVar& value)
{
    return value.toInt();
}
