// Reading and writing colours, vertices, rectangles and quad shapes in script descriptions.

#include "engine/render/Color.h"
#include "engine/render/Geometry.h"
#include "engine/render/GeometryScript.h"
#include "engine/render/Quad.h"
#include "engine/script/LuaState.h"
#include "engine/script/LuaVar.h"

#include <lua.hpp>

#include <cmath>
#include <cstring>
#include <string_view>

namespace NX2 {

namespace {

// A number field by key, else the number at position index; changes out only for numbers.
bool readNumber(const LuaVar& table, const char* key, int index, float& out)
{
    return table.readFloat(key, out) || table.readFloatAt(index, out);
}

bool isColorValue(const LuaVar& value)
{
    return value.isNumber() || value.isTable();
}

} // namespace

// ---- Color ----

namespace {

// A colour component's keys in the order a description look-up tries them (the whole "alpha|a"
// key first, then each alternative), and its position in a table of numbers.
struct ColorComponent {
    std::string_view keys[3];
    int index;
    float Color::*field;
};
constexpr ColorComponent COLOR_COMPONENTS[4] = {
    {{"alpha|a", "alpha", "a"}, 1, &Color::alpha},
    {{"red|r", "red", "r"}, 2, &Color::red},
    {{"green|g", "green", "g"}, 3, &Color::green},
    {{"blue|b", "blue", "b"}, 4, &Color::blue},
};

// A table without a metatable answers every look-up from its own pairs, so one pass over them
// reads what a look-up per key would: for each component the first of its keys present decides,
// and when that is not a number, the number at its position does. False, with nothing read, for a
// table with a metatable.
bool readPlainColorTable(lua_State* L, int table, Color& color)
{
    if (lua_getmetatable(L, table)) {
        lua_pop(L, 1);
        return false;
    }
    struct Found {
        int rank = 3; // the key's place among the component's keys; 3 for none
        bool isNumber = false;
        double number = 0.0;
    } found[4];
    lua_pushnil(L);
    while (lua_next(L, table)) {
        if (lua_type(L, -2) == LUA_TSTRING) {
            size_t length = 0;
            const char* key = lua_tolstring(L, -2, &length);
            for (int i = 0; i < 4; ++i) {
                for (int rank = 0; rank < found[i].rank; ++rank) {
                    if (COLOR_COMPONENTS[i].keys[rank] == std::string_view(key, length)) {
                        found[i].rank = rank;
                        found[i].isNumber = lua_type(L, -1) == LUA_TNUMBER;
                        found[i].number = found[i].isNumber ? lua_tonumber(L, -1) : 0.0;
                        break;
                    }
                }
            }
        }
        lua_pop(L, 1);
    }
    for (int i = 0; i < 4; ++i) {
        float& field = color.*COLOR_COMPONENTS[i].field;
        if (found[i].isNumber) {
            field = static_cast<float>(found[i].number);
            continue;
        }
        lua_rawgeti(L, table, COLOR_COMPONENTS[i].index);
        if (lua_type(L, -1) == LUA_TNUMBER)
            field = static_cast<float>(lua_tonumber(L, -1));
        lua_pop(L, 1);
    }
    return true;
}

} // namespace

void Color::loadDescription(const LuaVar& value)
{
    if (!value.hasInterpreter())
        return;
    LuaState* state = value.getState();
    LuaStackGuard guard(state);
    value.push();
    loadDescriptionAt(state, state->getTop());
}

void Color::loadDescriptionAt(LuaState* state, int slot)
{
    lua_State* L = state ? state->getLuaState() : nullptr;
    if (!L)
        return;
    const int type = lua_type(L, slot);
    if (type == LUA_TTABLE) {
        if (readPlainColorTable(L, slot, *this))
            return;
        LuaVar value;
        value.reset(state);
        lua_pushvalue(L, slot);
        value.takeFromStack(-1);
        for (const ColorComponent& component : COLOR_COMPONENTS)
            readNumber(value, component.keys[0].data(), component.index, this->*component.field);
    } else if (type == LUA_TNUMBER) {
        const double number = lua_tonumber(L, slot);
        // Truncated to 64 bits and read as the low word: 4278190335 is opaque blue.
        const int64_t whole = std::fabs(number) < 9.2e18 ? static_cast<int64_t>(number) : 0;
        setColor32(static_cast<uint32_t>(static_cast<uint64_t>(whole) & 0xFFFFFFFFu));
    } else if (type == LUA_TSTRING) {
        static const struct {
            std::string_view name;
            const Color* color;
        } names[] = {
            {"gray", &GRAY},   {"grey", &GRAY},   {"black", &BLACK}, {"white", &WHITE},     {"red", &RED},
            {"green", &GREEN}, {"blue", &BLUE},   {"cyan", &CYAN},   {"magenta", &MAGENTA}, {"yellow", &YELLOW},
        };
        size_t length = 0;
        const char* text = lua_tolstring(L, slot, &length);
        for (const auto& entry : names) {
            if (entry.name == std::string_view(text, length)) {
                *this = *entry.color;
                return;
            }
        }
    }
}

void Color::saveDescription(LuaVar& target) const
{
    target.ensureTable();
    const struct {
        const char* key;
        float value;
    } components[] = {{"a", alpha}, {"r", red}, {"g", green}, {"b", blue}};
    for (const auto& component : components) {
        if (!(component.value == 1.0f))
            target[component.key] = static_cast<double>(component.value);
    }
}

// ---- Vertex, Rectangle_t, points, Quad ----

void Vertex::read(const LuaVar& table)
{
    readNumber(table, "x", 1, x);
    readNumber(table, "y", 2, y);
    readNumber(table, "u", 3, u);
    readNumber(table, "v", 4, v);
    const LuaVar named = table["color"].toLuaVar();
    if (isColorValue(named)) {
        color.loadDescription(named);
        return;
    }
    const LuaVar positional = table.at(5);
    if (isColorValue(positional))
        color.loadDescription(positional);
}

template <>
void Rectangle_t<float>::read(const LuaVar& table, Rectangle_t<float>& r)
{
    readNumber(table, "x", 1, r.x);
    readNumber(table, "y", 2, r.y);
    readNumber(table, "width|w", 3, r.width);
    readNumber(table, "height|h", 4, r.height);
    float edge = 0.0f;
    if (table.readFloat("minX", edge))
        r.x = r.width >= 0.0f ? edge : edge - r.width;
    if (table.readFloat("minY", edge))
        r.y = r.height >= 0.0f ? edge : edge - r.height;
    if (table.readFloat("maxX", edge))
        r.x = r.width >= 0.0f ? edge - r.width : edge;
    if (table.readFloat("maxY", edge))
        r.y = r.height >= 0.0f ? edge - r.height : edge;
}

LuaVar newPointTable(LuaState* state, const PointF& point)
{
    LuaVar table = state->newTable();
    table["x"] = point.x;
    table["y"] = point.y;
    return table;
}

Quad::Quad(const LuaVar& description)
{
    RectangleF rect;
    RectangleF::read(description, rect);
    setBounds(rect);
    for (int i = 0; i < 4; ++i) {
        const LuaVar corner = description.at(i + 1);
        if (corner.isTable()) {
            vertices[i].read(corner);
            vertices[i].color.toColor32();
        }
    }
    markStale();
}

} // namespace NX2
