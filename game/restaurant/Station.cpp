/*
 * Implements stations. Scripts reach the station's operations through the bindings exported on the
 * "Station" class, and a character's visit runs comeIn, then place, then removeCharacter
 * ("leave"). The two lists, m_incoming and m_occupants, are the state these steps share. Each step
 * changes the lists before it runs hooks in a fixed order. comeIn and place call the character's
 * hook, then the station's own, then the level's and its event's. Since hooks may release the
 * station or the character, each of these steps holds both by smart pointer while they run. The
 * faulty-selection blink lives in a modifier group of its own, which stopFaultySelectionBlink
 * takes down.
 */
#include "game/restaurant/Station.h"

#include "engine/modifiers/ModifierBlink.h"
#include "engine/modifiers/ModifierColor.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/modifiers/ModifierSound.h"
#include "engine/render/Color.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/LuaState.h"
#include "game/level/Event.h"
#include "game/level/Layer.h"
#include "game/level/Level.h"
#include "game/objects/Character.h"

#include <algorithm>

using namespace NX2;

namespace {

using Characters = NXVector<SmartPtr<Character>>;
using List = Modifier::List;

// Each way of the faulty-selection blink, and the fade back to white.
constexpr int32_t FAULTY_BLINK_FADE_MS = 120;

// Matches by the native object's identity, not by its script table.
bool listed(const Characters& list, const Character* character)
{
    return std::any_of(list.begin(), list.end(), [character](const SmartPtr<Character>& c) { return c.get() == character; });
}

// Removes the first match only. comeIn and place refuse characters already listed, so neither list
// holds a character twice.
void unlist(Characters& list, const Character* character)
{
    const auto it = std::find_if(list.begin(), list.end(), [character](const SmartPtr<Character>& c) { return c.get() == character; });
    if (it != list.end())
        list.erase(it);
}

// Builds a fresh table on each read. A script that changes the returned table leaves the station
// as it was; only assigning the property moves the point.
LuaVar pointTable(const LuaObject* object, const Point_t<float>& point)
{
    LuaVar table = object->getLuaTable().newTable();
    table["x"] = point.x;
    table["y"] = point.y;
    return table;
}

} // namespace

Station::Station()
{
    // The scheduler never hands a station queued tasks of its own.
    setAcceptingTasks(false);
    setLuaClass("Station");
}

Station::~Station() = default;

void Station::registerClass(LuaState* state)
{
    registerLuaClass(state, "Station", "Object", &Object::registerClass, &Station::exportToLua);
}

