#pragma once
// The restaurant's people: every character of a level is at least this class. So far it gives
// scripts the way into a desk's queue; the rest of what restaurant people share comes with the
// restaurant's own characters.

#include "engine/script/ObjectFactory.h"
#include "game/objects/Character.h"

class Queue;

class CorCharacter : public Character {
public:
    using CorCharacterFactory = NX2::NodeFactoryOf<CorCharacter>;

    CorCharacter();

    // Declares "Character" first when missing, then "CorCharacter" on it, with its bindings.
    static void registerClass(NX2::LuaState* state);
    static void exportToLua(NX2::LuaVar& classTable);

    // A restaurant character keeps its place in a queue on walks elsewhere unless it is leaving.
    bool releasesQueueSpotOnWalk() override;

    // Takes the queue's best free position and queues a task to wait there; false, and nothing
    // changes, when the queue has no free position.
    bool enterQueue(Queue* queue);
    // Takes the spot of exactly that position; no task is added.
    void setQueueSpot(QueuePosition* position);
};
