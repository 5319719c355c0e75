// Letter labels: one sprite per glyph and font layer, made in the draw after a text change and
// drawn in that same frame; the container follows the anchor; layer alphas never hide letters.
#include "engine/app/FrameTasks.h"
#include "engine/render/Graphics.h"
#include "engine/render/Quad.h"
#include "engine/widgets/LabelLetters.h"

#include "LabelTestSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

using namespace NX2;

namespace {

// A font that is not a bitmap font: it lays nothing out.
class PlainFont : public Font {
public:
    void drawQuads(Graphics&, const LayerQuads&, const std::vector<Color>*) const override {}
    void layoutCharacters(const utf8string&, LineLayout&, float, int32_t, int32_t) const override {}
    // The quad list is resized to one empty list, so the label sees one layer but no glyphs.
    void buildQuads(LayerQuads& quads, const std::vector<TextLine>&, float) const override { quads.resize(1); }
    float measureText(const utf8string&, float, int32_t, int32_t, int32_t) const override { return 0.0f; }
    bool hasCharacter(uint32_t) const override { return true; }
    float getHeight() const override { return 10.0f; }
    float getBaseline() const override { return 8.0f; }
    float getCharSpacing() const override { return 0.0f; }
    float getLineHeight() const override { return 10.0f; }
    Color getTopLayerColor() const override { return Color::WHITE; }
    bool lacksImage() const override { return true; }
    const FontLayer& getLayer(int32_t) const override { return m_layer; }
    int32_t getLayerCount() const override { return 1; }
    float getMaxPadding() const override { return 0.0f; }

private:
    // The single layer, returned for any index.
    FontLayer m_layer;
};

class LabelLettersTest : public test::LabelTest {
protected:
    void SetUp() override
    {
        // The base setup runs first so that the app and tree exist before the factory is
        // registered and the renderer is started. The ASSERT stops the test if the renderer fails
        // to start.
        LabelTest::SetUp();
        app->getObjectFactory()->registerFactory("LabelLetters", std::make_shared<NodeFactoryOf<LabelLetters>>());
        ASSERT_EQ(renderer.init(), 0);
    }

    SmartPtr<LabelLetters> makeLetters(const std::shared_ptr<Font>& font, const char* text)
    {
        // The font is set before the text, and the label is added to the tree so the render walk
        // reaches it. The returned pointer keeps the label alive for the test.
        SmartPtr<LabelLetters> label(new LabelLetters());
        label->setFont(font);
        label->setText(text);
        label->setLocation(50.0f, 40.0f);
        tree->addChild(label.get());
        return label;
    }

    // One frame of the render walk; the nodes it drew.
    std::vector<GameNode*> drawFrame()
    {
        // Walks the tree between beginFrame and endFrame through the isDrawable filter. Each node
        // is recorded before it is drawn, so a test can check what one frame actually drew.
        std::vector<GameNode*> drawn;
        std::shared_ptr<Graphics> graphics = renderer.getGraphics();
        graphics->beginFrame();
        TaskRender::renderTree(tree.get(), *graphics, &TaskRender::isDrawable, [&](GameNode* node, Graphics& g) {
            drawn.push_back(node);
            TaskRender::drawNode(node, g);
        });
        graphics->endFrame();
        return drawn;
    }

    static std::vector<GameNode*> childrenOf(GameNode* node)
    {
        // Obsolete children are skipped because replaced letters stay linked under the container
        // until they are purged.
        std::vector<GameNode*> out;
        for (GameNode* child = node->getFirstChild(); child; child = child->getSibling())
            if (!child->isObsolete())
                out.push_back(child);
        return out;
    }

    std::shared_ptr<BitmapFont> twoLayerFont()
    {
        test::TestFontSpec spec;
        spec.padding = 2.0f;
        std::shared_ptr<BitmapFont> font = makeFont(spec);
        auto outline = std::make_shared<FontLayer>();
        outline->image = std::make_shared<Image>(
            std::make_shared<NX2::testing::MemoryImageData>(&renderer, "outline", 64, 64, 64, 64), 1);
        outline->padding = 2.0f;
        outline->color = Color::BLACK;
        font->addLayer(outline);
        return font;
    }

    NX2::testing::RecordingRenderer renderer;
};

TEST_F(LabelLettersTest, LettersAreMadeAtTheFirstDrawAndDrawnThatFrame)
{
    test::TestFontSpec spec;
    spec.padding = 2.0f;
    SmartPtr<LabelLetters> label = makeLetters(makeFont(spec), "Hi");
    // setText alone makes no sprites; they appear only when the label is drawn.
    EXPECT_TRUE(label->getLetters().empty());

    const std::vector<GameNode*> drawn = drawFrame();
    ASSERT_EQ(label->getLetters().size(), 1u);
    const std::vector<SmartPtr<Sprite>>& letters = label->getLetters()[0];
    ASSERT_EQ(letters.size(), 2u);
    EXPECT_EQ(childrenOf(label->getContainer()), (std::vector<GameNode*>{letters[0].get(), letters[1].get()}));
    const auto& quads = label->getGlyphLists()[0];
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const RectangleF glyph = quads[i]->getBounds();
        // Each sprite is anchored at its centre: the glyph quad's centre shifted by the padding of
        // 2. Its own quad starts at 0, and its width is the glyph's width.
        EXPECT_FLOAT_EQ(letters[i]->getX(), glyph.x + glyph.width / 2 + 2.0f);
        EXPECT_FLOAT_EQ(letters[i]->getY(), glyph.y + glyph.height / 2 + 2.0f);
        EXPECT_EQ(letters[i]->getAnchor().type, AnchorPoint::CENTER);
        EXPECT_FLOAT_EQ(letters[i]->getQuad()->vertices[0].x, 0.0f);
        EXPECT_FLOAT_EQ(letters[i]->getSize().x, glyph.width);
        EXPECT_NE(std::find(drawn.begin(), drawn.end(), letters[i].get()), drawn.end());
    }
    // "H" is left of "i".
    EXPECT_LT(letters[0]->getX(), letters[1]->getX());

