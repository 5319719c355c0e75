// Reading and writing colours, vertices, rectangles and quad shapes in script descriptions.

#include "engine/render/Color.h"
#include "engine/render/Geometry.h"
#include "engine/render/GeometryScript.h"
#include "engine/render/Quad.h"
#include "engine/script/LuaState.h"
#include "engine/script/LuaVar.h"

#include <cmath>
#include <cstring>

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

void Color::loadDescription(const LuaVar& value)
{
    if (value.isTable()) {
        readNumber(value, "alpha|a", 1, alpha);
        readNumber(value, "red|r", 2, red);
        readNumber(value, "green|g", 3, green);
        readNumber(value, "blue|b", 4, blue);
    } else if (value.isNumber()) {
        const double number = value.toDouble();
        // Truncated to 64 bits and read as the low word: 4278190335 is opaque blue.
        const int64_t whole = std::fabs(number) < 9.2e18 ? static_cast<int64_t>(number) : 0;
        setColor32(static_cast<uint32_t>(static_cast<uint64_t>(whole) & 0xFFFFFFFFu));
    } else if (value.isString()) {
        static const struct {
            const char* name;
            const Color* color;
        } names[] = {
            {"gray", &GRAY},   {"grey", &GRAY},   {"black", &BLACK}, {"white", &WHITE},     {"red", &RED},
            {"green", &GREEN}, {"blue", &BLUE},   {"cyan", &CYAN},   {"magenta", &MAGENTA}, {"yellow", &YELLOW},
        };
        const utf8string text = value.toString();
        for (const auto& entry : names) {
            if (text.str() == entry.name) {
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
