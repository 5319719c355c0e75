/*
 * Implements the level character. It layers character types from the level description onto the
 * object setup, keeps a walking direction and a script-visible state, and steers a walk sound's
 * pitch, panning and volume from its position and speed. It also derives tuned values through the
 * station, queue target and desk it is tied to. Scripts drive it through the Lua properties and
 * hooks bound here; setState calls the table's onStateLeave and onStateEnter, whose bound handlers
 * switch position rounding off while walking.
 */
#include "game/objects/Character.h"

#include "engine/app/Application.h"
#include "engine/app/Log.h"
#include "engine/app/GameWindow.h"
#include "engine/app/Random.h"
#include "engine/media/SoundNode.h"
#include "engine/render/GraphicsSettings.h"
#include "engine/render/Quad.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/LuaState.h"
#include "engine/script/LuaVar.h"
#include "game/level/Level.h"
#include "game/objects/Desk.h"
#include "game/objects/Queue.h"
#include "game/restaurant/Station.h"

#include <lua.hpp>

#include <algorithm>
#include <cmath>
#include <string>

using namespace NX2;

namespace {

bool containsText(const utf8string& text, const char* part)
{
    // A plain, case-sensitive substring test: "walk" matches "walk_up" but not "Walk".
    return text.str().find(part) != std::string::npos;
}

// The station a script value links to; null for anything else.
Station* stationOf(const LuaVar& value)
{
    LuaObject* object = static_cast<LuaObject*>(value.getCppPointer());
    // A script object that is not a station fails the dynamic cast and gives null, as does a value
    // without an object.
    return object ? dynamic_cast<Station*>(object) : nullptr;
}

} // namespace

const char* const Character::DIRECTION_NAMES[4] = {"up", "down", "left", "right"};
const char* const Character::STATE_WALKING = "walking";
const char* const Character::STATE_IDLE = "idle";
const char* const Character::STATE_LEAVING = "leaving";

// ---- construction -----------------------------------------------------------------------------------

Character::Character()
{
    setLuaClass("Character");
    // The emotion appearance is created here with its own worth and an empty emotion name;
    // setEmotion later writes the name with a worth of 0.
    const uint32_t worth = EMOTION_WORTH;
    setAppearance("emo", utf8string(), &worth);
    setRoundPos(true);
}

Character::Character(const Character& other)
    : Object(other)
    , m_state(other.m_state)
    , m_direction(other.m_direction)
    , m_walkFrameDistanceHor(other.m_walkFrameDistanceHor)
    , m_walkFrameDistanceVer(other.m_walkFrameDistanceVer)
    , m_queueSpot(other.m_queueSpot)
    , m_verticalWalkMultiplier(other.m_verticalWalkMultiplier)
    , m_station(other.m_station)
    , m_selectSound(other.m_selectSound)
    , m_doWalkToLock(other.m_doWalkToLock)
    , m_needsToExitForLevelEnd(other.m_needsToExitForLevelEnd)
    , m_savedRoundPosition(other.m_savedRoundPosition)
    , m_walkSoundPitch(other.m_walkSoundPitch)
    , m_timeCounter(other.m_timeCounter)
{
    // The copy takes the walk settings, station link, rounding flag and time counter. The walk
    // sound, the walk sound volume and the queue-arrival flag are left to their member defaults.
    setLuaClass("Character");
}

Character::~Character()
{
    // Stops and retires the walk sound and drops the queue spot, so neither stays tied to a
    // character that is gone.
    releaseWalkSound();
    resetQueueSpot();
}

// ---- class ------------------------------------------------------------------------------------------

void Character::registerClass(LuaState* state)
{
    registerLuaClass(state, "Character", "Object", &Object::registerClass, &Character::exportToLua);
}

