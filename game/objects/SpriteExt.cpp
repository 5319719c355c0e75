/*
 * Extends the base sprite with a kept position, depth sorting by "world floor", an attached
 * overhead sprite, appearance entries, Lua bindings and a pixel-frame hit test. setX and setY
 * write the kept position first, and applyPosition pushes only the changed axes to the base
 * sprite; then the shadow and overhead follow. Changes to Y, floor or anchor re-sort the sprite
 * among its siblings, but only when its parent is the level's game layer. Scripts reach the class
 * through exportToLua. setup reads the same fields from a description table once the base sprite
 * has read its own.
 */
#include "game/objects/SpriteExt.h"

#include "engine/script/LuaVar.h"
#include "engine/app/Application.h"
#include "engine/app/GameWindow.h"
#include "engine/media/ParticleEffect.h"
#include "engine/media/ParticleLibrary.h"
#include "engine/media/Sound.h"
#include "engine/media/SoundManager.h"
#include "engine/modifiers/ModifierBlink.h"
#include "engine/modifiers/ModifierFraction.h"
#include "engine/modifiers/ModifierFrame.h"
#include "engine/modifiers/ModifierFunction.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/render/Graphics.h"
#include "engine/render/Quad.h"
#include "engine/resources/ImageFrame.h"
#include "engine/resources/Image.h"
#include "engine/resources/ResourceManager.h"
#include "engine/resources/ResourceObject.h"
#include "engine/scene/GameTree.h"
#include "engine/scene/NodeCast.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/LuaState.h"
#include "engine/widgets/AnchorPoint.h"
#include "game/feedback/Effects.h"
#include "game/level/Layer.h"
#include "game/level/Level.h"
#include "game/tasks/Target.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

using namespace NX2;

namespace {

// The null entry ends the list for the enum lookups in createOverheadFromScript, which turn a name
// into its index and give a negative index when the name is not in the list.
const char* const POP_NAMES[] = {"never", "always", "if_new", nullptr};

// Overheads shown without a section of their own come from the icons.
const char DEFAULT_OVERHEAD_SECTION[] = "icons";

// Each call builds a fresh table in the object's own Lua state, so a script that edits the result
// does not move the sprite.
LuaVar pointTable(const LuaObject* object, const Point_t<float>& point)
{
    LuaVar table = object->getLuaTable().getState()->newTable();
    table["x"] = point.x;
    table["y"] = point.y;
    return table;
}

template <typename T>
T* objectOf(const LuaVar& value)
{
    // Only tables carry the C++ link; any other Lua value, or an object of another class, gives
    // nullptr through the dynamic_cast.
    return value.isTable() ? dynamic_cast<T*>(LuaObject::fromLink(value.getCppPointer())) : nullptr;
}

// A sound call of a script: the name, else nothing plays; volume, pan and pitch with their defaults.
struct SampleCall {
    utf8string name;
    float volume = 1.0f;
    float pan = 0.0f;
    float pitch = 1.0f;
};

// A plain string is the name; otherwise the "sound" key, then position 1. For example, {"click",
// 0.5} gives name "click", volume 0.5, pan from soundPanAt and pitch 1.
SampleCall sampleCall(const SpriteExt* sprite, const LuaVar& description)
{
    SampleCall call;
    if (!description.tryGetString(call.name) && !description.readString("sound", call.name))
        description.tryGetStringAt(1, call.name);
    if (!description.readFloat("vol|volume", call.volume))
        description.readFloatAt(2, call.volume);
    // Without a pan by key or position 3, the pan comes from where the sprite stands.
    if (!description.readFloat("pan", call.pan) && !description.readFloatAt(3, call.pan))
        call.pan = soundPanAt(sprite);
    if (!description.readFloat("pitch", call.pitch))
        description.readFloatAt(4, call.pitch);
    return call;
}

// A key alone defaults to 0; the table form {id, default} to 1; anything else is 0.
float scriptCalcValue(SpriteExt* sprite, const LuaVar& argument)
{
    if (argument.isString())
        return sprite->calcValue(argument.toString(), 0.0f);
    if (!argument.isTable())
        return 0.0f;
    utf8string id;
    // An id comes from the "id" key or position 1; a table with neither gives 0. For example,
    // {"speed", 3} calls calcValue("speed", 3), and {"speed"} calls calcValue("speed", 1).
    if (!argument.readString("id", id) && !argument.tryGetStringAt(1, id))
        return 0.0f;
    float fallback = 1.0f;
    if (!argument.readFloat("default", fallback))
        argument.readFloatAt(2, fallback);
    return sprite->calcValue(id, fallback);
}

// {id, value, worth, mandatory}, by key or position: a worth number counts by its integer part,
// "high" is 0x2000, another string 1, none 0x2000.
void setAppearanceFromScript(SpriteExt* sprite, const LuaVar& entry)
{
    utf8string id;
    utf8string value;
    if (!entry.readString("id", id))
        entry.tryGetStringAt(1, id);
    if (!entry.readString("value", value))
        entry.tryGetStringAt(2, value);
    // Non-table entries get nil here, so their worth stays HIGH_WORTH.
    LuaVar worthValue = entry.isTable() ? entry["worth"].toLuaVar() : LuaVar();
    if (worthValue.isNil() && entry.isTable())
        worthValue = entry.at(3);
    // For example, {id = "hat", value = "red", worth = "low"} gives worth 1, and {"hat", "red",
    // 2.7} gives 2.
    uint32_t worth = SpriteExt::HIGH_WORTH;
    if (worthValue.isNumber())
        worth = static_cast<uint32_t>(worthValue.toInt());
    else if (worthValue.isString())
        worth = worthValue.toString() == "high" ? SpriteExt::HIGH_WORTH : 1;
    bool mandatory = false;
    if (!entry.readBool("mandatory", mandatory))
        entry.getBoolAt(4, mandatory);
    // The mandatory bit is ORed onto whichever worth was chosen, so it sits beside the count
    // rather than replacing it.
    if (mandatory)
        worth |= SpriteExt::MANDATORY;
    sprite->setAppearance(id, value, &worth);
}

} // namespace

