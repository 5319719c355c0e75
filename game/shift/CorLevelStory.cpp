// Story mode of the restaurant level: while a story runs the level holds, the HUD fades away and
// the story fade goes to 0; it comes back when the last story ends. Also skipping, the settings
// the level script gives its sprite animations, and the clock exclamation scripts pop in and out.
#include "game/shift/CorLevel.h"

#include "engine/script/LuaVar.h"
#include "engine/app/Application.h"
#include "engine/app/DataGatherer.h"
#include "engine/app/Random.h"
#include "engine/media/Sound.h"
#include "engine/modifiers/ModifierAlpha.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/resources/ResourceManager.h"
#include "engine/script/ClassLookup.h"
#include "engine/script/LuaState.h"
#include "engine/scene/Sprite.h"
#include "engine/widgets/Button.h"
#include "game/feedback/Effects.h"
#include "game/level/Animation.h"
#include "game/progress/CorPlayer.h"
#include "game/shell/CorApp.h"
#include "game/shift/StoryFade.h"
#include "game/tasks/TaskSystem.h"
#include "game/tasks/TasksAnimation.h"
#include "platform/os/Clock.h"

#include <cmath>

#include <lua.hpp>

using namespace NX2;

namespace {

// Reads a script global as an integer. With no application or no Lua state it answers 0, so any
// duration read through it becomes instant.
int32_t globalInt(const char* name)
{
    Application* app = Application::getInstance();
    return app && app->getLuaState() ? app->getLuaGlobal(name).toInt() : 0;
}

void setButtonEnabled(GameNode* node, bool enabled)
{
    // Only buttons are toggled. A null node or any other node type fails the cast and is left
    // alone.
    if (auto* button = dynamic_cast<Button*>(node))
        button->setEnabled(enabled);
}

void cancelAnimationsOn(GameNode* node)
{
    // Drops every running modifier on the node, so the new fade starts from the current alpha
    // instead of competing with an older one.
    if (node)
        node->removeAllModifiers();
}

std::shared_ptr<Modifier> fadeTo(Sprite* sprite, int32_t duration, float alpha)
{
    return makeModifierAlpha(sprite, duration, CurvePair(), alpha);
}

} // namespace

// When a story is already paused, only the base class is called: no start sound, no new fade and
// no change to the HUD, bar or menu button. The fade's length scales with the distance still left:
// with storyFadeDuration 1000 and a current fade of 0.4, the fade to 0 takes 400 ms.
void CorLevel::startStory(bool playSound, bool showBars)
{
    if (isStoryPaused()) {
        Level::startStory(playSound, showBars);
        return;
    }
    if (playSound) {
        Application* app = Application::getInstance();
        ResourceManager* manager = app ? app->getResourceManager() : nullptr;
        if (const std::shared_ptr<Sound> sound = manager ? manager->getSound("SOUND_START_STORY:sound") : nullptr)
            sound->play(false, 1.0f, 0.0f, 1.0f);
    }
    storyStartTime = os::nowMs();

    const float current = getStoryFade();
    // One fade, in the root at most once: a running one is taken out before it starts again.
    storyFade->detach();
    storyFade->restart(current, 0.0f, static_cast<int32_t>(static_cast<float>(globalInt("storyFadeDuration")) * current));
    const std::shared_ptr<ModifierGroup>& root = getOwnAnimationRoot();
    if (root)
        root->add(storyFade);

    if (showBars) {
        Sprite* hud = getGuiHud();
        Sprite* bar = getGuiBar();
        cancelAnimationsOn(hud);
        cancelAnimationsOn(bar);
        // The bar's tag is 0 while a story runs; onStoryEnded sets it back to 1.
        if (bar)
            bar->setTag(0);
        // A story started without sound makes the bars jump straight to their targets with a
        // duration of 0.
        const int32_t duration = playSound ? globalInt("storyBarsDuration") : 0;
        if (root) {
            if (bar)
                root->add(fadeTo(bar, duration, isGuiAtSide ? 1.0f : 0.0f));
            if (hud)
                root->add(fadeTo(hud, duration, 0.0f));
        }
    }
    setButtonEnabled(menuButton.get(), false);
    // The base call comes last, so the isStoryPaused check at the top sees the state from before
    // this story.
    Level::startStory(playSound, showBars);
}

void CorLevel::endStory(bool animateBars)
{
    // The ending work runs only when this call takes the level from paused to not paused. Ending a
    // nested story while an outer one still runs does nothing here.
    const bool wasPaused = isStoryPaused();
    Level::endStory(animateBars);
    if (wasPaused && !isStoryPaused())
        onStoryEnded(animateBars);
}

void CorLevel::onStoryEnded(bool animateBars)
{
    const float current = getStoryFade();
    storyFade->detach();
    // The fade back to 1 is timed on the distance left: a current fade of 0.25 with
    // storyFadeDuration 1000 gives 750 ms.
    storyFade->restart(current, 1.0f,
                       static_cast<int32_t>(static_cast<float>(globalInt("storyFadeDuration")) * (1.0f - current)));
    Sprite* hud = getGuiHud();
    Sprite* bar = getGuiBar();
    cancelAnimationsOn(hud);
    cancelAnimationsOn(bar);
    // Only in this branch are the bar, the HUD and the story fade itself put on the animation
    // root.
    if (!hasShiftFinished() || showGuiBarsAfterShiftFinish) {
        if (bar)
            bar->setTag(1);
        const int32_t duration = animateBars ? globalInt("storyBarsDuration") : 0;
        if (const std::shared_ptr<ModifierGroup>& root = getOwnAnimationRoot()) {
            if (bar)
                root->add(fadeTo(bar, duration, 1.0f));
            if (hud)
                root->add(fadeTo(hud, duration, 1.0f));
            root->add(storyFade);
        }
    }
    // The skip and click-to-continue prompts are hidden and the menu button is re-enabled in every
    // case.
    hideSkip();
    hideClickToContinue();
    setButtonEnabled(menuButton.get(), true);
}