void Station::exportToLua(LuaVar& classTable)
{
    using S = Station;
    // rawSet puts the flag on the class table itself, bypassing any metamethods the class table
    // has.
    classTable.rawSet("isStation", LuaVar(classTable.getState(), true));
    LuaBinder binder(classTable);
    binder.propertyGetter("isCharacterPosRelative", [](S* s) { return s->m_characterPosRelative; });
    binder.propertyGetter("characterPos", [](S* s) { return pointTable(s, s->m_characterPos); });
    binder.propertyGetter("exitPos", [](S* s) { return pointTable(s, s->m_exitPos); });
    binder.propertyGetter("maxOccupants", [](S* s) { return s->m_maxOccupants; });
    binder.propertyGetter("numOccupants", [](S* s) { return s->numOccupants(); });
    binder.propertyGetter("numIncoming", [](S* s) { return s->numIncoming(); });
    binder.propertyGetter("totalOccupants", [](S* s) { return s->numOccupants() + s->numIncoming(); });
    binder.propertyGetter("insideAppearance", [](S* s) { return s->m_insideAppearance; });
    binder.guard({"isCharacterPosRelative", "maxOccupants", "numOccupants", "numIncoming", "totalOccupants"});
    binder.propertySetter("characterPos", [](S* s, Point_t<float> position) { s->m_characterPos = position; });
    binder.propertySetter("exitPos", [](S* s, Point_t<float> position) { s->m_exitPos = position; });
    binder.propertySetter("insideAppearance", [](S* s, utf8string value) { s->m_insideAppearance = value; });
    // "leave" is the full protocol with moves and hooks. "removeOccupant" only drops the character
    // from the list.
    binder.method("comeIn", [](S* s, LuaVar character) { s->comeIn(characterOf(character)); });
    binder.method("place", [](S* s, LuaVar character) { s->place(characterOf(character)); });
    binder.method("leave", [](S* s, LuaVar character) { s->removeCharacter(characterOf(character)); });
    binder.method("removeOccupant", [](S* s, LuaVar character) { s->removeOccupant(characterOf(character)); });
    // The index counts from 0, as on the native side, not from 1 as Lua tables do.
    binder.method("getOccupant", [](S* s, int32_t index) { return s->getOccupant(index); });
    // Lowering the limit evicts no one. It only makes isFullyOccupiedFor refuse newcomers sooner.
    binder.method("setMaxOccupants", [](S* s, int32_t count) { s->m_maxOccupants = count; });
    binder.propertyGetter("workDone", [](S* s) { return s->m_workDone; });
    binder.guard({"workDone"});
    // These bindings let scripts call the native defaults of the overridable operations and hooks.
    binder.method("isFullyOccupiedFor", [](S* s, LuaVar c) { return s->isFullyOccupiedFor(characterOf(c)); });
    binder.method("canPlace", [](S* s, LuaVar c) { return s->canPlace(characterOf(c)); });
    binder.method("acceptsMe", [](S* s, LuaVar c) { return s->acceptsMe(characterOf(c)); });
    binder.method("onComeIn", [](S* s, LuaVar c) { s->onComeIn(characterOf(c)); });
    binder.method("onPlace", [](S* s, LuaVar c) { s->onPlace(characterOf(c)); });
    binder.method("onLeave", [](S* s, LuaVar c) { s->onLeave(characterOf(c)); });
    binder.method("onComeInCharacter", [](S* s, LuaVar c) { s->onComeInCharacter(characterOf(c)); });
    binder.method("onPlaceCharacter", [](S* s, LuaVar c) { s->onPlaceCharacter(characterOf(c)); });
    binder.method("onLeaveCharacter", [](S* s, LuaVar c) { s->onLeaveCharacter(characterOf(c)); });
    binder.method("blinkFaultySelection", [](S* s) { s->blinkFaultySelection(); });
    binder.method("stopFaultySelectionBlink", [](S* s) { s->stopFaultySelectionBlink(); });
}

Character* Station::characterOf(const LuaVar& value)
{
    // Light userdata carries the native pointer itself; a table carries it through its raw native
    // link. The dynamic_cast turns any other kind of object into null.
    const void* link = value.isLightUserdata() ? value.getCppPointer() : value.getRawCpp().getCppPointer();
    return dynamic_cast<Character*>(LuaObject::fromLink(link));
}

void Station::setup(const LuaVar& description)
{
    // The base reads its own keys first. A description that is no table then leaves every station
    // field at its current value, exitPos included.
    Object::setup(description);
    if (!description.isTable())
        return;
    const LuaVar characterPos = description["characterPos"].toLuaVar();
    if (characterPos.isTable())
        m_characterPos = luabind::point(characterPos);
    description.readBool("characterPosRel", m_characterPosRelative);
    const LuaVar icon = description["stationIcon"].toLuaVar();
    if (icon.isString())
        m_stationIcon = icon.toString();
    const LuaVar sound = description["workStartSound"].toLuaVar();
    if (sound.isString())
        m_workStartSound = sound.toString();
    const LuaVar exitPos = description["exitPos"].toLuaVar();
    // Without "exitPos", the exit is where the station stands at setup. Moving the station later
    // does not update it.
    m_exitPos = exitPos.isTable() ? luabind::point(exitPos) : getPosition();
}

Character* Station::getOccupant(int32_t index) const
{
    // Negative indices are rejected before the comparison with the unsigned size.
    if (index < 0 || index >= m_occupants.size())
        return nullptr;
    return m_occupants[index].get();
}

