/*
 * Tests BitmapFont, built from Lua tables, XML nodes or a ResourceFont loaded through the resource
 * manager. The checks cover space widths, look-alike character fallback, glyph merging and
 * kerning, the valid code-point range, layout boxes and measurement. Later tests build per-layer
 * quads with buildQuads and draw them with drawQuads into the test recorder, checking quad counts,
 * texture coordinates, layer draw order and cases that draw nothing. The FontTest fixture builds
 * image-less fonts from Lua table text.
 */
#include "engine/render/Graphics.h"
#include "engine/render/Quad.h"
#include "engine/resources/Font.h"
#include "engine/resources/Image.h"
#include "engine/resources/ImageFrame.h"
#include "engine/resources/PropertyStore.h"
#include "engine/resources/ResourceFont.h"
#include "engine/widgets/AnchorPoint.h"

#include <functional>

#include "ResourceTestSupport.h"
#include "support/ImageFixtures.h"

using NX2::BitmapFont;
using NX2::CharBox;
using NX2::Font;
using NX2::LineLayout;

namespace {

class FontTest : public NX2Test::ResourceTest {
protected:
    std::shared_ptr<BitmapFont> font(const std::string& description)
    {
        // No image is passed, so these fonts only exercise metrics and layout.
        return std::make_shared<BitmapFont>(table(description), nullptr);
    }
};

} // namespace

TEST_F(FontTest, SpacesAndTheMissingGlyph)
{
    const auto wide = font("{spacewidth = 10}");
    EXPECT_FLOAT_EQ(wide->getAdvance(0x20), 10.0f);
    EXPECT_FLOAT_EQ(wide->getAdvance(0xA0), 10.0f);
    // spacewidth also sets the related spaces: 0xA0 gets the full 10, 0x2002 gets half, 5.
    EXPECT_FLOAT_EQ(wide->getAdvance(0x2002), 5.0f);
    EXPECT_FLOAT_EQ(wide->getMissingGlyph().advance, 20.0f);
    EXPECT_FLOAT_EQ(wide->getAdvance('x'), 20.0f);
    // 0x3000 counts as present without being listed, while an unlisted 'x' does not. It is only
    // measured with the missing glyph's advance.
    EXPECT_TRUE(wide->hasCharacter(0x3000));
    EXPECT_FALSE(wide->hasCharacter('x'));

    EXPECT_FLOAT_EQ(font("{}")->getAdvance(0x20), 2.0f);
    // A non-numeric spacewidth is ignored, leaving the same space advance as an empty description.
    EXPECT_FLOAT_EQ(font("{spacewidth = 'wide'}")->getAdvance(0x20), 2.0f);
}

TEST_F(FontTest, LookAlikesStandIn)
{
    const auto quotes = font("{chars = {{c = 34, width = 5}, {c = 0x2D, width = 4}}}");
    EXPECT_EQ(quotes->resolveCharacter(0x201C), 0x22u);
    EXPECT_TRUE(quotes->hasCharacter(0x201C));
    EXPECT_EQ(quotes->resolveCharacter(0x2013), 0x2Du);
    EXPECT_FLOAT_EQ(quotes->getAdvance(0x201E), 5.0f);
    EXPECT_EQ(quotes->resolveCharacter(0x2018), 0u);

    const auto curly = font("{chars = {{c = 0x201D, width = 5}}}");
    // When the font has the curly closing quote, the opening quote resolves to it instead of the
    // straight one.
    EXPECT_EQ(curly->resolveCharacter(0x201C), 0x201Du);
}

