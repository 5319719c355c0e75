/*
 * Builds the calendar's day cards from script data and the player's record. readStarGoals,
 * dayPinKey and scoreFraction are free helpers. DayCardDialog holds the episode and shift that the
 * calendar sets, plus the shared pin, header and play steps. The two subclasses fill their layouts
 * in onShown, after the base show step and fadeIn. Layout nodes are fetched through required,
 * which logs each absent node and lets the build go on without it.
 */
#include "game/dialogs/DayCards.h"

#include "engine/script/LuaVar.h"
#include "engine/app/Application.h"
#include "engine/app/Formatting.h"
#include "engine/app/Log.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneTransition.h"
#include "engine/scene/Sprite.h"
#include "engine/script/DataManager.h"
#include "engine/widgets/Label.h"
#include "game/progress/CorPlayer.h"
#include "game/progress/ShiftStatistics.h"
#include "game/shell/CorApp.h"

using namespace NX2;

namespace {

// A field of a table value without making anything on the way; nil for anything else.
LuaVar fieldOf(const LuaVar& table, int key)
{
    // A non-table, nil included, gives nil, so calls can be chained: fieldOf(fieldOf(x, e), s) is
    // nil whenever either level is missing.
    if (!table.isTable())
        return LuaVar();
    return table[key].toLuaVar();
}

utf8string contentText(const char* key)
{
    Application* app = Application::getInstance();
    DataManager* data = app ? app->getDataManager() : nullptr;
    // A missing application or data manager gives an empty text.
    return data ? data->getText(key) : utf8string();
}

} // namespace

StarGoals readStarGoals(int episode, int shift)
{
    StarGoals goals;
    Application* app = Application::getInstance();
    LuaState* lua = app ? app->getLuaState() : nullptr;
    // With no Lua state, all three goals stay at 0.
    if (!lua)
        return goals;
    const LuaVar scores = app->getLuaGlobal("storyStarScores").toLuaVar();
    const LuaVar day = fieldOf(fieldOf(scores, episode), shift);
    if (!day.isTable())
        return goals;
    const auto goal = [&](const char* name, int position) {
        const LuaVar byName = day[name].toLuaVar();
        // A named field is used when it is true; otherwise its position is read. A day of {1000,
        // 2000, 3000} gives target 1000, expert 2000 and mega 3000.
        return (byName.isTrue() ? byName : day[position].toLuaVar()).toInt();
    };
    goals.target = goal("target", 1);
    goals.expert = goal("expert", 2);
    goals.mega = goal("mega", 3);
    return goals;
}

utf8string dayPinKey(int episode, int shift)
{
    // Days count on across episodes in tens: episode 2, shift 3 gives day 13 and the key
    // "d13_pin:calendar".
    const int day = shift + 10 * (episode - 1);
    utf8string key = formatString("d%02d_pin:calendar", day);
    Application* app = Application::getInstance();
    ResourceManager* resources = app ? app->getResourceManager() : nullptr;
    // Without a resource manager, or when that key is not listed, the previous day's pin is used
    // (d12 in the example) without checking that it exists.
    if (!resources || !resources->findResource(key))
        key = formatString("d%02d_pin:calendar", day - 1);
    return key;
}

float scoreFraction(int32_t a, int32_t b, int32_t v)
{
    // Computed in 64 bits so that b - a cannot overflow int32 for extreme goals.
    const int64_t range = static_cast<int64_t>(b) - a;
    if (range == 0)
        return 1.0f;
    // a = 1000 and b = 3000 with v = 2000 give 0.5; v = 500 gives -0.25 and v = 4000 gives 1.5.
    return static_cast<float>(static_cast<int64_t>(v) - a) / static_cast<float>(range);
}

// ---- both cards --------------------------------------------------------------------------------

template <typename T>
T* DayCardDialog::required(const char* name) const
{
    T* node = findChild<T>(name);
    if (!node)
        log(utf8string("Day card: the layout has no \"") + name + "\"\n");
    return node;
}

void DayCardDialog::showPin()
{
    Sprite* day = required<Sprite>("day");
    if (!day)
        return;
    Application* app = Application::getInstance();
    ResourceManager* resources = app ? app->getResourceManager() : nullptr;
    // A null image is set when there is no resource manager.
    day->setImage(resources ? resources->getImage(dayPinKey(episode, shift)) : nullptr);
}

void DayCardDialog::showHeader(const char* textKey)
{
    if (Label* header = required<Label>("header"))
        header->setText(formatContentText(contentText(textKey), {NX2::toString(episode), NX2::toString(shift)}, 'd'));
}

void DayCardDialog::onPlay()
{
    // The player's level is set before any scene work and stays set even when there is no scene
    // manager.
    if (CorPlayer* player = CorApp::getCurrentPlayer())
        player->setCurrentLevel(episode, shift, 1);
    SceneManager* manager = getSceneManager();
    if (!manager)
        return;
    manager->setTransition("defaultTransition");
    // When creation fails, nothing becomes pending and the card stays open.
    if (const SmartPtr<Scene> game = manager->createSceneByName("game", utf8string()))
        manager->setPendingScene(game);
    else
        log("Day card: the scene \"game\" cannot be made\n");
}

// ---- the start card ----------------------------------------------------------------------------

DialogLevelStart::DialogLevelStart()
{
    setLuaClass("DialogLevelStart");
}

void DialogLevelStart::registerClass(LuaState* state)
{
    registerLuaClass(state, "DialogLevelStart", "CorDialog", &CorDialog::registerClass, nullptr);
}

