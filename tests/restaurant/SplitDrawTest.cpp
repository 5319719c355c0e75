// A seated character split over its table, in pixels: the lower body shows only the band at its
// bottom that the table hides, the top part everything above it.
#include "RestaurantFixture.h"

#include "engine/app/FrameTasks.h"
#include "engine/app/MessageSender.h"
#include "engine/render/Graphics.h"
#include "support/OffscreenRenderer.h"

#include <gtest/gtest.h>

using namespace NX2;

namespace {

using SplitDrawTest = test::RestaurantTest;

// The three fill colours tell apart the lower body, the top part and the cleared background in the
// pixels read back.
constexpr uint32_t LOWER = 0xFFFF0000u;
constexpr uint32_t UPPER = 0xFF0000FFu;
constexpr uint32_t BACKGROUND = 0xFFFFFFFFu;

TEST_F(SplitDrawTest, TheLowerBodyShowsTheBandTheTableHidesAndTheTopPartTheRest)
{
    MessageSender sender;
    NX2Test::OffscreenRenderer screen;
    // open returns 0 on success; the 1024 × 768 target is large enough for every screen position
    // checked below.
    ASSERT_EQ(screen.open(sender, "split test", 1024, 768), 0);
    RendererD3D& renderer = *screen.renderer;

    struct Case {
        float clipHeight;
        float scale;
        int band;
    };
    // Clip height 0 at scale 1 gives no band, so the top part covers the whole figure; clip height
    // 20 at scale 2 gives a band of 20 × 2 = 40 pixels at the figure's bottom.
    for (const Case& c : {Case{0.0f, 1.0f, 0}, Case{20.0f, 2.0f, 40}}) {
        SCOPED_TRACE(c.clipHeight);
        // The extra level fields set tableClipHeight, the unscaled height of the band the table
        // hides.
        makeFloor((", getDifficultyValue = same, values = {tableClipHeight = " + std::to_string(c.clipHeight) + "}").c_str());
        // The chair away from the origin, the figure 40 × 80 with its feet at the chair's (50, 100).
        SmartPtr<GameTree> root(new GameTree());
        SmartPtr<Chair> chair = place<Chair>("chair", "{class = 'Chair', x = 300, y = 200, characterPos = {350, 300}}");
        root->addChild(chair.get());
        SmartPtr<CorCharacter> guest = place<CorCharacter>("guest", "{class = 'Character'}");
        guest->setDrawStyle(GraphicsSettings::DRAW_COLOR);
        guest->setSize(40.0f, 80.0f);
        // Anchoring at (20, 80) puts the bottom centre, the feet, at the character's location, so
        // the figure spans 20 × scale to each side and 80 × scale upwards.
        guest->setAnchorXY(20.0f, 80.0f);
        guest->setFullColor(Color(LOWER));
        guest->setScale(PointF{c.scale, c.scale});
        // Seating parents the guest under the chair and creates the top part, which is recoloured
        // afterwards so the two halves read differently.
        guest->sitDown(chair.get(), false);
        ASSERT_EQ(guest->getParent(), chair.get());
        ASSERT_TRUE(guest->getTopPart());
        guest->getTopPart()->setFullColor(Color(UPPER));

        // Clearing first makes every pixel the figure does not cover compare equal to BACKGROUND.
        renderer.getDevice()->clear(gpu::ClearTarget, BACKGROUND, 1.0f);
        std::shared_ptr<Graphics> graphics = renderer.getGraphics();
        graphics->beginFrame();
        TaskRender::renderTree(root.get(), *graphics, &TaskRender::isDrawable, &TaskRender::drawNode);
        ASSERT_TRUE(graphics->endFrame());
        const NX2Test::BackBufferCopy back(renderer);
        // ORs in the top byte, so a read-back value that differs from a constant only in that byte
        // still matches it.
        auto at = [&](int x, int y) { return back.at(x, y) | 0xFF000000u; };

        // The feet at screen (350, 300); the figure reaches 40 × scale up and 20 × scale sideways.
        const int height = int(80 * c.scale);
        const int top = 300 - height;
        EXPECT_EQ(at(350, top + 2), UPPER);
        EXPECT_EQ(at(350, 300 - c.band - 2), UPPER);
        if (c.band > 0) {
            EXPECT_EQ(at(350, 300 - c.band + 2), LOWER);
            EXPECT_EQ(at(350, 298), LOWER);
            // Two pixels inside the left edge, 350 − 40 + 2 = 312 at scale 2, the band still shows
            // the lower body.
            EXPECT_EQ(at(350 - int(20 * c.scale) + 2, 298), LOWER);
        } else {
            EXPECT_EQ(at(350, 298), UPPER);
        }
        // Just below the feet, just above the head and just right of the figure (392 at scale 2)
        // nothing is drawn.
        EXPECT_EQ(at(350, 302), BACKGROUND);
        EXPECT_EQ(at(350, top - 2), BACKGROUND);
        EXPECT_EQ(at(350 + int(20 * c.scale) + 2, 290), BACKGROUND);
        // The level is destroyed and a frame is run before the next case builds its own floor.
        Level::destroy(gCurrentLevel);
        frame(0);
    }
}

} // namespace