void Station::tellCharacter(Character* character, const char* hook)
{
    const LuaVar table = character->getLuaObject();
    if (table.isTable())
        table[hook].call(table, static_cast<const LuaObject*>(this));
}

void Station::callOwnHook(const char* hook, Character* character)
{
    if (luaTable.isTable())
        luaTable[hook].call(luaTable, static_cast<const LuaObject*>(character));
}

void Station::callLevelHooks(const char* hook, Character* character)
{
    Level* level = Level::getLevelPtr();
    if (!level)
        return;
    // Optional: a field that is nil or false is no hook.
    const auto callIfSet = [&](const LuaVar& table) {
        if (!table.isTable())
            return;
        const LuaVar function = table[hook].toLuaVar();
        // Called as a method of the level or event table, with the station and then the character.
        if (function.isTrue())
            function.call(table, static_cast<const LuaObject*>(this), static_cast<const LuaObject*>(character));
    };
    // Keeps the level alive while its own hook and its event's hook run.
    const SmartPtr<Level> heldLevel(level);
    callIfSet(level->getLuaTable());
    if (const std::shared_ptr<Event> event = level->getEventPtr())
        callIfSet(event->getLuaTable());
}

bool Station::isOccupant(const Character* character) const
{
    return character && listed(m_occupants, character);
}

bool Station::isIncoming(const Character* character) const
{
    return character && listed(m_incoming, character);
}

void Station::comeIn(Character* character)
{
    // A character already placed cannot come in again, and one already on its way is not announced
    // twice.
    if (!character || listed(m_incoming, character) || listed(m_occupants, character))
        return;
    // Listed here, the character outlives the hooks below whatever they do.
    const SmartPtr<Character> held(character);
    const SmartPtr<Station> self(this);
    m_incoming.push_back(held);
    tellCharacter(character, "onComeToStation");
    callOwnHook("onComeIn", character);
    callLevelHooks("onComeToStation", character);
}

void Station::place(Character* character)
{
    if (!character || listed(m_occupants, character))
        return;
    const SmartPtr<Character> held(character);
    const SmartPtr<Station> self(this);
    // place also works for a character that never came in; unlist then finds nothing to remove.
    unlist(m_incoming, character);
    m_occupants.push_back(held);
    // The appearance is worn under the name "station", and removeOccupant takes it off under the
    // same name.
    if (!m_insideAppearance.empty()) {
        const uint32_t worth = INSIDE_APPEARANCE_WORTH;
        character->setAppearance("station", m_insideAppearance, &worth);
    }
    tellCharacter(character, "onEnterStation");
    callOwnHook("onPlace", character);
    // The flag is cleared after the station's onPlace and before the level hooks. onPlace still
    // sees the old value, and the level hooks see false.
    m_workDone = false;
    callLevelHooks("onEnterStation", character);
}

bool Station::removeCharacter(Character* character)
{
    if (!character || !listed(m_occupants, character))
        return false;
    const SmartPtr<Character> held(character);
    const SmartPtr<Station> self(this);
    // A desk sets the exit to (0, 0): its customers stay where they stand.
    if (m_exitPos.x > 0.0f && m_exitPos.y > 0.0f)
        character->setLocation(m_exitPos.x, m_exitPos.y);
    // With relative character positions, the leaving character is attached to the level's game
    // layer again.
    if (m_characterPosRelative) {
        Level* level = Level::getLevelPtr();
        if (GameNode* layer = level ? level->getGameLayer() : nullptr)
            layer->addChild(character);
    }
    // The list and the appearance are updated before any leave hook runs, so the hooks already see
    // the character gone.
    removeOccupant(character);
    callOwnHook("onLeave", character);
    tellCharacter(character, "onLeaveStation");
    callOwnHook("onLeaveCharacter", character);
    return true;
}

void Station::removeOccupant(Character* character)
{
    if (!character || !listed(m_occupants, character))
        return;
    if (!m_insideAppearance.empty())
        character->removeAppearance("station");
    unlist(m_occupants, character);
}

