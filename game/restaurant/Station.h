#pragma once
// A level object where characters come, are placed and leave: chairs, desks and counters. It keeps
// the characters on their way to it and those placed at it, in order, and tells each character of
// every step through the character's own hooks. A station takes no tasks of its own.

#include "engine/app/NXVector.h"
#include "engine/render/Geometry.h"
#include "engine/scene/RefCount.h"
#include "engine/script/ObjectFactory.h"
#include "game/objects/Object.h"

#include <cstdint>

class Character;
class Queue;

class Station : public Object {
public:
    using StationFactory = NX2::NodeFactoryOf<Station>;

    Station();
    ~Station() override;

    // Declares "Object" first when missing, then "Station" on it, with its bindings.
    static void registerClass(NX2::LuaState* state);
    static void exportToLua(NX2::LuaVar& classTable);

    // The object's keys, then "characterPos", "characterPosRel", "stationIcon", "workStartSound" and
    // "exitPos" (the station's own position when the description gives none).
    void setup(const NX2::LuaVar& description) override;

    // ---- the station's own operations, in the order subclasses know them
    // Null without occupants or for an index outside them.
    virtual Character* getOccupant(int32_t index) const;
    // The leave protocol: false, and nothing happens, for a character that is not placed here.
    virtual bool removeCharacter(Character* character);
    // Null: only stations with a waiting queue have one.
    virtual Queue* getQueue() const { return nullptr; }

    // A character on its way here; nothing for one already listed.
    void comeIn(Character* character);
    // A character placed here, whether it came in first or not; nothing for one already placed.
    void place(Character* character);
    // Drops an occupant without hooks or moves.
    void removeOccupant(Character* character);

    int32_t numOccupants() const { return m_occupants.size(); }
    int32_t numIncoming() const { return m_incoming.size(); }
    int32_t getMaxOccupants() const { return m_maxOccupants; }
    void setMaxOccupants(int32_t count) { m_maxOccupants = count; }
    const NX2::Point_t<float>& getCharacterPos() const { return m_characterPos; }
    void setCharacterPos(const NX2::Point_t<float>& position) { m_characterPos = position; }
    const NX2::Point_t<float>& getExitPos() const { return m_exitPos; }
    void setExitPos(const NX2::Point_t<float>& position) { m_exitPos = position; }
    bool isCharacterPosRelative() const { return m_characterPosRelative; }
    const NX2::utf8string& getStationIcon() const { return m_stationIcon; }
    const NX2::utf8string& getWorkStartSound() const { return m_workStartSound; }
    const NX2::utf8string& getInsideAppearance() const { return m_insideAppearance; }
    void setInsideAppearance(const NX2::utf8string& value) { m_insideAppearance = value; }

    // The worth the inside appearance is worn with.
    static constexpr uint32_t INSIDE_APPEARANCE_WORTH = 4;

private:
    // The live character a script value names; null for anything else.
    static Character* characterOf(const NX2::LuaVar& value);
    // Calls the character's hook with this station.
    void tellCharacter(Character* character, const char* hook);

    NX2::NXVector<NX2::SmartPtr<Character>> m_occupants;
    NX2::NXVector<NX2::SmartPtr<Character>> m_incoming;
    int32_t m_maxOccupants = 1;
    NX2::Point_t<float> m_characterPos;
    NX2::Point_t<float> m_exitPos;
    bool m_characterPosRelative = true;
    NX2::utf8string m_stationIcon;
    NX2::utf8string m_workStartSound;
    NX2::utf8string m_insideAppearance;
};
