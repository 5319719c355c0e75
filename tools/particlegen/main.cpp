// Writes the demo's particle effect file from the readable description beside this source
// (effects.lua): the frames it draws (PNG, TGA or JPEG as each frame asks), the mesh section, the
// shapes and the emitters with their layers, curves by number and sub-emitters.
// Usage: nx2_particlegen <description.lua> <output.pyro>
#include "../common/ImageEncode.h"
#include "../common/Shapes.h"
#include "platform/particles/EffectFile.h"

#include <lua.hpp>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

namespace particles = NX2::particles;

namespace {

// The float value of pi shared by the star's angle sums and the twinkle's turn.
constexpr float PI = 3.14159265358979f;

// ---- reading the description ----

// Reads the fields of the table on top of the stack.
struct Table {
    // Every method reads from the value at stack index -1, so a Table is only meaningful while its
    // table sits on top of the stack; each call pushes one value and pops it again, leaving the
    // stack as it found it.
    lua_State* L;

    // A missing or non-numeric field gives the fallback; Lua also counts a numeric string as a
    // number here.
    double number(const char* key, double fallback) const
    {
        lua_getfield(L, -1, key);
        const double v = lua_isnumber(L, -1) ? lua_tonumber(L, -1) : fallback;
        lua_pop(L, 1);
        return v;
    }
    // A missing field is nil and so reads as false, which makes every flag default to off.
    bool boolean(const char* key) const
    {
        lua_getfield(L, -1, key);
        const bool v = lua_toboolean(L, -1) != 0;
        lua_pop(L, 1);
        return v;
    }
    std::string string(const char* key, const char* fallback) const
    {
        lua_getfield(L, -1, key);
        const std::string v = lua_isstring(L, -1) ? lua_tostring(L, -1) : fallback;
        lua_pop(L, 1);
        return v;
    }
    // Reads the array entry at a 1-based index, as in {x, y, z}, with the fallback for a hole or a
    // non-number.
    double at(int index, double fallback) const
    {
        lua_rawgeti(L, -1, index);
        const double v = lua_isnumber(L, -1) ? lua_tonumber(L, -1) : fallback;
        lua_pop(L, 1);
        return v;
    }
    // Calls each(i) with the i-th entry of the field's array on top of the stack.
    template <class Each>
    void forEach(const char* key, Each&& each) const
    {
        // Entries that are not tables are skipped, and the count comes from lua_objlen, so the
        // array should have no holes. Inside each, a fresh Table{L} reads the entry itself.
        lua_getfield(L, -1, key);
        if (lua_istable(L, -1)) {
            const int n = static_cast<int>(lua_objlen(L, -1));
            for (int i = 1; i <= n; ++i) {
                lua_rawgeti(L, -1, i);
                if (lua_istable(L, -1))
                    each(i);
                lua_pop(L, 1);
            }
        }
        lua_pop(L, 1);
    }
    // Calls each(n) for every numbered entry 1..limit of the field, the entry on top of the stack.
    template <class Each>
    void forNumbered(const char* key, int limit, Each&& each) const
    {
        // Unlike forEach, holes are allowed and any non-nil value is passed on, so a curve or
        // value can be given by number alone, as in curves = {[7] = {...}}.
        lua_getfield(L, -1, key);
        if (lua_istable(L, -1)) {
            for (int n = 1; n <= limit; ++n) {
                lua_rawgeti(L, -1, n);
                if (!lua_isnil(L, -1))
                    each(n);
                lua_pop(L, 1);
            }
        }
        lua_pop(L, 1);
    }
};

// ---- drawing the frames ----

tools::Rgba colourOf(const Table& t)
{
    // Opaque white stays the colour when the frame has no color field.
    tools::Rgba c{255, 255, 255, 255};
    lua_getfield(t.L, -1, "color");
    if (lua_istable(t.L, -1)) {
        const Table rgb{t.L};
        // Each of the four entries falls back to 255 when absent, so a three-entry {r, g, b} gives
        // an opaque colour.
        c = {tools::channel(static_cast<float>(rgb.at(1, 255))), tools::channel(static_cast<float>(rgb.at(2, 255))),
             tools::channel(static_cast<float>(rgb.at(3, 255))), tools::channel(static_cast<float>(rgb.at(4, 255)))};
    }
    lua_pop(t.L, 1);
    return c;
}

tools::Shape star(float cx, float cy, float outer, float inner, int points)
{
    // Tests a point against a radius that swings between outer at each tip and inner halfway
    // between tips.
    return [=](float x, float y) {
        const float dx = x - cx, dy = y - cy;
        const float r = std::sqrt(dx * dx + dy * dy);
        const float sector = 2.0f * PI / static_cast<float>(points);
        // With y growing downward, straight up is -pi/2 from atan2; adding pi/2 makes it 0, so one
        // tip points up.
        float a = std::atan2(dy, dx) + PI / 2.0f;
        // atan2 plus pi/2 can be as low as -pi/2, and adding 4pi keeps fmod's argument positive.
        // With 5 points a sector is 72 degrees, so a pixel 36 degrees round from the top has a =
        // 0.5 and reaches only inner.
        a = std::fmod(a + 4.0f * PI, sector) / sector;   // 0 at a point, 0.5 between points
        const float edge = outer + (inner - outer) * (1.0f - std::fabs(1.0f - 2.0f * a));
        return r <= edge;
    };
}

tools::Picture drawFrame(const Table& t)
{
    // The size, draw, colour and step fields all come from the same frame table, and an absent
    // draw gives the dot.
    const int size = static_cast<int>(t.number("size", 32));
    const std::string kind = t.string("draw", "dot");
    const tools::Rgba colour = colourOf(t);
    const float c = static_cast<float>(size) / 2.0f;
    tools::Picture picture(size, size);
    if (kind == "dot") {
        // A soft falloff rather than an edge: alpha fades with the square of the distance.
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                // Distances are scaled by the half-size c, so 1 is the frame's edge; with size 32,
                // c is 16.
                const float dx = (static_cast<float>(x) + 0.5f - c) / c, dy = (static_cast<float>(y) + 0.5f - c) / c;
                // At half the radius fall is 0.5 and the alpha a quarter of the colour's; from the
                // edge outward it is 0.
                const float fall = std::max(0.0f, 1.0f - std::sqrt(dx * dx + dy * dy));
                picture.at(x, y) = {colour.r, colour.g, colour.b, tools::channel(colour.a * fall * fall)};
            }
    } else if (kind == "star") {
        tools::paint(picture, 0, 0, size, size, star(c, c, c - 1.0f, c * 0.4f, 5), colour);
    } else if (kind == "ring") {
        const auto outer = tools::circle(c, c, c - 1.0f), inner = tools::circle(c, c, c * 0.6f);
        tools::paint(picture, 0, 0, size, size, [=](float x, float y) { return outer(x, y) && !inner(x, y); }, colour);
    } else if (kind == "twinkle") {
        // Four steps of a cross growing and turning.
        const int step = static_cast<int>(t.number("step", 0));
        // Step 0 gives arms 0.4c long and no turn; step 3 gives arms c long turned 3pi/8, that is
        // 67.5 degrees.
        const float arm = c * (0.4f + 0.2f * static_cast<float>(step));
        const float turn = static_cast<float>(step) * PI / 8.0f;
        const float ca = std::cos(turn), sa = std::sin(turn);
        tools::paint(picture, 0, 0, size, size, [=](float x, float y) {
            const float dx = x - c, dy = y - c;
            // The pixel is rotated into the cross's own axes, where each bar is 3 pixels wide.
            const float u = dx * ca + dy * sa, v = -dx * sa + dy * ca;
            return (std::fabs(u) <= arm && std::fabs(v) <= 1.5f) || (std::fabs(v) <= arm && std::fabs(u) <= 1.5f);
        }, colour);
        // A small dot keeps the centre solid where the bars cross.
        tools::paint(picture, 0, 0, size, size, tools::circle(c, c, 2.5f), colour);
    } else {   // "flat"
        for (tools::Rgba& p : picture.pixels)
            p = colour;
    }
    return picture;
}