// ---- construction ---------------------------------------------------------------------------------

SpriteExt::SpriteExt() : SpriteExt(std::shared_ptr<Image>(), 0.0f, 0.0f)
{
}

// The kept position starts equal to the base sprite's position, so the first applyPosition has
// nothing to push.
SpriteExt::SpriteExt(const std::shared_ptr<Image>& image, float x, float y)
    : Sprite(image, x, y),
      m_position{x, y}
{
    // Every sprite starts with a "base" appearance entry at BASE_APPEARANCE_WORTH.
    m_appearances.push_back(AppearanceEntry{"base", utf8string(), BASE_APPEARANCE_WORTH});
    setLuaClass("SpriteExt");
}

// Shadow, effect, overhead and the overhead's frame modifier are not in this list. They take their
// defaults rather than being shared with the original, and the loop sample is not carried over
// either.
SpriteExt::SpriteExt(const SpriteExt& other)
    : Sprite(other),
      m_flags(other.m_flags),
      m_shadowFloorOffset(other.m_shadowFloorOffset),
      m_position(other.m_position),
      m_floor(other.m_floor),
      m_fixedFloor(other.m_fixedFloor),
      m_floaterPosition(other.m_floaterPosition),
      m_overheadPosition(other.m_overheadPosition),
      m_overheadFloor(other.m_overheadFloor),
      m_overheadFrameTime(other.m_overheadFrameTime),
      m_isInsidePriority(other.m_isInsidePriority),
      m_allowAutoHorizontalFlip(other.m_allowAutoHorizontalFlip),
      m_shadowVisible(other.m_shadowVisible),
      m_retainFrame(other.m_retainFrame),
      m_appearances(other.m_appearances),
      m_defaultSection(other.m_defaultSection),
      m_animationFull(other.m_animationFull),
      m_currentAnimationEntry(other.m_currentAnimationEntry),
      m_frameElapsed(other.m_frameElapsed),
      m_defaultAnimationEntry(other.m_defaultAnimationEntry),
      m_hintArrowPosition(other.m_hintArrowPosition),
      m_hintDialogPosition(other.m_hintDialogPosition),
      m_cycleHold(other.m_cycleHold),
      m_introductionTextId(other.m_introductionTextId)
{
    // A sprite that was its own overhead parent (or had none) makes the copy its own.
    GameNode* parent = other.m_overheadParent.lock().get();
    if (parent && parent != &other)
        m_overheadParent.reset(parent);
    else
        m_overheadParent.reset(this);
    setLuaClass("SpriteExt");
}

// The shadow, effect and overhead are separate nodes; marking them obsolete takes them out of the
// scene along with the sprite. stopLoopSample ends any sound that loopSample started.
SpriteExt::~SpriteExt()
{
    if (m_shadow)
        m_shadow->setObsolete(true);
    if (m_effect)
        m_effect->setObsolete(true);
    if (m_overhead)
        m_overhead->setObsolete(true);
    stopLoopSample();
}

// ---- class -----------------------------------------------------------------------------------------

void SpriteExt::registerClass(LuaState* state)
{
    // Names Sprite as the parent class and passes its register function, with exportToLua as the
    // function that fills this class's table.
    registerLuaClass(state, "SpriteExt", "Sprite", &Sprite::registerClass, &SpriteExt::exportToLua);
}

