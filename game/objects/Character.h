#pragma once
// The walking actor of a level and the base of every person in the game. On top of a level object
// it keeps a state name with script hooks on leaving and entering, an emotion that takes part in
// the animation lookup, a facing direction that keeps a walk cycle's step when it turns, walk frame
// timing that makes the feet match the ground, the station it is at and the spot it holds in a
// queue, and tuning values that the station, the queue position and the desk around it modify.
//
// Character types are descriptions shared by several characters: the level description's
// "characterTypes" table, whose "default" entry every character applies first, then the type its
// "base" names, then its own description.

#include "game/objects/Object.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace NX2 {
class SoundNode;
}

class QueuePosition;
class QueueSpot;
class Station;

class Character : public Object {
public:
    using CharacterFactory = NX2::NodeFactoryOf<Character>;

    enum Direction : int32_t { UP = 0, DOWN = 1, LEFT = 2, RIGHT = 3 };
    // Direction names by code.
    static const char* const DIRECTION_NAMES[4];
    // The states the system itself sets; every other state name comes from scripts.
    static const char* const STATE_WALKING;
    static const char* const STATE_IDLE;
    static const char* const STATE_LEAVING;
    // Worths of the emotion's appearance and of the direction candidate in the animation lookup.
    static constexpr uint32_t EMOTION_WORTH = 16;
    static constexpr uint32_t DIRECTION_WORTH = 32;
    static constexpr float DEFAULT_WALK_SPEED = 600.0f;

    Character();
    // Shares the original's queue spot and station; the copy has not arrived at the spot.
    Character(const Character& other);
    ~Character() override;

    // Declares "Object" first when missing, then "Character" on it, with its bindings.
    static void registerClass(NX2::LuaState* state);
    static void exportToLua(NX2::LuaVar& classTable);

    // The default type, the base type, then the description itself.
    void setup(const NX2::LuaVar& description) override;

    // ---- node, level sprite and object operations
    void tick(int ms) override;
    // The level's value, then the modifiers of the station, of the object the queue position stands
    // at and of the desk whose queue holds the position.
    float calcValue(const NX2::utf8string& key, float defaultValue) override;
    // The sprite's candidates, then the facing direction's name.
    void getAnimationCandidates(const NX2::utf8string& name, CandidateList& candidates) override;
    // Walk animations get a frame time from the stride and the walk speed.
    int32_t getAnimationFrameTime(const NX2::utf8string& name) override;
    // The anchor at the feet: the middle of the image's bottom edge, moved down by the floor.
    void updatePivot(int32_t) override;
    void onCreate() override;
    // The station's target, else that of the object the queue position stands at, else the work position.
    Target getTarget() const override;

    // ---- the character's own operations, in the order subclasses know them
    // The emotion's appearance entry keeps its worth.
    virtual void setEmotion(const NX2::utf8string& emotion);
    // "RUN" for a running base animation, else the base animation itself.
    virtual NX2::utf8string getWalkFrameDistanceKey();
    // A turn replays the current animation for the new direction, a walk at the same step.
    virtual void setDirection(int32_t direction);

    // ---- queue spots
    // Drops the spot held (its position forgets it and its queue closes up).
    virtual void resetQueueSpot();
    virtual void onQueueWaitStart() {}
    virtual bool releasesQueueSpotOnWalk() { return true; }
    virtual void onQueueIndex(int32_t) {}
    // Faces down and plays the default animation entry.
    virtual void onReachQueuePosition(int32_t index);
    // Takes a spot at a free position (CharacterQueue.cpp): the position names the new spot before
    // the old one, if any, is given up. The character has not arrived at it yet.
    virtual void takeQueueSpot(const std::shared_ptr<QueuePosition>& position);
    // The first arrival at the spot since it was taken or reset lets its queue close up; later
    // ones do nothing.
    virtual void onArrived();

    virtual void onWalkStart() {}
    virtual void onWalkFinished(const Target&) {}
    virtual void onStateEnter(const NX2::utf8string& state, const NX2::utf8string& previous);
    virtual void onStateLeave(const NX2::utf8string& state, const NX2::utf8string& next);
    virtual void onComeToStation(Station*) {}
    virtual void onEnterStation(Station* station);
    // Clears the station whatever station it is given.
    virtual void onLeaveStation(Station*);
    virtual NX2::utf8string getSelectSound() const { return m_selectSound; }

    // ---- state
    // Runs onStateLeave for a non-empty old state and onStateEnter for a non-empty new one; the
    // same state set again runs both.
    void setState(const NX2::utf8string& state);
    const NX2::utf8string& getState() const { return m_state; }

