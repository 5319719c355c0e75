// Typed labels: the first glyphs of the full layout, where the full layout puts them, in every
// font layer; nothing at all for 0 and the whole text for a negative count or one past the text;
// the script property keeps the whole part of what it is given.
#include "game/shell/TypeLabel.h"

#include "engine/render/Graphics.h"
#include "engine/script/ObjectHandles.h"
#include "resources/ResourceTestSupport.h"
#include "support/OffscreenRenderer.h"
#include "widgets/LabelTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>
#include "support/TestPaths.h"

using namespace NX2;

namespace {

// Top-left corner of one drawn glyph quad. The defaulted equality compares the floats exactly, so
// a typed glyph matches only if it lands on the very spot the full layout gave it.
struct Corner {
    float x, y;
    bool operator==(const Corner&) const = default;
};

// The TypeLabel factory is registered so that scripts can make `class = 'TypeLabel'` through
// gameTree:newChild. The recording renderer must initialise (0) before any draw is recorded.
class TypeLabelTest : public test::LabelTest {
protected:
    void SetUp() override
    {
        LabelTest::SetUp();
        app->getObjectFactory()->registerFactory("TypeLabel", std::make_shared<TypeLabel::TypeLabelFactory>());
        ASSERT_EQ(renderer.init(), 0);
        font = makeFont();
    }

    // No character index is set here, so the label starts at the default the script test reads as
    // -1, which draws the whole text.
    SmartPtr<TypeLabel> makeLabel(const char* text)
    {
        SmartPtr<TypeLabel> label(new TypeLabel());
        label->setFont(font);
        label->setText(text);
        label->setLocation(50.0f, 40.0f);
        return label;
    }

    // The top-left corners of the glyph quads one draw of the label sends, in order.
    std::vector<Corner> drawnGlyphs(TypeLabel& label)
    {
        // Clearing first means only this draw's records are counted.
        renderer.draws.clear();
        std::shared_ptr<Graphics> graphics = renderer.getGraphics();
        graphics->beginFrame();
        label.draw(*graphics);
        graphics->endFrame();
        std::vector<Corner> corners;
        for (const auto& draw : renderer.draws) {
            // Every four vertices are one quad; a tail of fewer than four is skipped. Taking the
            // minimum over the four makes the corner independent of vertex order, e.g.
            // (18,5),(10,5),(10,20),(18,20) gives (10,5).
            for (size_t i = 0; i + 4 <= draw.vertices.size(); i += 4) {
                Corner corner{draw.vertices[i].x, draw.vertices[i].y};
                for (size_t v = i; v < i + 4; ++v) {
                    corner.x = std::min(corner.x, draw.vertices[v].x);
                    corner.y = std::min(corner.y, draw.vertices[v].y);
                }
                corners.push_back(corner);
            }
        }
        return corners;
    }

    NX2::testing::RecordingRenderer renderer;
    std::shared_ptr<BitmapFont> font;
};

TEST_F(TypeLabelTest, DrawsTheFirstGlyphsOfTheFullLayout)
{
    // Spaces count as characters of the text but lay out no glyph.
    struct Row {
        const char* text;
        int32_t index;
        size_t glyphs;
    };
    // Negative counts (-1, -7) and counts at or past the end (5, 9) draw everything; 0 draws
    // nothing; empty text draws nothing whatever the count.
    const Row rows[] = {
        {"ABCDE", -1, 5}, {"ABCDE", -7, 5}, {"ABCDE", 5, 5}, {"ABCDE", 9, 5}, {"ABCDE", 1, 1}, {"ABCDE", 3, 3},
        {"ABCDE", 0, 0}, {"AB CD", 4, 4}, {"AB CD", 3, 3}, {"", 2, 0}, {"", -1, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.text) + " typed to " + std::to_string(row.index));
        SmartPtr<TypeLabel> label = makeLabel(row.text);
        // The full draw comes first, with the default count, as the reference the typed draw must
        // be a prefix of.
        const std::vector<Corner> full = drawnGlyphs(*label);
        label->setCharacterIndex(row.index);
        const std::vector<Corner> typed = drawnGlyphs(*label);
        ASSERT_EQ(typed.size(), row.glyphs);
        // Typed corners must equal the leading corners of the full draw, so typing shows glyphs
        // without re-laying them out.
        EXPECT_TRUE(std::equal(typed.begin(), typed.end(), full.begin()));
    }
}

TEST_F(TypeLabelTest, TheCountRunsOnIntoTheNextLineWithoutMovingAnything)
{
    SmartPtr<TypeLabel> label = makeLabel("ABC\nDE");
    ASSERT_EQ(label->getLineCount(), 2);
    const std::vector<Corner> full = drawnGlyphs(*label);
    // The newline draws no quad, so the two lines give five.
    ASSERT_EQ(full.size(), 5u);
    label->setCharacterIndex(4);
    const std::vector<Corner> typed = drawnGlyphs(*label);
    ASSERT_EQ(typed.size(), 4u);
    EXPECT_TRUE(std::equal(typed.begin(), typed.end(), full.begin()));
    // The fourth glyph starts the second line, under the first.
    EXPECT_EQ(typed[3].x, typed[0].x);
    EXPECT_GT(typed[3].y, typed[0].y);

    // The count outlives a new text and applies to its layout.
    label->setText("WXYZ");
    EXPECT_EQ(drawnGlyphs(*label).size(), 4u);
    label->setText("VWXYZ");
    EXPECT_EQ(drawnGlyphs(*label).size(), 4u);
}

