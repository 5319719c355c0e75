/*
 * Drives the Graphics context of a RecordingRenderer and reads back the draw calls the renderer
 * records when endFrame flushes: alike quads merging into one call, lines splitting a run,
 * transparent sprites, view culling with its margin, pushed clips, rounded positions, batch
 * growth, room left in the device buffers, a nested frame drawn into an image, the colour stack, a
 * sprite's kept transform, and a steady frame allocating nothing. Every test opens a frame with
 * beginFrame, queues states through copyFrom then draw, and closes with endFrame, and only then do
 * records appear in renderer.draws; getUsedEntries counts what is queued before that.
 */
#include "support/RecordingRenderer.h"

#include "AllocationCounter.h"
#include "engine/render/Quad.h"
#include "engine/resources/ImageFrame.h"
#include "engine/scene/Sprite.h"

#include <gtest/gtest.h>


using namespace NX2;
using NX2::testing::RecordingRenderer;

namespace {

// A drawable standing at a node position.
class Drawable : public GraphicsSettings {
public:
    float x = 0.0f, y = 0.0f;
    float getNodeX() const override { return x; }
    float getNodeY() const override { return y; }
};

struct GraphicsFixture : ::testing::Test {
    RecordingRenderer renderer;
    std::shared_ptr<ImageFrame> frame;
    // Borrowed from the shared pointer getGraphics returns; the fixture holds no ownership of it.
    Graphics* g = nullptr;

    void SetUp() override
    {
        // init has to run before getGraphics, as the context comes from the initialised renderer.
        renderer.init();
        g = renderer.getGraphics().get();
        // Every sprite shares this one 64 × 64 frame, so all use one texture and can merge into
        // one call.
        frame = makeFrame(64, 64);
    }

    std::shared_ptr<ImageFrame> makeFrame(int32_t w, int32_t h)
    {
        auto f = std::make_shared<ImageFrame>();
        f->setImageData(renderer.createImageData("tex", 1, w, h, false, false));
        f->setGeometry(0, 0, w, h, 0, 0, 0, 0, 0, 0);
        return f;
    }

    // A w × h quad at local (0,0), placed at (x,y); the defaults give 10 × 10.
    Drawable sprite(float x, float y, float w = 10.0f, float h = 10.0f)
    {
        Drawable d;
        d.x = x;
        d.y = y;
        d.setImageFrame(frame);
        d.setQuadRect(RectangleF(0, 0, w, h));
        return d;
    }

    // Loads a node's settings into the context, then queues it under the context's current matrix,
    // clip and colour.
    void drawState(const GraphicsSettings& state)
    {
        g->copyFrom(state);
        g->draw();
    }
};

} // namespace