void SpriteExt::exportToLua(LuaVar& classTable)
{
    using S = SpriteExt;
    LuaBinder binder(classTable);

    binder.propertyGetter("floor", [](S* s) { return s->getFloor(); });
    binder.propertyGetter("fixedFloor", [](S* s) { return s->m_fixedFloor; });
    binder.propertyGetter("overheadFloor", [](S* s) { return s->m_overheadFloor; });
    binder.propertyGetter("currentAnimation", [](S* s) { return s->m_currentAnimationEntry.animationName; });
    binder.propertyGetter("baseAnimation", [](S* s) { return s->getBaseAnimation(); });
    binder.propertyGetter("animationFull", [](S* s) { return s->m_animationFull; });
    binder.propertyGetter("defaultAnimation", [](S* s) { return s->m_defaultAnimationEntry.animationName; });
    binder.propertyGetter("defaultSection", [](S* s) { return s->m_defaultSection; });
    // An alias that reads the same field as defaultSection.
    binder.propertyGetter("calcSection", [](S* s) { return s->m_defaultSection; });
    binder.propertyGetter("defaultFrameTime", [](S* s) { return s->m_defaultAnimationEntry.frameTime; });
    binder.propertyGetter("currentFrameTime", [](S* s) { return s->m_currentAnimationEntry.frameTime; });
    binder.propertyGetter("defaultCycles", [](S* s) { return s->m_defaultAnimationEntry.cycles; });
    binder.propertyGetter("overhead", [](S* s) { return s->m_overhead.get(); });
    binder.propertyGetter("worldFloor", [](S* s) { return s->getWorldFloor(); });
    binder.propertyGetter("worldX", [](S* s) { return s->getWorldX(); });
    binder.propertyGetter("worldY", [](S* s) { return s->getWorldY(); });
    // Any nonzero cycle count counts as playing. Negative counts are the endless case, and
    // positive counts the cycling case (see the two getters below).
    binder.propertyGetter("isPlayingAnimation", [](S* s) { return s->m_currentAnimationEntry.cycles != 0; });
    binder.propertyGetter("isInfiniteAnimation", [](S* s) {
        // An endless animation only counts when there is an image with more than one frame.
        return s->m_currentAnimationEntry.cycles < 0 && s->getImage() && s->getFrameCount() > 1;
    });
    binder.propertyGetter("isCyclingAnimation", [](S* s) { return s->m_currentAnimationEntry.cycles > 0; });
    binder.propertyGetter("effect", [](S* s) { return s->m_effect.get(); });
    binder.propertyGetter("shadowResource", [](S* s) { return s->getShadowResource(); });
    binder.propertyGetter("shadowFloorOffset", [](S* s) { return s->m_shadowFloorOffset; });
    binder.propertyGetter("topLeft", [](S* s) { return pointTable(s, s->getTopLeft()); });
    binder.propertyGetter("center", [](S* s) { return pointTable(s, s->getCenter()); });
    binder.propertyGetter("scaledCenter", [](S* s) { return pointTable(s, s->getScaledCenter()); });
    binder.propertyGetter("scaledSpriteCenter", [](S* s) { return pointTable(s, s->getScaledLocalCenter()); });
    // The top-left in the parent's space, as scripts have always read it.
    binder.propertyGetter("screenTopLeft", [](S* s) { return pointTable(s, s->getTopLeft()); });
    binder.propertyGetter("screenCenter", [](S* s) { return pointTable(s, s->getScreenCenter()); });
    binder.propertyGetter("floaterPosition", [](S* s) { return pointTable(s, s->getFloaterPosition()); });
    binder.propertyGetter("allowAutoHorizontalFlip", [](S* s) { return s->m_allowAutoHorizontalFlip; });
    binder.propertyGetter("hintArrowPosition", [](S* s) { return pointTable(s, s->getHintArrowPosition()); });
    binder.propertyGetter("hintDialogPos", [](S* s) { return pointTable(s, s->getHintDialogPosition()); });
    binder.propertyGetter("introductionTextId", [](S* s) { return s->m_introductionTextId; });
    binder.propertyGetter("retainFrame", [](S* s) { return s->m_retainFrame; });
    binder.propertyGetter("isInsidePriority", [](S* s) { return s->getIsInsidePriority(); });

    binder.propertySetter("baseAnimation", [](S* s, utf8string name) { s->setBaseAnimation(name); });
    binder.propertySetter("defaultAnimation", [](S* s, utf8string name) { s->m_defaultAnimationEntry.animationName = name; });
    binder.propertySetter("defaultSection", [](S* s, utf8string section) { s->m_defaultSection = section; });
    // Counts take numbers only: a description's false (copied through these setters) changes nothing.
    binder.propertySetter("defaultFrameTime", [](S* s, LuaVar ms) {
        if (ms.isNumber())
            s->m_defaultAnimationEntry.frameTime = ms.toInt();
    });
    binder.propertySetter("defaultCycles", [](S* s, LuaVar cycles) {
        if (cycles.isNumber())
            s->m_defaultAnimationEntry.cycles = cycles.toInt();
    });
    binder.propertySetter("floor", [](S* s, float floor) { s->setFloor(floor); });
    binder.propertySetter("fixedFloor", [](S* s, bool fixed) { s->m_fixedFloor = fixed; });
    // Unlike the default fields, these take the value as an int directly.
    binder.propertySetter("currentFrameTime", [](S* s, int ms) { s->m_currentAnimationEntry.frameTime = ms; });
    binder.propertySetter("currentCycles", [](S* s, int cycles) { s->m_currentAnimationEntry.cycles = cycles; });
    // This goes through setOverheadPositionY, so it marks the Y offset as set, unlike setup.
    binder.propertySetter("overheadPosition", [](S* s, Point_t<float> point) {
        s->setOverheadPositionX(point.x);
        s->setOverheadPositionY(point.y);
    });
    binder.propertySetter("overheadParent", [](S* s, GameNode* node) { s->setOverheadParent(node); });
    // Non-numbers are ignored, so the overhead's frame modifier is only rebuilt for a real time.
    binder.propertySetter("overheadFrameTime", [](S* s, LuaVar ms) {
        if (ms.isNumber())
            s->setOverheadFrameTime(ms.toInt());
    });
    binder.propertySetter("overheadFloor", [](S* s, float floor) { s->setOverheadFloor(floor); });
    binder.propertySetter("floaterPosition", [](S* s, Point_t<float> point) {
        s->setFloaterPositionX(point.x);
        s->setFloaterPositionY(point.y);
    });
    binder.propertySetter("floaterPositionX", [](S* s, float x) { s->setFloaterPositionX(x); });
    binder.propertySetter("floaterPositionY", [](S* s, float y) { s->setFloaterPositionY(y); });
    binder.propertySetter("effectEnabled", [](S* s, bool enabled) { s->setEffectEnabled(enabled); });
    binder.propertySetter("effect", [](S* s, LuaVar value) { s->setEffect(value); });
    binder.propertySetter("shadowResource", [](S* s, utf8string name) { s->setShadowResource(name); });
    binder.propertySetter("shadowVisible", [](S* s, bool visible) { s->setShadowVisible(visible); });
    binder.propertySetter("shadowFloorOffset", [](S* s, float offset) { s->setShadowFloorOffset(offset); });
    binder.propertySetter("allowAutoHorizontalFlip", [](S* s, bool allow) { s->setAllowAutoHorizontalFlip(allow); });
    binder.propertySetter("hintArrowPosition", [](S* s, Point_t<float> point) { s->m_hintArrowPosition = point; });
    binder.propertySetter("introductionTextId", [](S* s, utf8string id) { s->setIntroductionTextId(id); });
    binder.propertySetter("retainFrame", [](S* s, bool retain) { s->m_retainFrame = retain; });
    binder.propertySetter("isInsidePriority", [](S* s, float priority) { s->m_isInsidePriority = priority; });
    // Any value Target::fromScript accepts is reduced to one point, and the sprite moves there
    // through setLocation.
    binder.propertySetter("locationByTarget", [](S* s, LuaVar value) {
        const Point_t<float> position = Target::fromScript(value).getPosition();
        s->setLocation(position.x, position.y);
    });

    binder.method("calcSpriteObstructs", [](S* s) { s->calcSpriteObstructs(); });
    binder.method("canPlayAnimation", [](S* s, utf8string name) { return s->canPlayAnimation(name); });
    // Strings and tables become an Animation; other types are ignored.
    binder.method("playAnimation", [](S* s, LuaVar value) {
        if (value.isString() || value.isTable())
            s->playAnimationEntry(Animation(value));
    });
    // A string is a value key resolved through calcValue with default 0 and then turned into an
    // int. For example, "walkTime" with value 240.0 matches 240 ms.
    binder.method("matchFrameTimeTo", [](S* s, LuaVar duration) {
        if (duration.isString())
            s->matchFrameTimeTo(numberToInt(s->calcValue(duration.toString(), 0.0f)));
        else if (duration.isNumber())
            s->matchFrameTimeTo(duration.toInt());
    });
    binder.method("playDefaultAnimation", [](S* s) { s->playDefaultAnimation(); });
    // playSample is called on the class, not the sprite, so the sound is not tied to the sprite;
    // the sprite only supplies the default pan.
    binder.method("playSample", [](S* s, LuaVar description) {
        const SampleCall call = sampleCall(s, description);
        if (!call.name.empty())
            S::playSample(call.name, call.volume, call.pan, call.pitch);
    });
    // This goes to the sprite, so stopLoopSample and the destructor can end it.
    binder.method("loopSample", [](S* s, LuaVar description) {
        const SampleCall call = sampleCall(s, description);
        if (!call.name.empty())
            s->loopSample(call.name, call.volume, call.pan, call.pitch);
    });
    binder.method("stopLoopSample", [](S* s) { s->stopLoopSample(); });
    binder.method("def_isInside", [](S* s, float x, float y) { return s->def_isInside(x, y); });
    binder.method("calcValue", [](S* s, LuaVar argument) { return scriptCalcValue(s, argument); });
    binder.method("createOverhead", [](S* s, LuaVar description) { s->createOverheadFromScript(description); });
    // Only an explicit false skips the pop: removeOverhead() and removeOverhead(nil) pop, while
    // removeOverhead(false) does not.
    binder.method("removeOverhead", [](S* s, LuaVar pop) { s->removeOverhead(!pop.isBoolean() || pop.toBool()); });
    binder.method("linkNodeUnderAtFront", [](S* s, Sprite* node) { s->linkNodeUnderAtFront(node); });
    binder.method("finishCycleAnimation", [](S* s) { s->finishCycleAnimation(); });
    binder.method("startEffect", [](S* s) { s->startEffect(); });
    binder.method("stopEffect", [](S* s) { s->stopEffect(); });
    binder.method("setAppearance", [](S* s, LuaVar entry) { setAppearanceFromScript(s, entry); });
    binder.method("removeAppearance", [](S* s, utf8string id) { s->removeAppearance(id); });
    binder.method("removeAllAppearances", [](S* s) { s->removeAllAppearances(); });
    binder.method("addTimedMultiplier", [](S* s, utf8string id, LuaVar entry, int duration) {
        s->addTimedMultiplier(id, entry, duration);
    });
    binder.method("addTimedAdder", [](S* s, utf8string id, LuaVar entry, int duration) {
        s->addTimedAdder(id, entry, duration);
    });
    binder.method("hasTimedMultiplier", [](S* s, utf8string id) { return s->hasTimedMultiplier(id); });
    binder.method("hasTimedAdder", [](S* s, utf8string id) { return s->hasTimedAdder(id); });
    binder.method("getTimedMultiplierDuration", [](S* s, utf8string id) { return s->getTimedMultiplierDuration(id); });
    binder.method("getTimedAdderDuration", [](S* s, utf8string id) { return s->getTimedAdderDuration(id); });
    binder.method("pop", [](S* s, LuaVar options) -> Modifier* { return s->pop(options).get(); });
}

