#pragma once
// A helper of the restaurant (the entertainer, the cleaner) who waits at a position of its own
// between jobs. While the shift runs and no story holds the level, a helper left idle long enough
// asks its script to bring it back to that position; a new walk order replaces the older ones.

#include "engine/render/Geometry.h"
#include "engine/script/ObjectFactory.h"
#include "game/level/Timer.h"
#include "game/restaurant/CorCharacter.h"

class StationaryCharacter : public CorCharacter {
public:
    using StationaryCharacterFactory = NX2::NodeFactoryOf<StationaryCharacter>;

    StationaryCharacter();
    // A copy (a seated helper's top part) keeps the wait position and the timer, but is neither
    // inactive nor a helper of any type: destroying it leaves the level's globals alone.
    StationaryCharacter(const StationaryCharacter& other);
    // Clears the script global of its helper type, only while that global still names this helper.
    ~StationaryCharacter() override;

    // Declares "CorCharacter" first when missing, then "StationaryCharacter" on it.
    static void registerClass(NX2::LuaState* state);
    static void exportToLua(NX2::LuaVar& classTable);

    // The character's keys, then "waitPosition" (else where it stands now) and "backToSpotDuration".
    void setup(const NX2::LuaVar& description) override;
    // The character's tick, then the idle timer (running shift, no story, active only); a running
    // work task restarts it.
    void tick(int ms) override;
    // The entertainer's selection also selects the controlled objects of every table with guests.
    void setSelected(bool selected) override;
    NX2::SmartPtr<CorCharacter> clone() const override;
    // A walk order cancels this helper's earlier walks first (active, outside stories).
    bool taskAdded(Task* task) override;

    const NX2::Point_t<float>& getWaitPosition() const { return waitPosition; }
    // Stops the idle timer and asks the script's "backToWaitPosition".
    virtual void backToWaitPosition();
    void resetStationaryTimer();
    // Also the appearance "helper".
    void setHelperType(const NX2::utf8string& type);
    const NX2::utf8string& getHelperType() const { return helperType; }
    Timer& getStationaryTimer() { return stationaryTimer; }

    NX2::Point_t<float> waitPosition{0.0f, 0.0f};
    Timer stationaryTimer{4000, true};
    // Whether the idle timer and the walk-order rule apply.
    bool stationaryActive = true;

private:
    NX2::utf8string helperType;
};