TEST_F(GraphicsFixture, TwoAlikeQuadsFlushAsOneCallAndAnOutlineSplitsThem)
{
    ASSERT_TRUE(g->beginFrame());
    drawState(sprite(10, 10));
    drawState(sprite(30, 10));
    EXPECT_EQ(g->getUsedEntries(), 2u);
    EXPECT_TRUE(g->endFrame());
    // Two quads in one call: 8 vertices and 12 indices, the second quad's indices offset by 4;
    // vertex 4 is its top left at x 30, and vertex 6 its bottom at y 10 + 10 = 20.
    ASSERT_EQ(renderer.draws.size(), 1u);
    EXPECT_EQ(renderer.draws[0].entry.vertexCount, 8u);
    EXPECT_EQ(renderer.draws[0].entry.indexCount, 12u);
    EXPECT_EQ(renderer.draws[0].indices, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
    EXPECT_EQ(renderer.draws[0].vertices[4].x, 30.0f);
    EXPECT_EQ(renderer.draws[0].vertices[6].y, 20.0f);

    renderer.draws.clear();
    ASSERT_TRUE(g->beginFrame());
    drawState(sprite(10, 10));
    Drawable outline = sprite(0, 0);
    outline.setDrawStyle(GraphicsSettings::DRAW_LINES);
    drawState(outline);
    drawState(sprite(30, 10));
    g->endFrame();
    // The outline between the two quads breaks the run, giving three calls instead of one.
    ASSERT_EQ(renderer.draws.size(), 3u);
    EXPECT_EQ(renderer.draws[1].entry.kind, BatchEntry::KIND_LINES);
    EXPECT_EQ(renderer.draws[1].entry.shape, BatchEntry::SHAPE_STRIP);
    ASSERT_EQ(renderer.draws[1].vertices.size(), 5u);
    // The outline covers the outermost pixels: (0,0), (9,0), (9,9), (0,9), back to (0,0).
    EXPECT_EQ(renderer.draws[1].vertices[2].x, 9.0f);
    EXPECT_EQ(renderer.draws[1].vertices[2].y, 9.0f);
    EXPECT_EQ(renderer.draws[1].vertices[4].x, 0.0f);
}

TEST_F(GraphicsFixture, TransparentSpriteAddsNothingButAFillDoes)
{
    ASSERT_TRUE(g->beginFrame());
    Drawable faded = sprite(10, 10);
    faded.setAlpha(0.0f);
    drawState(faded);
    EXPECT_EQ(g->getUsedEntries(), 0u);
    faded.setDrawStyle(GraphicsSettings::DRAW_COLOR);
    drawState(faded);
    EXPECT_EQ(g->getUsedEntries(), 1u);
    g->endFrame();
}

TEST_F(GraphicsFixture, ViewTestAndBaseClipMargin)
{
    ASSERT_TRUE(g->beginFrame());
    EXPECT_EQ(g->getViewRect(), RectangleF(0, 0, 800, 600));
    drawState(sprite(900, 10));   // outside the view
    EXPECT_EQ(g->getUsedEntries(), 0u);
    // The right edge at 790 + 100 = 890 lies outside the 800 view but within the margin, so it is
    // kept whole.
    drawState(sprite(790, 10, 100, 10));   // overlaps the view, inside the margin: one quad
    drawState(sprite(790, 100, 2000, 10));   // beyond the margin: clipped to it
    g->endFrame();
    ASSERT_EQ(renderer.draws.size(), 1u);
    ASSERT_EQ(renderer.draws[0].vertices.size(), 8u);
    // Vertices 1 and 5 are the top-right corners of the two quads; the second is cut at 800 + 1024
    // = 1824, and its u shrinks to match, (1824 − 790) / 2000 ≈ 0.517.
    EXPECT_EQ(renderer.draws[0].vertices[1].x, 890.0f);
    EXPECT_EQ(renderer.draws[0].vertices[5].x, 800.0f + 1024.0f);
    EXPECT_FLOAT_EQ(renderer.draws[0].vertices[5].u, (1824.0f - 790.0f) / 2000.0f);
}

TEST_F(GraphicsFixture, FirstPushedClipReplacesTheBaseClip)
{
    ASSERT_TRUE(g->beginFrame());
    // A pushed clip replaces the base margin clip instead of intersecting with it, so the
    // 2000-wide quad reaches 790 + 2000 = 2790.
    g->pushClipRect(RectangleF(-5000, -5000, 10000, 10000));
    drawState(sprite(790, 100, 2000, 10));
    g->popClip();
    g->endFrame();
    ASSERT_EQ(renderer.draws.size(), 1u);
    EXPECT_EQ(renderer.draws[0].vertices[1].x, 2790.0f);   // not cut at the margin
}

TEST_F(GraphicsFixture, DisjointClipsHideEverything)
{
    ASSERT_TRUE(g->beginFrame());
    g->pushClipRect(RectangleF(0, 0, 10, 10));
    // The two clips do not overlap, so their intersection is empty and both the straight and the
    // rotated sprite are dropped.
    g->pushClipRect(RectangleF(20, 0, 10, 10));
    drawState(sprite(12, 2, 4, 4));
    Drawable turned = sprite(12, 2, 4, 4);
    turned.setRotation(0.3f);
    drawState(turned);
    g->popClip();
    g->popClip();
    EXPECT_EQ(g->getUsedEntries(), 0u);
    g->endFrame();
}

TEST_F(GraphicsFixture, RoundPosRoundsHalvesDown)
{
    ASSERT_TRUE(g->beginFrame());
    Drawable a = sprite(10.5f, 0);
    a.setRoundPos(true);
    drawState(a);
    Drawable b = sprite(10.6f, 0);
    b.setRoundPos(true);
    drawState(b);
    g->endFrame();
    ASSERT_EQ(renderer.draws.size(), 1u);
    // 10.5 goes down to 10 while 10.6 goes up to 11; vertex 4 is the second quad's first corner.
    EXPECT_EQ(renderer.draws[0].vertices[0].x, 10.0f);
    EXPECT_EQ(renderer.draws[0].vertices[4].x, 11.0f);
}

TEST_F(GraphicsFixture, TwentyFirstEntryGrowsTheBatch)
{
    ASSERT_TRUE(g->beginFrame());
    // Twenty entries fit the initial batch; the 21st line forces it to grow.
    EXPECT_EQ(g->getBatchSize(), 20u);
    for (int i = 0; i < 21; ++i)
        g->drawLine(0, 0, 1, 1);
    EXPECT_EQ(g->getBatchSize(), 120u);
    EXPECT_EQ(g->getBatchCapacity(), 160u);
    g->endFrame();
}

TEST_F(GraphicsFixture, BufferRoomRules)
{
    // Exactly six index slots left: refused, as an index buffer keeps one slot free.
    renderer.setBufferCapacities(100, 12);
    ASSERT_TRUE(g->beginFrame());
    drawState(sprite(0, 0));
    EXPECT_EQ(g->getUsedEntries(), 1u);
    // The first quad uses 6 of the 12 index slots, and the 6 left are not enough for the second.
    drawState(sprite(20, 0));
    EXPECT_EQ(g->getUsedEntries(), 1u);
    g->endFrame();

    // Exactly four vertices left: accepted.
    renderer.setBufferCapacities(8, 13);
    ASSERT_TRUE(g->beginFrame());
    drawState(sprite(0, 0));
    drawState(sprite(20, 0));
    EXPECT_EQ(g->getUsedEntries(), 2u);
    g->endFrame();
}

TEST_F(GraphicsFixture, NestedFrameDrawsIntoItsImageAndTheOuterFrameStillArrives)
{
    auto image = std::make_shared<NX2::testing::MemoryTarget>(&renderer, 32, 32);
    // This context draws into the 32 × 32 image, not the back buffer.
    auto inner = image->createGraphics();
    ASSERT_TRUE(g->beginFrame());
    drawState(sprite(0, 0));
    ASSERT_TRUE(inner->beginFrame());
    inner->copyFrom(sprite(5, 5));
    inner->draw();
    EXPECT_TRUE(inner->endFrame());
    // Ending the inner frame records only its own call, aimed at the image, while the outer quad
    // still waits in the outer buffer.
    ASSERT_EQ(renderer.draws.size(), 1u);
    EXPECT_EQ(renderer.draws[0].target, image.get());
    EXPECT_EQ(renderer.draws[0].vertices[0].x, 5.0f);
    // The outer frame's buffers were locked again without discarding its quad.
    EXPECT_EQ(renderer.memoryVertexBuffer()->lastMapFlags, Lockable::LOCK_WRITE);
    drawState(sprite(30, 0));
    EXPECT_TRUE(g->endFrame());
    // The inner quad lies between the outer two in the buffer: they must not merge over it.
    ASSERT_EQ(renderer.draws.size(), 3u);
    EXPECT_EQ(renderer.draws[1].target, renderer.getBackBufferTarget().get());
    EXPECT_EQ(renderer.draws[1].vertices[0].x, 0.0f);
    EXPECT_EQ(renderer.draws[2].vertices[0].x, 30.0f);
    // After the outer frame the back buffer is the render target again.
    EXPECT_EQ(renderer.getRenderTarget(), renderer.getBackBufferTarget());
}

TEST_F(GraphicsFixture, ColourStackAndInheritanceFlags)
{
    g->pushColor(Color(0.5f, 1.0f, 0.5f, 1.0f));
    g->pushAlpha(0.5f);
    g->setFullColor(Color(1.0f, 0.5f, 1.0f, 1.0f));
    Color c = g->getColor();
    // The numbers work out with Color's arguments read as alpha, red, green, blue: the pushed
    // alpha 0.5 times pushAlpha 0.5 gives 0.25, and red 1 × 0.5 and green 0.5 × 1 give 0.5 each.
    EXPECT_FLOAT_EQ(c.alpha, 0.25f);
    EXPECT_FLOAT_EQ(c.red, 0.5f);
    EXPECT_FLOAT_EQ(c.green, 0.5f);
    g->setFlag(GraphicsSettings::IGNORE_PARENTS_ALPHA, true);
    c = g->getColor();
    // IGNORE_PARENTS_ALPHA drops the stack's alpha, leaving the full colour's own 1, while the
    // stack's red and green still apply.
    EXPECT_FLOAT_EQ(c.alpha, 1.0f);
    EXPECT_EQ(c.argb, 0xFF8080FFu);
    g->popColor();
    g->popColor();
}

TEST_F(GraphicsFixture, SteadyFrameAllocatesNothing)
{
    std::vector<Drawable> sprites;
    for (int i = 0; i < 30; ++i)
        sprites.push_back(sprite(10.0f * i, 20, 15, 15));
    Drawable turned = sprite(290, 100, 40, 40);
    turned.setRotation(0.5f);
    Drawable outline = sprite(5, 5);
    outline.setDrawStyle(GraphicsSettings::DRAW_LINES);

    // Returns the allocations made while drawing; the recording renderer's own copies at
    // endFrame are not the context's.
    auto frameOfDraws = [&] {
        const long before = allocationCount();
        g->beginFrame();
        g->pushTranslation(5, 5);
        g->pushClipRect(RectangleF(0, 0, 300, 300));
        g->pushColor(Color(0.5f, 1.0f, 1.0f, 1.0f));
        for (const Drawable& d : sprites)
            drawState(d);
        drawState(turned);
        g->pushClipRect(RectangleF(50, 50, 100, 100));
        drawState(turned);
        g->popClip();
        drawState(outline);
        g->fillRect(RectangleF(0, 0, 20, 20));
        g->drawLine(0, 0, 10, 10);
        g->popColor();
        g->popClip();
        // popMatrix undoes the pushTranslation at the start of the frame.
        g->popMatrix();
        const long made = allocationCount() - before;
        g->endFrame();
        renderer.draws.clear();
        return made;
    };
    EXPECT_GT(frameOfDraws(), 0);   // the first frame sets up its storage
    EXPECT_EQ(frameOfDraws(), 0);
    EXPECT_EQ(frameOfDraws(), 0);
}

// The context takes a sprite's kept transform while it stands, and follows it when it changes;
// the inverse, made only when asked for, matches the transform of the moment.
TEST_F(GraphicsFixture, KeptSpriteTransformFollowsItsChanges)
{
    SmartPtr<Sprite> node(new Sprite(10, 20, 0, 0));
    node->setImageFrame(frame);
    node->setRotation(1.5707964f);
    auto corner = [&] {
        renderer.draws.clear();
        EXPECT_TRUE(g->beginFrame());
        node->draw(*g);
        g->endFrame();
        EXPECT_EQ(renderer.draws.size(), 1u);
        return renderer.draws.empty() ? PointF() : PointF(renderer.draws[0].vertices[1].x, renderer.draws[0].vertices[1].y);
    };
    // The picture sizes the sprite (64 × 64). A quarter turn about the top left: the top-right
    // corner (64, 0) lands 64 below the position.
    const PointF turned = corner();
    EXPECT_NEAR(turned.x, 10.0f, 1e-4f);
    EXPECT_NEAR(turned.y, 84.0f, 1e-4f);
    const PointF again = corner();
    EXPECT_EQ(again.x, turned.x);
    EXPECT_EQ(again.y, turned.y);

    node->setX(50);
    // Moving x to 50 moves the turned corner with it, so the kept transform was rebuilt.
    EXPECT_NEAR(corner().x, 50.0f, 1e-4f);
    node->setRotation(0.0f);
    const PointF straight = corner();
    // Unturned, the corner lies at 50 + 64 = 114 and at the node's y of 20.
    EXPECT_NEAR(straight.x, 114.0f, 1e-4f);
    EXPECT_NEAR(straight.y, 20.0f, 1e-4f);

    float x = 0, y = 0;
    // The inverse maps the corner back to the frame's local (64, 0).
    node->getInverseMatrix().transformPoint(straight.x, straight.y, x, y);
    EXPECT_NEAR(x, 64.0f, 1e-4f);
    EXPECT_NEAR(y, 0.0f, 1e-4f);
    node->setY(0);
    node->getInverseMatrix().transformPoint(straight.x, straight.y, x, y);
    // After y moves to 0, the same point maps to local y 20, so the inverse was remade for the new
    // position.
    EXPECT_NEAR(y, 20.0f, 1e-4f);
}
