// The level as scripts see it: its script names, bound in one fixed order after the input
// listener's, and the operations that only scripts reach.
#include "game/level/Level.h"

#include "engine/app/Application.h"
#include "engine/app/Random.h"
#include "engine/media/SoundManager.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/resources/Mask.h"
#include "engine/resources/ResourceManager.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/LuaObjectList.h"
#include "engine/script/LuaState.h"
#include "game/level/Event.h"
#include "game/level/Layer.h"
#include "game/level/TriggerSystem.h"
#include "game/objects/Character.h"
#include "game/objects/Desk.h"
#include "game/objects/Object.h"
#include "game/restaurant/Station.h"
#include "game/tasks/Target.h"

#include <lua.hpp>

using namespace NX2;

namespace {

// Upper bound on random probes in getPointInMask. A mask whose set bits are sparse or absent
// yields nil after this many misses instead of sampling without end.
constexpr int POINT_IN_MASK_PROBES = 1000;

// The application's one sound manager, null without sound.
SoundManager* soundManager()
{
    // Pause and fade code reach the singleton only through here, and each caller checks the result
    // for null before using it.
    return SoundManager::getInstance();
}

// The target's position as {x, y} in the application's script state.
LuaVar targetToWorldPos(const LuaVar& value)
{
    // Target::fromScript converts the script value before the state check, so a valid target still
    // yields nil when the main state has no Lua state behind it.
    const Point_t<float> position = Target::fromScript(value).getPosition();
    LuaState* state = LuaState::getMain();
    if (!state || !state->getLuaState())
        return LuaVar();
    // A fresh table in the main state with the float coordinates widened to double; e.g. a target
    // at (12.5, 40) gives {x = 12.5, y = 40}.
    LuaVar table = state->getGlobals().newTable();
    table["x"] = static_cast<double>(position.x);
    table["y"] = static_cast<double>(position.y);
    return table;
}

} // namespace