void Character::exportToLua(LuaVar& classTable)
{
    using C = Character;
    LuaBinder binder(classTable);

    // The emotion is written to its own appearance but read back as the base animation.
    binder.propertyGetter("emotion", [](C* c) { return c->getBaseAnimation(); });
    binder.propertyGetter("direction", [](C* c) { return utf8string(directionName(c->m_direction)); });
    binder.method("getState", [](C* c) { return c->m_state; });
    binder.propertyGetter("state", [](C* c) { return c->m_state; });
    binder.propertyGetter("station", [](C* c) { return c->getStation(); });
    binder.propertyGetter("needsToExitForLevelEnd", [](C* c) { return c->m_needsToExitForLevelEnd; });
    binder.propertyGetter("doWalkToLock", [](C* c) { return c->m_doWalkToLock; });
    binder.propertySetter("emotion", [](C* c, utf8string emotion) { c->setEmotion(emotion); });
    // Accepts either a direction index or a direction name, as setDirectionFromScript resolves it.
    binder.propertySetter("direction", [](C* c, LuaVar value) { c->setDirectionFromScript(value); });
    binder.method("setState", [](C* c, utf8string state) { c->setState(state); });
    binder.propertySetter("state", [](C* c, utf8string state) { c->setState(state); });
    binder.propertySetter("walkFrameDistanceHor", [](C* c, float distance) { c->m_walkFrameDistanceHor = distance; });
    binder.propertySetter("walkFrameDistanceVer", [](C* c, float distance) { c->m_walkFrameDistanceVer = distance; });
    binder.propertySetter("selectSound", [](C* c, utf8string key) { c->m_selectSound = key; });
    binder.propertySetter("doWalkToLock", [](C* c, bool on) { c->m_doWalkToLock = on; });
    binder.propertySetter("needsToExitForLevelEnd", [](C* c, bool on) { c->m_needsToExitForLevelEnd = on; });
    binder.method("resetQueueSpot", [](C* c) { c->resetQueueSpot(); });
    binder.method("onStateEnter", [](C* c, utf8string state, utf8string previous) { c->onStateEnter(state, previous); });
    binder.method("onStateLeave", [](C* c, utf8string state, utf8string next) { c->onStateLeave(state, next); });
    // The station hooks take any script value; one that is not a station reaches the handler as
    // null.
    binder.method("onComeToStation", [](C* c, LuaVar station) { c->onComeToStation(stationOf(station)); });
    binder.method("onEnterStation", [](C* c, LuaVar station) { c->onEnterStation(stationOf(station)); });
    binder.method("onLeaveStation", [](C* c, LuaVar station) { c->onLeaveStation(stationOf(station)); });
}

// ---- setup ----------------------------------------------------------------------------------------------

void Character::setup(const LuaVar& description)
{
    // Carries the type table, its default type and the descriptions being applied through the
    // recursive applyDescription calls.
    TypeChain chain;
    Application* app = Application::getInstance();
    // Without an application or a Lua state the chain stays empty, and only the description itself
    // is applied.
    if (app && app->getLuaState()) {
        chain.types = app->getLuaGlobal("levelDesc")["characterTypes"].toLuaVar();
        chain.defaultType = chain.types.isTable() ? chain.types["default"].toLuaVar() : LuaVar();
        // A missing default type applies as an empty description.
        if (!chain.defaultType.isTable())
            chain.defaultType = app->getLuaState()->newTable();
    }
    applyDescription(description, chain);
}

bool Character::isApplying(const LuaVar& description, const TypeChain& chain)
{
    // Compared by LuaVar equality against every description still being applied on the current
    // path.
    if (std::find(chain.applying.begin(), chain.applying.end(), description) == chain.applying.end())
        return false;
    log("Error: the character types lead back to a type being applied; the chain stops here\n");
    return true;
}

void Character::applyDescription(const LuaVar& description, TypeChain& chain)
{
    // Pushed before recursing so that a type that leads back to itself is caught by isApplying; it
    // is popped once this description is done.
    chain.applying.push_back(description);
    // The default type applies itself once; any other description applies it first.
    if (chain.defaultType.isTable() && !(chain.defaultType == description) && !isApplying(chain.defaultType, chain))
        applyDescription(chain.defaultType, chain);
    // A string base names another entry of characterTypes, applied before this description so that
    // this description's keys are set last. For type chef with base cook the order is default,
    // then cook (which applies default again first), then chef.
    const LuaVar base = description.isTable() ? description["base"].toLuaVar() : LuaVar();
    if (base.isString()) {
        const LuaVar baseType = chain.types.isTable() ? chain.types[base].toLuaVar() : LuaVar();
        if (baseType.isTable() && !isApplying(baseType, chain))
            applyDescription(baseType, chain);
        // Only a character still without a name takes the base's name, so the first base to reach
        // this line supplies it.
        if (getName().empty())
            setName(base.toString());
    }
    Object::setup(description);
    float factor = 0.0f;
    // The multiplier changes only when the description is a table that has this key.
    if (description.isTable() && description.readFloat("verticalWalkMultiplier", factor))
        m_verticalWalkMultiplier = factor;
    // Drawn on every application, so the generator advances once per type applied.
    const std::shared_ptr<Random> random = Application::getRandom();
    const float r = random ? random->nextFloat(0.0f, 1.0f) : 0.0f;
    // The factor lies between 0.9 and 1.3; without a random source it is 0.9.
    m_walkSoundPitch = 0.9f + 0.4f * r;
    ownValueTables();
    chain.applying.pop_back();
}

