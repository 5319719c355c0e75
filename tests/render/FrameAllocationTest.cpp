// A steady frame of the whole engine allocates nothing: the tick walk, the render walk through the
// graphics context, the renderer's flush into the device, and the present.
#include "AllocationCounter.h"

#include "engine/app/FrameTasks.h"
#include "engine/app/MessageSender.h"
#include "engine/render/ImageData.h"
#include "engine/resources/ImageFrame.h"
#include "engine/scene/GameTree.h"
#include "engine/scene/Sprite.h"
#include "support/OffscreenRenderer.h"

#include <gtest/gtest.h>

using namespace NX2;

namespace {

// Moves one sprite every tick, so a changed transform is part of the steady frame too.
class Mover : public Sprite {
public:
    Mover() : Sprite(0, 0, 32, 32) {}
    void tick(int ms) override
    {
        Sprite::tick(ms);
        setX(static_cast<float>((static_cast<int>(getX()) + 3) % 900));
        setRotation(getRotation() + 0.01f);
    }
};

TEST(FrameAllocation, SteadyFrameOfSpritesFromThreePicturesAllocatesNothing)
{
    MessageSender sender;
    NX2Test::OffscreenRenderer screen;
    ASSERT_EQ(screen.open(sender, "frame allocation", 1024, 768), 0);
    RendererD3D& renderer = *screen.renderer;

    std::shared_ptr<ImageFrame> pictures[3];
    for (int i = 0; i < 3; ++i) {
        std::shared_ptr<ImageData> data = renderer.createImageData("picture", 0, 16 + 16 * i, 16, true, true);
        ASSERT_TRUE(data);
        pictures[i] = std::make_shared<ImageFrame>(data, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    }
    SmartPtr<GameTree> root(new GameTree());
    for (int i = 0; i < 90; ++i) {  // within the 400 vertices of a batch
        SmartPtr<Sprite> sprite(new Sprite(static_cast<float>((i * 37) % 960), static_cast<float>((i * 53) % 704), 64, 64));
        sprite->setImageFrame(pictures[i % 3]);
        if (i % 4 == 0)
            sprite->setRotation(0.1f * static_cast<float>(i));
        if (i % 3 == 0)
            sprite->setAlpha(0.5f);
        root->addChild(sprite.get());
    }
    SmartPtr<Mover> mover(new Mover());
    mover->setImageFrame(pictures[1]);
    root->getFirstChild()->addChild(mover.get());

    TaskTickUpdate ticks(root, nullptr);
    TaskRender render(root, &renderer);
    auto frame = [&] {
        const long before = allocationCount();
        ticks.update(16);
        render.update(16);
        return allocationCount() - before;
    };
    frame();  // the first frames size the context's batch and the device's buffers
    frame();
    EXPECT_EQ(frame(), 0);
    EXPECT_EQ(frame(), 0);
    EXPECT_GT(mover->getX(), 0.0f);
}

} // namespace