TEST_F(FontTest, GlyphsAndKerning)
{
    const auto f = font(R"({lineheight = 0, maxpadding = 1, chars = {
        {c = 65, width = 10, sw = 9, sh = 12, bx = 1, by = 2, ix = 3, iy = 4, sx = 5, sy = 6},
        {c = 65, width = 11, sw = 8},
        {c = 86, width = 10, sw = 10, sh = 14}},
        newkerning = {{width = -1, chars = {"AV", "#C4;V", "#9;V", "X"}}},
        manualkerning = {{width = -3, chars = {"AVW"}}}})");
    const BitmapFont::Glyph* a = f->findGlyph('A');
    ASSERT_TRUE(a);
    // The second entry for c = 65 overrides only the fields it lists: the advance becomes 11,
    // while ix and sy from the first entry (cellX 3, sourceY 6) stay.
    EXPECT_FLOAT_EQ(a->advance, 11.0f);
    EXPECT_FLOAT_EQ(a->height, 0.0f);
    EXPECT_EQ(a->cellX, 3);
    EXPECT_FLOAT_EQ(a->sourceY, 6.0f);
    // manualkerning's -3 replaces newkerning's -1 for the A-V pair and adds A-W. "AVW" thus gives
    // A a pair with each following character.
    EXPECT_FLOAT_EQ(a->kerning.at('V'), -3.0f);
    EXPECT_FLOAT_EQ(a->kerning.at('W'), -3.0f);
    ASSERT_TRUE(f->findGlyph(0xC4));
    EXPECT_EQ(f->findGlyph(0xC4)->kerning.size(), 1u);
    // The "#9;V" pair adds no glyph for code 9, and the single-character "X" entry forms no pair,
    // so neither creates a glyph.
    EXPECT_FALSE(f->findGlyph(9));
    EXPECT_FALSE(f->findGlyph('X'));
    EXPECT_TRUE(f->hasCharacter(0xC4)); // made by kerning, with every metric 0
    EXPECT_FLOAT_EQ(f->getHeight(), 2.0f + 14.0f);
    // lineheight = 0 makes the line height fall back to getHeight().
    EXPECT_FLOAT_EQ(f->getLineHeight(), f->getHeight());
}

TEST_F(FontTest, LuaAndXmlDescriptionsBuildTheSameFont)
{
    const auto lua = font(R"({charspacing = 1.5, baseline = 9, spacewidth = 6, chars = {
        {c = 65, width = 10, sw = 9, sh = 12, bx = 1, by = 2, ix = 3, iy = 4, sx = 5, sy = 6},
        {c = 0x416, width = 12}},
        newkerning = {{width = -2, chars = {"AV", "#416;A"}}}})");
    NX2::PropertyStore store;
    ASSERT_TRUE(store.loadText(R"(<Font id="font" charspacing="1.5" baseline="9" spacewidth="6">
        <Vector id="chars">
          <Char c="A" width="10" sw="9" sh="12" bx="1" by="2" ix="3" iy="4" sx="5" sy="6"/>
          <Char c="#416" width="12"/>
        </Vector>
        <Vector id="newkerning"><Entry width="-2" chars="AV,#416;A"/></Vector>
        </Font>)"));
    // The XML form writes codes as "#416", or as the character itself, and lists kerning pairs
    // comma-separated. Every compared field must match the Lua-built font.
    const BitmapFont xml(*store.getNode("font"), nullptr);
    EXPECT_FLOAT_EQ(xml.getCharSpacing(), lua->getCharSpacing());
    EXPECT_FLOAT_EQ(xml.getBaseline(), lua->getBaseline());
    // Besides the defined glyphs, the space glyphs 0x20, 0xA0 and 0x2002 are compared too.
    for (uint32_t cp : {0x20u, 0x41u, 0x416u, 0xA0u, 0x2002u}) {
        const BitmapFont::Glyph* x = xml.findGlyph(cp);
        const BitmapFont::Glyph* l = lua->findGlyph(cp);
        ASSERT_TRUE(x && l) << cp;
        EXPECT_FLOAT_EQ(x->advance, l->advance) << cp;
        EXPECT_FLOAT_EQ(x->width, l->width) << cp;
        EXPECT_FLOAT_EQ(x->bearingY, l->bearingY) << cp;
        EXPECT_EQ(x->cellY, l->cellY) << cp;
        EXPECT_FLOAT_EQ(x->sourceX, l->sourceX) << cp;
        EXPECT_EQ(x->kerning, l->kerning) << cp;
    }
    EXPECT_FLOAT_EQ(xml.getMissingGlyph().bearingX, lua->getMissingGlyph().bearingX);
}

