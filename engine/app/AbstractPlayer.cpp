/*
 * Reads, writes and merges the engine part of a player profile. readProperties runs the base
 * LuaObject setup and then takes the name, revision and checkpoint list from the description. save
 * writes the same three keys back in the same shapes, so a saved table can be read again. merge
 * combines two copies of one profile. Scripts reach only the name, through the bound method.
 */
#include "engine/app/AbstractPlayer.h"

#include "engine/script/LuaBinding.h"
#include "engine/script/LuaVar.h"

#include <algorithm>

namespace NX2 {

AbstractPlayer::AbstractPlayer(const utf8string& name) : m_name(name)
{
    // Only names the Lua class this object binds to; declareLuaClass is what registers that class
    // on a state.
    setLuaClass("AbstractPlayer");
}

AbstractPlayer::~AbstractPlayer() = default;

// ---- registration ------------------------------------------------------------------------------

void AbstractPlayer::declareLuaClass(LuaState* state)
{
    registerLuaClass(state, "AbstractPlayer", "LuaObject", &LuaObject::registerClass, &AbstractPlayer::exportToLua);
}

// ---- binding -----------------------------------------------------------------------------------

void AbstractPlayer::exportToLua(LuaVar& classTable)
{
    // The name is the only member bound for scripts, and it is read-only: the lambda returns it by
    // value.
    LuaBinder(classTable).method("name", [](AbstractPlayer* player) -> utf8string { return player->getName(); });
}

// ---- setup -------------------------------------------------------------------------------------

void AbstractPlayer::readProperties(const LuaVar& description)
{
    LuaObject::setup(description);
    description.readString("_name", m_name);
    description.readInt("_rev", m_revision);
    const LuaVar checkpoints = description["_checkpointReached"].toLuaVar();
    // A missing or non-table "_checkpointReached" leaves the list as it was; otherwise entries 1
    // through length are appended in array order.
    if (checkpoints.isTable()) {
        const int count = checkpoints.length();
        for (int i = 1; i <= count; ++i)
            m_checkpointsReached.push_back(checkpoints.at(i).toString());
    }
}

// ---- save and merge ----------------------------------------------------------------------------

void AbstractPlayer::save(LuaVar& table)
{
    table["_name"] = m_name;
    table["_rev"] = m_revision;
    LuaVar checkpoints = table.newTable();
    for (const utf8string& checkpoint : m_checkpointsReached)
        checkpoints.append(checkpoint);
    table["_checkpointReached"] = checkpoints;
}

void AbstractPlayer::merge(const AbstractPlayer& other)
{
    // Example: own revision 3 merged with another copy's 5 gives 5. The other copy's checkpoints
    // go through addUnique rather than push_back.
    m_revision = std::max(m_revision, other.m_revision);
    for (const utf8string& checkpoint : other.m_checkpointsReached)
        m_checkpointsReached.addUnique(checkpoint);
}

// Does nothing at this level; the flag is ignored.
void AbstractPlayer::setActive(bool /*active*/) {}

} // namespace NX2
