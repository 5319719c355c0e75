/*
 * Works out the game's trophies from the application's current profile and the script's game data,
 * awards them and shows an award popup. Trophies are held by name, so every lookup by number goes
 * through trophyName. checkTrophyGoal reads the current profile's progress and statistics and,
 * when asked to award, calls awardTrophy. awardTrophy records a session event, may build a popup,
 * and then rechecks trophy 20. Popups share popupGroup: a new one joins the end of the previous
 * group while that group still has contents, so popups play one after another instead of
 * overlapping.
 */
#include "game/progress/CorTrophyManager.h"

#include "engine/app/Application.h"
#include "engine/app/DataGatherer.h"
#include "engine/app/Formatting.h"
#include "engine/app/Log.h"
#include "engine/app/PlayerManager.h"
#include "engine/modifiers/AnimTree.h"
#include "engine/modifiers/ModifierDelay.h"
#include "engine/modifiers/ModifierFraction.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/modifiers/ModifierLocation.h"
#include "engine/modifiers/ModifierSteps.h"
#include "engine/resources/Image.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/GameTree.h"
#include "engine/scene/Sprite.h"
#include "engine/script/DataManager.h"
#include "engine/widgets/Label.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/LuaVar.h"
#include "game/progress/CorPlayer.h"
#include "game/shift/CorLevel.h"

#include <string>

using namespace NX2;

namespace {

// Must give the names the constructor uses, or hasTrophy and isAwarded find nothing; 7 gives
// "TROPHY7".
utf8string trophyName(int n)
{
    return utf8string("TROPHY" + std::to_string(n));
}

// Null without an application, without a player manager, or when the current player is not a
// CorPlayer.
CorPlayer* currentProfile()
{
    Application* app = Application::getInstance();
    PlayerManager* list = app ? app->getPlayerManager() : nullptr;
    return list ? dynamic_cast<CorPlayer*>(list->getCurrentPlayer().get()) : nullptr;
}

// An empty LuaVar without an application or Lua state, so callers test isTable before walking it.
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
    // A group listed in several rooms is visited once for each listing, and getGoal and
    // checkTrophyGoal count it that way too.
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
            // A selection that is not a string passes like a missing one; only a string other than
            // "upgrade" drops the entry.
            if (selection.isString() && selection.toString() != "upgrade")
                continue;
            visit(group.toString());
        }
    }
}

} // namespace

// Makes TROPHY1 to TROPHY20 in number order.
CorTrophyManager::CorTrophyManager() : iTask("CorTrophyManager")
{
    setLuaClass("CorTrophyManager");
    for (int n = 1; n <= TROPHIES; ++n)
        m_trophies.push_back(std::make_shared<Trophy>(trophyName(n)));
}