std::vector<uint8_t> encodeFrame(const Table& t)
{
    const tools::Picture picture = drawFrame(t);
    // Anything but tga or jpeg, including an absent format, is encoded as PNG; JPEG is written
    // with 95 passed as its quality.
    const std::string format = t.string("format", "png");
    if (format == "tga")
        return tools::encodeTga(picture, t.boolean("topDown"));
    if (format == "jpeg")
        return tools::encodeJpeg(picture, 95);
    return tools::encodePng(picture);
}

// ---- building the records ----

void readCurve(const Table& t, particles::Curve& curve)
{
    // The curve table must be on top; each key is a pair {position, value}, a missing member
    // reading as 0.
    curve.keys.clear();
    const int n = static_cast<int>(lua_objlen(t.L, -1));
    for (int i = 1; i <= n; ++i) {
        lua_rawgeti(t.L, -1, i);
        const Table key{t.L};
        curve.keys.push_back({static_cast<float>(key.at(1, 0)), static_cast<float>(key.at(2, 0)), {}});
        lua_pop(t.L, 1);
    }
    curve.smooth = t.boolean("smooth");
    // An empty table still leaves one default key, so no curve is written without keys.
    if (curve.keys.empty())
        curve.keys.push_back({});
}

void readGradient(const Table& t, particles::ColorGradient& gradient)
{
    gradient.keys.clear();
    // Gradient keys are {position, r, g, b, a} with colour parts defaulting to 1, so they run 0 to
    // 1 rather than the 0 to 255 of frame colours.
    lua_getfield(t.L, -1, "color");
    if (lua_istable(t.L, -1)) {
        const Table g{t.L};
        const int n = static_cast<int>(lua_objlen(t.L, -1));
        for (int i = 1; i <= n; ++i) {
            lua_rawgeti(t.L, -1, i);
            const Table key{t.L};
            gradient.keys.push_back({static_cast<float>(key.at(1, 0)), static_cast<float>(key.at(2, 1)),
                                     static_cast<float>(key.at(3, 1)), static_cast<float>(key.at(4, 1)),
                                     static_cast<float>(key.at(5, 1))});
            lua_pop(t.L, 1);
        }
        // repeat and random are read from the color table itself, not from the layer.
        gradient.repeat = static_cast<int32_t>(g.number("repeat", 0));
        gradient.random = g.boolean("random");
    }
    lua_pop(t.L, 1);
    if (gradient.keys.empty())
        gradient.keys.push_back({0.0f, 1.0f, 1.0f, 1.0f, 1.0f});
}