void SpriteExt::setup(const LuaVar& description)
{
    // The base description is read first, so the fields below can override what it set.
    Sprite::setup(description);
    utf8string text;
    if (description.readString("baseAnimation", text))
        setBaseAnimation(text);
    description.readString("defaultSection", m_defaultSection);
    const LuaVar defaultAnimation = description["defaultAnimation"].toLuaVar();
    // Like the other two "default" keys, this is taken only when truthy, so a false or missing key
    // keeps the current value.
    if (defaultAnimation.isTrue())
        m_defaultAnimationEntry.animationName = defaultAnimation.toString();
    const LuaVar defaultFrameTime = description["defaultFrameTime"].toLuaVar();
    if (defaultFrameTime.isTrue())
        m_defaultAnimationEntry.frameTime = defaultFrameTime.toInt();
    const LuaVar defaultCycles = description["defaultCycles"].toLuaVar();
    if (defaultCycles.isTrue())
        m_defaultAnimationEntry.cycles = defaultCycles.toInt();
    // Only table values overwrite a point; other values leave it unchanged.
    const auto readPoint = [&description](const char* key, Point_t<float>& out) {
        const LuaVar value = description[key].toLuaVar();
        if (value.isTable())
            out = luabind::point(value);
    };
    readPoint("hintDialogPosition", m_hintDialogPosition);
    // Stored as it is: a description's vertical offset does not count as set on purpose.
    readPoint("overheadPosition", m_overheadPosition);
    readPoint("floaterPosition", m_floaterPosition);
    const LuaVar overheadFrameTime = description["overheadFrameTime"].toLuaVar();
    if (overheadFrameTime.isNumber())
        setOverheadFrameTime(overheadFrameTime.toInt());
    const LuaVar overheadId = description["overheadId"].toLuaVar();
    // The overhead is built from its name with the POP_IF_NEW policy, before the default animation
    // starts.
    if (overheadId.isTrue())
        createOverheadFromName(overheadId.toString(), nullptr, utf8string(), POP_IF_NEW);
    // The default animation entry is played only when a base animation is set.
    if (!getBaseAnimation().empty())
        playAnimationEntry(m_defaultAnimationEntry);
    bool flag = false;
    if (description.readBool("initialVisible", flag))
        setVisible(flag);
    // An "effect" given as a string is skipped. Any other case, including none, hands the whole
    // description to setEffect.
    if (!description["effect"].isString())
        setEffect(description);
    // This flag is read from the sprite's own Lua table, not from the description.
    if (luaTable.isTable() && luaTable.readBool("isFixedFloor", flag))
        m_fixedFloor = flag;
    ownValueTables();
}

// ---- kept position and depth order -------------------------------------------------------------------