    // ---- walking
    // Units per second: "animationWalkSpeed" while the actor is held, else "walkSpeed" (600 by
    // default), with the vertical factor while facing up or down; at least 1.
    float calcWalkSpeed();
    // The direction's name, empty for a code outside 0 to 3.
    static const char* directionName(int32_t direction);

    int32_t getDirection() const { return m_direction; }
    float getWalkFrameDistanceHor() const { return m_walkFrameDistanceHor; }
    void setWalkFrameDistanceHor(float distance) { m_walkFrameDistanceHor = distance; }
    float getWalkFrameDistanceVer() const { return m_walkFrameDistanceVer; }
    void setWalkFrameDistanceVer(float distance) { m_walkFrameDistanceVer = distance; }
    float getVerticalWalkMultiplier() const { return m_verticalWalkMultiplier; }
    void setVerticalWalkMultiplier(float factor) { m_verticalWalkMultiplier = factor; }
    void setSelectSound(const NX2::utf8string& key) { m_selectSound = key; }
    bool getDoWalkToLock() const { return m_doWalkToLock; }
    void setDoWalkToLock(bool on) { m_doWalkToLock = on; }
    bool getNeedsToExitForLevelEnd() const { return m_needsToExitForLevelEnd; }
    void setNeedsToExitForLevelEnd(bool on) { m_needsToExitForLevelEnd = on; }
    bool getSavedRoundPosition() const { return m_savedRoundPosition; }
    float getWalkSoundPitch() const { return m_walkSoundPitch; }
    // Null once the station has gone.
    Station* getStation() const;
    const std::shared_ptr<QueueSpot>& getQueueSpot() const { return m_queueSpot; }
    // The position of the spot held; empty without a spot or once the position has gone.
    std::shared_ptr<QueuePosition> getQueuePosition() const;
    bool hasArrivedAtQueueSpot() const { return m_arrivedAtQueueSpot; }
    // ---- walk sound
    // The looping sound of the character's steps; a new or copied character has none. Each tick
    // sets its pitch by height and speed and its pan by the screen x, and fades walkSoundVolume
    // out near the play area's edges (the restaurant's characters apply it).
    void setWalkSound(const NX2::SmartPtr<NX2::SoundNode>& node);
    const NX2::SmartPtr<NX2::SoundNode>& getWalkSound() const { return m_walkSound; }
    float getWalkSoundVolume() const { return m_walkSoundVolume; }
    // The walk task resumes it when a walk starts and holds it when the walk ends.
    void pauseWalkSound(bool paused);

    // Milliseconds of level time since the character last took a spot or started queuing.
    int32_t getTimeCounter() const { return m_timeCounter; }
    void resetTimeCounter() { m_timeCounter = 0; }

private:
    struct TypeChain {
        NX2::LuaVar types;
        NX2::LuaVar defaultType;
        // The descriptions being applied, outermost first: a chain that leads back to one of them
        // is cut instead of applied forever.
        std::vector<NX2::LuaVar> applying;
    };
    // One description with the types it stands on.
    void applyDescription(const NX2::LuaVar& description, TypeChain& chain);
    // Whether the description is being applied already; logs the loop when it is.
    static bool isApplying(const NX2::LuaVar& description, const TypeChain& chain);
    bool isRoundPosition() const;
    // The value times the object's "valueMultipliers" entry for the key, plus its "valueAdders"
    // entry, each when it is a number.
    static float applyValueModifiers(float value, const NX2::LuaObject& object, const NX2::utf8string& key);
    // The written direction: a number is truncated, a name looked up; anything else changes nothing.
    void setDirectionFromScript(const NX2::LuaVar& value);
    void updateWalkSound();
    // Stops the walk sound (one user less), marks its node obsolete and lets it go.
    void releaseWalkSound();

    NX2::utf8string m_state;
    int32_t m_direction = DOWN;
    float m_walkFrameDistanceHor = 1.0f;
    float m_walkFrameDistanceVer = 1.0f;
    std::shared_ptr<QueueSpot> m_queueSpot;
    float m_verticalWalkMultiplier = 1.0f;
    NX2::WeakRef<Station> m_station;
    NX2::utf8string m_selectSound;
    bool m_doWalkToLock = false;
    bool m_needsToExitForLevelEnd = true;
    bool m_arrivedAtQueueSpot = false;
    bool m_savedRoundPosition = true;
    float m_walkSoundPitch = 1.0f;
    int32_t m_timeCounter = 0;
    NX2::SmartPtr<NX2::SoundNode> m_walkSound;
    float m_walkSoundVolume = 1.0f;
};