// ---- node and level sprite operations --------------------------------------------------------------------

void Character::tick(int ms)
{
    Object::tick(ms);
    const Level* level = Level::getLevelPtr();
    // Only level time counts: the counter stands still while the level is suspended or absent.
    if (level && !level->isSuspended())
        m_timeCounter += ms;
    updateWalkSound();
}

// ---- walk sound --------------------------------------------------------------------------------------

namespace {

float clamp01(float value)
{
    return std::clamp(value, 0.0f, 1.0f);
}

} // namespace

void Character::setWalkSound(const SmartPtr<SoundNode>& node)
{
    // Setting the same node again keeps it playing. Any other node, null included, first stops and
    // retires the previous one.
    if (node == m_walkSound)
        return;
    releaseWalkSound();
    m_walkSound = node;
}

void Character::releaseWalkSound()
{
    // Moved out first, so the member is already empty while the old sound is stopped.
    const SmartPtr<SoundNode> sound = std::move(m_walkSound);
    if (!sound)
        return;
    sound->stop();
    sound->setObsolete(true);
}

void Character::pauseWalkSound(bool paused)
{
    if (m_walkSound)
        m_walkSound->setPaused(paused);
}

void Character::updateWalkSound()
{
    if (!m_walkSound)
        return;
    Application* app = Application::getInstance();
    const GameWindow* window = app ? app->getGameWindow() : nullptr;
    // Without a window, or with a zero size, 1024 by 768 units are assumed.
    const float width = window && window->getUnitWidth() > 0.0f ? window->getUnitWidth() : 1024.0f;
    const float height = window && window->getUnitHeight() > 0.0f ? window->getUnitHeight() : 768.0f;
    const float x = getPosition().x;
    const float y = getPosition().y;
    const float speed = calcWalkSpeed();
    // Height, the per-character factor and speed multiply. At y 384 of 768 the height term is 0.9
    // + 0.4 * 0.5 = 1.1, and at speed 100 the speed term is 0.9, giving 0.99 with a factor of 1.0.
    // The speed term is unclamped: speed 600 gives 1.2.
    m_walkSound->setPitch((0.9f + 0.4f * clamp01((height - y) / height)) * m_walkSoundPitch *
                          ((speed - 100.0f) / 500.0f * 0.3f + 0.9f));
    // Goes by screen x rather than level x: -0.85 at the left edge, 0.85 at the right.
    m_walkSound->setPanning(clamp01(getScreenX() / width) * 1.7f - 0.85f);
    // Fades out over the last 90 units before the character leaves the play area.
    m_walkSoundVolume = clamp01((x + 60.0f) / 90.0f) * clamp01((1084.0f - x) / 90.0f) * clamp01((y + 60.0f) / 90.0f) *
                        clamp01((828.0f - y) / 90.0f);
}

float Character::calcValue(const utf8string& key, float defaultValue)
{
    // The value passes through the station, then the queue target's sprite, then the desk queuing
    // the position. Each step applies its multiplier and then its adder, so the order matters:
    // with station multiplier 2 and adder 10 and desk multiplier 2, a base of 5 becomes (5 * 2 +
    // 10) * 2 = 40.
    float value = SpriteExt::calcValue(key, defaultValue);
    if (const Station* station = getStation())
        value = applyValueModifiers(value, *station, key);
    const std::shared_ptr<QueuePosition> position = getQueuePosition();
    if (!position)
        return value;
    const Target& target = position->getTarget();
    // Only sprite and object targets have a sprite whose tables can modify the value.
    if (target.getKind() == Target::Kind::Sprite || target.getKind() == Target::Kind::Object) {
        if (const SpriteExt* sprite = target.getSprite())
            value = applyValueModifiers(value, *sprite, key);
    }
    const Level* level = Level::getLevelPtr();
    if (const Desk* desk = level ? level->findDeskQueuing(position.get()) : nullptr)
        value = applyValueModifiers(value, *desk, key);
    return value;
}

