#pragma once
// A level object that carries others round a closed track for good: a script gives it the track's
// points and the objects, then starts it once. Each object runs one lap every 14 seconds at an even
// speed, two track points behind the one before it, while the conveyor's own frames run as a belt.

#include "engine/app/NXVector.h"
#include "engine/scene/RefCount.h"
#include "engine/script/ObjectFactory.h"
#include "game/objects/Object.h"

#include <cstdint>
#include <memory>

namespace NX2 {
class Polygon;
}

class Conveyor : public Object {
public:
    using ConveyorFactory = NX2::NodeFactoryOf<Conveyor>;

    static constexpr int32_t LAP_MS = 14000;
    static constexpr int32_t BELT_FRAME_MS = 120;

    Conveyor();
    ~Conveyor() override;

    // Declares "Object" first when missing, then "Conveyor" on it, with its bindings.
    static void registerClass(NX2::LuaState* state);
    static void exportToLua(NX2::LuaVar& classTable);

    // Held weakly: an object gone before the start is skipped and keeps its place in the spacing.
    void addObject(Object* object);
    // Appends every point of the list ({x, y} or positions 1 and 2, with the vertex's optional u, v
    // and colour) to the track.
    void setPolygon(const NX2::LuaVar& points);
    // A path modifier per listed object among the level's animations (which pause with the level),
    // each from vertex 2·i of the track (none while the track is empty), then the belt's frames.
    // Every call adds a new set; the earlier ones keep running.
    void start();

    const std::shared_ptr<NX2::Polygon>& getPolygon() const { return m_polygon; }
    const NX2::NXVector<NX2::WeakRef<Object>>& getObjects() const { return m_objects; }

private:
    NX2::NXVector<NX2::WeakRef<Object>> m_objects;
    // Shared with the running path modifiers: points appended later change their track.
    std::shared_ptr<NX2::Polygon> m_polygon;
};
