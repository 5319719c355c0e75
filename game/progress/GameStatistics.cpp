/*
 * Saves, loads and merges a profile's statistics through one table of integer counters and their
 * keys, so all three walk the counters in the same way; the distance walked, the choices and the
 * hidden objects are handled beside that table. The exported methods let scripts raise the
 * counters, and travelProgress turns pixels walked into metres. Fields left out of that table and
 * handled nowhere else, such as the combo chain, products burned and door knocks, are neither
 * saved, loaded nor merged.
 */
#include "game/progress/GameStatistics.h"

#include "engine/app/Application.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/LuaVar.h"
#include "game/progress/SavedValues.h"

#include <algorithm>
#include <cmath>

using namespace NX2;

namespace {

// The saved counters, in the order they are written.
struct Counter {
    const char* key;
    // A pointer to the member, so one loop can read, write and compare every field.
    int32_t GameStatistics::*field;
};
// Adding an entry here saves, loads and merges that counter under its key.
const Counter COUNTERS[] = {
    {"timesRegisterUsed", &GameStatistics::timesRegisterUsed},
    {"starScoreChain", &GameStatistics::starScoreChain},
    {"cheeseProductsServed", &GameStatistics::cheeseProductsServed},
    {"numTimesQuickBonus", &GameStatistics::numTimesQuickBonus},
    {"levelsCleanBeforeEnd", &GameStatistics::levelsCleanBeforeEnd},
    {"tablesCleaned", &GameStatistics::tablesCleaned},
    {"growProducts", &GameStatistics::growProducts},
    {"customersEntertained", &GameStatistics::customersEntertained},
    {"notSpilled", &GameStatistics::notSpilled},
    {"silverCoinsCollected", &GameStatistics::silverCoinsCollected},
    {"tablesWithCustomerWaitingCleaned", &GameStatistics::tablesWithCustomerWaitingCleaned},
};

} // namespace

GameStatistics::GameStatistics()
{
    setLuaClass("GameStatistics");
}

void GameStatistics::registerClass(LuaState* state)
{
    registerLuaClass(state, "GameStatistics", "LuaObject", &LuaObject::registerClass, &GameStatistics::exportToLua);
}

void GameStatistics::exportToLua(LuaVar& classTable)
{
    LuaBinder binder(classTable);
    binder.method("incTimesRegisterUsed", [](GameStatistics* s) { s->incTimesRegisterUsed(); });
    binder.method("incComboCheckoutChain", [](GameStatistics* s) { ++s->comboCheckoutChain; });
    binder.method("resetComboCheckoutChain", [](GameStatistics* s) { s->comboCheckoutChain = 0; });
    binder.method("hiddenObjectFound", [](GameStatistics* s, utf8string name) { s->hiddenObjectFound(name); });
    binder.method("incNrProductsBurned", [](GameStatistics* s) { ++s->nrProductsBurned; });
    binder.method("incNrOfTImesDoorKnocked", [](GameStatistics* s) { ++s->nrOfTimesDoorKnocked; });
    binder.method("incGrowProducts", [](GameStatistics* s) { ++s->growProducts; });
    binder.method("incTimesNotSpilled", [](GameStatistics* s) { ++s->notSpilled; });
    binder.propertyGetter("travelProgress", [](GameStatistics* s) { return s->travelProgress(); });
    binder.guard({"travelProgress"});
}

void GameStatistics::load(const LuaVar& table)
{
    table.readFloat("pixelsTraveled", pixelsTraveled);
    for (const Counter& counter : COUNTERS)
        readSavedInt(table, counter.key, this->*counter.field);
    // Choices and hidden objects join those already held; the set and addUnique drop duplicates.
    const LuaVar choices = table["choicesMade"].toLuaVar();
    if (choices.isTable()) {
        for (const auto& entry : choices)
            choicesMade.insert(entry.value.toString().str());
    }
    // Read from the same "hof" key that save writes.
    const LuaVar found = table["hof"].toLuaVar();
    if (found.isTable()) {
        for (const auto& entry : found)
            hiddenObjectsFound.addUnique(entry.value.toString());
    }
}

void GameStatistics::save(LuaVar& table) const
{
    // Written as a double, since the table holds no float values.
    table["pixelsTraveled"] = LuaVar(table.getState(), static_cast<double>(pixelsTraveled));
    for (const Counter& counter : COUNTERS)
        table[counter.key] = this->*counter.field;
    // Choices are written in the set's byte order, hidden objects in their order of first finding.
    LuaVar choices = table.newTable();
    for (const std::string& key : choicesMade)
        choices.append(utf8string(key));
    table["choicesMade"] = choices;
    LuaVar found = table.newTable();
    for (const utf8string& name : hiddenObjectsFound)
        found.append(name);
    table["hof"] = found;
}

void GameStatistics::merge(const GameStatistics& other)
{
    // Each value takes the larger copy and never the sum: walks of 500 and 800 give 800, so
    // merging two copies of the same progress does not double it.
    pixelsTraveled = std::max(pixelsTraveled, other.pixelsTraveled);
    for (const Counter& counter : COUNTERS)
        this->*counter.field = std::max(this->*counter.field, other.*counter.field);
    choicesMade.insert(other.choicesMade.begin(), other.choicesMade.end());
    for (const utf8string& name : other.hiddenObjectsFound)
        hiddenObjectsFound.addUnique(name);
}

float GameStatistics::travelProgress()
{
    // Written so that a NaN scale counts as unusable and is read again.
    if (!(cachedPixelsPerMeter > 1.0f)) {
        Application* app = Application::getInstance();
        const LuaVar global = app && app->getLuaState() ? app->getLuaGlobal("pixelsPerMeter").toLuaVar() : LuaVar();
        // A value between 0 and 1 is used but not kept, so the global is read again on each call.
        cachedPixelsPerMeter = global.isNumber() ? global.toFloat() : 0.0f;
    }
    // Without a scale no distance counts: a walk must not turn into an endless or negative one.
    if (!(cachedPixelsPerMeter > 0.0f))
        return 0.0f;
    // 6400 pixels at 32 pixels per metre give 200 metres.
    const float metres = pixelsTraveled / cachedPixelsPerMeter;
    // Dividing by a scale below 1 can overflow to infinity, which counts as 0.
    return std::isfinite(metres) ? metres : 0.0f;
}
