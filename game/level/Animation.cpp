/*
 * Holds how one named animation is played: its cycles, frame time, what happens when it finishes,
 * direction and whether it plays during the story. It fills these from Lua in two ways. setup
 * takes either a bare name or a table. The Lua properties read and write the same fields, turning
 * the finish code to and from its name and the story choice to and from a three-way state.
 */
#include "game/level/Animation.h"

#include "engine/script/LuaBinding.h"

#include <cstring>

using namespace NX2;

namespace {

// whenFinishedCode and whenFinishedName index this table by code, so the names follow the codes'
// order from REWIND to STAY.
const char* const WHEN_FINISHED_NAMES[] = {"rewind", "default", "stay"};

} // namespace

Animation::Animation(const utf8string& name, int32_t cycles, int32_t frameTime, int32_t whenFinished, bool reversed)
    : animationName(name)
    , cycles(cycles)
    , frameTime(frameTime)
    , whenFinished(whenFinished)
    , reversed(reversed)
{
    setLuaClass("Animation");
}

Animation::Animation(const LuaVar& description) : Animation()
{
    setup(description);
}

// Only the settings are copied: both bases are default-built rather than copied, and the Lua class
// is set again.
Animation::Animation(const Animation& other)
    : BaseObject()
    , LuaObject()
    , animationName(other.animationName)
    , cycles(other.cycles)
    , frameTime(other.frameTime)
    , whenFinished(other.whenFinished)
    , reversed(other.reversed)
    , playDuringStory(other.playDuringStory)
{
    setLuaClass("Animation");
}

Animation& Animation::operator=(const Animation& other)
{
    animationName = other.animationName;
    cycles = other.cycles;
    frameTime = other.frameTime;
    whenFinished = other.whenFinished;
    reversed = other.reversed;
    playDuringStory = other.playDuringStory;
    return *this;
}

// Returns the code whose name matches the string exactly, or -1 for a non-string or unknown name;
// every caller here keeps its current code on -1.
int32_t Animation::whenFinishedCode(const LuaVar& value)
{
    const char* text = value.toCString();
    if (!text)
        return -1;
    for (int32_t code = REWIND; code <= STAY; ++code) {
        if (std::strcmp(text, WHEN_FINISHED_NAMES[code]) == 0)
            return code;
    }
    return -1;
}

const char* Animation::whenFinishedName(int32_t code)
{
    return code >= REWIND && code <= STAY ? WHEN_FINISHED_NAMES[code] : "";
}

// ---- class -----------------------------------------------------------------------------------------

void Animation::registerClass(LuaState* state)
{
    registerLuaClass(state, "Animation", "LuaObject", &LuaObject::registerClass, &Animation::exportToLua);
}

void Animation::exportToLua(LuaVar& classTable)
{
    using A = Animation;
    LuaBinder binder(classTable);
    binder.propertyGetter("animation", [](A* a) { return a->animationName; });
    binder.propertyGetter("cycles", [](A* a) { return a->cycles; });
    binder.propertyGetter("frameTime", [](A* a) { return a->frameTime; });
    binder.propertyGetter("whenFinished", [](A* a) { return whenFinishedName(a->whenFinished); });
    binder.propertyGetter("reversed", [](A* a) { return a->reversed; });
    // An undecided choice reads as nil, the other two as true or false.
    binder.propertyGetter("playDuringStory", [](A* a) {
        if (a->playDuringStory == UNDECIDED)
            return LuaVar();
        return LuaVar(a->getLuaTable().getState(), a->playDuringStory == IN_STORY);
    });

    binder.propertySetter("animation", [](A* a, LuaVar name) {
        a->animationName = name.isString() || name.isNumber() ? name.toString() : utf8string();
    });
    binder.propertySetter("cycles", [](A* a, LuaVar cycles) { a->cycles = cycles.isNumber() ? cycles.toInt() : -1; });
    // A number is the frame time itself; the string "calculate" selects CALCULATE_FRAME_TIME, and
    // any other value falls back to SPRITE_FRAME_TIME.
    binder.propertySetter("frameTime", [](A* a, LuaVar ms) {
        if (ms.isNumber())
            a->frameTime = ms.toInt();
        else
            a->frameTime = ms.isString() && ms == "calculate" ? CALCULATE_FRAME_TIME : SPRITE_FRAME_TIME;
    });
    binder.propertySetter("whenFinished", [](A* a, LuaVar name) {
        const int32_t code = whenFinishedCode(name);
        if (code >= 0)
            a->whenFinished = code;
    });
    binder.propertySetter("reversed", [](A* a, bool reversed) { a->reversed = reversed; });
    binder.propertySetter("playDuringStory", [](A* a, LuaVar play) {
        a->playDuringStory = play.isNil() ? UNDECIDED : play.isTrue() ? IN_STORY : NOT_IN_STORY;
    });

    binder.method("setInfinite", [](A* a) { a->setInfinite(); });
}

// ---- setup -----------------------------------------------------------------------------------------

void Animation::setup(const LuaVar& description)
{
    // A bare string sets only the animation's name and returns before the base setup runs.
    if (description.isString()) {
        animationName = description.toString();
        return;
    }
    LuaObject::setup(description);
    if (!description.isTable())
        return;
    // The key first, then the element at its position, for a description written as a list.
    const auto keyOrElement = [&description](const char* key, int index, bool (LuaVar::*usable)() const) {
        LuaVar value = description[key].toLuaVar();
        if (!(value.*usable)())
            value = description.at(index);
        return (value.*usable)() ? value : LuaVar();
    };

    // For example, {"walk", 3, 80, "stay"} gives name walk, cycles 3, frame time 80 and the STAY
    // code. A setting found neither by key nor by position keeps its value.
    const LuaVar name = keyOrElement("animation", 1, &LuaVar::isString);
    if (name.isString())
        animationName = name.toString();
    const LuaVar count = keyOrElement("cycles", 2, &LuaVar::isNumber);
    if (count.isNumber())
        cycles = count.toInt();
    const LuaVar ms = keyOrElement("frameTime", 3, &LuaVar::isNumber);
    if (ms.isNumber())
        frameTime = ms.toInt();
    // The key is used only when it is true by isTrue, so nil or false falls back to position 4; an
    // unknown name leaves the code as it was.
    LuaVar finished = description["whenFinished"].toLuaVar();
    if (!finished.isTrue())
        finished = description.at(4);
    const int32_t code = whenFinishedCode(finished);
    if (code >= 0)
        whenFinished = code;
    const LuaVar backwards = keyOrElement("reversed", 5, &LuaVar::isBoolean);
    if (backwards.isBoolean())
        reversed = backwards.toBool();
    // A nil key falls back to position 6; nil there too gives UNDECIDED, a true value IN_STORY and
    // anything else NOT_IN_STORY.
    LuaVar play = description["playDuringStory"].toLuaVar();
    if (play.isNil())
        play = description.at(6);
    playDuringStory = play.isNil() ? UNDECIDED : play.isTrue() ? IN_STORY : NOT_IN_STORY;
}
