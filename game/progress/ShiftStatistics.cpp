#include "game/progress/ShiftStatistics.h"

#include "engine/script/LuaVar.h"

using namespace NX2;

void ShiftStatistics::load(const LuaVar& table)
{
    // Any true value counts, converted as Lua converts it (a non-numeric text reads as 0).
    const LuaVar stars = table["completedLevel"].toLuaVar();
    if (stars.isTrue())
        completedLevel = stars.toInt();
    table.readBool("sua", sua);
}

void ShiftStatistics::save(LuaVar& table) const
{
    table["completedLevel"] = completedLevel;
    table["sua"] = sua;
}