Rectangle_t<float> SpriteExt::quadBounds() const
{
    // Without a quad, callers get an empty rectangle, so width and height read 0 instead of
    // failing.
    return getQuad() ? getQuad()->getBounds() : Rectangle_t<float>();
}

bool SpriteExt::isInGameLayer() const
{
    const Level* level = Level::getLevelPtr();
    // Only the direct parent counts; a sprite nested deeper under the game layer is not in it.
    return level && getParent() && getParent() == level->getGameLayer();
}

void SpriteExt::setX(float x)
{
    // The kept position is stored before applyPosition, which pushes only the axes that differ. X
    // does not re-sort, because the world floor depends only on Y.
    m_position.x = x;
    applyPosition();
    calcSpriteObstructs();
}

void SpriteExt::setY(float y)
{
    // The delta is taken against the base sprite's Y, which still holds the old value here.
    const float delta = y - getY();
    m_position.y = y;
    // Re-sorting comes after the store because getWorldFloor reads the kept Y.
    resortByFloor(delta);
    applyPosition();
    calcSpriteObstructs();
    // A fixed floor moves by the opposite delta, so the world floor stays put. For example, Y
    // 100→110 with floor 20 gives floor 10, and the sum is unchanged.
    if (m_fixedFloor)
        setFloor(m_floor - delta);
}

void SpriteExt::applyPosition()
{
    // The base sprite's current position is compared with the kept one. With no difference, the
    // attached sprites are not touched either.
    const bool moveX = getX() != m_position.x;
    const bool moveY = getY() != m_position.y;
    if (!moveX && !moveY)
        return;
    // The base setter is reached directly rather than SpriteExt::setX, which calls back here.
    if (moveX)
        Sprite::setX(m_position.x);
    if (moveY)
        Sprite::setY(m_position.y);
    updateAttachedSprites();
}

void SpriteExt::setFloor(float floor)
{
    // The delta is taken before the store; its sign tells resortByFloor which way to search.
    const float delta = floor - m_floor;
    m_floor = floor;
    resortByFloor(delta);
    updatePivot(0);
}

float SpriteExt::getWorldFloor() const
{
    // The floor plus the bottom edge in parent space. For example, y 200, anchor offset 64, quad
    // height 64 and floor 5 give 205.
    return getFloor() + (m_position.y - anchorOffset().y + quadBounds().height);
}

void SpriteExt::setWorldFloor(float worldFloor)
{
    // The inverse of getWorldFloor: asking for 205 with the same numbers stores floor 5.
    setFloor(worldFloor - (m_position.y - anchorOffset().y + quadBounds().height));
}

void SpriteExt::resortByFloor(float delta)
{
    // Sorting happens only among the game layer's children and only when the floor moved.
    if (delta == 0.0f || !isInGameLayer())
        return;
    // A deeper floor can only move the sprite forward, so the search starts at its next sibling. A
    // shallower floor searches from the first child.
    if (delta > 0.0f)
        placeByWorldFloor(this, getSibling(), true);
    else
        placeByWorldFloor(this, getParent()->getFirstChild(), true);
}

void SpriteExt::placeByWorldFloor(SpriteExt* s, GameNode* start, bool beforeEquals)
{
    if (!start || s->isObsolete())
        return;
    // In goesBefore, nodes that are not SpriteExt count as floor 0. beforeEquals decides ties:
    // true puts s ahead of equals, false behind them.
    const float floor = s->getWorldFloor();
    // Whether s goes in front of node.
    const auto goesBefore = [floor, beforeEquals](const GameNode* node) {
        const auto* sprite = nodeCast<const SpriteExt>(node);
        const float other = sprite ? sprite->getWorldFloor() : 0.0f;
        return beforeEquals ? floor <= other : floor < other;
    };
    auto* layer = nodeCast<Layer>(s->getParent());
    if (!layer) {
        // The walk stops at s itself, which means it is already in place. Otherwise s is inserted
        // before the first live node it belongs ahead of, or appended when no node qualifies.
        for (GameNode* node = start; node; node = node->getSibling()) {
            if (node == s)
                return;
            if (!node->isObsolete() && goesBefore(node)) {
                GameTree::insertBefore(node, s);
                return;
            }
        }
        GameTree::addChild(s->getParent(), s);
        return;
    }
    // The game layer keeps its children side by side: the same walk without waiting on each node's
    // links.
    const std::vector<GameNode*>& order = layer->childOrder();
    // For the next-sibling start, the scan begins one slot past s; otherwise it begins at start's
    // slot.
    const bool fromNext = start == s->getSibling();
    const std::size_t slot = fromNext ? layer->slotOf(s) : 0;
    std::size_t at = fromNext ? slot + 1 : layer->slotOf(start);
    // For example, order [A 10, s 30, B 20, C 40] with start B: the scan skips B (30 ≤ 20 fails),
    // breaks at C's slot 3, and calls moveChild(1, 3). With no match, at ends at order.size().
    for (; at < order.size(); ++at) {
        const GameNode* node = order[at];
        if (node == s)
            return;
        if (!node->isObsolete() && goesBefore(node))
            break;
    }
    layer->moveChild(fromNext ? slot : layer->slotOf(s, at), at);
}

GameNode* SpriteExt::addChild(GameNode* child)
{
    if (!child)
        return nullptr;
    GameTree::addChild(this, child);
    auto* sprite = dynamic_cast<SpriteExt*>(child);
    // sprite's parent is this, so the game-layer check passes only when this node is itself the
    // level's game layer. Ties then put the newcomer behind siblings of equal floor.
    if (sprite && sprite->getParent() == this && sprite->isInGameLayer())
        placeByWorldFloor(sprite, getFirstChild(), false);
    return child;
}

void SpriteExt::setObsolete(bool obsolete)
{
    Sprite::setObsolete(obsolete);
    // Only becoming obsolete carries over to the shadow; clearing the mark leaves the shadow as it
    // is.
    if (obsolete && m_shadow)
        m_shadow->setObsolete(true);
}

