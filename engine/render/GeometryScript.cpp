// Reading and writing colours, vertices, rectangles and quad shapes in script descriptions.

#include "engine/render/Color.h"
#include "engine/render/Geometry.h"
#include "engine/render/GeometryScript.h"
#include "engine/render/Quad.h"
#include "engine/script/LuaState.h"
#include "engine/script/LuaVar.h"
#include "engine/script/TableMarks.h"

#include <lua.hpp>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <new>
#include <type_traits>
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

// Which component's key the text is, and its place among that component's keys; false for none.
bool findColorKey(std::string_view key, int& component, int& rank)
{
    // The one-letter keys, the commonest, come last in each component's list.
    const int first = key.size() == 1 ? 2 : 0;
    const int last = key.size() == 1 ? 3 : 2;
    for (component = 0; component < 4; ++component) {
        for (rank = first; rank < last; ++rank) {
            const std::string_view candidate = COLOR_COMPONENTS[component].keys[rank];
            if (candidate.size() == key.size() && candidate[0] == key[0] &&
                std::memcmp(candidate.data() + 1, key.data() + 1, key.size() - 1) == 0)
                return true;
        }
    }
    return false;
}

// What a plain colour table holds under a component's keys: the first of them present (its
// place, 3 for none) and whether that is a number.
struct NamedComponent {
    int rank = 3;
    bool isNumber = false;
    double number = 0.0;
};

// The named components of the plain colour tables read last in a script state, each table known by
// address while it carries the named-field mark set when it was read: no key has been stored into
// it since, so its names hold what they held. One entry per address.
struct ReadColorTables {
    static constexpr int COUNT = 4;
    struct Entry {
        const void* table = nullptr;
        NamedComponent components[4];
    };
    Entry entries[COUNT];
    int next = 0;
};

const char g_readColorTablesKey = 0;

ReadColorTables& readColorTablesOf(lua_State* L)
{
    lua_pushlightuserdata(L, const_cast<char*>(&g_readColorTablesKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    auto* tables = static_cast<ReadColorTables*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    if (tables)
        return *tables;
    static_assert(std::is_trivially_destructible_v<ReadColorTables>, "kept in a userdata without a finaliser");
    tables = new (lua_newuserdata(L, sizeof(ReadColorTables))) ReadColorTables();
    lua_pushlightuserdata(L, const_cast<char*>(&g_readColorTablesKey));
    lua_insert(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
    return *tables;
}

// One pass over the table's pairs: for each component the first of its keys present decides.
void readNamedComponents(lua_State* L, int table, NamedComponent (&found)[4])
{
    lua_pushnil(L);
    while (lua_next(L, table)) {
        size_t length = 0;
        const char* key = lua_type(L, -2) == LUA_TSTRING ? lua_tolstring(L, -2, &length) : nullptr;
        int component = 0;
        int rank = 0;
        if (length > 0 && findColorKey(std::string_view(key, length), component, rank) && rank < found[component].rank) {
            NamedComponent& entry = found[component];
            entry.rank = rank;
            entry.isNumber = lua_type(L, -1) == LUA_TNUMBER;
            entry.number = entry.isNumber ? lua_tonumber(L, -1) : 0.0;
        }
        lua_pop(L, 1);
    }
}

// A table without a metatable answers every look-up from its own pairs, so one pass over them
// reads what a look-up per key would: for each component the first of its keys present decides,
// and when that is not a number, the number at its position does. A table read before and left
// unchanged since gives its names' answers again. False, with nothing read, for a table with a
// metatable.
bool readPlainColorTable(lua_State* L, int table, Color& color)
{
    if (lua_getmetatable(L, table)) {
        lua_pop(L, 1);
        return false;
    }
    const void* address = lua_topointer(L, table);
    ReadColorTables& read = readColorTablesOf(L);
    ReadColorTables::Entry* kept = nullptr;
    for (ReadColorTables::Entry& entry : read.entries) {
        if (entry.table == address)
            kept = &entry;
    }
    NamedComponent fresh[4];
    const NamedComponent* found = fresh;
    if (kept && namedFieldsUnchanged(address)) {
        found = kept->components;
    } else {
        readNamedComponents(L, table, fresh);
        if (!kept) {
            kept = &read.entries[read.next];
            read.next = (read.next + 1) % ReadColorTables::COUNT;
        }
        kept->table = markNamedFields(address) ? address : nullptr;
        std::copy(std::begin(fresh), std::end(fresh), kept->components);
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