float Character::applyValueModifiers(float value, const LuaObject& object, const utf8string& key)
{
    const LuaVar& table = object.getLuaTable();
    if (!table.hasInterpreter())
        return value;
    // Read on the script stack: characters ask for their values every frame.
    LuaState* state = table.getState();
    lua_State* L = state->getLuaState();
    // The guard restores the stack on every return, the early ones included.
    LuaStackGuard guard(state);
    table.push();
    const int owner = lua_gettop(L);
    // A script value that is not a table leaves the value untouched.
    if (!lua_istable(L, owner))
        return value;
    const auto entry = [&](const char* name, float& out) {
        lua_pushstring(L, name);
        state->getTable(owner);
        const int modifiers = lua_gettop(L);
        bool found = false;
        if (lua_istable(L, modifiers)) {
            lua_pushlstring(L, key.c_str(), key.str().size());
            state->getTable(modifiers);
            if (lua_type(L, -1) == LUA_TNUMBER) {
                out = static_cast<float>(lua_tonumber(L, -1));
                found = true;
            }
        }
        // Pops back to the owner table, so the second lookup starts from the same stack depth.
        lua_settop(L, owner);
        return found;
    };
    float modifier = 0.0f;
    // Multiplier first, then adder: 10 with multiplier 1.5 and adder 2 gives 17. Entries that are
    // not numbers are passed over.
    if (entry("valueMultipliers", modifier))
        value *= modifier;
    if (entry("valueAdders", modifier))
        value += modifier;
    return value;
}

Target Character::getTarget() const
{
    // The station's target wins, then the target of the actor at an object queue target, and only
    // then the object's own.
    if (const Station* station = getStation())
        return station->getTarget();
    if (const std::shared_ptr<QueuePosition> position = getQueuePosition()) {
        if (position->getTarget().getKind() == Target::Kind::Object) {
            if (const Actor* actor = position->getTarget().getActor())
                return actor->getTarget();
        }
    }
    return Object::getTarget();
}

void Character::getAnimationCandidates(const utf8string& name, CandidateList& candidates)
{
    SpriteExt::getAnimationCandidates(name, candidates);
    // A direction out of range gives the empty name and adds no candidate.
    if (const char* direction = directionName(m_direction); *direction)
        candidates.items.push_back(AnimationCandidate{direction, DIRECTION_WORTH});
}

int32_t Character::getAnimationFrameTime(const utf8string& name)
{
    // Walk animations are timed by distance per frame over speed: a stride of 30 units at speed
    // 150 gives 30 * 1000 / 150 = 200 ms per frame.
    if (!containsText(name, "walk"))
        return SpriteExt::getAnimationFrameTime(name);
    float distance = m_walkFrameDistanceVer;
    // Only horizontal walks look up a stride by key in walkFrameDistanceList; vertical walks
    // always use walkFrameDistanceVer.
    if (m_direction == LEFT || m_direction == RIGHT) {
        distance = m_walkFrameDistanceHor;
        const utf8string key = getWalkFrameDistanceKey();
        const LuaVar list = !key.empty() && luaTable.isTable() ? luaTable["walkFrameDistanceList"].toLuaVar() : LuaVar();
        if (list.isTrue()) {
            const LuaVar stride = list[key].toLuaVar();
            if (stride.isNumber())
                distance = stride.toFloat();
        }
    }
    return numberToInt(distance * 1000.0f / calcWalkSpeed());
}

void Character::updatePivot(int32_t)
{
    const Rectangle_t<float> bounds = getQuad() ? getQuad()->getBounds() : Rectangle_t<float>();
    // The anchor sits at the quad's horizontal middle and at the floor value plus the quad's
    // height. Without a quad, only the floor value remains.
    setAnchorXY(bounds.width * 0.5f, getFloor() + bounds.height);
}

void Character::onCreate()
{
    updatePivot(1);
    applyPosition();
    calcSpriteObstructs();
    createShadow();
    updateAttachedSprites();
    updateOverhead();
}

// ---- the character's own operations ----------------------------------------------------------------------

void Character::setEmotion(const utf8string& emotion)
{
    const uint32_t keepWorth = 0;
    setAppearance("emo", emotion, &keepWorth);
}

utf8string Character::getWalkFrameDistanceKey()
{
    const utf8string base = getBaseAnimation();
    // Any base animation containing "_RUN" shares the one stride key "RUN"; every other animation
    // uses its own name.
    return containsText(base, "_RUN") ? utf8string("RUN") : base;
}

