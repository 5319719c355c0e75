#pragma once
// A profile's lifetime statistics: what the heroine walked, the register's uses, silver coins,
// the choices made between shifts, the hidden objects found, and counters of the running session
// that are never saved. Saved into the profile's own table, beside its keys.

#include "engine/app/NXVector.h"
#include "engine/script/BaseObject.h"
#include "engine/script/LuaObject.h"
#include "engine/script/ObjectFactory.h"

#include <cstdint>
#include <set>
#include <string>

class GameStatistics : public NX2::LuaObject, public NX2::BaseObject {
public:
    using GameStatisticsFactory = NX2::SharedFactoryOf<GameStatistics>;

    GameStatistics();

    // A script's setup(table) reads a saved table.
    void setup(const NX2::LuaVar& table) override { load(table); }
    // Adds to what the object holds; keys that are missing or of another type change nothing.
    void load(const NX2::LuaVar& table);
    void save(NX2::LuaVar& table) const;
    // Joins another copy of the same profile: the larger of each saved counter, the union of the
    // choices and the hidden objects. The session counters stay.
    void merge(const GameStatistics& other);

    static void registerClass(NX2::LuaState* state);
    static void exportToLua(NX2::LuaVar& classTable);

    // Metres walked, by the script global "pixelsPerMeter"; 0 while that is missing or not above 0.
    float travelProgress();

    void addChoiceMade(const NX2::utf8string& key) { choicesMade.insert(key.str()); }
    void hiddenObjectFound(const NX2::utf8string& name) { hiddenObjectsFound.addUnique(name); }
    // The script's own count and the level's register end raise one statistic.
    void incTimesRegisterUsed() { ++timesRegisterUsed; }

    float pixelsTraveled = 0;
    int32_t timesRegisterUsed = 0;
    int32_t levelsCleanBeforeEnd = 0;
    int32_t starScoreChain = 0;
    int32_t cheeseProductsServed = 0;
    int32_t numTimesQuickBonus = 0;
    // Not saved.
    int32_t comboCheckoutChain = 0;
    // Not saved.
    int32_t nrProductsBurned = 0;
    int32_t tablesCleaned = 0;
    int32_t growProducts = 0;
    int32_t customersEntertained = 0;
    int32_t notSpilled = 0;
    // Not saved: the global as last read; a value above 1 is kept for the rest of the run.
    float cachedPixelsPerMeter = 0;
    // Keys of the choices made (group followed by the selection), in byte order.
    std::set<std::string> choicesMade;
    // Not saved.
    int32_t nrOfTimesDoorKnocked = 0;
    int32_t silverCoinsCollected = 0;
    // In the order of first finding.
    NX2::NXVector<NX2::utf8string> hiddenObjectsFound;
    int32_t tablesWithCustomerWaitingCleaned = 0;
};