void defaultCurves(particles::Layer& layer)
{
    // Runs before the described curves are read, so a curve the description leaves out still has
    // one key.
    for (int n = 1; n <= 38; ++n)
        layer.curve(n).keys = {particles::CurveKey{}};
    // Factors: the size, alpha and rate factors default to 1, not to nothing.
    for (int n : {4, 9, 10})
        layer.curve(n).keys = {particles::CurveKey{0.0f, 1.0f, {}}};
}

// Declared ahead because a layer's sub-emitters are emitters, so readLayer and readEmitter call
// each other.
void readEmitter(const Table& t, particles::Emitter& emitter);

void readLayer(const Table& t, particles::Layer& layer)
{
    layer.name = t.string("name", "");
    // The -1 fallback marks an absent shape; any value from 0 up sets hasShape and becomes the
    // shape id.
    const double shape = t.number("shape", -1);
    layer.hasShape = shape >= 0;
    layer.shapeId = layer.hasShape ? static_cast<uint32_t>(shape) : 0;
    layer.flag1 = t.boolean("additive");
    layer.flag8 = t.boolean("sourceAlpha");
    layer.flag2 = t.boolean("flag2");
    layer.flag3 = t.boolean("flag3");
    layer.flag7 = t.boolean("flag7");
    layer.bits = static_cast<uint32_t>(t.number("bits", 0));
    readGradient(t, layer.color);
    defaultCurves(layer);
    t.forNumbered("curves", 38, [&](int n) { readCurve(Table{t.L}, layer.curve(n)); });
    t.forNumbered("values", 10, [&](int n) {
        // lua_tonumber gives 0 for a value that is not a number.
        const auto v = static_cast<uint32_t>(lua_tonumber(t.L, -1));
        // Numbers map onto the layer's fields as 1-2 to values1, 3 to value3, 4-7 to values4, 8 to
        // value8 and 9-10 to values9; for example value 6 lands in values4[2].
        if (n <= 2) layer.values1[static_cast<size_t>(n - 1)] = v;
        else if (n == 3) layer.value3 = v;
        else if (n <= 7) layer.values4[static_cast<size_t>(n - 4)] = v;
        else if (n == 8) layer.value8 = v;
        else layer.values9[static_cast<size_t>(n - 9)] = v;
    });
    // Sub-emitters nest as deep as the description does, each read by the same recursion.
    t.forEach("sub", [&](int) { readEmitter(Table{t.L}, layer.subEmitters.emplace_back()); });
    t.forEach("meshes", [&](int) {
        const Table m{t.L};
        // An entry with no weight gets 1.
        layer.meshes.entries.push_back({static_cast<uint32_t>(m.number("instance", 0)),
                                        static_cast<uint32_t>(m.number("weight", 1)),
                                        static_cast<float>(m.number("value", 0)), m.boolean("flag"), nullptr});
    });
}

void readEmitter(const Table& t, particles::Emitter& emitter)
{
    emitter.name = t.string("name", "");
    // Emitter curves are reset to one default key before reading, the same way as a layer's.
    for (int n = 1; n <= 19; ++n)
        emitter.curve(n).keys = {particles::CurveKey{}};
    t.forNumbered("curves", 19, [&](int n) { readCurve(Table{t.L}, emitter.curve(n)); });
    t.forNumbered("values", 10, [&](int n) { emitter.setValue(n, static_cast<uint32_t>(lua_tonumber(t.L, -1))); });
    emitter.flag1 = t.boolean("flag1");
    emitter.flag2 = t.boolean("flag2");
    emitter.flag3 = t.boolean("flag3");
    emitter.flag4 = t.boolean("flag4");
    t.forEach("layers", [&](int) { readLayer(Table{t.L}, emitter.layers.emplace_back()); });
}