template <typename Apply>
void SpriteExt::changeAnchor(Apply apply)
{
    // The world floor is sampled around the change, because the anchor offset is part of it.
    const float before = getWorldFloor();
    apply(static_cast<Sprite&>(*this));
    // The shadow gets the same anchor change so both sprites keep lining up.
    if (m_shadow)
        apply(static_cast<Sprite&>(*m_shadow));
    const float after = getWorldFloor();
    if (after != before)
        resortByFloor(after - before);
    // updateOverhead follows the new anchor offset, since its default Y offset comes from it.
    updateOverhead();
    calcSpriteObstructs();
}

void SpriteExt::setAnchorType(int32_t type)
{
    // The base setter is called qualified, so applying it does not come back into this override.
    changeAnchor([type](Sprite& sprite) { sprite.Sprite::setAnchorType(type); });
}

void SpriteExt::setAnchor(const AnchorPoint& anchor)
{
    changeAnchor([&anchor](Sprite& sprite) { sprite.Sprite::setAnchor(anchor); });
}

void SpriteExt::setAnchorXY(float x, float y)
{
    changeAnchor([x, y](Sprite& sprite) { sprite.Sprite::setAnchorXY(x, y); });
}

float SpriteExt::getWorldX() const
{
    const auto* parent = nodeCast<const SpriteExt>(getParent());
    const Level* level = Level::getLevelPtr();
    // The parent's world X is added only for SpriteExt parents other than the game layer. The game
    // layer counts as origin, so the sum climbs the parent chain up to it.
    const bool inner = parent && !(level && getParent() == level->getGameLayer());
    return m_position.x + (inner ? parent->getWorldX() : 0.0f);
}

float SpriteExt::getWorldY() const
{
    const auto* parent = nodeCast<const SpriteExt>(getParent());
    const Level* level = Level::getLevelPtr();
    const bool inner = parent && !(level && getParent() == level->getGameLayer());
    return m_position.y + (inner ? parent->getWorldY() : 0.0f);
}

void SpriteExt::updateAttachedSprites()
{
    if (m_shadow) {
        // The shadow is placed at world coordinates, not coordinates relative to this sprite.
        m_shadow->setX(getWorldX());
        m_shadow->setY(getWorldY());
    }
    updateOverhead();
}

void SpriteExt::linkNodeUnderAtFront(GameNode* node)
{
    if (!node)
        return;
    // The node goes in as the first child, drawn before the others, and its obsolete mark is
    // cleared, so a node dismissed earlier is kept.
    GameTree::addChildFirst(this, node);
    node->setObsolete(false);
}

// ---- overhead ------------------------------------------------------------------------------------

void SpriteExt::setOverheadPositionX(float x)
{
    m_overheadPosition.x = x;
}

void SpriteExt::setOverheadPositionY(float y)
{
    m_overheadPosition.y = y;
    // The flag stops updateOverhead from replacing Y with the offset derived from the anchor.
    m_flags |= OVERHEAD_OFFSET_Y_SET;
}

void SpriteExt::setOverheadParent(GameNode* node)
{
    m_overheadParent.reset(node);
}

void SpriteExt::setOverheadFloor(float floor)
{
    m_overheadFloor = floor;
    updateOverhead();
}

void SpriteExt::setOverheadFrameTime(int32_t ms)
{
    // The time is stored even without an overhead, so setOverhead can apply it later.
    m_overheadFrameTime = ms;
    if (!m_overhead)
        return;
    // The old modifier is detached first so that two frame modifiers never drive the same
    // overhead. The new one joins the animation root only when one exists.
    if (m_overheadFrameModifier)
        m_overheadFrameModifier->detach();
    m_overheadFrameModifier = makeModifierFrame(m_overhead.get(), ms, -1, 0, false);
    if (const std::shared_ptr<ModifierGroup> root = Level::getAnimationRoot(utf8string()))
        root->add(m_overheadFrameModifier);
}

void SpriteExt::createOverheadFromName(const utf8string& name, GameNode* parent, const utf8string& soundId,
                                       int32_t doPop)
{
    if (name.empty())
        return;
    SmartPtr<SpriteExt> sprite(new SpriteExt());
    const std::string& bytes = name.str();
    // A name is split at its first colon into image and section. For example, "bubble:talk" gives
    // image "bubble" and section "talk", while "bubble" alone gives section "icons". The colon is
    // a single byte in UTF-8, so splitting the bytes keeps both halves whole.
    const size_t colon = bytes.find(':');
    const utf8string imageName = colon == std::string::npos ? name : utf8string(bytes.substr(0, colon));
    sprite->setDefaultSection(colon == std::string::npos ? utf8string(DEFAULT_OVERHEAD_SECTION)
                                                         : utf8string(bytes.substr(colon + 1)));
    sprite->setBaseAnimation(imageName);
    // A bottom anchor makes the overhead's bottom edge the point that updateOverhead places.
    sprite->setAnchorType(AnchorPoint::BOTTOM);
    setOverhead(sprite, parent, soundId, doPop);
}

void SpriteExt::createOverheadFromImage(const std::shared_ptr<Image>& image, GameNode* parent,
                                        const utf8string& soundId, int32_t doPop)
{
    SmartPtr<SpriteExt> sprite(new SpriteExt(image, 0.0f, 0.0f));
    sprite->setAnchorType(AnchorPoint::BOTTOM);
    setOverhead(sprite, parent, soundId, doPop);
}

