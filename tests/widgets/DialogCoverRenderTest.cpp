// A dialog's cover in frames drawn by the device renderer on the off-screen window: it darkens the
// whole screen behind the dialog by the cover's alpha times the dialog's, whatever the dialog's
// transform, and draws nothing at alpha 0.
#include "engine/app/FrameTasks.h"
#include "engine/app/MessageSender.h"
#include "engine/render/Graphics.h"
#include "engine/scene/GameTree.h"
#include "engine/widgets/Dialog.h"
#include "support/OffscreenRenderer.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace NX2;

namespace {

int red(uint32_t pixel)
{
    return static_cast<int>((pixel >> 16) & 0xFF);
}

TEST(DialogCoverRender, CoverDarkensTheWholeScreenBehindTheDialog)
{
    MessageSender sender;
    NX2Test::OffscreenRenderer screen;
    ASSERT_EQ(screen.open(sender, "cover test", 1024, 768), 0);
    RendererD3D& renderer = *screen.renderer;

    // A white screen, and a small, scaled, moved dialog at half alpha in front of it.
    SmartPtr<GameTree> root(new GameTree());
    SmartPtr<Sprite> background(new Sprite(0, 0, 1024, 768));
    background->setDrawStyle(GraphicsSettings::DRAW_COLOR);
    background->setFullColor(Color(0xFFFFFFFFu));
    root->addChild(background.get());
    SmartPtr<Dialog> dialog(new Dialog(nullptr));
    dialog->setSize(100, 100);
    dialog->setScaleX(3.0f);
    dialog->setRotation(0.5f);
    dialog->setLocation(300, 200);
    dialog->setAlpha(0.5f);
    root->addChild(dialog.get());

    for (float coverAlpha : {0.5f, 0.0f}) {
        dialog->setCoverColor(Color(coverAlpha, 0.0f, 0.0f, 0.0f));
        renderer.getDevice()->clear(gpu::ClearTarget, 0xFF000000u, 1.0f);
        std::shared_ptr<Graphics> graphics = renderer.getGraphics();
        graphics->beginFrame();
        TaskRender::renderTree(root.get(), *graphics, &TaskRender::isDrawable, &TaskRender::drawNode);
        ASSERT_TRUE(graphics->endFrame());

        const NX2Test::BackBufferCopy back(renderer);
        const int expected = coverAlpha > 0.0f ? 191 : 255;
        for (auto [x, y] : {std::pair{0, 0}, {1023, 0}, {0, 767}, {1023, 767}, {512, 384}, {320, 220}})
            EXPECT_LE(std::abs(red(back.at(x, y)) - expected), 2) << coverAlpha << " at " << x << ", " << y;
    }
}

} // namespace