void readMesh(const Table& t, particles::MeshSection& mesh)
{
    t.forEach("bitmaps", [&](int) {
        const Table b{t.L};
        particles::BitmapRecord& record = mesh.bitmaps.emplace_back();
        record.id = static_cast<uint32_t>(b.number("id", 0));
        record.name = b.string("name", "");
        // A bitmap is drawn and encoded like any frame, so its table also takes size, draw, colour
        // and format.
        record.image = encodeFrame(b);
    });
    t.forEach("materials", [&](int) {
        const Table m{t.L};
        particles::Material& material = mesh.materials.emplace_back();
        material.id = static_cast<uint32_t>(m.number("id", 0));
        const double map = m.number("map", -1);
        // A map of -1, the fallback, leaves the material with no first map.
        if (map >= 0)
            material.firstMap = particles::MaterialMap{{}, static_cast<uint32_t>(map), nullptr};
    });
    t.forEach("objects", [&](int) {
        const Table o{t.L};
        particles::GeomObject& object = mesh.objects.emplace_back();
        object.id = static_cast<uint32_t>(o.number("id", 0));
        object.name = o.string("name", "");
        object.materialId = static_cast<uint32_t>(o.number("material", 0));
        o.forEach("vertices", [&](int) {
            const Table v{t.L};
            object.vertices.push_back({static_cast<float>(v.at(1, 0)), static_cast<float>(v.at(2, 0)),
                                       static_cast<float>(v.at(3, 0))});
        });
        auto readFaces = [&](const char* key, std::vector<particles::Triangle>& faces) {
            o.forEach(key, [&](int) {
                const Table f{t.L};
                faces.push_back({static_cast<uint32_t>(f.at(1, 0)), static_cast<uint32_t>(f.at(2, 0)),
                                 static_cast<uint32_t>(f.at(3, 0))});
            });
        };
        readFaces("faces", object.faces);
        // One map channel is always added, even when the object gives no uv or uvFaces.
        particles::MapChannel& channel = object.channels.emplace_back();
        o.forEach("uv", [&](int) {
            const Table v{t.L};
            channel.texCoords.push_back({static_cast<float>(v.at(1, 0)), static_cast<float>(v.at(2, 0))});
        });
        readFaces("uvFaces", channel.faces);
    });
    t.forEach("instances", [&](int) {
        const Table i{t.L};
        // An instance joins an instance id to an object id.
        mesh.instances.push_back({static_cast<uint32_t>(i.number("id", 0)), static_cast<uint32_t>(i.number("object", 0)),
                                  nullptr, {}});
    });
}

void readShape(const Table& t, particles::Shape& shape)
{
    shape.name = t.string("name", "");
    shape.id = static_cast<uint32_t>(t.number("id", 0));
    shape.frameRate = static_cast<float>(t.number("rate", 0));
    shape.loopCount = static_cast<int32_t>(t.number("loop", 0));
    shape.reverse = t.boolean("reverse") ? 1 : 0;
    shape.pingPong = t.boolean("pingPong") ? 1 : 0;
    // Each frame table is drawn and encoded in order, so the shape's frames follow the
    // description's array.
    t.forEach("frames", [&](int) { shape.frames.emplace_back().image = encodeFrame(Table{t.L}); });
}

} // namespace

int main(int argc, char** argv)
{
    // Any other argument count prints the usage and exits with 2; load and write failures exit
    // with 1.
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <description.lua> <output.pyro>\n", argv[0]);
        return 2;
    }
    // No standard libraries are opened, so the description is plain Lua that builds and returns a
    // table.
    lua_State* L = luaL_newstate();
    // The script must return a table; it stays on top of the stack and becomes the description
    // read below.
    if (luaL_dofile(L, argv[1]) != 0 || !lua_istable(L, -1)) {
        std::fprintf(stderr, "%s: %s\n", argv[1], lua_isstring(L, -1) ? lua_tostring(L, -1) : "no table returned");
        lua_close(L);
        return 1;
    }
    const Table description{L};
    particles::EffectFile file;
    lua_getfield(L, -1, "mesh");
    if (lua_istable(L, -1))
        readMesh(Table{L}, file.mesh);
    lua_pop(L, 1);
    description.forEach("shapes", [&](int) { readShape(Table{L}, file.shapes.emplace_back()); });
    description.forEach("emitters", [&](int) { readEmitter(Table{L}, file.emitters.emplace_back()); });
    // Everything read has been copied into file, so the Lua state can be closed before writing.
    lua_close(L);

    const std::vector<uint8_t> bytes = particles::writeEffectFile(file);
    std::ofstream out(argv[2], std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Catches a file that could not be opened as well as a failed write.
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