TEST_F(FontTest, GlyphCodesOutsideUnicodeAreSkipped)
{
    const auto lua = font(R"({chars = {
        {c = 1e30, width = 7}, {c = 0/0, width = 7}, {c = -5, width = 7}, {c = 0x110000, width = 7},
        {c = 0x10FFFF, width = 5}, {c = 66, width = 8, ix = 1e30, iy = -1e30}}})");
    ASSERT_TRUE(lua->findGlyph(66));
    EXPECT_FLOAT_EQ(lua->findGlyph(66)->advance, 8);
    ASSERT_TRUE(lua->findGlyph(0x10FFFF));
    // Codes that are huge, NaN, negative or above 0x10FFFF are dropped, while 0x10FFFF itself is
    // kept. Out-of-range ix/iy values do not drop glyph 66.
    for (uint32_t cp : {0u, 0x110000u, uint32_t(-5), 0x80000000u})
        EXPECT_FALSE(lua->findGlyph(cp)) << cp;
}

TEST_F(FontTest, LayoutBoxes)
{
    const auto f = font(R"({maxpadding = 2, spacewidth = 4, chars = {
        {c = 97, width = 12, sw = 10, bx = 3, by = 1},
        {c = 98, width = 8, sw = 6, bx = 1}},
        newkerning = {{width = -2, chars = {"ab"}}}})");
    LineLayout one;
    f->layoutCharacters("a", one, 0.0f, 0, -1);
    ASSERT_EQ(one.boxes.size(), 1u);
    // Traced for "a": pen 2 (padding) minus the glyph's own offset 3 plus bx 3 gives left 2; right
    // is 2 + sw 10 + padding 2 = 14; top is by 1 + padding 2 = 3.
    EXPECT_FLOAT_EQ(one.boxes[0].left, 2.0f);
    EXPECT_FLOAT_EQ(one.boxes[0].top, 3.0f);
    EXPECT_FLOAT_EQ(one.boxes[0].right, 14.0f);
    EXPECT_FLOAT_EQ(one.boxes[0].penAfter, 11.0f);
    EXPECT_FLOAT_EQ(one.boxes[0].lineEndRight, 14.0f);

    LineLayout kerned, plain;
    f->layoutCharacters("ab", kerned, 0.0f, 0, -1);
    f->layoutCharacters("ba", plain, 0.0f, 0, -1);
    ASSERT_EQ(kerned.boxes.size(), 2u);
    // pen after a: 2 - 3 + 12 = 11, kerning -2: b starts at 9 + its bearing 1.
    EXPECT_FLOAT_EQ(kerned.boxes[1].left, 10.0f);
    // The A-B kerning of -2 shortens a's line-end edge by 2 relative to its ink edge.
    EXPECT_FLOAT_EQ(kerned.boxes[0].lineEndRight, kerned.boxes[0].right - 2.0f);

    LineLayout trailing;
    f->layoutCharacters("a ", trailing, 0.0f, 0, -1);
    ASSERT_EQ(trailing.boxes.size(), 2u);
    // The space ends at the ink end of a (2 + 10) plus its own width and the padding.
    EXPECT_FLOAT_EQ(trailing.boxes[1].right, 12.0f + 4.0f + 2.0f);

    EXPECT_FLOAT_EQ(f->measureText("", 0.0f, Font::MaxPenAfter), 0.0f);
    // The last two arguments restrict which characters count. The two modes then disagree: 2 for
    // MaxPenAfter, 0 for MaxRight.
    EXPECT_FLOAT_EQ(f->measureText("ab", 0.0f, Font::MaxPenAfter, 5, 1), 2.0f);
    EXPECT_FLOAT_EQ(f->measureText("ab", 0.0f, Font::MaxRight, 5, 1), 0.0f);
    EXPECT_FLOAT_EQ(f->measureText("a", 1.0f, Font::MaxPenAfter), 12.0f);
}

