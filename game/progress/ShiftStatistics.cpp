/*
 * Loads, saves and merges one shift's record, and exposes only foundMouse to Lua. load reads each
 * field through readBool or readSavedInt, so missing keys keep their values. save writes every
 * field back under the same key. merge keeps the best of both records, and takes ncl, ncs and
 * ncstm together as a single run.
 */
#include "game/progress/ShiftStatistics.h"

#include "engine/script/LuaBinding.h"
#include "engine/script/LuaVar.h"
#include "game/progress/SavedValues.h"

#include <algorithm>
#include <cmath>

using namespace NX2;

ShiftStatistics::ShiftStatistics()
{
    setLuaClass("ShiftStatistics");
}

void ShiftStatistics::registerClass(LuaState* state)
{
    // Registers the class under the parent "LuaObject".
    registerLuaClass(state, "ShiftStatistics", "LuaObject", &LuaObject::registerClass, &ShiftStatistics::exportToLua);
}

void ShiftStatistics::exportToLua(LuaVar& classTable)
{
    LuaBinder binder(classTable);
    binder.propertyGetter("foundMouse", [](ShiftStatistics* s) { return s->foundMouse; });
    binder.guard({"foundMouse"});
}

void ShiftStatistics::load(const LuaVar& table)
{
    table.readBool("foundMouse", foundMouse);
    table.readBool("goldenHeart", goldenHeart);
    readSavedInt(table, "highestScore", highestScore);
    readSavedInt(table, "numTimesShiftFinished", numTimesShiftFinished);
    // Any true value counts, converted as Lua converts it (a non-numeric text reads as 0); NaN
    // keeps the record unfinished.
    const LuaVar stars = table["completedLevel"].toLuaVar();
    // A real number goes through the clamping reader; other true values, such as the text "3",
    // take Lua's conversion.
    if (stars.isNumber())
        stars.readAsInt("completedLevel", completedLevel);
    else if (stars.isTrue() && !std::isnan(stars.toNumber()))
        completedLevel = savedNumberToInt(stars);
    table.readBool("hsghic", hsghic);
    readSavedInt(table, "ncl", ncl);
    readSavedInt(table, "ncs", ncs);
    readSavedInt(table, "ncstm", ncstm);
    table.readBool("sua", sua);
}

void ShiftStatistics::save(LuaVar& table) const
{
    table["foundMouse"] = foundMouse;
    table["goldenHeart"] = goldenHeart;
    table["highestScore"] = highestScore;
    table["numTimesShiftFinished"] = numTimesShiftFinished;
    table["completedLevel"] = completedLevel;
    table["hsghic"] = hsghic;
    table["ncl"] = ncl;
    table["ncs"] = ncs;
    table["ncstm"] = ncstm;
    table["sua"] = sua;
}

void ShiftStatistics::merge(const ShiftStatistics& other)
{
    foundMouse = foundMouse || other.foundMouse;
    goldenHeart = goldenHeart || other.goldenHeart;
    highestScore = std::max(highestScore, other.highestScore);
    numTimesShiftFinished = std::max(numTimesShiftFinished, other.numTimesShiftFinished);
    completedLevel = std::max(completedLevel, other.completedLevel);
    // Taken from the other record whatever its value.
    sua = other.sua;
    // The three run fields move together. On equal ncs, this record's run stays.
    if (other.ncs > ncs) {
        ncl = other.ncl;
        ncs = other.ncs;
        ncstm = other.ncstm;
    }
}