const char* Character::directionName(int32_t direction)
{
    // Only indices from UP to RIGHT read the name table; anything else gives the empty name.
    return direction >= UP && direction <= RIGHT ? DIRECTION_NAMES[direction] : "";
}

void Character::setDirection(int32_t direction)
{
    if (direction == m_direction)
        return;
    m_direction = direction;
    // The step cycle's progress, so a turn mid-walk goes on at the same point of the new cycle.
    const int32_t frames = getFrameCount();
    // Frame 3 of 7 frames is progress 3 / 6 = 0.5; after the turn, a walk of 5 frames resumes at
    // trunc(4 * 0.5) = 2.
    const float progress = frames > 1 ? static_cast<float>(getFrame()) / static_cast<float>(frames - 1) : 0.0f;
    replayCurrentAnimation();
    // Only walk animations keep their progress; any other animation starts where the replay leaves
    // it.
    if (containsText(getCurrentAnimationEntry().animationName, "walk"))
        setFrame(static_cast<int32_t>(std::trunc(static_cast<float>(getFrameCount() - 1) * progress)));
}

void Character::setDirectionFromScript(const LuaVar& value)
{
    // A number is passed on as it stands. A string must match a direction name exactly, and
    // anything else changes nothing.
    if (value.isNumber()) {
        setDirection(value.toInt());
        return;
    }
    const utf8string name = value.isString() ? value.toString() : utf8string();
    for (int32_t direction = UP; direction <= RIGHT; ++direction) {
        if (name == DIRECTION_NAMES[direction]) {
            setDirection(direction);
            return;
        }
    }
}

// ---- stations and queue spots --------------------------------------------------------------------------------------------

Station* Character::getStation() const
{
    // Null once the station held weakly has gone.
    return m_station.lock().get();
}

void Character::onEnterStation(Station* station)
{
    m_station.reset(station);
}

void Character::onLeaveStation(Station*)
{
    // Clears the link whatever station is passed.
    m_station.release();
}

std::shared_ptr<QueuePosition> Character::getQueuePosition() const
{
    // Null without a queue spot.
    return m_queueSpot ? m_queueSpot->getPosition() : nullptr;
}

void Character::resetQueueSpot()
{
    m_queueSpot.reset();
    // Dropping the spot also forgets the arrival, so a new spot must be reached again.
    m_arrivedAtQueueSpot = false;
}

void Character::onReachQueuePosition(int32_t)
{
    // On reaching its queue place the character faces down and plays its default animation.
    setDirection(DOWN);
    playAnimationEntry(getDefaultAnimationEntry());
}

// ---- state ----------------------------------------------------------------------------------------------------

bool Character::isRoundPosition() const
{
    return hasFlag(GraphicsSettings::ROUND_POS);
}

void Character::setState(const utf8string& state)
{
    // A hook may let go of the character's last holder.
    const SmartPtr<Character> hold(this);
    // The leave hook runs while m_state still holds the old state. An empty old state skips it,
    // and an empty new state skips the enter hook. Setting the same state again calls both hooks.
    if (!m_state.empty() && luaTable.isTable())
        luaTable["onStateLeave"].call(luaTable, m_state, state);
    const utf8string previous = m_state;
    m_state = state;
    if (!state.empty() && luaTable.isTable())
        luaTable["onStateEnter"].call(luaTable, state, previous);
}

void Character::onStateEnter(const utf8string& state, const utf8string&)
{
    if (state != STATE_WALKING)
        return;
    // Rounding is saved on entering the walking state and restored on leaving it, so positions are
    // not rounded while walking.
    m_savedRoundPosition = isRoundPosition();
    setRoundPos(false);
}

void Character::onStateLeave(const utf8string& state, const utf8string&)
{
    if (state == STATE_WALKING && isRoundPosition() != m_savedRoundPosition)
        setRoundPos(m_savedRoundPosition);
}

// ---- walking ----------------------------------------------------------------------------------------------------

float Character::calcWalkSpeed()
{
    // A character with locks uses animationWalkSpeed instead of walkSpeed.
    const char* key = getLockCount() > 0 ? "animationWalkSpeed" : "walkSpeed";
    float speed = calcValue(key, DEFAULT_WALK_SPEED);
    if (m_direction == UP || m_direction == DOWN)
        speed *= m_verticalWalkMultiplier;
    // Kept at 1 or above, so the frame-time division in getAnimationFrameTime never divides by
    // zero or a negative speed.
    return std::max(speed, 1.0f);
}
