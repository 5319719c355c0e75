#include "game/progress/CorTrophyManager.h"

#include "engine/app/Application.h"
#include "engine/app/DataGatherer.h"
#include "engine/app/PlayerManager.h"
#include "engine/scene/GameTree.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/LuaVar.h"
#include "game/progress/CorPlayer.h"

#include <string>

using namespace NX2;

namespace {

utf8string trophyName(int n)
{
    return utf8string("TROPHY" + std::to_string(n));
}

CorPlayer* currentProfile()
{
    Application* app = Application::getInstance();
    PlayerManager* list = app ? app->getPlayerManager() : nullptr;
    return list ? dynamic_cast<CorPlayer*>(list->getCurrentPlayer().get()) : nullptr;
}

LuaVar gameData(const char* name)
{
    Application* app = Application::getInstance();
    return app && app->getLuaState() ? app->getLuaGlobal(name).toLuaVar() : LuaVar();
}

// The shop's upgrades: entries of every room's shop whose group is named and whose selection is
// the bought state "upgrade" (no selection given counts as that).
template <typename F>
void forEachShopUpgrade(F visit)
{
    const LuaVar shop = gameData("shopDesc");
    if (!shop.isTable())
        return;
    for (const auto& room : shop) {
        if (!room.value.isTable())
            continue;
        for (const auto& item : room.value) {
            if (!item.value.isTable())
                continue;
            const LuaVar group = item.value["upgradeGroup"].toLuaVar();
            const LuaVar selection = item.value["selection"].toLuaVar();
            if (!group.isString() || group.toString().empty())
                continue;
            if (selection.isString() && selection.toString() != "upgrade")
                continue;
            visit(group.toString());
        }
    }
}

} // namespace

CorTrophyManager::CorTrophyManager() : iTask("CorTrophyManager")
{
    setLuaClass("CorTrophyManager");
    for (int n = 1; n <= TROPHIES; ++n)
        m_trophies.push_back(std::make_shared<Trophy>(trophyName(n)));
}

CorTrophyManager::~CorTrophyManager()
{
    Application* app = Application::getInstance();
    if (app && app->getTaskManager() && getManager() == app->getTaskManager())
        app->getTaskManager()->removeTask(this);
}

void CorTrophyManager::registerClass(LuaState* state)
{
    registerLuaClass(state, "CorTrophyManager", "", nullptr, &CorTrophyManager::exportToLua);
}

void CorTrophyManager::exportToLua(LuaVar& classTable)
{
    LuaBinder binder(classTable);
    binder.method("getGoal", [](CorTrophyManager*, int n) { return CorTrophyManager::getGoal(n); });
    binder.method("awardTrophy", &CorTrophyManager::awardTrophy);
    binder.method("isAwarded", &CorTrophyManager::isAwarded);
    binder.method("checkTrophyGoalReached", &CorTrophyManager::checkTrophyGoalReached);
}

bool CorTrophyManager::hasTrophy(int n) const
{
    return findTrophy(trophyName(n)) != nullptr;
}

bool CorTrophyManager::isAwarded(int n) const
{
    const std::shared_ptr<Trophy> trophy = findTrophy(trophyName(n));
    return trophy && trophy->isAwarded();
}

void CorTrophyManager::awardTrophy(int n, bool showPopup)
{
    if (!hasTrophy(n))
        return;
    const std::shared_ptr<Trophy> trophy = findTrophy(trophyName(n));
    if (trophy && !trophy->isAwarded()) {
        trophy->setAwarded(true);
        if (showPopup) {
            Application* app = Application::getInstance();
            showAwardPopup(n, app ? app->getGameTree() : nullptr);
        }
        recordSessionEvent("AwardTrophy", utf8string(std::to_string(n)));
    }
    // The last trophy's own award must not check it again.
    if (n != TROPHIES)
        checkTrophyGoal(TROPHIES, true);
}

int CorTrophyManager::getGoal(int n)
{
    switch (n) {
    case 6: return 10000;
    case 7: {
        int upgrades = 0;
        forEachShopUpgrade([&upgrades](const utf8string&) { ++upgrades; });
        return 3 + upgrades;
    }
    case 8:
    case 9: return 60;
    case 10: return 18;
    case 11:
    case 16: return 1000;
    case 12: {
        int choices = 0;
        const LuaVar rooms = gameData("choiceDesc");
        if (rooms.isTable())
            for (const auto& room : rooms)
                choices += room.value.countEntries();
        return 2 * choices;
    }
    case 13: return 15;
    case 15: return 2;
    case 17:
    case 19: return 10;
    case 18: return 4;
    case 20: return 19;
    default: return 0;
    }
}

int CorTrophyManager::checkTrophyGoal(int n, bool award)
{
    if (n < 1 || n > TROPHIES)
        return 0;
    CorPlayer* player = currentProfile();
    if (!player)
        return 0;
    if (n <= 5) {
        if (award) {
            for (int k = 1; k <= 5; ++k) {
                const bool reached = player->getUnlockedEpisode() > k ||
                                     (player->getUnlockedEpisode() == k && player->getUnlockedShift() > 10);
                if (reached)
                    awardTrophy(k, true);
            }
        }
        return 0;
    }
    GameStatistics& stats = player->getGameStatistics();
    int value = 0;
    // Burnt products count only in a run that beat its three-star score; the shift's level
    // keeps no score yet, so none count.
    bool levelCondition = true;
    switch (n) {
    case 6:
    case 11: value = stats.silverCoinsCollected; break;
    case 7: {
        forEachShopUpgrade([&](const utf8string& group) {
            if (player->hasUpgrade(group, "upgrade"))
                ++value;
        });
        const utf8string item = player->getUpgradeSelection("rest1_mirelitem");
        value += item == "3" ? 3 : item == "2" ? 2 : item == "1" ? 1 : 0;
        break;
    }
    case 8: value = player->countFoundMice(); break;
    case 9:
        for (int e = 1; e <= Player::EPISODES; ++e)
            for (int s = 1; s <= Player::SHIFTS; ++s)
                value += player->getShiftStatistics(e, s)->completedLevel >= 3 ? 1 : 0;
        break;
    case 10:
        for (int m = 1; m <= CorPlayer::LOVE_MOMENTS; ++m)
            value += player->hasLoveMoment(m) ? 1 : 0;
        break;
    case 12: value = int(stats.choicesMade.size()); break;
    case 13: value = static_cast<int>(stats.travelProgress()) / 1000; break;
    case 14: value = stats.tablesWithCustomerWaitingCleaned; break;
    case 15: value = stats.comboCheckoutChain; break;
    case 16: value = stats.timesRegisterUsed; break;
    case 17:
        levelCondition = false;
        value = 0;
        break;
    case 18: value = stats.nrOfTimesDoorKnocked; break;
    case 19: value = int(stats.hiddenObjectsFound.size()); break;
    case 20:
        for (int k = 1; k <= getGoal(TROPHIES); ++k)
            value += k == 6 || isAwarded(k) ? 1 : 0;
        break;
    default: break;
    }
    if (award) {
        bool reached = value >= getGoal(n);
        if (n == 7)
            reached = reached && !isAwarded(7);
        else if (n == 14)
            reached = value >= 1;
        else if (n == 17)
            reached = reached && levelCondition;
        if (reached)
            awardTrophy(n, true);
    }
    if (n == 15)
        return 0;
    return value;
}