void SpriteExt::setOverhead(const SmartPtr<SpriteExt>& sprite, GameNode* parent, const utf8string& soundId,
                            int32_t doPop)
{
    if (!sprite)
        return;
    Level* level = Level::getLevelPtr();
    // The same picture again: the overhead stays, it is only attached and placed anew.
    if (!m_overhead || m_overhead->getImage() != sprite->getImage()) {
        int32_t delay = 0;
        if (m_overhead) {
            // Replacing pops the old overhead only under POP_ALWAYS. Any replacement also delays
            // the new pop by OVERHEAD_POP_DELAY.
            removeOverhead(doPop == POP_ALWAYS);
            delay = OVERHEAD_POP_DELAY;
        }
        m_overhead = sprite;
        if (doPop != POP_NEVER) {
            // Scale starts at 0 for the pop to grow from, and rounding stays off while it
            // animates.
            m_overhead->setUniformScale(0.0f);
            m_overhead->setRoundPos(false);
            const std::shared_ptr<ModifierGroup> group =
                Effects::pop(m_overhead, delay, 0, false, true, false, false);
            if (group) {
                // The end callback holds only a weak reference, so an overhead removed before the
                // pop ends is left alone.
                const WeakRef<SpriteExt> shown(m_overhead.get());
                group->atEnd(makeModifierFunction(m_overhead.get(), [shown]() {
                    if (const SmartPtr<SpriteExt> overhead = shown.lock())
                        overhead->setRoundPos(true);
                }));
            }
        } else {
            m_overhead->setRoundPos(true);
        }
        // The sound needs a level and plays only while no story runs.
        if (!soundId.empty() && level && !level->isStoryRunning())
            playSoundAtSprite(this, soundId, 1.0f, 1.0f);
    }
    // The frame timing is reapplied even when the same image kept the old overhead. In that case
    // the passed sprite is dropped and m_overhead stays.
    if (m_overheadFrameTime > 0)
        setOverheadFrameTime(m_overheadFrameTime);
    // The target is the explicit parent, else the overhead parent, else the level's GUI layer. The
    // overhead is re-attached even when nothing else changed.
    GameNode* target = parent ? parent : getOverheadParent();
    if (!target && level)
        target = level->getGuiLayer();
    if (target)
        target->addChild(m_overhead.get());
    updateOverhead();
}

void SpriteExt::removeOverhead(bool pop)
{
    if (!m_overhead)
        return;
    dismissNode(m_overhead.get(), pop);
    m_overhead.reset();
}

void SpriteExt::dismissNode(GameNode* node, bool pop)
{
    if (!node)
        return;
    // Modifiers go first so that no running effect keeps acting on a node being dismissed.
    node->removeAllModifiers();
    const auto* settings = dynamic_cast<const GraphicsSettings*>(node);
    // Hidden nodes, nodes with zero scale on either axis and fully transparent nodes are marked
    // obsolete without a pop. Nodes without graphics settings are judged by visibility alone.
    const bool unseen = !node->isVisible() ||
                        (settings && (settings->getScale().x == 0.0f || settings->getScale().y == 0.0f ||
                                      settings->getFullColor().alpha == 0.0f));
    if (unseen) {
        node->setObsolete(true);
        return;
    }
    // Without a scene to run the pop in, the node goes the quiet way.
    if (pop && Effects::pop(SmartPtr<GameNode>(node), 0, 0, true, false, false, false))
        return;
    node->setObsolete(true);
    node->setVisible(false);
}

void SpriteExt::updateOverhead()
{
    if (!m_overhead)
        return;
    // Until a Y offset is set, it follows the negated anchor offset.
    if (!(m_flags & OVERHEAD_OFFSET_Y_SET))
        m_overheadPosition.y = -anchorOffset().y;
    GameNode* parent = m_overhead->getParent();
    if (!parent)
        return;
    // 5 units above the offset, so the overhead does not touch the sprite.
    m_overhead->setLocation(getX() + m_overheadPosition.x - parent->getX(),
                            getY() + m_overheadPosition.y - parent->getY() - 5.0f);
    const Level* level = Level::getLevelPtr();
    // An overhead floor applies only under the game layer: the overhead is sorted relative to the
    // sprite's world floor, then placed again without the parent subtraction or the 5-unit lift.
    if (m_overheadFloor != 0.0f && level && parent == level->getGameLayer()) {
        m_overhead->setWorldFloor(getWorldFloor() + m_overheadFloor);
        placeByWorldFloor(m_overhead.get(), parent->getFirstChild(), true);
        m_overhead->setLocation(getX() + m_overheadPosition.x, getY() + m_overheadPosition.y);
    }
}

void SpriteExt::createOverheadFromScript(const LuaVar& description)
{
    // A non-table is taken as an overhead name with the POP_IF_NEW policy.
    if (!description.isTable()) {
        createOverheadFromName(description.toString(), nullptr, utf8string(), POP_IF_NEW);
        return;
    }
    utf8string soundId;
    if (!description.readString("soundId", soundId))
        description.tryGetStringAt(2, soundId);
    // A negative index means the name was not found, so the position-3 lookup is tried, then
    // POP_IF_NEW.
    int32_t doPop = description.getEnumField("doPop", POP_NAMES);
    if (doPop < 0)
        doPop = description.at(3).toEnumIndex(POP_NAMES);
    if (doPop < 0)
        doPop = POP_IF_NEW;
    // Position 4 holds either the parent node or the story flag, told apart by type.
    GameNode* parent = objectOf<GameNode>(description["parent"].toLuaVar());
    const LuaVar fourth = description.at(4);
    if (!parent)
        parent = objectOf<GameNode>(fourth);
    bool showDuringStory = false;
    if (!description.readBool("showDuringStory", showDuringStory) && fourth.isBoolean())
        showDuringStory = fourth.toBool();
    utf8string id;
    // A string id builds the overhead from its name. Otherwise a sprite is looked for in the
    // description itself, its "sprite" key, then position 1; with none found, nothing changes.
    if (description.readString("id", id) || description.tryGetStringAt(1, id)) {
        createOverheadFromName(id, parent, soundId, doPop);
    } else {
        SpriteExt* sprite = objectOf<SpriteExt>(description);
        if (!sprite)
            sprite = objectOf<SpriteExt>(description["sprite"].toLuaVar());
        if (!sprite)
            sprite = objectOf<SpriteExt>(description.at(1));
        if (sprite)
            setOverhead(SmartPtr<SpriteExt>(sprite), parent, soundId, doPop);
    }
    // The flag is written only when an overhead exists after the call, which may be an earlier
    // one.
    if (m_overhead && showDuringStory)
        m_overhead->getLuaTable()["showDuringStory"] = true;
}

// ---- floater and hint points, hit test -------------------------------------------------------------