// Fills the class table with getters, then setters, then the guard list, then methods. The
// read-write names are isGamePlayLevel, selectedObject, music, musicMood and quickFade.
// timerActive, allowSkipButton and gridPathTuringPenalty have setters and no getters. The
// remaining sixteen getters are exactly the names in the guard list.
void Level::exportToLua(LuaVar& classTable)
{
    // The listener's names go into the same class table first, and the level's own bindings are
    // then added on that table.
    iInputListener::exportToLua(classTable);
    LuaBinder binder(classTable);

    binder.propertyGetter("gameLayer", [](Level* level) { return level->getGameLayer(); });
    binder.propertyGetter("event", [](Level* level) { return level->getEvent(); });
    binder.propertyGetter("isGamePlayLevel", [](Level* level) { return level->isGamePlayLevel; });
    binder.propertyGetter("selectedObject", [](Level* level) { return level->getSelectedObject(); });
    binder.propertyGetter("elapsedTime", [](Level* level) { return level->elapsedTime; });
    binder.propertyGetter("levelDuration", [](Level* level) { return level->levelDuration; });
    binder.propertyGetter("elapsedTimeFraction", [](Level* level) { return level->getElapsedTimeFraction(); });
    binder.propertyGetter("music", [](Level* level) { return level->music; });
    binder.propertyGetter("musicMood", [](Level* level) { return level->musicMood; });
    binder.propertyGetter("quickFade", [](Level* level) { return level->quickFade; });
    binder.propertyGetter("systemLayer", [](Level* level) { return level->getSystemLayer(); });
    binder.propertyGetter("topLayer", [](Level* level) { return level->getTopLayer(); });
    binder.propertyGetter("shopLayer", [](Level* level) { return level->getShopLayer(); });
    binder.propertyGetter("fadeLayer", [](Level* level) { return level->getFadeLayer(); });
    binder.propertyGetter("needsToAddLevelTime", [](Level* level) { return level->needsToAddLevelTime(); });
    binder.propertyGetter("isPlaying", [](Level* level) { return level->isPlaying(); });
    binder.propertyGetter("defaultSection", [](Level* level) { return level->getDefaultSection(); });
    binder.propertyGetter("iconSection", [](Level* level) { return level->getIconSection(); });
    binder.propertyGetter("mouseOverObject", [](Level* level) { return level->getMouseOverObject(); });
    binder.propertyGetter("triggerSystem", [](Level* level) { return level->getTriggerSystem(); });
    // Scripts read the suspended state under this name; incPaused and decPaused change it through
    // switchPausing.
    binder.propertyGetter("isPaused", [](Level* level) { return level->isSuspended(); });

    binder.propertySetter("isGamePlayLevel", [](Level* level, bool on) { level->isGamePlayLevel = on; });
    binder.propertySetter("selectedObject", [](Level* level, Object* object) { level->setSelectedObject(object); });
    binder.propertySetter("music", [](Level* level, utf8string key) { level->music = key; });
    binder.propertySetter("musicMood", [](Level* level, utf8string mood) { level->musicMood = mood; });
    binder.propertySetter("quickFade", [](Level* level, bool on) { level->quickFade = on; });
    binder.propertySetter("timerActive", [](Level* level, bool on) { level->timerActive = on; });
    binder.propertySetter("allowSkipButton", [](Level* level, bool on) { level->allowSkipButton = on; });
    // Scripts must use this exact key to reach setGridPathTurningPenalty.
    binder.propertySetter("gridPathTuringPenalty",
        [](Level* level, int32_t penalty) { level->setGridPathTurningPenalty(penalty); });
    // An assignment to a read-only name would otherwise land in the object's own table and hide
    // the getter from then on.
    binder.guard({"gameLayer", "event", "elapsedTime", "levelDuration", "elapsedTimeFraction", "systemLayer",
                  "topLayer", "shopLayer", "fadeLayer", "needsToAddLevelTime", "isPlaying", "defaultSection",
                  "iconSection", "mouseOverObject", "triggerSystem", "isPaused"});

    // Accepts either a mood string or a table; Level::setMusicAndMood below lists the forms.
    binder.method("setMusicAndMood", [](Level* level, LuaVar value) { level->setMusicAndMood(value); });
    // The lambda ignores its level and calls fadeMusic with no object, so the fade acts only on
    // the sound manager.
    binder.method("fadeMusic", [](Level*, LuaVar value) { fadeMusic(value); });
    binder.method("pauseMusic", [](Level* level, bool paused) { level->pauseMusic(paused); });
    // Calls must be paired: the level stays paused while the count is above zero.
    binder.method("incPaused", [](Level* level) { level->incPaused(); });
    binder.method("decPaused", [](Level* level) { level->decPaused(); });
    binder.method("onMouseDown", [](Level* level, Object* object) { return level->onMouseDown(object); });
    binder.method("onMouseUp", [](Level* level, Object* object) { return level->onMouseUp(object); });
    binder.method("onClick", [](Level* level, Object* object) { return level->onClick(object); });
    binder.method("onObjectDrop",
        [](Level* level, Object* object, Object* target) { return level->onObjectDrop(object, target); });
    binder.method("onMessageClick", [](Level* level, utf8string name, utf8string value, Object* object) {
        return level->onMessageClick(name, value, object);
    });
    binder.method("handleTrigger",
        [](Level* level, utf8string name, LuaVar value) { return level->handleTrigger(name, value); });
    binder.method("resetSelectedObject", [](Level* level) { level->resetSelectedObject(); });
    binder.method("cancelSelectedObject", [](Level* level) { level->cancelSelectedObject(); });
    binder.method("addShowObjectKeyword", [](Level* level, utf8string keyword) { level->addShowObjectKeyword(keyword); });
    binder.method("getObject", [](Level* level, utf8string name) { return level->findObject(name); });
    binder.method("getStation", [](Level* level, utf8string name) { return level->findStation(name); });
    binder.method("getSpriteExt", [](Level* level, utf8string name) { return level->findSpriteExt(name); });
    binder.method("getCharacter", [](Level* level, utf8string name) { return level->findCharacter(name); });
    binder.method("getDesk", [](Level* level, utf8string name) { return level->findDesk(name); });
    binder.method("add", [](Level* level, LuaVar description) { return level->add(description); });
    binder.method("startStory", [](Level* level, bool first, bool second) { level->startStory(first, second); });
    binder.method("endStory", [](Level* level, bool flag) { level->endStory(flag); });
    binder.method("getPointInMask", [](Level* level, utf8string name) { return level->getPointInMask(name); });
    // Each call starts from an empty list, and collectGameLayerCharacters clears it again, so the
    // returned table never holds entries from an earlier call.
    binder.method("getCharacters", [](Level* level) {
        NXVector<Character*> characters;
        level->collectGameLayerCharacters(characters);
        return tablesOf(level->getLuaTable(), characters);
    });
    binder.method("getObjects", [](Level* level) {
        NXVector<Object*> objects;
        level->collectGameLayerObjects(objects);
        return tablesOf(level->getLuaTable(), objects);
    });
    // Both ends pass through Target::fromScript, so scripts may give any form it accepts.
    binder.method("canWalkFromTo", [](Level* level, LuaVar from, LuaVar to) {
        return level->canWalkFromTo(Target::fromScript(from), Target::fromScript(to));
    });
    binder.method("canWalkTo", [](Level* level, LuaVar to) { return level->canWalkTo(Target::fromScript(to)); });
    binder.method("calcValue", [](Level* level, LuaVar value) { return calcValue(level, value); });
    binder.method("calcValueI", [](Level* level, LuaVar value) { return calcValueI(level, value); });
    // Bound as a plain function: the result is built in the main script state, not in the level's
    // table.
    binder.method("targetToWorldPos", &targetToWorldPos);
    binder.method("hasResource",
        [](Level* level, utf8string name, utf8string section) { return level->hasResource(name, section); });
}

