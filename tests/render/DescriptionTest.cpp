/*
 * Tests how description values in Lua are read and written for Color, Vertex, RectangleF, Quad,
 * AnchorPoint and GraphicsSettings, and how a renderer reads its setup table. A script fixture
 * runs Lua snippets and hands back their results. The readers accept numbers, strings or tables
 * with positional and named keys, and the cases fix which key wins, when a value falls back to its
 * position or default, and what the writers leave out.
 */
#include "script/ClassFixture.h"
#include "support/RecordingRenderer.h"

#include "engine/render/GraphicsSettings.h"
#include "engine/render/Quad.h"
#include "engine/widgets/AnchorPoint.h"

#include <cmath>

using namespace NX2;
using NX2::test::ScriptTest;

namespace {

class Descriptions : public ScriptTest {
protected:
    LuaVar emptyTable() { return state->getGlobals().newTable(); }
    // Converts the proxy from indexing into a value before reading it, so a field can be checked
    // as a float or tested for nil.
    float number(const LuaVar& table, const char* key) { return table[key].toLuaVar().toFloat(); }
    bool has(const LuaVar& table, const char* key) { return !table[key].toLuaVar().isNil(); }
};

// Starts from a default colour, so a description the reader ignores, such as true or an unknown
// name, yields that default, which these cases expect to equal WHITE.
Color colorFrom(const LuaVar& value)
{
    Color c;
    c.loadDescription(value);
    return c;
}

} // namespace

TEST_F(Descriptions, ColourReading)
{
    EXPECT_EQ(colorFrom(run("return 4278190335")), Color::BLUE);
    EXPECT_EQ(colorFrom(run("return 4278190335")).argb, 0xFF0000FFu);
    EXPECT_EQ(colorFrom(run("return 'grey'")), Color::GRAY);
    EXPECT_EQ(colorFrom(run("return 'Red'")), Color::WHITE);   // names are case-sensitive
    EXPECT_EQ(colorFrom(run("return true")), Color::WHITE);

    Color partial = Color::RED;
    partial.loadDescription(run("return {0.5}"));
    EXPECT_EQ(partial.alpha, 0.5f);
    EXPECT_EQ(partial.red, 1.0f);
    // Only the first position, alpha, was given, so red and green keep the values of RED.
    EXPECT_EQ(partial.green, 0.0f);
    EXPECT_EQ(partial.argb, 0xFFFF0000u);   // a table leaves the word for the caller to pack

    Color cyan;
    cyan.loadDescription(run("return {a = 0.5, r = 0}"));
    // Starting from white, a = 0.5 and r = 0 change two components and leave green and blue at 1.
    EXPECT_EQ(cyan, Color(0.5f, 0.0f, 1.0f, 1.0f));
    Color named;
    named.loadDescription(run("return {alpha = 0.25, green = 0, b = 0.5}"));
    // Long names and short keys can be mixed in one table.
    EXPECT_EQ(named, Color(0.25f, 1.0f, 0.0f, 0.5f));

    // The whole key comes before its alternatives; a present key holding no number leaves the
    // component to its position, whatever the later alternatives hold.
    Color ordered;
    ordered.loadDescription(run("return {['alpha|a'] = 0.25, alpha = 0.5, a = 0.75, red = 'x', r = 0.5, 0.1, 0.2, "
                                "green = false, g = 0.5, b = 0}"));
    // Alpha comes from the whole key 'alpha|a' = 0.25. Red = 'x' is not a number, so red falls to
    // position 2, which gives 0.2, and r = 0.5 is ignored. Green = false falls to position 3,
    // which is empty, so green stays 1 despite g = 0.5. Blue comes from b = 0.
    EXPECT_EQ(ordered, Color(0.25f, 0.2f, 1.0f, 0.0f));
    // A table with a metatable answers through it.
    Color inherited;
    inherited.loadDescription(run("return setmetatable({ r = 0 }, { __index = { g = 0.5, 0.25 } })"));
    // Through __index, position 1 supplies alpha 0.25 and g supplies green 0.5, while r = 0 comes
    // from the table itself and blue keeps its default 1.
    EXPECT_EQ(inherited, Color(0.25f, 0.0f, 0.5f, 1.0f));
}

