#pragma once
// A station where characters wait in a queue: it owns the queue its description gives and one work
// position per queue line, where whoever serves the customer waiting in that line stands.

#include "engine/app/NXVector.h"
#include "engine/render/Geometry.h"
#include "engine/script/ObjectFactory.h"
#include "game/restaurant/Station.h"

#include <memory>
#include <optional>

class Queue;
class QueueSpot;

class Desk : public Station {
public:
    using DeskFactory = NX2::NodeFactoryOf<Desk>;

    Desk();
    ~Desk() override;

    // Declares "Station" first when missing, then "Desk" on it, with its bindings.
    static void registerClass(NX2::LuaState* state);
    static void exportToLua(NX2::LuaVar& classTable);

    // The station's keys with the exit at (0, 0) whatever the description says (a customer leaving
    // a desk stays where it stands); the queue made from "queueDesc" replaces the one held; the
    // points of "workPositions" are appended to those held.
    void setup(const NX2::LuaVar& description) override;

    Queue* getQueue() const override { return m_queue.get(); }
    const std::shared_ptr<Queue>& getSharedQueue() const { return m_queue; }

    // ---- the desk's own operations, in the order subclasses know them
    // Builds the queue's positions, which may name level objects; a desk without a queue does nothing.
    virtual void onLevelInitialized();

    // The work position of the queue line that holds the spot's position; none for a spot in no
    // line of this queue or a line without a work position.
    std::optional<NX2::Point_t<float>> getWorkPosition(const QueueSpot* spot) const;
    const NX2::NXVector<NX2::Point_t<float>>& getWorkPositions() const { return m_workPositions; }

private:
    std::shared_ptr<Queue> m_queue;
    NX2::NXVector<NX2::Point_t<float>> m_workPositions;
};
