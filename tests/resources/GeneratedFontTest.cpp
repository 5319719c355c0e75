// The fonts that the build renders into data/ load as font resources, and their atlases hold each
// glyph where the font's layers look for it.
#include "engine/app/MessageSender.h"
#include "engine/render/Graphics.h"
#include "engine/render/ImageData.h"
#include "engine/resources/Font.h"
#include "engine/resources/Image.h"
#include "engine/resources/ImageFrame.h"
#include "engine/resources/ResourceFont.h"
#include "support/OffscreenRenderer.h"

#include "ResourceTestSupport.h"
#include "support/TestPaths.h"

namespace {

// Fixture that mounts the built data folder as the archive "built", registers the Font factory and
// reads the resource list from script/resources.lua, so each test can fetch the generated fonts
// from manager by id.
class GeneratedFontTest : public NX2Test::ResourceTest {
protected:
    void SetUp() override
    {
        NX2Test::ResourceTest::SetUp();
        app.addArchive("built", NX2Test::binaryPath("/data"));
        app.getObjectFactory()->registerSharedFactory("Font", std::make_shared<NX2::SharedFactoryOf<NX2::ResourceFont>>());
        manager->addResourceFile("script/resources.lua");
        manager->readResourceList();
    }
};

uint32_t alphaAt(const NX2::ImageFrame& frame, float x, float y)
{
    return frame.getPixel(int32_t(x), int32_t(y)) >> 24;
}

} // namespace

TEST_F(GeneratedFontTest, EveryFontLoadsWithItsLayers)
{
    for (const char* id : {"sans", "title"}) {
        const auto font = std::dynamic_pointer_cast<NX2::BitmapFont>(manager->getFont(id));
        ASSERT_TRUE(font) << id;
        ASSERT_EQ(font->getLayerCount(), 2) << id;
        EXPECT_FALSE(font->getLayer(0).image) << id; // the fill draws from the font's own atlas
        EXPECT_TRUE(font->getLayer(1).image) << id;
        // The font's largest padding is the outline layer's, which the later tests use as p.
        EXPECT_FLOAT_EQ(font->getMaxPadding(), font->getLayer(1).padding) << id;
        EXPECT_FALSE(font->lacksImage()) << id;
        EXPECT_EQ(font->getTopLayerColor().argb, 0xFF000000u) << id;
        for (uint32_t cp = 0x21; cp < 0x7F; ++cp)
            EXPECT_TRUE(font->findGlyph(cp)) << id << " " << cp;
        for (uint32_t cp : {0xE9u, 0x20ACu, 0x201Cu, 0x2026u})
            EXPECT_EQ(font->resolveCharacter(cp), cp) << id << " " << cp;
        EXPECT_GT(font->getLineHeight(), 0.0f);
    }
    // The single-layer font is checked through the base Font interface; it carries no padding at
    // all.
    const auto plain = manager->getFont("sans_plain");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->getLayerCount(), 1);
    EXPECT_FLOAT_EQ(plain->getMaxPadding(), 0.0f);
}