TEST_F(FontTest, QuadsPerLayerAndDrawingOrder)
{
    write("fonts/atlas.png", NX2Test::makeSolidPng(64, 32, 255, 255, 255, 255));
    write("fonts/outline.png", NX2Test::makeSolidPng(64, 32, 0, 0, 0, 255));
    write("fonts/f.lua", R"(return {image = {file = "atlas.png"}, chars = {
        {c = 97, width = 12, sw = 10, sh = 10}, {c = 98, width = 8, sw = 6, sh = 10, sx = 20}},
        layers = {{file = "outline.png", padding = 2, color = 0xFF000000}, {color = {r = 1, g = 0, b = 0}}, {}}})");
    addList("list.lua", R"(resourceList = {{class = "Font", id = "f", file = "fonts/f.lua", sections = "default"}})");
    app.getObjectFactory()->registerSharedFactory("Font", std::make_shared<NX2::SharedFactoryOf<NX2::ResourceFont>>());
    manager->readResourceList();
    const auto f = std::dynamic_pointer_cast<BitmapFont>(manager->getFont("f"));
    ASSERT_TRUE(f);
    ASSERT_EQ(f->getLayerCount(), 3);
    EXPECT_FLOAT_EQ(f->getMaxPadding(), 2.0f);
    EXPECT_TRUE(f->getLayer(0).image);
    EXPECT_FALSE(f->getLayer(1).image);
    EXPECT_FALSE(f->lacksImage());

    NX2::LayerQuads quads(3);
    quads[0].resize(9);
    // The 9 stale entries in list 0 are replaced: every layer ends with 2 quads for "a b", one per
    // visible glyph, since the space yields none.
    f->buildQuads(quads, {{"a b", 0, 100.0f, 50.0f}}, 0.0f);
    ASSERT_EQ(quads.size(), 3u);
    for (const auto& list : quads)
        EXPECT_EQ(list.size(), 2u);
    const NX2::Quad& outlined = *quads[0][1];
    // b: padded by 2, source x 20 in the base atlas moves by its cell (0).
    EXPECT_FLOAT_EQ(outlined.getBounds().width, 10.0f);
    EXPECT_FLOAT_EQ(outlined.vertices[0].u, 20.0f / 64.0f);
    EXPECT_FLOAT_EQ(outlined.vertices[1].u, 30.0f / 64.0f);

    auto* recorder = app.recorder();
    recorder->init();
    auto graphics = recorder->getBackBufferTarget()->createGraphics();
    graphics->beginFrame();
    const size_t before = recorder->draws.size();
    f->drawQuads(*graphics, quads, nullptr);
    graphics->endFrame();
    ASSERT_GT(recorder->draws.size(), before);

    // Hidden layers and a transparent context draw nothing.
    std::vector<NX2::Color> hidden(3, NX2::Color(0.0f, 1.0f, 1.0f, 1.0f));
    graphics->beginFrame();
    const size_t hiddenBefore = recorder->draws.size();
    f->drawQuads(*graphics, quads, &hidden);
    graphics->endFrame();
    EXPECT_EQ(recorder->draws.size(), hiddenBefore);

    // Unloading while the font is held, then loading again, gives the same font without reading.
    const auto resource = std::dynamic_pointer_cast<NX2::ResourceFont>(manager->findResource("f"));
    // The file is deleted after unloading. getFont still returns the same object, so a held font
    // is reused rather than read again.
    resource->unload();
    std::filesystem::remove(dir.path() / "fonts/f.lua");
    EXPECT_EQ(manager->getFont("f"), f);
}

