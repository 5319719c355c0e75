#pragma once
// Waiting queues. A queue is a fixed set of places in one or more lines; each place is a position
// (a point of the level or a level object), and a waiting character holds a spot: its claim on one
// position. The queue picks the position a newcomer gets, closes a line up when someone leaves it
// and, when it sorts itself, moves the one waiting farthest back forward into a shorter line.
//
// The queue owns its positions; the character owns its spot. Everything else is a weak link: a
// position names its spot and its queue weakly, a spot its position and its character, and a link
// whose other end has gone counts as absent.

#include "engine/app/NXVector.h"
#include "engine/scene/RefCount.h"
#include "engine/script/BaseObject.h"
#include "engine/script/LuaObject.h"
#include "engine/script/ObjectFactory.h"
#include "game/tasks/Target.h"

#include <cstdint>
#include <memory>

class Character;
class Object;
class Queue;
class QueueSpot;

class QueuePosition : public NX2::BaseObject, public NX2::LuaObject {
public:
    // A position made by name has no queue and a target of kind none; nothing uses one.
    using QueuePositionFactory = NX2::SharedFactoryOf<QueuePosition>;

    QueuePosition();
    QueuePosition(const Target& target, const std::shared_ptr<Queue>& queue);
    ~QueuePosition() override;

    // Declares "LuaObject" first when missing, then "QueuePosition" on it; it binds no names.
    static void registerClass(NX2::LuaState* state);
    static void exportToLua(NX2::LuaVar& classTable);

    const Target& getTarget() const { return m_target; }
    // Null once the queue has gone.
    std::shared_ptr<Queue> getQueue() const { return m_queue.lock(); }
    // The spot holding the position; empty when it is free.
    std::shared_ptr<QueueSpot> getSpot() const { return m_spot.lock(); }
    void setSpot(const std::shared_ptr<QueueSpot>& spot) { m_spot = spot; }
    void clearSpot() { m_spot.reset(); }
    bool isFree() const { return m_spot.expired(); }
    // Occupied by a spot whose character lives and has arrived at it.
    bool hasArrivedCharacter() const;

private:
    Target m_target;
    std::weak_ptr<QueueSpot> m_spot;
    std::weak_ptr<Queue> m_queue;
};

class QueueSpot : public NX2::BaseObject, public NX2::LuaObject {
public:
    using QueueSpotFactory = NX2::SharedFactoryOf<QueueSpot>;

    QueueSpot();
    // Only sets the two links: the caller makes the position name the spot.
    QueueSpot(const std::shared_ptr<QueuePosition>& position, Character* character);
    // Frees a position that still names no other spot and lets its queue close up.
    ~QueueSpot() override;

    // Declares "LuaObject" first when missing, then "QueueSpot" on it, with "inQueueCharacter".
    static void registerClass(NX2::LuaState* state);
    static void exportToLua(NX2::LuaVar& classTable);

    // Empty once the position has gone.
    std::shared_ptr<QueuePosition> getPosition() const { return m_position.lock(); }
    // The position's target; kind none once the position has gone.
    Target getTarget() const;
    // The level object the position stands at; null for a point, or once it has gone.
    Object* getObject() const;
    // The waiting character while it lives.
    Character* getCharacter() const;
    // Takes the position; a spot already there takes this one's old position in exchange.
    void moveTo(const std::shared_ptr<QueuePosition>& position);

private:
    std::weak_ptr<QueuePosition> m_position;
    NX2::WeakRef<Character> m_character;
};

class Queue : public NX2::BaseObject, public NX2::LuaObject {
public:
    using QueueFactory = NX2::SharedFactoryOf<Queue>;
    using Line = NX2::NXVector<std::shared_ptr<QueuePosition>>;

    Queue();
    ~Queue() override;

    // Declares "LuaObject" first when missing, then "Queue" on it, with its bindings.
    static void registerClass(NX2::LuaState* state);
    static void exportToLua(NX2::LuaVar& classTable);

    // The script object's keys, "autoSort" when a boolean, and "positions" kept in the queue's table
    // for readPositions.
    void setup(const NX2::LuaVar& description) override;

    // Closes the lines up, then balances them.
    virtual void updateSpots();

    // Builds the lines once, from the first "positions" table that has entries: a name is a level
    // object of the current level (skipped when there is none), anything else a point.
    void readPositions();

    // A free position, or empty. Sorting: in the line with the fewest occupied places, from that
    // count on; otherwise the smallest index over all lines, the earlier line first.
    std::shared_ptr<QueuePosition> findBestPosition() const;
    // A free position drawn from the application's generator, or empty.
    std::shared_ptr<QueuePosition> findRandomPosition() const;
    // The free position at that place; empty outside the queue or when it is occupied.
    std::shared_ptr<QueuePosition> getQueuePosition(int32_t line, int32_t index) const;
    // The occupied position nearest the front (smallest index, earlier line first); its spot.
    std::shared_ptr<QueueSpot> getFirstSpot() const;
    // Every spot, lines in order and positions in order within a line.
    NX2::NXVector<std::shared_ptr<QueueSpot>> getSpots() const;

    bool hasFreePosition() const { return countFreePositions() > 0; }
    int32_t countFreePositions() const;
    int32_t countPositions() const;
    int32_t numLines() const { return m_lines.size(); }
    const NX2::NXVector<Line>& getLines() const { return m_lines; }

    // By identity; -1 when the queue does not hold the position.
    int32_t indexOf(const QueuePosition* position) const;
    int32_t lineIndexOf(const QueuePosition* position) const;
    bool contains(const QueuePosition* position) const { return lineIndexOf(position) >= 0; }

    bool isAutoSort() const { return m_autoSort; }
    void setAutoSort(bool autoSort) { m_autoSort = autoSort; }
    // The node that made the queue its own (a desk), while it lives: the level finds the desk of a
    // waiting character from its position without walking the level's objects.
    NX2::GameNode* getOwner() const { return m_owner.lock().get(); }
    void setOwner(NX2::GameNode* owner) { m_owner.reset(owner); }

    void compactLines();
    void balanceLines();

private:
    // The place of a position as (line, index); (-1, -1) when the queue does not hold it.
    std::pair<int32_t, int32_t> find(const QueuePosition* position) const;

    NX2::NXVector<Line> m_lines;
    bool m_autoSort = false;
    NX2::WeakRef<NX2::GameNode> m_owner;
};
