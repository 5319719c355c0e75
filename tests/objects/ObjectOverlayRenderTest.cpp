// A highlighted object whose animation carries overlay images, drawn by the device renderer on the
// off-screen window: the additive highlight lies over the body and over every overlay alike.
#include "objects/SpriteExtFixture.h"

#include "engine/app/FrameTasks.h"
#include "engine/app/MessageSender.h"
#include "engine/render/Graphics.h"
#include "game/objects/Object.h"
#include "support/OffscreenRenderer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <iterator>
#include <string>

using namespace NX2;

namespace {

// A 20 × 20 RGBA picture, transparent wherever the colour function answers 0.
std::string picture(const std::function<uint32_t(int, int)>& colour)
{
    NX2Test::PngSpec spec;
    spec.width = 20;
    spec.height = 20;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            const uint32_t c = colour(x, y);
            const uint16_t rgba[] = {uint16_t(c >> 16 & 0xFF), uint16_t(c >> 8 & 0xFF), uint16_t(c & 0xFF),
                                     uint16_t(c >> 24)};
            spec.samples.insert(spec.samples.end(), std::begin(rgba), std::end(rgba));
        }
    return NX2Test::makePng(spec);
}

class ObjectOverlayRender : public test::SpriteAnimationTest {
protected:
    void SetUp() override
    {
        SpriteAnimationTest::SetUp();
        // A grey body; a blue overlay over its top-left quarter and a green one over its top-right.
        folder.write("gfx/body.png", picture([](int, int) { return 0xFF646464u; }));
        folder.write("gfx/hat.png", picture([](int x, int y) { return x < 10 && y < 10 ? 0xFF000064u : 0u; }));
        folder.write("gfx/tray.png", picture([](int x, int y) { return x >= 10 && y < 10 ? 0xFF006400u : 0u; }));
        folder.write("overlays.lua", R"(resourceList = {
            {class = "Image", id = "g", file = "gfx/body.png", sections = "a"},
            {class = "Image", id = "g_walk", file = "gfx/body.png", sections = "a"},
            {class = "Image", id = "g_walk_hat=layer", file = "gfx/hat.png", sections = "a"},
            {class = "Image", id = "g_walk_tray=layer", file = "gfx/tray.png", sections = "a"},
        })");
        // The pictures become textures of the renderer current when their list is read: the device.
        ASSERT_EQ(screen.open(sender, "overlay highlight", 1024, 768), 0);
        app->setRenderer(std::shared_ptr<Renderer>(screen.renderer.get(), [](Renderer*) {}));
        auto overlays = std::make_shared<ResourceManager>(state, app->getObjectFactory());
        overlays->addResourceFile("overlays.lua");
        overlays->readResourceList();
        resources = overlays;
        app->setResourceManager(resources);
    }

    void TearDown() override
    {
        // The device renderer is a script object of the fixture's script state: it goes first, and
        // the pictures it made outlive it as every texture may.
        app->setRenderer(nullptr);
        screen.renderer.reset();
        SpriteAnimationTest::TearDown();
    }

    // The blue of the top-left quarter, the green of the top-right and the grey of the lower half.
    void sample(int& blue, int& green, int& grey)
    {
        screen.renderer->getDevice()->clear(gpu::ClearTarget, 0xFF000000u, 1.0f);
        std::shared_ptr<Graphics> graphics = screen.renderer->getGraphics();
        graphics->beginFrame();
        TaskRender::renderTree(tree.get(), *graphics, &TaskRender::isDrawable, &TaskRender::drawNode);
        ASSERT_TRUE(graphics->endFrame());
        const NX2Test::BackBufferCopy back(*screen.renderer);
        blue = int(back.at(120, 120) & 0xFF);
        green = int(back.at(160, 120) >> 8 & 0xFF);
        grey = int(back.at(140, 160) >> 16 & 0xFF);
    }

    MessageSender sender;
    NX2Test::OffscreenRenderer screen;
};

TEST_F(ObjectOverlayRender, TheHighlightBrightensTheBodyAndEachOverlay)
{
    makeHookedLevel();
    SmartPtr<Object> object = makeSprite<Object>("g");
    const uint32_t hat = 0x200, tray = 0x100;
    object->setAppearance("hat", "hat", &hat);
    object->setAppearance("tray", "tray", &tray);
    object->playAnimation("walk", 0, 100, Animation::STAY, false);
    ASSERT_EQ(object->getLayerImages().size(), 2u);
    object->setLocation(100, 100);
    object->setScale(PointF(4.0f, 4.0f));

    int blue = 0, green = 0, grey = 0;
    sample(blue, green, grey);
    EXPECT_NEAR(blue, 100, 3);
    EXPECT_NEAR(green, 100, 3);
    EXPECT_NEAR(grey, 100, 3);

    // Fully faded in, the highlight adds 0.3 of each drawn picture to itself.
    object->setClickable(true);
    object->setHighlightState(1);
    object->tick(1000);
    ASSERT_FLOAT_EQ(object->getHighlightAlpha(), 0.3f);
    sample(blue, green, grey);
    EXPECT_NEAR(blue, 130, 3);
    EXPECT_NEAR(green, 130, 3);
    EXPECT_NEAR(grey, 130, 3);
}

} // namespace