CorTrophyManager::~CorTrophyManager()
{
    Application* app = Application::getInstance();
    // Leaves the application's task manager only when that manager holds it, so a manager that was
    // never added is not removed.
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
    // The bound object is ignored: the goal depends only on the number and the game data.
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
    // An unknown number returns here, before the trophy 20 check.
    if (!hasTrophy(n))
        return;
    const std::shared_ptr<Trophy> trophy = findTrophy(trophyName(n));
    // A trophy already awarded shows and records nothing again, but the check of the last trophy
    // below still runs.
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
    // Numbers 1 to 5 and 14 fall to the default of 0; their awards follow their own rules in
    // checkTrophyGoal.
    switch (n) {
    case 6: return 10000;
    case 7: {
        int upgrades = 0;
        forEachShopUpgrade([&upgrades](const utf8string&) { ++upgrades; });
        // The 3 matches the three levels of "rest1_mirelitem" that checkTrophyGoal adds; with four
        // upgrade entries the goal is 3 + 4 = 7.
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
        // Two per entry of each room: rooms with 3 and 2 entries give 10.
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
    // Any award request for trophies 1 to 5 checks all five, not only n. With episode 3 and shift
    // 4 unlocked, trophies 1 and 2 are awarded; with shift 11 of episode 3, trophy 3 is awarded as
    // well. These trophies always report 0.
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
    // Burnt products count only in a run that beats its three-star score.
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
        // Any other selection, including none, adds 0.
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
    // Whole thousands of metres, so the goal of 15 needs 15000 metres.
    case 13: value = numberToInt(stats.travelProgress()) / 1000; break;
    case 14: value = stats.tablesWithCustomerWaitingCleaned; break;
    case 15: value = stats.comboCheckoutChain; break;
    case 16: value = stats.timesRegisterUsed; break;
    case 17: {
        CorLevel* level = dynamic_cast<CorLevel*>(Level::getLevelPtr());
        // Without a running CorLevel, or with a score not above its three-star score, the value is
        // 0 and no award can follow.
        levelCondition = level && level->getScore().target > level->star3Score;
        value = levelCondition ? stats.nrProductsBurned : 0;
        break;
    }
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
        // Trophy 14 replaces the goal with a single cleaned table, and trophy 17 also needs the
        // level condition.
        if (n == 7)
            reached = reached && !isAwarded(7);
        else if (n == 14)
            reached = value >= 1;
        else if (n == 17)
            reached = reached && levelCondition;
        if (reached)
            awardTrophy(n, true);
    }
    // Callers get no progress for trophy 15, though its award above used the chain's length.
    if (n == 15)
        return 0;
    return value;
}

// ---- award popup --------------------------------------------------------------------------------------------

namespace {

utf8string contentText(const utf8string& key)
{
    Application* app = Application::getInstance();
    DataManager* data = app ? app->getDataManager() : nullptr;
    // Empty text without an application or a data manager.
    return data ? data->getText(key) : utf8string();
}

} // namespace

utf8string fillTrophyDescription(const utf8string& text, int goal, int count)
{
    // The goal and the count are grouped with the symbol read from the grouping text.
    const utf8string grouping = getText(GROUPING_SYMBOL_TEXT);
    utf8string filled = text;
    filled.replaceAll("%g", toGroupedString(goal, grouping));
    filled.replaceAll("%s", toGroupedString(count, grouping));
    return filled;
}

std::shared_ptr<ModifierLocationLine> CorTrophyManager::makeSlideX(GameNode* node, float startX, float endX,
                                                                   const CurvePair& curves)
{
    // Passes the curves before the two positions, as makeModifierSlideX takes them.
    return makeModifierSlideX(node, curves, startX, endX);
}

void CorTrophyManager::showAwardPopup(int n, GameNode* parent)
{
    Application* app = Application::getInstance();
    ResourceManager* resources = app ? app->getResourceManager() : nullptr;
    const std::string number = std::to_string(n);
    const std::shared_ptr<Image> panelImage = resources ? resources->getImage("trophy_side:trophy_scene") : nullptr;
    const std::shared_ptr<Image> pictureImage =
        resources ? resources->getImage(utf8string("trophy_" + number + "_popup_dialog:trophy_scene")) : nullptr;
    // Both widths place the slide: without either picture there is no sensible popup.
    if (!parent || !panelImage || !pictureImage) {
        log(utf8string("No award popup for trophy " + number + (parent ? ": its pictures are missing" : ": no game tree")));
        return;
    }

    SmartPtr<Sprite> panel(new Sprite(panelImage, 0.0f, 0.0f));
    panel->setAnchorType(AnchorPoint::TOP_LEFT);
    parent->addChild(panel.get());
    SmartPtr<Sprite> picture(new Sprite(pictureImage, 0.0f, 0.0f));
    picture->setAnchorType(AnchorPoint::TOP_RIGHT);
    panel->addChild(picture.get());
    const float panelWidth = panel->getSize().x;
    const float pictureWidth = picture->getSize().x;

    // resources is not null here, since both images came from it.
    const std::shared_ptr<Font> font = resources->getFont("font_iphone_big:default");
    SmartPtr<Label> title(new Label(40.0f, 144.0f, 0.0f, 0.0f, WRAP_AUTO, font));
    title->setScale({1.2f, 1.2f});
    title->setLayerColor(Color::BLACK, 0);
    title->setLayerColor(Color::WHITE, 1);
    title->setAnchorType(AnchorPoint::TOP_LEFT);
    title->setText(contentText(utf8string("TEXT_TROPHY" + number + "_TITLE")));
    panel->addChild(title.get());

    SmartPtr<Label> description(new Label(40.0f, 196.0f, 0.0f, 0.0f, WRAP_AUTO, font));
    description->setScale({1.0f, 1.0f});
    description->setLayerColor(Color::BLACK, 0);
    description->setLayerAlpha(0.0f, 1);
    description->setAnchorType(AnchorPoint::TOP_LEFT);
    description->setWrapStyle(WRAP_WORD);
    // The width is divided by the label's scale and then narrowed by 60 for the margins: a
    // 400-wide panel at scale 1 wraps at 340.
    description->setMaxWidth(panelWidth / description->getScale().x - 60.0f);
    CorPlayer* profile = currentProfile();
    // Goal and count come from the current profile's manager, whichever manager shows the popup.
    const std::shared_ptr<CorTrophyManager> current = profile ? profile->getTrophyManager() : nullptr;
    const int goal = current ? current->getGoal(n) : 0;
    // Asked without an award, so filling in the text cannot award again or open another popup.
    const int count = current ? current->checkTrophyGoal(n, false) : 0;
    description->setText(
        fillTrophyDescription(contentText(utf8string("TEXT_TROPHY" + number + "_DESCRIPTION_ACHIEVED")), goal, count));
    panel->addChild(description.get());

    panel->setRoundPos(true);
    picture->setRoundPos(true);

    std::shared_ptr<ModifierGroup> group;
    // A group that still has contents is running or waiting, so the new popup joins its end.
    // Otherwise the popup starts a new group in the animation tree; app is not null here, because
    // resources came from it.
    if (popupGroup && popupGroup->hasContents())
        group = popupGroup->atEndGroup(utf8string());
    else if (AnimTree* tree = app->getAnimTree())
        group = tree->addGroup(utf8string());
    if (!group) {
        // Without a group, nothing would move or remove the panel, so it is marked obsolete.
        panel->setObsolete(true);
        return;
    }
    popupGroup = group;
    // Waiting in the queue it stays wholly left of the parent's origin.
    panel->setX(-panelWidth);
    // The panel stops at x = pictureWidth, which leaves room on the left for the picture anchored
    // by its top-right corner at the panel's origin. The final 250 ms delay keeps the group busy,
    // so a popup queued behind it starts after that gap.
    group->add(makeSlideX(panel.get(), -panelWidth, pictureWidth, makeCurvePair(3)))
        ->add(ModifierDelay::makeShared(2000))
        ->add(makeSlideX(panel.get(), pictureWidth, -panelWidth, makeCurvePair(2)))
        ->add(makeModifierObsolete(panel.get()))
        ->add(ModifierDelay::makeShared(250));
}