// The same table read again and again gives what it holds at each read, whatever changed it in
// between: a script, a raw write, the engine's writer, a number by position, a metatable.
TEST_F(Descriptions, ColourTableReadAgainAfterEachChange)
{
    run("tint = {r = 1, g = 0.5, b = 0.25}");
    LuaVar tint = state->getGlobals()["tint"].toLuaVar();
    // Each change is checked with two consecutive reads that must agree with each other.
    auto readTwice = [&] {
        const Color first = colorFrom(tint);
        EXPECT_EQ(colorFrom(tint), first);
        return first;
    };
    EXPECT_EQ(readTwice(), Color(1.0f, 1.0f, 0.5f, 0.25f));
    run("tint.g = 0");
    EXPECT_EQ(readTwice(), Color(1.0f, 1.0f, 0.0f, 0.25f));
    run("rawset(tint, 'a', 0.5)");
    EXPECT_EQ(readTwice(), Color(0.5f, 1.0f, 0.0f, 0.25f));
    // Assigning an empty LuaVar from C++ removes the key, so alpha goes back to its default of 1.
    tint["a"] = LuaVar();
    EXPECT_EQ(readTwice(), Color(1.0f, 1.0f, 0.0f, 0.25f));
    run("table.insert(tint, 0.75)");   // the alpha by position, stored by index
    EXPECT_EQ(readTwice(), Color(0.75f, 1.0f, 0.0f, 0.25f));
    run("tint[1] = 0.125 tint.b = 'none'");
    // b = 'none' is not a number, so blue falls to position 4, which is empty, and returns to 1.
    EXPECT_EQ(readTwice(), Color(0.125f, 1.0f, 0.0f, 1.0f));
    run("tint['blue|b'] = 0.5");
    EXPECT_EQ(readTwice(), Color(0.125f, 1.0f, 0.0f, 0.5f));
    run("setmetatable(tint, {__index = {green = 1}}) tint.g = nil");
    // With the table's own g removed, green is found as the long key green through the metatable.
    EXPECT_EQ(readTwice(), Color(0.125f, 1.0f, 1.0f, 0.5f));
    // Many tables in turn, each read again after the others.
    run("tints = {} for i = 1, 9 do tints[i] = {r = i / 10} end");
    for (int round = 0; round < 2; ++round) {
        for (int i = 1; i <= 9; ++i)
            EXPECT_FLOAT_EQ(colorFrom(state->getGlobals()["tints"].toLuaVar().at(i)).red, static_cast<float>(i) / 10.0f);
        // Rewriting each r with its own value must not change what the next round reads.
        run("for i = 1, 9 do tints[i].r = tints[i].r end");
    }
}

TEST_F(Descriptions, ColourWriting)
{
    LuaVar out = emptyTable();
    Color half = Color::WHITE;
    half.alpha = 0.5f;
    half.saveDescription(out);
    EXPECT_EQ(out.countEntries(), 1);
    // Half-transparent white is written as the single entry a = 0.5.
    EXPECT_EQ(number(out, "a"), 0.5f);

    LuaVar white = state->getGlobals().nilValue();
    Color::WHITE.saveDescription(white);
    // A nil target is turned into a table, and writing white adds no entries to it.
    EXPECT_TRUE(white.isTable());
    EXPECT_EQ(white.countEntries(), 0);

    LuaVar mixed = emptyTable();
    const Color original(0.5f, 0.2f, 1.0f, 0.7f);
    original.saveDescription(mixed);
    EXPECT_EQ(colorFrom(mixed), original);
}

