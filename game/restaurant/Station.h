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
#include <memory>

namespace NX2 {
class ModifierGroup;
}

class Character;
class Queue;

class Station : public Object {
public:
    // The live character a script value names (its table, or the link of a live one); null for
    // anything else.
    static Character* characterOf(const NX2::LuaVar& value);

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
    // Free for the character (not locked, not full for it).
    virtual bool canPlace(Character* character);
    // Whether the station takes the character; scripts may ask and replace it.
    virtual bool acceptsMe(Character*) { return true; }
    // Null: only stations with a waiting queue have one.
    virtual Queue* getQueue() const { return nullptr; }
    virtual void onComeIn(Character*) {}
    virtual void onPlace(Character*) {}
    virtual void onLeave(Character*) {}
    virtual void onComeInCharacter(Character*) {}
    // Plays the station's "stationAnimation" on the character, endless, staying on its last frame.
    virtual void onPlaceCharacter(Character* character);
    virtual void onLeaveCharacter(Character*) {}

    // ---- object operations
    // Inside any occupant, else the sprite's own test.
    bool def_isInside(float x, float y) const override;
    // The work sound, panned by the station's place on the screen.
    bool onWorkStart(WorkTask* task) override;
    void onWorkFinish(WorkTask* task) override;
    // The script's "addToStationTask"; a true answer ends the level's selection.
    bool onClick() override;

    // A character on its way here; nothing for one already listed.
    void comeIn(Character* character);
    // A character placed here, whether it came in first or not; nothing for one already placed.
    void place(Character* character);
    // Drops an occupant without hooks or moves.
    void removeOccupant(Character* character);
    // Full unless the character already holds a place here.
    bool isFullyOccupiedFor(Character* character) const;
    bool isOccupant(const Character* character) const;
    bool isIncoming(const Character* character) const;

    // A short red blink with the "bad" sound; a running one stops first.
    void blinkFaultySelection();
    // Stops the blink, if any, and leaves the station white.
    void stopFaultySelectionBlink();
    const std::shared_ptr<NX2::ModifierGroup>& getFaultySelectionBlink() const { return m_faultySelectionBlink; }
    bool isWorkDone() const { return m_workDone; }

    int32_t numOccupants() const { return m_occupants.size(); }
    int32_t numIncoming() const { return m_incoming.size(); }
    int32_t getMaxOccupants() const { return m_maxOccupants; }
    void setMaxOccupants(int32_t count) { m_maxOccupants = count; }
    const NX2::Point_t<float>& getCharacterPos() const { return m_characterPos; }
    void setCharacterPos(const NX2::Point_t<float>& position) { m_characterPos = position; }
    const NX2::Point_t<float>& getExitPos() const { return m_exitPos; }
    void setExitPos(const NX2::Point_t<float>& position) { m_exitPos = position; }
    bool isCharacterPosRelative() const { return m_characterPosRelative; }
    void setCharacterPosRelative(bool relative) { m_characterPosRelative = relative; }
    const NX2::utf8string& getStationIcon() const { return m_stationIcon; }
    const NX2::utf8string& getWorkStartSound() const { return m_workStartSound; }
    const NX2::utf8string& getInsideAppearance() const { return m_insideAppearance; }
    void setInsideAppearance(const NX2::utf8string& value) { m_insideAppearance = value; }

    // The worth the inside appearance is worn with.
    static constexpr uint32_t INSIDE_APPEARANCE_WORTH = 4;

private:
    // Calls the character's hook with this station.
    void tellCharacter(Character* character, const char* hook);
    // Calls the station's own hook with the character.
    void callOwnHook(const char* hook, Character* character);
    // The level's and then its event's hook of that name, each only when set.
    void callLevelHooks(const char* hook, Character* character);

    NX2::NXVector<NX2::SmartPtr<Character>> m_occupants;
    NX2::NXVector<NX2::SmartPtr<Character>> m_incoming;
    int32_t m_maxOccupants = 1;
    NX2::Point_t<float> m_characterPos;
    NX2::Point_t<float> m_exitPos;
    bool m_characterPosRelative = true;
    NX2::utf8string m_stationIcon;
    NX2::utf8string m_workStartSound;
    NX2::utf8string m_insideAppearance;
    bool m_workDone = true;
    std::shared_ptr<NX2::ModifierGroup> m_faultySelectionBlink;
};