TEST_F(TypeLabelTest, NothingTypedLeavesTheContextAlone)
{
    SmartPtr<TypeLabel> label = makeLabel("ABCDE");
    // Alpha, scale and rotation are set so that a draw which touched the context would visibly
    // change it.
    label->setAlpha(0.5f);
    label->setUniformScale(2.0f);
    label->setRotation(0.3f);
    label->setCharacterIndex(0);
    std::shared_ptr<Graphics> graphics = renderer.getGraphics();
    graphics->beginFrame();
    // The reset gives a known baseline to snapshot before the label draws.
    graphics->resetGraphics();
    const Color color = graphics->getColor();
    const PointF scale = graphics->getScale();
    label->draw(*graphics);
    EXPECT_EQ(graphics->getColor(), color);
    EXPECT_EQ(graphics->getScale(), scale);
    EXPECT_EQ(graphics->getRotation(), 0.0f);
    graphics->endFrame();
    // A count of 0 sends no draw at all.
    EXPECT_TRUE(renderer.draws.empty());
}

TEST_F(TypeLabelTest, ScriptsWriteTheWholePartOfACount)
{
    state->getGlobals()["testFont"] = makeObjectHandle(state, font);
    EXPECT_TRUE(check("t = gameTree:newChild{ class = 'TypeLabel', font = testFont, text = 'ABCDE' } "
                      "return t.characterIndex == -1"));
    struct Row {
        const char* value;
        int32_t stored;
    };
    // Stored values are truncated toward zero (2.9 → 2, -0.5 → 0, -2.9 → -2). 0/0 (NaN) is stored
    // as 0, and 1e12 is clamped to the int32 maximum 2147483647.
    for (const Row& row : {Row{"2.9", 2}, Row{"-0.5", 0}, Row{"-2.9", -2}, Row{"4", 4}, Row{"0/0", 0},
                           Row{"1e12", 2147483647}}) {
        SCOPED_TRACE(row.value);
        run((std::string("t.characterIndex = ") + row.value).c_str());
        EXPECT_EQ(run("return t.characterIndex").toNumber(), row.stored);
    }
    // The C++ object behind the global t is fetched, so the last value is checked directly rather
    // than through the script getter.
    auto* label = dynamic_cast<TypeLabel*>(LuaObject::fromLink(state->getGlobals()["t"].toLuaVar().getCppPointer()));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getCharacterIndex(), 2147483647);
}

// The demo's font draws a white fill over a black outline, one layer each.
class TypeLabelRenderTest : public NX2Test::ResourceTest {};

TEST_F(TypeLabelRenderTest, EveryLayerTypesOutTogether)
{
    // The real device draws with the built data's demo font, which has two layers.
    app.addArchive("built", NX2Test::binaryPath("/data"));
    MessageSender sender;
    NX2Test::OffscreenRenderer screen;
    ASSERT_EQ(screen.open(sender, "typed label test", 1024, 768), 0);
    RendererD3D* device = screen.renderer.get();
    ResourceFont resource(device);
    const auto demoFont = loadBitmapFont(resource, "fonts/sans.lua");
    ASSERT_TRUE(demoFont);
    ASSERT_EQ(demoFont->getLayerCount(), 2);

    SmartPtr<TypeLabel> label(new TypeLabel());
    label->setFont(demoFont);
    label->setText("II");
    label->setLocation(100.0f, 100.0f);
    const BitmapFont::Glyph* bar = demoFont->findGlyph('I');
    // The sample points are the middle of each bar's fill, horizontally and vertically, with the
    // pen at 100 and the second bar one advance further on.
    const int firstX = int(100.0f + bar->width / 2);
    const int secondX = int(100.0f + bar->advance + bar->width / 2);
    const int middleY = int(100.0f + bar->bearingY + bar->height / 2);
    // The outline reaches past the fill's left edge.
    const int firstOutlineX = 99;
    // One pixel left of each pen position, where only the outline layer reaches.
    const int secondOutlineX = int(99.0f + bar->advance);

    auto render = [&](int32_t index) {
        label->setCharacterIndex(index);
        std::shared_ptr<Graphics> graphics = device->getGraphics();
        graphics->beginFrame();
        graphics->resetGraphics();
        // The 300×300 area is painted 0x4060A0 first, so any pixel no glyph layer touched reads as
        // that colour.
        graphics->pushColor(Color(0xFF4060A0u));
        graphics->fillRect(RectangleF(0.0f, 0.0f, 300.0f, 300.0f));
        graphics->popColor();
        label->draw(*graphics);
        EXPECT_TRUE(graphics->endFrame());
        return NX2Test::BackBufferCopy(*device);
    };
    // Alpha is masked off so only the colour is compared.
    auto rgb = [](const NX2Test::BackBufferCopy& back, int x, int y) { return back.at(x, y) & 0xFFFFFFu; };

    // With a count of 1, the first bar shows both fill and outline, while both sample points of
    // the second bar stay background. Both layers therefore stop after the same glyph.
    const NX2Test::BackBufferCopy one = render(1);
    EXPECT_EQ(rgb(one, firstX, middleY), 0xFFFFFFu);
    EXPECT_EQ(rgb(one, firstOutlineX, middleY), 0x000000u);
    EXPECT_EQ(rgb(one, secondX, middleY), 0x4060A0u);
    EXPECT_EQ(rgb(one, secondOutlineX, middleY), 0x4060A0u);

    // A count of -1 types the whole text, so the second bar now shows its fill and its outline.
    const NX2Test::BackBufferCopy both = render(-1);
    EXPECT_EQ(rgb(both, secondX, middleY), 0xFFFFFFu);
    EXPECT_EQ(rgb(both, secondOutlineX, middleY), 0x000000u);
}

} // namespace