Point_t<float> SpriteExt::getFloaterPosition() const
{
    const Point_t<float> screen = getScreenLocation();
    const Level* level = Level::getLevelPtr();
    // Without a level, this is plain screen position plus offset.
    if (!level)
        return {screen.x + m_floaterPosition.x, screen.y + m_floaterPosition.y};
    const Point_t<float> origin = level->getScreenLocation();
    const PointF scale = level->getScale();
    // Otherwise it is taken into the level's unscaled space. For example, screen (500, 300),
    // offset (0, -20), level at (100, 0) and scale 2 give (200, 140).
    return {(screen.x - origin.x + m_floaterPosition.x) / scale.x, (screen.y - origin.y + m_floaterPosition.y) / scale.y};
}

Point_t<float> SpriteExt::getHintArrowPosition() const
{
    // A position of (0, 0) counts as unset. A set position is taken relative to the anchor offset.
    if (m_hintArrowPosition.x != 0.0f || m_hintArrowPosition.y != 0.0f) {
        const Point_t<float> anchor = anchorOffset();
        return {anchor.x + m_hintArrowPosition.x, anchor.y + m_hintArrowPosition.y};
    }
    // By default, the arrow goes at half the scaled width, floored.
    const float x = std::floor(quadBounds().width * getScale().x * 0.5f);
    float y = 0.0f;
    // A taller overhead lifts the arrow by its excess over 20 units.
    if (m_overhead && m_overhead->isVisible())
        y = std::min(0.0f, 20.0f - m_overhead->quadBounds().height);
    return {x, y};
}

Point_t<float> SpriteExt::getHintDialogPosition() const
{
    // Unlike the arrow, a set dialog position is returned as is, not relative to the anchor. By
    // default it is the center of the scaled bounds, floored.
    if (m_hintDialogPosition.x != 0.0f || m_hintDialogPosition.y != 0.0f)
        return m_hintDialogPosition;
    const Rectangle_t<float> bounds = quadBounds();
    return {std::floor(bounds.width * getScale().x * 0.5f), std::floor(bounds.height * getScale().y * 0.5f)};
}

float SpriteExt::getIsInsidePriority() const
{
    // Small sprites win over the large ones they stand on.
    const Rectangle_t<float> bounds = quadBounds();
    // For example, a 40 by 40 sprite (area 1600) gets 100 added; 50 by 50 (area 2500) does not.
    return m_isInsidePriority + (bounds.width * bounds.height < 2500.0f ? 100.0f : 0.0f);
}

bool SpriteExt::isInside(float x, float y) const
{
    if (m_luaIsInsideEnabled && luaTable.isTable()) {
        // Only the sprite's own table counts: a method of its script class is not a hit test.
        const LuaVar hook = luaTable.rawGet("isInside");
        if (hook.isCallable())
            return hook.call(luaTable, x, y).isTrue();
        // Once no function is found, the Lua check is off for good on this sprite, so an isInside
        // added to its table later is not seen.
        m_luaIsInsideEnabled = false;
    }
    return def_isInside(x, y);
}

bool SpriteExt::def_isInside(float x, float y) const
{
    // A hit on the overhead counts as a hit on the sprite.
    if (m_overhead && m_overhead->isInside(x, y))
        return true;
    const Rectangle_t<float> bounds = quadBounds();
    if (bounds.width <= 0.0f || bounds.height <= 0.0f)
        return false;
    const Point_t<float> local = toLocal(x, y);
    // A point that is no number (a transform that cannot be turned back) hits nothing.
    if (!std::isfinite(local.x) || !std::isfinite(local.y))
        return false;
    const std::shared_ptr<ImageFrame>& frame = getImageFrame();
    if (!frame)
        return false;
    // The local point is truncated to ints and shifted by the frame offset, then tested against
    // the frame size. For example, local (12.7, 5.2) with rx 4, ry 0 and a 10 by 10 frame gives
    // (8, 5), a hit.
    const int32_t ix = static_cast<int32_t>(local.x) - frame->rx;
    const int32_t iy = static_cast<int32_t>(local.y) - frame->ry;
    return ix >= 0 && ix < frame->width && iy >= 0 && iy < frame->height;
}

// ---- display state and blink -------------------------------------------------------------------------

void SpriteExt::setShowState(int32_t state)
{
    // Mode 1 is opaque, 2 is transparent; any other mode also calls GameTree::releaseChildren on
    // the sprite before going opaque.
    m_displayMode = state;
    if (state == 1) {
        setAlpha(1.0f);
    } else if (state == 2) {
        setAlpha(0.0f);
    } else {
        GameTree::releaseChildren(this);
        setAlpha(1.0f);
    }
}

void SpriteExt::blink(float startAlpha, float endAlpha, int32_t t1, int32_t t2, int32_t t3, int32_t t4, int32_t loops)
{
    // The four times are passed on as unsigned values. The modifier joins the animation root only
    // when one exists.
    const std::shared_ptr<ModifierBlink> modifier =
        addModifierBlink(this, static_cast<uint32_t>(t1), static_cast<uint32_t>(t2), static_cast<uint32_t>(t3),
                         static_cast<uint32_t>(t4), loops, makeCurvePair(2), startAlpha, endAlpha);
    if (const std::shared_ptr<ModifierGroup> root = Level::getAnimationRoot(utf8string()))
        root->add(modifier);
}

void SpriteExt::blink(float startAlpha, float endAlpha, int32_t loops)
{
    // The shorter forms fill in defaults step by step: blink() runs 3 loops from alpha 1 to 0 with
    // times 100, 50, 0 and 100.
    blink(startAlpha, endAlpha, 100, 50, 0, 100, loops);
}

void SpriteExt::blink(int32_t loops)
{
    blink(1.0f, 0.0f, loops);
}

void SpriteExt::blink()
{
    blink(3);
}

void SpriteExt::setIntroductionTextId(const utf8string& id)
{
    // "none" clears the id, so the script getter then returns an empty string.
    m_introductionTextId = id == "none" ? utf8string() : id;
}

