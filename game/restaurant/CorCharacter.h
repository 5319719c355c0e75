#pragma once
// The restaurant's people: every character of a level is at least this class. It adds a gender
// that takes part in the animation lookup, sitting down on a chair and standing up again, queue
// entry for scripts, shadows that a level hides per animation, and the walk sound's fade.
//
// A seated character can be split in two: the character itself, under its chair, shows only the
// band of its lower body that the table hides, and a copy of it, its top part, stands under the
// table and shows the rest over the table. Both halves always show the same frame and look their
// animations up with the same keys.

#include "engine/scene/RefCount.h"
#include "engine/script/ObjectFactory.h"
#include "game/objects/Character.h"

#include <cstdint>

class Chair;
class Queue;

class CorCharacter : public Character {
public:
    using CorCharacterFactory = NX2::NodeFactoryOf<CorCharacter>;

    // The gender's worth in the animation lookup.
    static constexpr uint32_t GENDER_WORTH = 0x40000800;
    // Floaters start this far above a character's feet.
    static constexpr float FLOATER_OFFSET_Y = -130.0f;

    CorCharacter();
    // The copy behind clone: the character's part and its chair, no top part, a table of its own.
    CorCharacter(const CorCharacter& other);
    ~CorCharacter() override;

    // Declares "Character" first when missing, then "CorCharacter" on it, with its bindings.
    static void registerClass(NX2::LuaState* state);
    static void exportToLua(NX2::LuaVar& classTable);

    // ---- node and level sprite operations
    // While split, only the band at the bottom that the table hides.
    void draw(NX2::Graphics& graphics) override;
    // The character's tick, then the walk sound's volume unless the level is paused.
    void tick(int ms) override;
    void setFrame(int32_t frame) override;
    void setBaseAnimation(const NX2::utf8string& name) override;
    void setAppearance(const NX2::utf8string& id, const NX2::utf8string& value, const uint32_t* worth) override;
    void removeAppearance(const NX2::utf8string& id) override;
    // The entry, then the same animation and the clip above the table on the top part.
    void playAnimationEntry(const Animation& entry) override;
    void setFloor(float floor) override;
    void setWorldFloor(float worldFloor) override;
    void updateOverhead() override;
    void createShadow() override;
    // Off also while the level's "animationDescs" hide the current animation or one of its keys.
    bool isShadowVisible() const override;
    void setEmotion(const NX2::utf8string& emotion) override;
    void setDirection(int32_t direction) override;
    // A restaurant character keeps its place in a queue on walks elsewhere unless it is leaving.
    bool releasesQueueSpotOnWalk() override;
    // A character seated on a chair gets up before it walks.
    void onWalkStart() override;

    // ---- the restaurant character's own operations, in the order subclasses know them
    // A copy of the character; its script class is "CorCharacter" whatever the original's.
    virtual NX2::SmartPtr<CorCharacter> clone() const;
    // Turns to the chair's direction, plays its sit animation and moves under it at its character
    // position without moving on screen; splits over the chair's table unless the chair's
    // "doTopPartSplit" is exactly false.
    virtual void sitDown(Chair* chair, bool playSound);
    // Back into the level's game layer, whole, playing the default animation. Needs a current level.
    virtual void standUp();

    // Takes the queue's best free position and queues a task to wait there; false, and nothing
    // changes, when the queue has no free position.
    bool enterQueue(Queue* queue);
    // Takes the spot of exactly that position; no task is added.
    void setQueueSpot(QueuePosition* position);

    // The pay icon as the overhead sprite: a customer's group's, for its mood, over the group's main
    // customer; anyone else's (or a customer whose group is gone) at the best mood, over itself.
    void createPayIcon();

    NX2::utf8string getGender();
    // The gender keeps its worth; an empty one takes no part in the lookup.
    void setGender(const NX2::utf8string& gender);
    CorCharacter* getTopPart() const { return m_topPart.get(); }
    // The chair of the last sit-down; null once standing.
    Chair* getSeatedChair() const;
    // Whether the current level's "animationDescs" entry for the name sets "noShadow".
    static bool hasNoShadow(const NX2::utf8string& name);

protected:
    // The walk sound takes walkSoundVolume when it changed, unless the current level is paused.
    void applyWalkSoundVolume();

private:
    // The top part goes (marked obsolete) and is let go.
    void dropTopPart();
    // Makes the node a child of the parent without moving it on screen, in the level's scale.
    static void moveUnderKeepingPlace(NX2::GameNode* node, NX2::GameNode* parent);

    NX2::SmartPtr<CorCharacter> m_topPart;
    NX2::WeakRef<Chair> m_seatedChair;
    // "tableClipHeight" as the top part's clip last took it: both halves cut at the same line.
    float m_tableClipHeight = 0.0f;
};