    // The same text again: new letters, the old ones left for the purge.
    const SmartPtr<Sprite> oldH = letters[0];
    // Even identical text replaces the letters. The old sprite is marked obsolete and no longer
    // counts among the container's children.
    label->setText("Hi");
    drawFrame();
    ASSERT_EQ(label->getLetters()[0].size(), 2u);
    EXPECT_NE(label->getLetters()[0][0].get(), oldH.get());
    EXPECT_TRUE(oldH->isObsolete());
    EXPECT_EQ(childrenOf(label->getContainer()).size(), 2u);
}

TEST_F(LabelLettersTest, OutlineLettersComeBeforeFillLetters)
{
    std::shared_ptr<BitmapFont> font = twoLayerFont();
    SmartPtr<LabelLetters> label = makeLetters(font, "ab");
    drawFrame();
    // One letter list per font layer.
    ASSERT_EQ(label->getLetters().size(), 2u);
    const std::vector<GameNode*> order = childrenOf(label->getContainer());
    ASSERT_EQ(order.size(), 4u);
    // The first two children use the outline image of layer 1, and the last two use layer 0, so
    // outline letters come first in the container.
    for (size_t i = 0; i < 4; ++i) {
        const auto* letter = static_cast<Sprite*>(order[i]);
        EXPECT_EQ(letter->getImage(), font->getLayer(i < 2 ? 1 : 0).image) << i;
    }
    // The outline takes its layer's colour; the label's colour reaches every letter through the container.
    EXPECT_EQ(static_cast<Sprite*>(order[0])->getFullColor(), Color::BLACK);
    // The label carries COLOR_CHILDREN, so its colour reaches every letter through the container.
    EXPECT_TRUE(label->hasFlag(GraphicsSettings::COLOR_CHILDREN));
}

TEST_F(LabelLettersTest, AnchorMovesOnlyTheContainer)
{
    SmartPtr<LabelLetters> label = makeLetters(twoLayerFont(), "abc");
    drawFrame();
    const std::vector<GameNode*> before = childrenOf(label->getContainer());
    std::vector<PointF> places;
    for (GameNode* letter : before)
        places.push_back(letter->getLocation());
    // With the default anchor the container sits at the origin.
    EXPECT_EQ(label->getContainer()->getLocation(), PointF(0.0f, 0.0f));

    // An anchor change does not mark the letters dirty. Only the container moves, to minus the
    // anchor point, and after the next draw the same letter nodes keep their places.
    label->setAnchorType(AnchorPoint::CENTER);
    EXPECT_FALSE(label->areLettersDirty());
    EXPECT_EQ(label->getContainer()->getLocation(), PointF(-label->getAnchor().x, -label->getAnchor().y));
    EXPECT_NE(label->getAnchor().x, 0.0f);
    drawFrame();
    const std::vector<GameNode*> after = childrenOf(label->getContainer());
    EXPECT_EQ(after, before);
    for (size_t i = 0; i < after.size(); ++i)
        EXPECT_EQ(after[i]->getLocation(), places[i]);
}

TEST_F(LabelLettersTest, LayerAlphaLeavesLettersVisible)
{
    SmartPtr<LabelLetters> label = makeLetters(twoLayerFont(), "ab");
    label->setLayerColor(Color::RED, 0);
    // Layer 0 gets red with alpha 0, yet the fill letters in the second list still come out fully
    // red, so the layer alpha does not hide them.
    label->setLayerAlpha(0.0f, 0);
    label->setText("ab");
    drawFrame();
    ASSERT_EQ(label->getLetters().size(), 2u);
    for (const SmartPtr<Sprite>& fill : label->getLetters()[1])
        EXPECT_EQ(fill->getFullColor(), Color::RED);
}

TEST_F(LabelLettersTest, NoLettersWithoutTextOrBitmapFont)
{
    SmartPtr<LabelLetters> empty = makeLetters(twoLayerFont(), "");
    SmartPtr<LabelLetters> plain = makeLetters(std::make_shared<PlainFont>(), "abc");
    // Empty text and a font that is not a bitmap font both leave the container empty, and the
    // plain font gets no letter lists at all.
    drawFrame();
    EXPECT_TRUE(childrenOf(empty->getContainer()).empty());
    EXPECT_TRUE(childrenOf(plain->getContainer()).empty());
    EXPECT_TRUE(plain->getLetters().empty());
}

} // namespace