void CorLevel::skipStory()
{
    writeSessionAnalytics("skip");
    Application* app = Application::getInstance();
    if (DataGatherer* gatherer = app ? app->getDataGatherer() : nullptr) {
        LuaVar record = gatherer->setSessionValue("Level_SkipAnimation");
        TaskSystem* tasks = getTaskSystem();
        // The session record gets the level path and the name of the first task animation only
        // when the record is a table and at least one animation exists.
        if (record.isTable() && tasks && !tasks->getAnimations().empty()) {
            const CorPlayer* player = CorApp::getCurrentPlayer();
            record["level"] = player ? player->getLevelScriptPath() : utf8string();
            record["name"] = tasks->getAnimations().front()->getName();
        }
    }
    Level::skipStory();
}

float CorLevel::getStoryFade() const
{
    return storyFade->getValue();
}

float CorLevel::getClockStoryFade() const
{
    // Answers 0 whenever the clock does not show the story fade.
    return showsClockStoryFade() ? getStoryFade() : 0.0f;
}

const LuaVar& CorLevel::currentAnimationDescs() const
{
    // The script table is read once and cached. It is read again only after tableEpoch() moves
    // past the epoch stored at the last read.
    if (!animationDescsRead || animationDescsEpoch != tableEpoch()) {
        animationDescs = luaTable["animationDescs"].toLuaVar();
        // Taken after the read: a look-up that ran script code answers as of its end.
        animationDescsEpoch = tableEpoch();
        animationDescsRead = true;
    }
    return animationDescs;
}

LuaVar CorLevel::animationDescription(const Animation& animation) const
{
    const LuaVar& descs = currentAnimationDescs();
    // Answers an empty LuaVar when the descriptions are not a table or have no entry for this
    // animation's name.
    return descs.isTable() ? descs[animation.animationName].toLuaVar() : LuaVar();
}

utf8string CorLevel::getAnimationSound(const Animation& animation) const
{
    // Read on the script stack: every animation asks at the start of each of its cycles.
    const LuaVar& descs = currentAnimationDescs();
    if (!descs.isTable())
        return utf8string();
    LuaState* state = descs.getState();
    lua_State* L = state->getLuaState();
    // The guard restores the Lua stack on every return, the early ones included.
    LuaStackGuard guard(state);
    descs.push();
    const std::string& name = animation.animationName.str();
    lua_pushlstring(L, name.data(), name.size());
    // Looks up the animation's name in the descriptions table, which sits just below the pushed
    // key at index -2.
    state->getTable(-2);
    if (!lua_istable(L, -1))
        return utf8string();
    lua_pushstring(L, "sound");
    state->getTable(-2);
    size_t length = 0;
    // Only a real Lua string counts as a sound. A number is not converted, so it yields an empty
    // string.
    const char* sound = lua_type(L, -1) == LUA_TSTRING ? lua_tolstring(L, -1, &length) : nullptr;
    return sound ? utf8string(std::string(sound, length)) : utf8string();
}

// holdCycleDuration may be a number, which is rounded to the nearest integer, or a pair {lo, hi}.
// A pair gives lo plus a random fraction of hi minus lo, truncated: lo 200, hi 600 and r 0.5 give
// 400. Without a Random the result is lo. Any other value gives 0.
int32_t CorLevel::getAnimationHoldDuration(const Animation& animation) const
{
    const LuaVar entry = animationDescription(animation);
    if (!entry.isTable())
        return 0;
    const LuaVar hold = entry["holdCycleDuration"].toLuaVar();
    if (hold.isNumber())
        return numberToInt(std::nearbyint(hold.toNumber()));
    if (!hold.isTable())
        return 0;
    const int32_t lo = hold[1].toLuaVar().toInt();
    const int32_t hi = hold[2].toLuaVar().toInt();
    const std::shared_ptr<Random> random = Application::getRandom();
    const float r = random ? random->nextFloat(0.0f, 1.0f) : 0.0f;
    return static_cast<int32_t>(static_cast<float>(lo) + r * static_cast<float>(hi - lo));
}

bool CorLevel::shouldPlayAnimationInStory(const Animation& animation) const
{
    const LuaVar entry = animationDescription(animation);
    // The animation plays unless its entry exists and its shouldPlayInStoryMode field equals
    // false. A missing entry, a missing field or any other value means it plays.
    return !entry.isTable() || !(entry["shouldPlayInStoryMode"].toLuaVar() == false);
}

void CorLevel::incClockExclamation()
{
    // A counter lets several scripts share the exclamation. It pops in only on the first increment
    // from zero.
    if (clockExclamationCount == 0 && clockExclamation) {
        clockExclamation->removeAllModifiers();
        Effects::pop(SmartPtr<GameNode>(clockExclamation.get()), 0, 0, false, true, false, false);
    }
    ++clockExclamationCount;
}

void CorLevel::decClockExclamation()
{
    // It pops out only when the decrement brings the count to exactly zero.
    if (--clockExclamationCount == 0 && clockExclamation) {
        clockExclamation->removeAllModifiers();
        Effects::pop(SmartPtr<GameNode>(clockExclamation.get()), 0, 0, false, false, true, true);
    }
}