// ---- selection -----------------------------------------------------------------------------------

void Level::setSelectedObject(Object* object)
{
    // Stores the pointer only. Unlike resetSelectedObject and cancelSelectedObject, it leaves the
    // controller's selected and clickable flags as they are.
    m_selectedObject = object;
}

namespace {

// Deselects every member of the selected group, optionally makes the group clickable again, and
// only then lets the selection go.
void endSelection(SmartPtr<Object>& selection, bool makeClickable)
{
    // The local copy keeps the object alive while its controller is changed and the member is
    // cleared.
    const SmartPtr<Object> selected = selection;
    if (!selected)
        return;
    // The controller is used without a null check, so any selected object must have one.
    const std::shared_ptr<ObjectController> group = selected->getObjectController();
    group->setSelected(false);
    if (makeClickable)
        group->setClickable(true);
    // The member is cleared only after the controller flags are set.
    selection.reset();
}

} // namespace

void Level::resetSelectedObject()
{
    // Ends the selection and leaves the group's clickability unchanged.
    endSelection(m_selectedObject, false);
}

void Level::cancelSelectedObject()
{
    // Ends the selection and makes the group clickable again.
    endSelection(m_selectedObject, true);
}

// ---- pause and music -----------------------------------------------------------------------------

namespace {

// Applies one pause state in a fixed order: the level's suspended flag, then all sound channels,
// then the level's own animation root when it has one.
void switchPausing(Level& level, bool on)
{
    level.setSuspended(on);
    // Without sound the level still pauses; only the channels' step is left out.
    if (SoundManager* sound = soundManager())
        sound->setAllPaused(on);
    if (const std::shared_ptr<ModifierGroup>& root = level.getOwnAnimationRoot())
        root->setPaused(on);
}

} // namespace

void Level::incPaused()
{
    // Every increment pauses again, even when the level is already paused; the count only records
    // nesting.
    ++m_pauseCount;
    switchPausing(*this, true);
}

void Level::decPaused()
{
    --m_pauseCount;
    // The level resumes only when the count reaches zero or below; e.g. two incPaused calls and
    // one decPaused call leave the count at 1 and the level paused.
    switchPausing(*this, m_pauseCount > 0);
}

// A string sets the mood only. A table sets music from music or element 1, and mood from mood or
// element 2. It sets quickFade from quickFade, element 2 or element 3, whichever is first of the
// right type. E.g. {"theme", true} sets music to "theme", keeps the mood, and sets quickFade to
// true because element 2 is a boolean.
void Level::setMusicAndMood(const LuaVar& value)
{
    if (value.isString()) {
        musicMood = value.toString();
        return;
    }
    if (!value.isTable())
        return;
    // Each setting takes its first candidate of the right type; none of it leaves the old value.
    auto firstText = [](std::initializer_list<LuaVar> candidates, utf8string& out) {
        for (const LuaVar& candidate : candidates) {
            if (candidate.isString()) {
                out = candidate.toString();
                return;
            }
        }
    };
    firstText({value["music"].toLuaVar(), value.at(1)}, music);
    firstText({value["mood"].toLuaVar(), value.at(2)}, musicMood);
    for (const LuaVar& candidate : {value["quickFade"].toLuaVar(), value.at(2), value.at(3)}) {
        if (candidate.isBoolean()) {
            quickFade = candidate.toBool();
            break;
        }
    }
}

