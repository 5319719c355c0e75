#include "game/restaurant/Station.h"

#include "engine/script/LuaBinding.h"
#include "engine/script/LuaState.h"
#include "game/objects/Character.h"

#include <algorithm>

using namespace NX2;

namespace {

using Characters = NXVector<SmartPtr<Character>>;

bool listed(const Characters& list, const Character* character)
{
    return std::any_of(list.begin(), list.end(), [character](const SmartPtr<Character>& c) { return c.get() == character; });
}

void unlist(Characters& list, const Character* character)
{
    const auto it = std::find_if(list.begin(), list.end(), [character](const SmartPtr<Character>& c) { return c.get() == character; });
    if (it != list.end())
        list.erase(it);
}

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
    binder.method("comeIn", [](S* s, LuaVar character) { s->comeIn(characterOf(character)); });
    binder.method("place", [](S* s, LuaVar character) { s->place(characterOf(character)); });
    binder.method("leave", [](S* s, LuaVar character) { s->removeCharacter(characterOf(character)); });
    binder.method("removeOccupant", [](S* s, LuaVar character) { s->removeOccupant(characterOf(character)); });
    binder.method("getOccupant", [](S* s, int32_t index) { return s->getOccupant(index); });
    binder.method("setMaxOccupants", [](S* s, int32_t count) { s->m_maxOccupants = count; });
}

Character* Station::characterOf(const LuaVar& value)
{
    const void* link = value.isLightUserdata() ? value.getCppPointer() : value.getRawCpp().getCppPointer();
    return dynamic_cast<Character*>(LuaObject::fromLink(link));
}

void Station::setup(const LuaVar& description)
{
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
    m_exitPos = exitPos.isTable() ? luabind::point(exitPos) : getPosition();
}

Character* Station::getOccupant(int32_t index) const
{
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

void Station::comeIn(Character* character)
{
    if (!character || listed(m_incoming, character) || listed(m_occupants, character))
        return;
    m_incoming.push_back(SmartPtr<Character>(character));
    tellCharacter(character, "onComeToStation");
}

void Station::place(Character* character)
{
    if (!character || listed(m_occupants, character))
        return;
    // Listed here, the character outlives the hooks below whatever they do.
    const SmartPtr<Character> held(character);
    unlist(m_incoming, character);
    m_occupants.push_back(held);
    if (!m_insideAppearance.empty()) {
        const uint32_t worth = INSIDE_APPEARANCE_WORTH;
        character->setAppearance("station", m_insideAppearance, &worth);
    }
    tellCharacter(character, "onEnterStation");
}

bool Station::removeCharacter(Character* character)
{
    if (!character || !listed(m_occupants, character))
        return false;
    const SmartPtr<Character> held(character);
    // A desk sets the exit to (0, 0): its customers stay where they stand.
    if (m_exitPos.x > 0.0f && m_exitPos.y > 0.0f)
        character->setLocation(m_exitPos.x, m_exitPos.y);
    removeOccupant(character);
    tellCharacter(character, "onLeaveStation");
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
