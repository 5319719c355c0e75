// A real window on a real (virtual) X display: draw, present, read the window back.
// Runs from tests.cmake under xvfb-run; skipped in the headless run.
#include "GpuFixture.h"

#include "engine/app/GameWindowSDL.h"
#include "engine/app/Message.h"
#include "engine/app/MessageSender.h"
#include "engine/render/Graphics.h"
#include "engine/render/ImageData.h"
#include "engine/render/d3d9/RendererD3D.h"
#include "engine/resources/Image.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace NX2::gpu::test {
namespace {

TEST(GpuRealWindow, DrawsPresentsAndReadsTheWindowBack)
{
    // Skipped unless NX2_REAL_WINDOW is set.
    if (!std::getenv("NX2_REAL_WINDOW"))
        GTEST_SKIP() << "needs a real display (run through xvfb-run)";
    std::unique_ptr<platform::Window> window = platform::Window::create({"gpu smoke", 160, 120, true, false, false});
    ASSERT_TRUE(window);
    Ref<Factory> factory(createFactory());
    ASSERT_TRUE(factory);
    PresentParameters params;
    params.window = nativeWindow(window->nativeHandle());
    Ref<Device> device;
    // Only the window is set in the parameters, so the back buffer takes the window's 160 × 120
    // size, as the next check expects.
    ASSERT_EQ(factory->createDevice(factory->adapterOfWindow(params.window), params, device.out()), Result::Ok);
    EXPECT_EQ(device->presentParameters().backBufferWidth, 160);

    Ref<VertexBuffer> vertices;
    // Room for exactly the four 24-byte vertices of the square.
    ASSERT_EQ(device->createVertexBuffer(4 * 24, UsageDynamic, Pool::Default, vertices.out()), Result::Ok);
    // The square spans (20, 10) to (60, 50) and is given in strip order: top-left, top-right,
    // bottom-left, bottom-right.
    const EngineVertex square[] = {{20, 10, 0, 0xFFFF8000, 0, 0}, {60, 10, 0, 0xFFFF8000, 0, 0},
                                   {20, 50, 0, 0xFFFF8000, 0, 0}, {60, 50, 0, 0xFFFF8000, 0, 0}};
    void* data = nullptr;
    ASSERT_EQ(vertices->lock(0, 0, data, LockDiscard), Result::Ok);
    std::memcpy(data, square, sizeof(square));
    vertices->unlock();

    // Only frame 0 clears and draws. Frames 1 and 2 just present, so the checks below need the
    // first frame's picture to remain shown after later presents.
    for (int frame = 0; frame < 3; ++frame) {
        ASSERT_EQ(device->beginScene(), Result::Ok);
        if (frame == 0) {
            device->clear(ClearTarget, 0xFF204080, 1.0f);
            device->setRenderState(RenderState::Lighting, 0);
            // With culling off, the strip's winding cannot hide the square.
            device->setRenderState(RenderState::CullMode, CullNone);
            device->setTextureStageState(0, StageState::ColorOp, OpSelectArg1);
            device->setTextureStageState(0, StageState::ColorArg1, ArgDiffuse);
            device->setTransform(TransformKind::Projection, engineProjection(160, 120));
            device->setStreamSource(vertices.get(), 0, 24);
            ASSERT_EQ(device->drawPrimitive(PrimitiveType::TriangleStrip, 0, 2), Result::Ok);
        }
        ASSERT_EQ(device->endScene(), Result::Ok);
        ASSERT_EQ(device->present(), Result::Ok);
    }

    std::vector<uint32_t> shown;
    int width = 0, height = 0;
    ASSERT_TRUE(device->readWindow(shown, width, height));
    ASSERT_EQ(width, 160);
    ASSERT_EQ(height, 120);
    // Alpha is forced to 0xFF so only colour is compared, with no tolerance. Pixel (40, 30) is
    // inside the square and (100, 100) is outside it. With engineProjection the edge at x = 20
    // lands at 19.5, so pixel (19, 10) keeps the clear colour.
    EXPECT_TRUE(near(shown[30 * 160 + 40] | 0xFF000000u, 0xFFFF8000, 0));
    EXPECT_TRUE(near(shown[100 * 160 + 100] | 0xFF000000u, 0xFF204080, 0));
    EXPECT_TRUE(near(shown[10 * 160 + 19] | 0xFF000000u, 0xFF204080, 0));
}

} // namespace
} // namespace NX2::gpu::test

namespace NX2 {
namespace {

TEST(GpuRealWindow, CustomCursorReachesTheWindow)
{
    if (!std::getenv("NX2_REAL_WINDOW"))
        GTEST_SKIP() << "needs a real display (run through xvfb-run)";
    MessageSender sender;
    std::shared_ptr<GameWindowSDL> window = GameWindowSDL::create(&sender, "cursor smoke", 160, 120, 160, 120, 160, 120);
    RendererD3D renderer(window.get(), &sender);
    renderer.setVsync(false);
    ASSERT_EQ(renderer.init(), 0);
    // A 16 × 16 image that becomes the cursor; the device cursor width of 16 below comes from it.
    std::shared_ptr<ImageData> data = renderer.createImageData("cursor", 0, 16, 16, true, true);
    ASSERT_TRUE(data && data->lock(Lockable::LOCK_WRITE));
    // Each row is found through getPitch and filled opaque yellow.
    for (int y = 0; y < 16; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(data->getBits()) +
                                                static_cast<ptrdiff_t>(y) * data->getPitch());
        std::fill(row, row + 16, 0xFFFFFF00u);
    }
    data->unlock();
    int owner = 0;
    window->setCustomCursor(CURSOR_CUSTOM_FIRST, std::make_shared<Image>(data, 1), {1, 1}, 0);
    // With a listener registered for the custom cursor, updateCursor selects it.
    window->listenersFor(CURSOR_CUSTOM_FIRST).push_back(&owner);
    window->updateCursor();
    // The virtual display's pointer rests at its centre, where the window opens.
    ASSERT_TRUE(window->isCustomCursorShown());
    // The cursor-changed message makes the renderer pass the cursor to the window.
    renderer.onMessage(Message(MSG_CURSOR_CHANGED));
    EXPECT_TRUE(renderer.getDevice()->cursor().reachedWindow);
    EXPECT_EQ(renderer.getDevice()->cursor().width, 16);

    // The system arrow takes the pointer (as when it leaves the game area), then the custom cursor
    // is wanted again with no cursor message in between: the frame's end brings ours back.
    window->listenersFor(CURSOR_CUSTOM_FIRST).clear();
    // With no listener, the system arrow is chosen and the device reports that its cursor no
    // longer reached the window.
    window->updateCursor();
    EXPECT_FALSE(renderer.getDevice()->cursor().reachedWindow);
    window->listenersFor(CURSOR_CUSTOM_FIRST).push_back(&owner);
    window->updateCursor();
    std::shared_ptr<Graphics> graphics = renderer.getGraphics();
    // A frame with one draw in it; endFrame must restore the custom cursor without any
    // MSG_CURSOR_CHANGED.
    graphics->beginFrame();
    graphics->fillRect(RectangleF(0.0f, 0.0f, 10.0f, 10.0f));
    ASSERT_TRUE(graphics->endFrame());
    EXPECT_TRUE(renderer.getDevice()->cursor().reachedWindow);
    // As the application does: the window and its cursor images go before the renderer.
    window->destroyWindow();
    window.reset();
}

} // namespace
} // namespace NX2