bool Station::isFullyOccupiedFor(Character* character) const
{
    // For example, with a limit of 2, one incoming and one placed character, 2 < 2 fails. The
    // station is then full for anyone but those two.
    if (m_incoming.size() + m_occupants.size() < m_maxOccupants)
        return false;
    return !isOccupant(character) && !isIncoming(character);
}

bool Station::canPlace(Character* character)
{
    // Any lock at all blocks placing, whatever room is left.
    return getLockCount() < 1 && !isFullyOccupiedFor(character);
}

void Station::onPlaceCharacter(Character* character)
{
    if (!character || !luaTable.isTable())
        return;
    const LuaVar animation = luaTable["stationAnimation"].toLuaVar();
    if (!animation.isString())
        return;
    int frameTime = -1;
    luaTable.readInt("stationAnimationFrameTime", frameTime);
    character->playAnimation(animation.toString(), -1, frameTime, Animation::STAY, false);
}

// ---- object operations ----------------------------------------------------------------------------

bool Station::def_isInside(float x, float y) const
{
    // Occupants are tested first, so a click on a seated character counts as a click on the
    // station.
    for (const SmartPtr<Character>& occupant : m_occupants) {
        if (occupant->isInside(x, y))
            return true;
    }
    return SpriteExt::def_isInside(x, y);
}

bool Station::onWorkStart(WorkTask* task)
{
    // The base decides whether the work begins. The sound plays either way.
    const bool begins = Object::onWorkStart(task);
    if (!m_workStartSound.empty())
        playSoundAtSprite(this, m_workStartSound, 1.0f, 1.0f);
    return begins;
}

void Station::onWorkFinish(WorkTask*)
{
    // Stays true until the next place clears it.
    m_workDone = true;
}

bool Station::onClick()
{
    // With no callable "addToStationTask" the click is left unhandled.
    if (!luaTable.isTable() || !luaTable["addToStationTask"].isCallable())
        return false;
    // The script may release the station while it runs, so a reference is held for the rest of the
    // method.
    const SmartPtr<Station> self(this);
    const bool added = luaTable["addToStationTask"].call(luaTable).isTrue();
    if (added) {
        if (Level* level = Level::getLevelPtr())
            level->resetSelectedObject();
    }
    return added;
}

// ---- faulty selection ------------------------------------------------------------------------------

void Station::blinkFaultySelection()
{
    // Stopping first cancels any earlier group and whitens the station. Without an animation root
    // the station is simply left white.
    stopFaultySelectionBlink();
    const std::shared_ptr<ModifierGroup> root = Level::getAnimationRoot(utf8string());
    if (!root)
        return;
    // The stored group is the one stopFaultySelectionBlink cancels.
    m_faultySelectionBlink = std::make_shared<ModifierGroup>();
    root->add(m_faultySelectionBlink);
    // The sound step (and the fade after it) go first, so that within a frame the blink writes
    // the colour last and its red shows.
    const std::shared_ptr<Modifier> sound = makeModifierSound("SOUND_EVENT_BAD:sound", 1.0f, 0.0f, 1.0f, 0);
    m_faultySelectionBlink->add(sound);
    sound->add(addModifierColor(this, Color::WHITE, FAULTY_BLINK_FADE_MS, false));
    m_faultySelectionBlink->add(
        addModifierBlinkColor(this, Color::WHITE, Color::RED, FAULTY_BLINK_FADE_MS, FAULTY_BLINK_FADE_MS, 0, 3));
}

void Station::stopFaultySelectionBlink()
{
    // Moving the group out empties the member first. A cancellation that reaches
    // stopFaultySelectionBlink again then finds nothing to stop.
    if (const std::shared_ptr<ModifierGroup> blink = std::move(m_faultySelectionBlink)) {
        // Iterates over a copy of the contents, since cancelling may change the group's own list.
        for (const std::shared_ptr<Modifier>& modifier : List(blink->getContents())) {
            modifier->cancelDescendants();
            modifier->setCancelled(true);
        }
        blink->removeContents();
        blink->setCancelled(true);
    }
    // The station is whitened even when no blink was running.
    setColor(Color::WHITE);
}