TEST_F(Descriptions, VerticesRectanglesAndShapes)
{
    Vertex positional, named, stringColour;
    // The positional order is x, y, u, v, then the packed colour word.
    positional.read(run("return {10, 20, 0.5, 0.25, 4278190335}"));
    named.read(run("return {x = 10, y = 20, u = 0.5, v = 0.25, color = 4278190335}"));
    for (const Vertex* v : {&positional, &named}) {
        EXPECT_EQ(v->x, 10.0f);
        EXPECT_EQ(v->y, 20.0f);
        EXPECT_EQ(v->u, 0.5f);
        EXPECT_EQ(v->v, 0.25f);
        EXPECT_EQ(v->color, Color::BLUE);
    }
    stringColour.read(run("return {1, 2, color = 'red'}"));
    // A vertex colour given as a string comes out white, unlike the numeric word above.
    EXPECT_EQ(stringColour.color, Color::WHITE);

    struct Case {
        const char* description;
        RectangleF expected;
    };
    // Named keys win over positions, and missing fields are 0. A max edge with a positive size
    // gives x = 100 − 10 = 90. With negative sizes, minX = 100 gives x = 100 − (−10) = 110, and
    // maxY = 7 gives y = 7. Because x = 'a' is not a number, x falls back to position 1, which is
    // 5.
    const Case cases[] = {
        {"return {1, 2, 3, 4}", {1, 2, 3, 4}},
        {"return {x = 1, w = 3, height = 4, 9}", {1, 0, 3, 4}},
        {"return {width = 10, height = 5, maxX = 100, minY = 7}", {90, 7, 10, 5}},
        {"return {width = -10, height = -5, minX = 100, maxY = 7}", {110, 7, -10, -5}},
        {"return {x = 'a', 5}", {5, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        RectangleF r;
        RectangleF::read(run(c.description), r);
        EXPECT_EQ(r, c.expected) << c.description;
    }

    // Lua index 3 overrides vertices[2] of the 10 × 10 rectangle and moves it to (12, 12) with red
    // set to 0.
    const Quad shape(run("return {x = 0, y = 0, w = 10, h = 10, [3] = {x = 12, y = 12, color = {r = 0}}}"));
    EXPECT_EQ(shape.vertices[1].x, 10.0f);
    EXPECT_EQ(shape.vertices[2].x, 12.0f);
    // Here the corner's packed word matches its components, 0xFF00FFFF, unlike a bare Color read
    // from a table.
    EXPECT_EQ(shape.vertices[2].color.argb, 0xFF00FFFFu);
    EXPECT_EQ(shape.getBounds(), RectangleF(0, 0, 12, 12));
    EXPECT_FALSE(shape.isRectangle());
}

TEST_F(Descriptions, AnchorPointReading)
{
    struct Case {
        const char* description;
        int32_t type;
        bool roundDown;
        float x, y;
    };
    // Names are case-sensitive, and an explicit point needs both coordinates. A named type ignores
    // x and y. An unknown type, a lone x or a bare number leaves TOP_LEFT, and roundDown defaults
    // to true throughout.
    const Case cases[] = {
        {"return 'center'", AnchorPoint::CENTER, true, 0, 0},
        {"return {type = 'center', roundDown = false}", AnchorPoint::CENTER, false, 0, 0},
        {"return 'Center'", AnchorPoint::TOP_LEFT, true, 0, 0},
        {"return {x = 10, y = 20}", AnchorPoint::EXPLICIT, true, 10, 20},
        {"return {10, 20}", AnchorPoint::EXPLICIT, true, 10, 20},
        {"return {x = 10}", AnchorPoint::TOP_LEFT, true, 0, 0},
        {"return {type = 'right', x = 3, y = 4}", AnchorPoint::RIGHT, true, 0, 0},
        {"return {type = 'nowhere', x = 3, y = 4}", AnchorPoint::TOP_LEFT, true, 0, 0},
        {"return 7", AnchorPoint::TOP_LEFT, true, 0, 0},
    };
    for (const Case& c : cases) {
        const AnchorPoint point = AnchorPoint::load(run(c.description));
        EXPECT_EQ(point.type, c.type) << c.description;
        EXPECT_EQ(point.roundDown, c.roundDown) << c.description;
        EXPECT_EQ(point.x, c.x) << c.description;
        EXPECT_EQ(point.y, c.y) << c.description;
    }
}

TEST_F(Descriptions, AnchorPointWritingRoundTrips)
{
    AnchorPoint center;
    center.type = AnchorPoint::CENTER;
    LuaVar compact = state->getGlobals().nilValue();
    center.saveIfSet(compact);
    // A named anchor with default rounding is written as a bare string.
    EXPECT_EQ(compact.toString(), "center");

    AnchorPoint loose = center;
    loose.roundDown = false;
    LuaVar table = state->getGlobals().nilValue();
    loose.saveIfSet(table);
    EXPECT_EQ(table["type"].toString(), "center");
    EXPECT_FALSE(table["roundDown"].toLuaVar().isTrue());
    EXPECT_EQ(AnchorPoint::load(table), loose);

    AnchorPoint point;
    point.type = AnchorPoint::EXPLICIT;
    point.x = 3;
    point.y = 4;
    LuaVar explicitForm = state->getGlobals().nilValue();
    point.saveIfSet(explicitForm);
    // An explicit anchor is written compactly as just its two coordinates.
    EXPECT_EQ(explicitForm.countEntries(), 2);
    EXPECT_EQ(AnchorPoint::load(explicitForm), point);

    LuaVar full = emptyTable();
    point.save(full);
    EXPECT_TRUE(full["roundDown"].toLuaVar().isTrue());
    // The full form of an explicit anchor has no type entry, but it does write roundDown.
    EXPECT_FALSE(has(full, "type"));
    EXPECT_EQ(number(full, "x"), 3.0f);

    AnchorPoint top;
    top.type = AnchorPoint::TOP;
    top.resolve(8, 8);
    LuaVar topFull = emptyTable();
    top.save(topFull);
    EXPECT_EQ(topFull["type"].toString(), "top");
    // TOP resolved in an 8 × 8 box sits at the middle of the top edge, x = 8 / 2 = 4 and y = 0.
    EXPECT_EQ(number(topFull, "x"), 4.0f);
    EXPECT_EQ(number(topFull, "y"), 0.0f);
}

TEST_F(Descriptions, DrawStateReading)
{
    struct Case {
        const char* description;
        float scaleX, scaleY;
    };
    // A scale table with only a position sets x and leaves y at 0, and scaleY overrides a single
    // number. A non-number value such as false leaves the default (1, 1).
    const Case scales[] = {
        {"return {scale = {2}}", 2, 0},
        {"return {scale = 2, scaleY = 3}", 2, 3},
        {"return {scale = {x = 1.5, y = 0.5}}", 1.5f, 0.5f},
        {"return {scale = false}", 1, 1},
    };
    for (const Case& c : scales) {
        GraphicsSettings state;
        state.loadDescription(run(c.description));
        EXPECT_EQ(state.getScale(), PointF(c.scaleX, c.scaleY)) << c.description;
    }

    GraphicsSettings cyan;
    cyan.setAlpha(0.75f);
    cyan.loadDescription(run("return {color = {a = 0.5, r = 0}}"));
    // The colour table's a = 0.5 does not replace the alpha set earlier, so the full colour keeps
    // 0.75, which packs as 0.75 × 255 = 191.25, rounded to 0xBF.
    EXPECT_EQ(cyan.getFullColor(), Color(0.75f, 0.0f, 1.0f, 1.0f));
    EXPECT_EQ(cyan.getFullColor().argb, 0xBF00FFFFu);

    GraphicsSettings red;
    red.loadDescription(run("return {color32 = 2164195328}"));
    EXPECT_EQ(red.getFullColor().argb, 0x80FF0000u);
    // The word 2164195328 is 0x80FF0000, so alpha unpacks to 128 / 255.
    EXPECT_FLOAT_EQ(red.getFullColor().alpha, 128.0f / 255.0f);

    GraphicsSettings flipped;
    flipped.setFlipHorizontal(true);
    flipped.loadDescription(run("return {flip = 'Both'}"));
    EXPECT_EQ(flipped.getFlip(), 1u);
    flipped.loadDescription(run("return {flip = 'none', blendMode = 'additive', draw = 'lines'}"));
    EXPECT_EQ(flipped.getFlip(), 0u);
    EXPECT_EQ(flipped.getBlendMode(), GraphicsSettings::ADDITIVE);
    EXPECT_EQ(flipped.getDrawStyle(), GraphicsSettings::DRAW_LINES);

    GraphicsSettings flags;
    // The number 1 counts as true for useAlpha, and pivot = 'center' turns the link-pivot flag
    // off.
    flags.loadDescription(run("return {alphaChildren = false, colorChildren = true, useAlpha = 1, pivot = 'center'}"));
    EXPECT_FALSE(flags.hasFlag(GraphicsSettings::ALPHA_CHILDREN));
    EXPECT_TRUE(flags.hasFlag(GraphicsSettings::COLOR_CHILDREN));
    EXPECT_TRUE(flags.hasFlag(GraphicsSettings::USE_ALPHA));
    EXPECT_FALSE(flags.isLinkPivot());
}

TEST_F(Descriptions, DrawStateRoundTrip)
{
    GraphicsSettings original;
    original.setAnchorType(AnchorPoint::CENTER);
    original.setRotation(90.0f * 0.017453292f);
    original.setSkewX(1.0f);
    original.setFullColor(Color(0.5f, 1.0f, 0.0f, 1.0f));
    original.setScaleX(2.0f);
    original.setFlag(GraphicsSettings::SHADER_CHILDREN, true);
    original.setFlag(GraphicsSettings::TRANSFORM_CHILDREN, false);
    original.setFlipVertical(true);
    original.setBlendMode(GraphicsSettings::MULTIPLY);

    LuaVar description = emptyTable();
    original.saveDescription(description);
    EXPECT_EQ(description["anchor"].toString(), "center");
    // Rotation is held in radians but written in degrees: 90 × 0.017453292 ≈ 1.5708 rad is written
    // back as 90.
    EXPECT_NEAR(number(description, "rotation"), 90.0f, 1e-4f);
    EXPECT_EQ(number(description, "skewX"), 1.0f);
    EXPECT_EQ(description["flip"].toString(), "vertical");
    // useAlpha was never set, so the writer leaves it out.
    EXPECT_FALSE(has(description, "useAlpha"));

    GraphicsSettings copy;
    copy.loadDescription(description);
    EXPECT_EQ(copy.getAnchor().type, AnchorPoint::CENTER);
    EXPECT_NEAR(copy.getRotation(), original.getRotation(), 1e-6f);
    EXPECT_EQ(copy.getSkewX(), 1.0f);
    EXPECT_EQ(copy.getFullColor(), original.getFullColor());
    EXPECT_EQ(copy.getScale(), original.getScale());
    EXPECT_EQ(copy.getFlags(), original.getFlags());
    EXPECT_EQ(copy.getFlip(), original.getFlip());
    EXPECT_EQ(copy.getBlendMode(), original.getBlendMode());

    LuaVar plain = emptyTable();
    GraphicsSettings().saveDescription(plain);
    EXPECT_EQ(plain.countEntries(), 1);   // a new state writes only linkPivot
    EXPECT_TRUE(plain["linkPivot"].toLuaVar().isTrue());
}

class RendererClass : public NX2::test::ClassTest {};

TEST_F(RendererClass, AcceptsItsSettingsBeforeInit)
{
    Renderer::declareLuaClass(state.get());
    NX2::testing::RecordingRenderer renderer;
    renderer.setup(run("return {alwaysPad = true, vertices = 70000, zBuffer = true}"));
    EXPECT_TRUE(renderer.isAlwaysPad());
    EXPECT_TRUE(renderer.hasZBuffer());
    // A vertex count above the limit is clamped to Renderer::MAX_VERTICES.
    EXPECT_EQ(renderer.getVertexCount(), Renderer::MAX_VERTICES);
    renderer.setup(run("return {vertices = 1200}"));
    // A second setup table replaces the vertex count set by the first.
    EXPECT_EQ(renderer.getVertexCount(), 1200);
}