TEST_F(FontTest, XmlFontResourcesAndFailures)
{
    write("x/atlas.png", NX2Test::makeSolidPng(16, 16, 255, 255, 255, 255));
    // XML content is parsed as a font despite the upper-case .LUA name. A layer whose image is
    // missing is kept with its colour and padding.
    write("x/font.LUA", R"(<Font id="font"><Image id="image" file="atlas.png"/>
        <Vector id="layers"><Layer file="missing.png" color="#80FF0000" padding="1.5"/></Vector></Font>)");
    write("x/broken.xml", "<Font id='other'/>");
    NX2::ResourceFont xml(app.getRenderer());
    xml.setFile("x/font.LUA");
    xml.load(manager.get());
    const auto f = std::dynamic_pointer_cast<BitmapFont>(xml.getFont());
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->getImage());
    ASSERT_EQ(f->getLayerCount(), 1);
    EXPECT_FALSE(f->getLayer(0).image);
    EXPECT_EQ(f->getLayer(0).color.argb, 0x80FF0000u);
    EXPECT_FLOAT_EQ(f->getMaxPadding(), 1.5f);

    NX2::ResourceFont broken(app.getRenderer());
    broken.setFile("x/broken.xml");
    broken.load(manager.get());
    // A description with no "font" node still counts as loaded, but it records an error and has no
    // font.
    EXPECT_TRUE(broken.isLoaded());
    EXPECT_EQ(broken.getError(), 6);
    EXPECT_FALSE(broken.getFont());
}

TEST_F(FontTest, LayersDrawLastToFirst)
{
    auto imageOf = [&](const char* name) {
        return std::make_shared<NX2::Image>(
            std::make_shared<NX2::testing::MemoryImageData>(app.getRenderer(), name, 64, 32, 64, 32), 1);
    };
    const auto f = std::make_shared<BitmapFont>(table("{chars = {{c = 97, width = 12, sw = 10, sh = 10}}}"), imageOf("base"));
    auto outline = std::make_shared<NX2::FontLayer>();
    outline->image = imageOf("outline");
    auto shadow = std::make_shared<NX2::FontLayer>();
    shadow->image = imageOf("shadow");
    auto frameless = std::make_shared<NX2::FontLayer>();
    // An Image with no frames gives its layer nothing to sample from.
    frameless->image = std::make_shared<NX2::Image>();
    f->addLayer(outline);
    f->addLayer(shadow);
    f->addLayer(frameless);

    NX2::LayerQuads quads;
    f->buildQuads(quads, {{"aa", 0, 0.0f, 0.0f}}, 0.0f);
    ASSERT_EQ(quads.size(), 3u);
    EXPECT_EQ(quads[0].size(), 2u);
    EXPECT_EQ(quads[1].size(), 2u);
    EXPECT_EQ(quads[2].size(), 0u); // nothing to sample from

    auto* recorder = app.recorder();
    recorder->init();
    auto graphics = recorder->getBackBufferTarget()->createGraphics();
    // Records the distinct textures drawn in one frame in order, merging consecutive draws that
    // share a texture.
    auto drawnTextures = [&](const std::function<void()>& prepare) {
        const size_t before = recorder->draws.size();
        graphics->beginFrame();
        prepare();
        f->drawQuads(*graphics, quads, nullptr);
        graphics->endFrame();
        std::vector<const NX2::ImageData*> textures;
        for (size_t i = before; i < recorder->draws.size(); ++i) {
            const NX2::ImageData* texture = recorder->draws[i].entry.texture.get();
            if (textures.empty() || textures.back() != texture)
                textures.push_back(texture);
        }
        return textures;
    };
    const std::vector<const NX2::ImageData*> order{shadow->image->getFirstFrame()->texture.get(),
                                                   outline->image->getFirstFrame()->texture.get()};
    // Shadow, the layer added later, is drawn before outline, so layers are drawn from last to
    // first.
    EXPECT_EQ(drawnTextures([] {}), order);

    // A transparent context or a flat scale draws nothing and leaves the pivot as it was.
    graphics->setPivotType(NX2::AnchorPoint::CENTER);
    EXPECT_TRUE(drawnTextures([&] { graphics->pushColor(NX2::Color(0.0f, 1.0f, 1.0f, 1.0f)); }).empty());
    graphics->popColor();
    // A zero Y scale draws nothing, like the transparent colour before it. Neither case changes
    // the pivot set before the draws.
    graphics->setScaleY(0.0f);
    EXPECT_TRUE(drawnTextures([] {}).empty());
    EXPECT_EQ(graphics->getPivot().type, NX2::AnchorPoint::CENTER);
}
