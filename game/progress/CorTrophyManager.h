#pragma once
// The game's twenty trophies: their goals over the current profile's progress and statistics,
// checking and awarding them (an award is recorded for telemetry and may pop up). A frame task
// while its profile is the current one.

#include "engine/app/Task.h"
#include "engine/script/BaseObject.h"
#include "engine/script/ObjectFactory.h"
#include "game/progress/Trophy.h"

#include <cstdint>

namespace NX2 {
class GameNode;
}

class CorTrophyManager : public TrophyManager<Trophy>, public NX2::BaseObject, public NX2::iTask {
public:
    using CorTrophyManagerFactory = NX2::SharedFactoryOf<CorTrophyManager>;
    static constexpr int TROPHIES = 20;

    CorTrophyManager();
    ~CorTrophyManager() override;

    // A description configures nothing.
    void setup(const NX2::LuaVar&) override {}

    static void registerClass(NX2::LuaState* state);
    static void exportToLua(NX2::LuaVar& classTable);

    bool hasTrophy(int n) const;
    bool isAwarded(int n) const;
    // Awards a trophy not yet awarded (recorded, shown when asked); any award but the last
    // trophy's checks the last trophy, which needs all the others.
    void awardTrophy(int n, bool showPopup);
    static int getGoal(int n);
    // The trophy's progress over the current profile; awards it when asked and its goal is reached.
    int checkTrophyGoal(int n, bool award);
    int checkTrophyGoalReached(int n) { return checkTrophyGoal(n, true); }
    // Shows the award over the scene graph; the popup is not built yet.
    virtual void showAwardPopup(int /*n*/, NX2::GameNode* /*parent*/) {}
};
