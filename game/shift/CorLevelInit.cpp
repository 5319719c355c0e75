// Turning a loaded restaurant level into one ready to play: the star scores of the shift, the
// script's initialisation hooks in their fixed order, groups, upgrades, stocks, hearts, the layers
// and the HUD; then the game starts and the level's telemetry record opens.
#include "game/shift/CorLevel.h"

#include "engine/app/Application.h"
#include "engine/app/DataGatherer.h"
#include "engine/app/Formatting.h"
#include "engine/app/Log.h"
#include "engine/app/PlayerManager.h"
#include "engine/scene/Sprite.h"
#include "engine/script/LuaBinding.h"
#include "engine/widgets/Label.h"
#include "game/feedback/EventBar.h"
#include "game/level/Event.h"
#include "game/level/Layer.h"
#include "game/objects/Object.h"
#include "game/progress/CorPlayer.h"
#include "game/shell/CorApp.h"

#include <algorithm>

using namespace NX2;

namespace {

// Without an application or a player manager nothing is saved.
void savePlayers()
{
    Application* app = Application::getInstance();
    if (PlayerManager* players = app ? app->getPlayerManager() : nullptr)
        players->save();
}

// Lua's own conversion: numeric text counts, anything else is 0.
int32_t starValue(const LuaVar& value)
{
    return luabind::toInt(value.toNumber());
}

// The script hook with the level as its only argument, when the field holds a function.
void callIfFunction(const LuaVar& table, const char* name, const LuaVar& argument)
{
    const LuaVar hook = table[name].toLuaVar();
    if (hook.isFunction())
        hook.call(argument);
}

// A hook every level and event is expected to give, called as a method of its table. One that
// is missing or cannot be called is named in the log and passed over.
void callExpectedHook(const LuaVar& table, const char* owner, const char* name)
{
    const LuaVar hook = table[name].toLuaVar();
    if (hook.isCallable())
        hook.call(table);
    else
        logf("%s: the hook \"%s\" is not a function (%s)\n", owner, name, hook.typeName().c_str());
}


} // namespace

