/*
 * Implements an area's entrance and exit points. setup reads them from the description's point
 * lists, and the Lua bindings build new tables from them on each read. The single-point getter and
 * getExit fall back to the origin when their list is empty.
 */
#include "game/objects/Area.h"

#include "engine/script/LuaBinding.h"
#include "engine/script/LuaState.h"

using namespace NX2;

namespace {

using Points = NXVector<Point_t<float>>;

void appendPoints(const LuaVar& list, Points& points)
{
    if (!list.isTable())
        return;
    // Entries are read in order from index 1 to the list's length. They are appended after any
    // points already held, so a second setup extends the lists rather than replacing them.
    const int32_t count = list.length();
    points.reserve(points.size() + count);
    for (int32_t i = 1; i <= count; ++i)
        points.push_back(luabind::point(list.at(i)));
}

LuaVar pointTable(LuaState* state, const Point_t<float>& point)
{
    LuaVar table = state->newTable();
    table["x"] = point.x;
    table["y"] = point.y;
    return table;
}

LuaVar firstPoint(const Area* area, const Points& points)
{
    // Built fresh on every read, so a script that edits the returned table does not move the
    // area's point.
    return pointTable(area->getLuaTable().getState(), points.empty() ? Point_t<float>() : points[0]);
}

LuaVar pointList(const Area* area, const Points& points)
{
    LuaState* state = area->getLuaTable().getState();
    // A new table on every read, with the points copied in their stored order.
    LuaVar list = state->newTable();
    for (const Point_t<float>& point : points)
        list.append(pointTable(state, point));
    return list;
}

} // namespace

Area::Area()
{
    setLuaClass("Area");
}

Area::~Area() = default;

void Area::registerClass(LuaState* state)
{
    registerLuaClass(state, "Area", "Sprite", &Sprite::registerClass, &Area::exportToLua);
}

void Area::exportToLua(LuaVar& classTable)
{
    LuaBinder binder(classTable);
    // Each getter goes through the helpers above, so scripts always receive copies and never the
    // stored points.
    binder.propertyGetter("entrance", [](Area* area) { return firstPoint(area, area->m_entrances); });
    binder.propertyGetter("exit", [](Area* area) { return firstPoint(area, area->m_exits); });
    binder.propertyGetter("entrances", [](Area* area) { return pointList(area, area->m_entrances); });
    binder.propertyGetter("exits", [](Area* area) { return pointList(area, area->m_exits); });
    binder.guard({"entrance", "exit", "entrances", "exits"});
}

void Area::setup(const LuaVar& description)
{
    Sprite::setup(description);
    appendPoints(description["entranceList"].toLuaVar(), m_entrances);
    appendPoints(description["exitList"].toLuaVar(), m_exits);
}

void Area::getExit(Point_t<float>& out) const
{
    out = m_exits.empty() ? Point_t<float>() : m_exits[0];
}
