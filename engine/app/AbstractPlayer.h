#pragma once
// The engine's part of a player profile: a name, a revision and the checkpoints reached. The
// player list names, stores, merges and switches profiles through these operations only; the
// game's profile classes add their progress on top.

#include "engine/app/NXVector.h"
#include "engine/app/utf8string.h"
#include "engine/script/BaseObject.h"
#include "engine/script/LuaObject.h"

namespace NX2 {

class LuaState;
class LuaVar;

class AbstractPlayer : public BaseObject, public LuaObject {
public:
    explicit AbstractPlayer(const utf8string& name = utf8string());
    ~AbstractPlayer() override;

    // Writes "_name", "_rev" and "_checkpointReached" into the profile's table of the player file.
    virtual void save(LuaVar& table);
    // Takes over another copy of the same profile: the larger revision, the checkpoints it lacks.
    virtual void merge(const AbstractPlayer& other);
    // Told when the profile becomes (true) or stops being (false) the current one.
    virtual void setActive(bool active);

    void setup(const LuaVar& description) override { readProperties(description); }
    void readProperties(const LuaVar& description);

    const utf8string& getName() const { return m_name; }
    int getRevision() const { return m_revision; }
    void setRevision(int revision) { m_revision = revision; }
    const NXVector<utf8string>& getCheckpoints() const { return m_checkpointsReached; }
    void addCheckpoint(const utf8string& checkpoint) { m_checkpointsReached.push_back(checkpoint); }

    // Declares the Lua class "AbstractPlayer" (after "LuaObject" when scripts do not know it yet).
    static void declareLuaClass(LuaState* state);
    static void exportToLua(LuaVar& classTable);

private:
    utf8string m_name;
    int m_revision = 1;
    NXVector<utf8string> m_checkpointsReached;
};

} // namespace NX2
