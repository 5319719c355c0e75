#pragma once
// The game's twenty trophies: their goals over the current profile's progress and statistics,
// checking and awarding them (an award is recorded for telemetry and may pop up). A frame task
// while its profile is the current one.

#include "engine/app/Task.h"
#include "engine/script/BaseObject.h"
#include "engine/script/ObjectFactory.h"
#include "game/progress/Trophy.h"

#include <cstdint>
#include <memory>

namespace NX2 {
class GameNode;
class ModifierGroup;
class ModifierLocationLine;
class CurvePair;
} // namespace NX2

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
    // A panel with the trophy's picture, title and filled-in description slides in from the left
    // edge of the parent, holds and slides out; a popup asked for while another runs or waits
    // starts 250 ms after that one ends. It runs in the application's animation tree, so a scene
    // change does not stop it.
    virtual void showAwardPopup(int n, NX2::GameNode* parent);
    // x alone from start to end over 2000 ms, whatever the node's location.
    static std::shared_ptr<NX2::ModifierLocationLine> makeSlideX(NX2::GameNode* node, float startX, float endX,
                                                                 const NX2::CurvePair& curves);

    // The group of the latest popup, running or waiting.
    const std::shared_ptr<NX2::ModifierGroup>& getPopupGroup() const { return popupGroup; }

private:
    std::shared_ptr<NX2::ModifierGroup> popupGroup;
};

// Every "%g" of the text replaced by the goal, then every "%s" by the count, both grouped.
NX2::utf8string fillTrophyDescription(const NX2::utf8string& text, int goal, int count);
