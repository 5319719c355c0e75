// A sprite's clip rectangle in a frame drawn by the device renderer on the off-screen window.
#include "engine/app/FrameTasks.h"
#include "engine/app/MessageSender.h"
#include "engine/render/Graphics.h"
#include "engine/scene/Sprite.h"
#include "support/OffscreenRenderer.h"

#include <gtest/gtest.h>


using namespace NX2;

namespace {

SmartPtr<Sprite> colouredSprite(float x, float y, float w, float h, uint32_t argb)
{
    SmartPtr<Sprite> sprite(new Sprite(x, y, w, h));
    sprite->setDrawStyle(GraphicsSettings::DRAW_COLOR);
    sprite->setFullColor(Color(argb));
    return sprite;
}

} // namespace

TEST(SpriteClipRender, ClipRectangleClipsTheSpriteAndItsSubtreeInItsParentsSpace)
{
    MessageSender sender;
    NX2Test::OffscreenRenderer screen;
    ASSERT_EQ(screen.open(sender, "clip test", 1024, 768), 0);
    ASSERT_TRUE(screen.window);
    RendererD3D& renderer = *screen.renderer;

    // root > mover (10, 0) > clipped blue 200 × 200 at (100, 100) > red child covering more than it.
    SmartPtr<GameTree> root(new GameTree());
    SmartPtr<Sprite> mover(new Sprite(10, 0, 0, 0));
    root->addChild(mover.get());
    SmartPtr<Sprite> clipped = colouredSprite(100, 100, 200, 200, 0xFF0000FFu);
    clipped->setClipRectangle({120, 120, 100, 50});
    mover->addChild(clipped.get());
    SmartPtr<Sprite> child = colouredSprite(-50, -50, 400, 400, 0xFFFF0000u);
    clipped->addChild(child.get());
    SmartPtr<Sprite> sibling = colouredSprite(400, 400, 20, 20, 0xFF00FF00u);
    mover->addChild(sibling.get());

    renderer.getDevice()->clear(gpu::ClearTarget, 0xFFFFFFFFu, 1.0f);
    std::shared_ptr<Graphics> graphics = renderer.getGraphics();
    graphics->beginFrame();
    TaskRender::renderTree(root.get(), *graphics, &TaskRender::isDrawable, &TaskRender::drawNode);
    ASSERT_TRUE(graphics->endFrame());

    const NX2Test::BackBufferCopy back(renderer);
    auto at = [&](int x, int y) { return back.at(x, y) | 0xFF000000u; };
    // The clip rectangle moves with the mover: screen (130, 120) to (230, 170).
    EXPECT_EQ(at(130, 120), 0xFFFF0000u);
    EXPECT_EQ(at(229, 169), 0xFFFF0000u);
    EXPECT_EQ(at(129, 140), 0xFFFFFFFFu);
    EXPECT_EQ(at(230, 140), 0xFFFFFFFFu);
    EXPECT_EQ(at(180, 119), 0xFFFFFFFFu);
    EXPECT_EQ(at(180, 170), 0xFFFFFFFFu);
    // Both the clipped sprite and its child are cut away outside; a sibling is not.
    EXPECT_EQ(at(112, 112), 0xFFFFFFFFu);
    EXPECT_EQ(at(290, 290), 0xFFFFFFFFu);
    EXPECT_EQ(at(415, 405), 0xFF00FF00u);
}
