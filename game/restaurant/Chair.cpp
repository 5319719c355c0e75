/*
 * Links a chair to Lua and to the character sitting on it. setup and the script setters fill in
 * the seat's data. onPlace hands a restaurant character to CorCharacter::sitDown, which moves it
 * under the chair. standUp undoes this: it stands the first occupant up, runs the occupant's
 * script hook, puts it back at the chair's work position and only then removes it as an occupant.
 * The table is only looked up through a weak link, and getTable returns it when asked.
 */
#include "game/restaurant/Chair.h"

#include "engine/script/LuaVar.h"
#include "engine/script/LuaBinding.h"
#include "game/objects/Character.h"
#include "game/restaurant/CorCharacter.h"
#include "game/restaurant/Table.h"

#include <cmath>

using namespace NX2;

Chair::Chair()
{
    setLuaClass("Chair");
}

Chair::~Chair() = default;

void Chair::registerClass(LuaState* state)
{
    registerLuaClass(state, "Chair", "Station", &Station::registerClass, &Chair::exportToLua);
}

void Chair::exportToLua(LuaVar& classTable)
{
    using C = Chair;
    LuaBinder binder(classTable);
    binder.method("standUp", [](C* c) { c->standUp(); });
    binder.method("getTable", [](C* c) { return c->getTable(); });
    binder.propertySetter("sitAnimation", [](C* c, utf8string name) { c->m_sitAnimation = name; });
    binder.propertySetter("direction", [](C* c, LuaVar value) { c->setDirectionFromScript(value); });
}

Table* Chair::getTable() const
{
    return m_table.lock().get();
}

void Chair::setTable(Table* table)
{
    m_table.reset(table);
}

void Chair::setup(const LuaVar& description)
{
    Station::setup(description);
    if (!description.isTable())
        return;
    // Only a truthy value is read, so nil or false leaves the current plate position as it is.
    const LuaVar plate = description["platePosition"].toLuaVar();
    if (plate.isTrue())
        m_platePosition = luabind::point(plate);
}

void Chair::setDirectionFromScript(const LuaVar& value)
{
    // A number never falls through to the name lookup; for example -1 changes nothing.
    if (value.isNumber()) {
        if (value.toNumber() >= 0.0)
            setDirection(numberToInt(value.toNumber()));
        return;
    }
    // A value that is not a string is looked up as an empty name.
    const utf8string name = value.isString() ? value.toString() : utf8string();
    // The first direction whose name matches is taken; if no name matches, the direction stays as
    // it was.
    for (int32_t direction = Character::UP; direction <= Character::RIGHT; ++direction) {
        if (name == Character::DIRECTION_NAMES[direction]) {
            setDirection(direction);
            return;
        }
    }
}

void Chair::onPlace(Character* character)
{
    auto* sitter = dynamic_cast<CorCharacter*>(character);
    if (!sitter)
        return;
    // A missing key, or a script object that is not a table, still plays the sound.
    const bool playSound = !(luaTable.isTable() && luaTable["playSoundOnPlace"].toLuaVar() == false);
    sitter->sitDown(this, playSound);
}

Target Chair::getTarget() const
{
    // Only the first occupant counts as the seated customer.
    if (const auto* sitter = dynamic_cast<const CorCharacter*>(getOccupant(0)))
        return Target::point(sitter->getWorkPos());
    return Station::getTarget();
}

void Chair::standUp()
{
    // Holds the customer across its own standUp and the script hook, so it outlives any reference
    // the script drops.
    const SmartPtr<CorCharacter> sitter(dynamic_cast<CorCharacter*>(getOccupant(0)));
    if (!sitter)
        return;
    // Keeps the chair alive in case the hook lets go of it.
    const SmartPtr<Chair> self(this);
    sitter->standUp();
    const LuaVar table = sitter->getLuaObject();
    if (table.isTable())
        table["onLeaveStation"].call(table, static_cast<const LuaObject*>(this));
    // The customer is moved while it is still an occupant; removeOccupant comes last.
    sitter->setLocation(getWorkPos().x, getWorkPos().y);
    removeOccupant(sitter.get());
}