void Level::fadeMusic(const LuaVar& value)
{
    // Defaults: fade to silence over 1000 ms, used for any value that is not a table.
    float volume = 0.0f;
    int32_t duration = 1000;
    if (value.isTable()) {
        // Positional elements win over named keys; e.g. {0.5, volume = 1} fades to 0.5 over the
        // default 1000 ms.
        if (const LuaVar first = value.at(1); first.isNumber())
            volume = first.toFloat();
        else if (const LuaVar named = value["volume"].toLuaVar(); named.isNumber())
            volume = named.toFloat();
        if (const LuaVar second = value.at(2); second.isNumber())
            duration = luabind::toInt(second.toNumber());
        else if (const LuaVar named = value["duration"].toLuaVar(); named.isNumber())
            duration = luabind::toInt(named.toNumber());
    }
    // Without a sound manager the values are read and then dropped.
    if (SoundManager* sound = soundManager())
        sound->setStreamVolumeTimed(volume, duration);
}

// ---- read-only script values ---------------------------------------------------------------------

float Level::getElapsedTimeFraction() const
{
    const float duration = static_cast<float>(levelDuration);
    // A zero duration counts as finished and returns 1 instead of dividing by zero; e.g. 30 of 120
    // gives 0.25. There is no clamping, so overtime gives more than 1.
    return duration == 0.0f ? 1.0f : elapsedTime / duration;
}

utf8string Level::getDefaultSection() const
{
    // Read raw from the level's own table, so a metatable cannot supply the value.
    const LuaVar section = luaTable.isTable() ? luaTable.rawGet("resourceSection") : LuaVar();
    // Booleans become the literal words, so resourceSection = true gives the section "true".
    if (section.isBoolean())
        return section.toBool() ? "true" : "false";
    // Numbers take the script's own text form.
    return section.toString();
}

utf8string Level::getIconSection() const
{
    const utf8string section = getDefaultSection();
    // An empty section stays empty; otherwise e.g. "kitchen" becomes "kitchen_icons".
    return section.empty() ? section : section + "_icons";
}

LuaVar Level::getPointInMask(const utf8string& maskName) const
{
    Application* app = Application::getInstance();
    ResourceManager* resources = app ? app->getResourceManager() : nullptr;
    // Any missing link in the chain leaves mask null, and the check below then returns nil.
    const std::shared_ptr<Mask> mask = resources ? resources->getMask(maskName) : nullptr;
    // A mask of no frames has no first frame to probe.
    if (!mask || mask->getFrames() <= 0 || !luaTable.hasInterpreter())
        return LuaVar();
    const int32_t width = mask->getWidth();
    // The frame height is the total height divided by the frame count, and probes stay inside the
    // first frame; e.g. a 64x256 mask of 4 frames samples rows of a 64-row band.
    const int32_t frameHeight = mask->getHeight() / mask->getFrames();
    // The level's random source, created on first use, so the probes draw from the same source as
    // other level randomness.
    const std::shared_ptr<Random> random = getOrMakeRandom();
    for (int probe = 0; probe < POINT_IN_MASK_PROBES; ++probe) {
        // A zero width or frame height probes index 0 instead of asking nextInt for an empty
        // range.
        const int32_t column = width > 0 ? random->nextInt(0, width) : 0;
        const int32_t row = frameHeight > 0 ? random->nextInt(0, frameHeight) : 0;
        if (mask->bit(column, row)) {
            // The point is in mask pixels of the first frame, not world coordinates, and it is
            // built in the level's script state.
            LuaVar point = luaTable.newTable();
            point["x"] = column;
            point["y"] = row;
            return point;
        }
    }
    // Nil once every probe has missed, even if the mask does have set bits.
    return LuaVar();
}
