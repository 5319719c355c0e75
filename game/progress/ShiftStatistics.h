#pragma once
// The record a profile keeps of one shift of the story (one of 60: six episodes of ten shifts),
// saved in the profile's table under "sh"[episode][shift].

#include <cstdint>

namespace NX2 {
class LuaVar;
}

class ShiftStatistics {
public:
    // Stars of the best finished run, 0 to 3; -2 never started, -1 started but never finished.
    int32_t completedLevel = -2;
    // The calendar has presented this day's unlock.
    bool sua = false;

    // Keys that are missing or of another type leave their fields as they are.
    void load(const NX2::LuaVar& table);
    void save(NX2::LuaVar& table) const;

    void setUnlockShown() { sua = true; }
};