void DialogLevelStart::onShown()
{
    CorDialog::onShown();
    // fadeIn runs before the build, so input stays off while the labels fill and the fade runs.
    fadeIn();
    showPin();
    const StarGoals goals = readStarGoals(episode, shift);
    // The goals are shown with the content's grouping text between digit groups.
    const utf8string grouping = getText(GROUPING_SYMBOL_TEXT);
    const std::pair<const char*, int32_t> labels[] = {
        {"star1", goals.target}, {"star2", goals.expert}, {"star3", goals.mega}};
    for (const auto& [name, goal] : labels)
        if (Label* label = required<Label>(name))
            label->setText(toGroupedString(goal, grouping));
    showHeader("TEXT_DAY_START_HEADER");
    bindButton("play", &DialogLevelStart::onPlay);
    bindButton("close", &DialogLevelStart::close);
}

// ---- the restart card --------------------------------------------------------------------------

DialogLevelRestart::DialogLevelRestart()
{
    setLuaClass("DialogLevelRestart");
}

void DialogLevelRestart::registerClass(LuaState* state)
{
    registerLuaClass(state, "DialogLevelRestart", "CorDialog", &CorDialog::registerClass, nullptr);
}

void DialogLevelRestart::onShown()
{
    CorDialog::onShown();
    fadeIn();
    const StarGoals goals = readStarGoals(episode, shift);
    showPin();
    CorPlayer* player = CorApp::getCurrentPlayer();
    if (Label* bank = required<Label>("bank"))
        bank->setText("$" + NX2::toString(player ? player->getMoney() : 0));

    // A day outside the story has no record: it shows as never played.
    ShiftStatistics empty;
    empty.highestScore = 0;
    empty.completedLevel = 0;
    // A day with no record gets a null here, and the zeroed fallback is read instead.
    const ShiftStatistics* found = player ? player->getShiftStatistics(episode, shift) : nullptr;
    const ShiftStatistics& record = found ? *found : empty;
    const int32_t best = record.highestScore;
    const std::pair<const char*, int32_t> counts[] = {{"score", best}, {"served", record.ncs}, {"lost", record.ncl}};
    for (const auto& [name, value] : counts)
        if (Label* label = required<Label>(name))
            label->setText(NX2::toString(value));

    Sprite* star1 = required<Sprite>("1star");
    Sprite* star2 = required<Sprite>("2star");
    Sprite* star3 = required<Sprite>("3star");
    // A star gets frame 0 for each goal that the best score misses. star1 is reset only when best
    // is also below expert. With goals 1000, 2000 and 3000 and a best of 1500, stars 3 and 2 drop
    // to frame 0 and star 1 keeps its frame.
    if (best < goals.mega && star3)
        star3->setFrame(0);
    if (best < goals.expert) {
        if (star2)
            star2->setFrame(0);
        if (best < goals.target && star1)
            star1->setFrame(0);
    }
    // The mouse sprite is looked up only when the record says it was found, so a layout without it
    // logs nothing otherwise.
    if (record.foundMouse)
        if (Sprite* mouse = required<Sprite>("mouse"))
            mouse->setFrame(1);
    showHeader("TEXT_DAY_RESTART_HEADER");
    // The record's completedLevel picks which segment of the bar the best score fills.
    showBar(goals, best, record.completedLevel);
    const std::pair<const char*, int32_t> values[] = {
        {"1star_value", goals.target}, {"2star_value", goals.expert}, {"3star_value", goals.mega}};
    for (const auto& [name, value] : values)
        if (Label* label = required<Label>(name))
            label->setText(NX2::toString(value));
    bindButton("play", &DialogLevelRestart::onPlay);
    bindButton("close", &DialogLevelRestart::close);
}

void DialogLevelRestart::showBar(const StarGoals& goals, int32_t best, int32_t stars)
{
    Sprite* bar = required<Sprite>("bar");
    Sprite* star1 = required<Sprite>("1star");
    Sprite* star2 = required<Sprite>("2star");
    Sprite* star3 = required<Sprite>("3star");
    // If any of these nodes is missing, the bar is left unclipped.
    if (!bar || !star1 || !star2 || !star3)
        return;
    const float xb = bar->getX();
    const float x1 = star1->getX();
    const float x2 = star2->getX();
    const float x3 = star3->getX();
    float p;
    // Each completed count picks the segment between two consecutive markers, filled by how far
    // best lies between the matching goals. With stars 1, goals 1000 and 2000 and a best of 1500,
    // p lands halfway from x1 to x2.
    if (stars < 1) {
        p = xb + (x1 - xb) * scoreFraction(0, goals.target, best);
    } else if (stars == 1) {
        p = x1 + (x2 - x1) * scoreFraction(goals.target, goals.expert, best);
    } else if (stars == 2) {
        p = x2 + (x3 - x2) * scoreFraction(goals.expert, goals.mega, best);
    } else {
        // Past two stars, the last segment runs to 10% beyond mega: a mega of 3000 makes 3300 the
        // score that reaches the bar's right edge.
        const int32_t beyond = numberToInt(static_cast<float>(goals.mega) * 1.1f);
        p = x3 + (bar->getRight() - x3) * scoreFraction(goals.mega, beyond, best);
    }
    // p is not clamped, so a best outside its segment's goals puts the visible edge before or
    // beyond that segment.
    bar->setClipRectangle(Rectangle_t<float>(0.0f, bar->getY(), p, bar->getBounds().height));
}