void CorLevel::initializeLevel()
{
    // Only the states from SHIFT_NOT_STARTED through SHIFT_CHOICES are handled; any other state
    // returns before anything changes.
    if (shiftState < SHIFT_NOT_STARTED || shiftState > SHIFT_CHOICES)
        return;
    // This holds a reference to the level while the script hooks below run.
    const SmartPtr<CorLevel> self(this);
    CorPlayer* player = CorApp::getCurrentPlayer();
    // The upgrade choices are committed and the profile is saved before applyChoices reads them.
    if (shiftState == SHIFT_CHOICES) {
        if (player)
            player->commitUpgradeChoices();
        savePlayers();
    }
    applyChoices();
    clearShopPreviews(true);

    // Levels that are not game-play levels keep zeros here, which hides the star indicators
    // further down.
    star1Score = star2Score = star3Score = 0;
    maxHearts = 0;
    int32_t shift = 0;
    if (isGamePlayLevel) {
        // These values are used when no score table is found for the episode and shift.
        star1Score = 1;
        star2Score = 2;
        star3Score = 3;
        if (player) {
            shift = player->getCurrentShift();
            Application* app = Application::getInstance();
            const LuaVar scores = app ? app->getLuaGlobal("storyStarScores") : LuaVar();
            const LuaVar episodeScores = scores.isTable() ? scores[player->getEpisode()].toLuaVar() : LuaVar();
            const LuaVar stars = episodeScores.isTable() ? episodeScores[shift].toLuaVar() : LuaVar();
            if (stars.isTable()) {
                // A named field wins when it is truthy; otherwise the position is used. For
                // example, {target = 500, 600, 900, 1200} gives 500, 900 and 1200.
                auto pick = [&stars](const char* name, int position) {
                    const LuaVar named = stars[name].toLuaVar();
                    return starValue(named.isTrue() ? named : stars[position].toLuaVar());
                };
                star1Score = pick("target", 1);
                star2Score = pick("expert", 2);
                star3Score = pick("mega", 3);
                const int32_t shown[3] = {star1Score, star2Score, star3Score};
                for (int i = 0; i < 3; ++i) {
                    if (Label* label = starScoreLabels[i].get())
                        label->setText(formatString("%d", shown[i]));
                }
            }
        }
        // The difficulty values override the table, with the current score as each one's default.
        star1Score = getDifficultyValueInt("star1Score", star1Score, nullptr);
        star2Score = getDifficultyValueInt("star2Score", star2Score, nullptr);
        star3Score = getDifficultyValueInt("star3Score", star3Score, nullptr);
        // The labels show the scores the shift is played for, difficulty values included.
        showStarScores();
        // The maximum score is raised to at least 110% of the three-star score. For example, 1200
        // raises it to 1320.
        maximumScore = std::max(maximumScore, static_cast<int32_t>(static_cast<float>(star3Score) * 1.1f));
        calcLevelDuration();
        updateStarProgress();
        updateClock();
    }

    // The script hooks run in this fixed order. Groups are formed before the shop upgrades, and
    // the queues and products are set up after the multipliers.
    callIfFunction(luaTable, "defaultOnInitialized", luaTable);
    callIfFunction(luaTable, "initializeLevel", luaTable);
    ObjectController::formGroups(this, luaTable["controllers"].toLuaVar());
    if (isGamePlayLevel)
        applyShopUpgrades();
    callIfFunction(luaTable, "initializeMultipliersAndAdders", luaTable);
    layoutDeskQueues();
    buildPossibleProducts();

    callExpectedHook(luaTable, "level", "onLevelInitialized");
    const std::shared_ptr<Event> event = getEventPtr();
    if (event)
        callExpectedHook(event->getLuaTable(), "level event", "onInitialized");

    const LuaVar stocks = luaTable["initialStocks"].toLuaVar();
    if (stocks.isTrue()) {
        // Each key names an object and each value its stock. Unknown names are skipped, and a
        // value that is not numeric gives 0.
        for (const auto& entry : stocks) {
            if (Object* object = findObject(entry.key.toString()))
                object->setStock(starValue(entry.value));
        }
    }

    // The markers are touched only when all four nodes exist. They show only when every star score
    // and the maximum score are nonzero.
    if (scoreBar && starIndicators[0] && starIndicators[1] && starIndicators[2]) {
        const bool shown = star1Score != 0 && star2Score != 0 && star3Score != 0 && maximumScore != 0;
        for (const SmartPtr<Sprite>& marker : starIndicators)
            marker->setVisible(shown);
    }

    callExpectedHook(luaTable, "level", "onProductsInitialized");
    if (event) {
        const LuaVar eventTable = event->getLuaTable();
        // Unlike the level's hook, a missing event hook here is passed over without a log line.
        const LuaVar hook = eventTable["onProductsInitialized"].toLuaVar();
        if (hook.isCallable())
            hook.call(eventTable);
    }

    if (eventBar) {
        // The event bar shows only when the level has an event, and it starts fully transparent.
        eventBar->setVisible(event != nullptr);
        eventBar->setAlpha(0.0f);
    }
    if (isGamePlayLevel)
        initializeHearts();

    if (GameNode* gui = getGuiLayer())
        gui->setVisible(true);
    if (GameNode* choice = getChoiceLayer())
        choice->setVisible(false);
    if (GameNode* shop = getShopLayer())
        shop->setVisible(false);
    // The layout runs before the game starts, once the layers' visibility is settled.
    buildGui();
    startGame();

    Application* app = Application::getInstance();
    DataGatherer* gatherer = app ? app->getDataGatherer() : nullptr;
    if (!gatherer)
        return;
    // The record is kept on the level even when it is not a table; the fields are filled only when
    // it is a table and a player exists.
    LuaVar record = gatherer->openSession("level", this);
    sessionRecord = record;
    if (record.isTable() && player) {
        record["episode"] = player->getEpisode();
        record["Shift"] = player->getCurrentShift();
        record["SubLevel"] = player->getLevel();
        record["GamePlay"] = isGamePlayLevel;
        record["UnlockedRoom"] = player->getUnlockedEpisode();
        record["UnlockedShift"] = player->getUnlockedShift();
    }
    gatherer->requestUpdate();
}

void CorLevel::initializeHearts()
{
    // If maxHearts is missing or not numeric, it becomes 0, so both values below clamp to 0.
    maxHearts = starValue(luaTable["maxHearts"].toLuaVar());
    hearts.min = 0;
    hearts.max = maxHearts;
    hearts.clamped = true;
    // For example, with maxHearts 5, a target of 7 becomes 5 and a value of -1 becomes 0.
    auto fit = [this](int32_t value) { return value <= 0 ? 0 : std::min(value, maxHearts); };
    hearts.target = fit(hearts.target);
    hearts.value = fit(hearts.value);
    checkGoldenHeart();
}