TEST_F(GeneratedFontTest, GlyphsSitWhereTheLayersSampleThem)
{
    const auto font = std::dynamic_pointer_cast<NX2::BitmapFont>(manager->getFont("sans"));
    ASSERT_TRUE(font);
    const auto base = font->getImage()->getFirstFrame();
    const auto outline = font->getLayer(1).image->getFirstFrame();
    // The outline atlas spaces its glyphs 2p apart per cell. Example: with p = 4, cellX = 3 and
    // sourceX = 100, u = 3 * 8 + 100 = 124, and the sampled rectangle spans width + 2p pixels from
    // there.
    const float p = font->getLayer(1).padding;
    for (uint32_t cp = 0x21; cp < 0x7F; ++cp) {
        const NX2::BitmapFont::Glyph* g = font->findGlyph(cp);
        ASSERT_TRUE(g);
        // The padded rectangle that a layer samples (see buildQuads) stays inside its atlas.
        const float u = float(g->cellX) * 2 * p + g->sourceX;
        const float v = float(g->cellY) * 2 * p + g->sourceY;
        EXPECT_LE(g->sourceX + g->width, float(base->width)) << cp;
        EXPECT_LE(g->sourceY + g->height, float(base->height)) << cp;
        EXPECT_LE(u + g->width + 2 * p, float(outline->width)) << cp;
        EXPECT_LE(v + g->height + 2 * p, float(outline->height)) << cp;
    }
    // A solid stroke: ink at the glyph's middle in both atlases, and the outline reaches p - 1
    // pixels beyond the fill's left edge where the fill has none.
    const NX2::BitmapFont::Glyph* bar = font->findGlyph('I');
    const float u = float(bar->cellX) * 2 * p + bar->sourceX;
    const float v = float(bar->cellY) * 2 * p + bar->sourceY;
    EXPECT_GT(alphaAt(*base, bar->sourceX + bar->width / 2, bar->sourceY + bar->height / 2), 200u);
    // The fill's middle sits p pixels inside the padded rectangle, so the outline is probed at u +
    // p + width / 2.
    EXPECT_GT(alphaAt(*outline, u + p + bar->width / 2, v + p + bar->height / 2), 200u);
    // u + 1 is one pixel inside the padded rectangle, p - 1 pixels left of where the fill begins.
    EXPECT_GT(alphaAt(*outline, u + 1, v + p + bar->height / 2), 100u);
    // One pixel right of the fill's own rectangle in the base atlas must hold no ink.
    EXPECT_EQ(alphaAt(*base, bar->sourceX + bar->width + 1, bar->sourceY + bar->height / 2), 0u);

    // DejaVu kerns "AV" and "To" tighter than their advances.
    EXPECT_LT(font->findGlyph('A')->kerning.at('V'), 0.0f);
    // Without kerning the pen would end at padding plus both advances minus A's left bearing; a
    // smaller measure shows the negative kerning applied.
    EXPECT_LT(font->measureText("AV", 0.0f, NX2::Font::MaxPenAfter),
              font->getMaxPadding() + font->getAdvance('A') + font->getAdvance('V') - font->findGlyph('A')->bearingX);
}

// Draws "I" over a blue square off screen and reads the back buffer: white fill at the stroke,
// black outline just outside it, and the background beyond the padding.
TEST_F(GeneratedFontTest, TextReachesTheScreenWhiteOverItsOutline)
{
    NX2::MessageSender sender;
    NX2Test::OffscreenRenderer screen;
    ASSERT_EQ(screen.open(sender, "font test", 1024, 768), 0);
    NX2::RendererD3D* device = screen.renderer.get();

    // The font is loaded straight from its script file through a resource on this device, not
    // through the manager's list.
    NX2::ResourceFont resource(device);
    const auto font = loadBitmapFont(resource, "fonts/sans.lua");
    ASSERT_TRUE(font);
    NX2::LayerQuads quads;
    // A single run of the text "I", with the two 100s as its position on screen.
    font->buildQuads(quads, {{"I", 0, 100.0f, 100.0f}}, 0.0f);

    {
        std::shared_ptr<NX2::Graphics> graphics = device->getGraphics();
        graphics->beginFrame();
        // The colour is pushed and popped around the square so it cannot tint the text drawn after
        // it.
        graphics->pushColor(NX2::Color(0xFF4060A0u));
        graphics->fillRect(NX2::RectangleF(0.0f, 0.0f, 300.0f, 300.0f));
        graphics->popColor();
        font->drawQuads(*graphics, quads, nullptr);
        ASSERT_TRUE(graphics->endFrame());
    }
    const NX2Test::BackBufferCopy back(*device);
    // Alpha is masked off, so pixels compare as RGB only.
    auto at = [&](float x, float y) { return back.at(int(x), int(y)) & 0xFFFFFFu; };
    const NX2::BitmapFont::Glyph* bar = font->findGlyph('I');
    const float p = font->getMaxPadding();
    const float left = 100.0f + p;            // the first glyph's ink starts at the padding
    const float middle = 100.0f + p + bar->bearingY + bar->height / 2;
    EXPECT_EQ(at(left + bar->width / 2, middle), 0xFFFFFFu);
    // One pixel left of the ink is the outline's black.
    EXPECT_EQ(at(left - 1, middle), 0x000000u);
    // Four pixels past the outline's reach is the blue background.
    EXPECT_EQ(at(left - p - 4, middle), 0x4060A0u);
    // Likewise p + 4 pixels above the glyph's top is background.
    EXPECT_EQ(at(left + bar->width / 2, 100.0f + p + bar->bearingY - p - 4), 0x4060A0u);
}
