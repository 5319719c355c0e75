/*
 * Runs a closed track made from script points for a set of objects. setPolygon appends vertices to
 * a shared polygon, and addObject remembers each object weakly. start then builds one polygonic
 * path modifier per live object and one frame modifier for the conveyor itself. All of these go
 * under the level's "pathMod" animation group. Because the path modifiers share the polygon, later
 * vertices also reach paths that are already running.
 */
#include "game/restaurant/Conveyor.h"

#include "engine/modifiers/ModifierFraction.h"
#include "engine/modifiers/ModifierFrame.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/modifiers/ModifierLocation.h"
#include "engine/render/Polygon.h"
#include "engine/script/LuaBinding.h"
#include "game/level/Level.h"

using namespace NX2;

namespace {

// Runs the modifier with the level's animations, so that it stands still while the level is
// paused; without a level, beside a new group of the current scene's modifier tree.
void startInScene(const std::shared_ptr<Modifier>& modifier)
{
    // A modifier runs only once it is added to the group returned here; when no group is returned,
    // it is not added.
    if (const std::shared_ptr<ModifierGroup> group = Level::getAnimationRoot("pathMod"))
        group->add(modifier);
}

} // namespace

// The polygon exists from construction, so start and getPolygon never see a null track.
Conveyor::Conveyor() : m_polygon(std::make_shared<Polygon>())
{
    setLuaClass("Conveyor");
}

Conveyor::~Conveyor() = default;

void Conveyor::registerClass(LuaState* state)
{
    registerLuaClass(state, "Conveyor", "Object", &Object::registerClass, &Conveyor::exportToLua);
}

void Conveyor::exportToLua(LuaVar& classTable)
{
    LuaBinder binder(classTable);
    binder.method("addObject", [](Conveyor* c, Object* object) { c->addObject(object); });
    binder.method("start", [](Conveyor* c) { c->start(); });
    binder.propertySetter("polygon", [](Conveyor* c, LuaVar points) { c->setPolygon(points); });
}

void Conveyor::addObject(Object* object)
{
    m_objects.push_back(WeakRef<Object>(object));
}

void Conveyor::setPolygon(const LuaVar& points)
{
    if (!points.isTable())
        return;
    for (const auto& entry : points) {
        const LuaVar& value = entry.value;
        // Nil entries are skipped, and every other entry becomes one vertex.
        if (value.isNil())
            continue;
        Vertex vertex;
        // Position comes first; then read fills the vertex's optional extras from the same entry.
        const Point_t<float> at = luabind::point(value);
        vertex.x = at.x;
        vertex.y = at.y;
        vertex.read(value);
        m_polygon->addVertex(vertex);
        m_polygon->markChanged();
    }
}

void Conveyor::start()
{
    // Spacing example: 3 objects on a 5-vertex track start at vertices 0, 2 and 4; a fourth would
    // start at 6 % 5 = 1. A skipped object still uses up its index i.
    const int32_t vertices = m_polygon->vertexCount();
    for (int32_t i = 0; i < static_cast<int32_t>(m_objects.size()); ++i) {
        Object* object = m_objects[i].lock().get();
        // A start vertex modulo an empty track means nothing.
        if (!object || vertices == 0)
            continue;
        startInScene(makeModifierLocationPolygonicPath(object, m_polygon, LAP_MS, -1, makeCurvePair(0),
                                                       (2 * i) % vertices));
    }
    // The belt's frame animation is added once per call, whether or not any object was started.
    startInScene(makeModifierFrame(this, BELT_FRAME_MS, -1, ModifierFrame::FORWARD, false));
}
