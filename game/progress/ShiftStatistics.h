#pragma once
// The record a profile keeps of one shift of the story (one of 60: six episodes of ten shifts),
// saved in the profile's table under "sh"[episode][shift]. Scripts may also make one by class name.

#include "engine/script/BaseObject.h"
#include "engine/script/LuaObject.h"
#include "engine/script/ObjectFactory.h"

#include <cstdint>

class ShiftStatistics : public NX2::LuaObject, public NX2::BaseObject {
public:
    using ShiftStatisticsFactory = NX2::SharedFactoryOf<ShiftStatistics>;

    ShiftStatistics();

    // A script's setup(table) reads a saved record.
    void setup(const NX2::LuaVar& table) override { load(table); }
    // Keys that are missing or of another type leave their fields as they are.
    void load(const NX2::LuaVar& table);
    void save(NX2::LuaVar& table) const;
    // Joins another copy of the same day: the best of both, the other's run when it served more.
    void merge(const ShiftStatistics& other);

    static void registerClass(NX2::LuaState* state);
    static void exportToLua(NX2::LuaVar& classTable);

    void setUnlockShown() { sua = true; }

    bool foundMouse = false;
    // Best score of a finished run; -1 never finished.
    int32_t highestScore = -1;
    int32_t numTimesShiftFinished = 0;
    // Stars of the best finished run, 0 to 3; -2 never started, -1 started but never finished.
    int32_t completedLevel = -2;
    bool goldenHeart = false;
    bool hsghic = false;
    // The calendar has presented this day's unlock.
    bool sua = false;
    // The run with the most groups served: groups lost, served, and the served groups' moods
    // (each counted one above its mood).
    int32_t ncl = 0;
    int32_t ncs = 0;
    int32_t ncstm = 0;
};
