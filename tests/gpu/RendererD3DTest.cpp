// The device renderer on the off-screen window: mode choice, letterbox bars, frames, state
// cache, image data and device loss.
#include <gtest/gtest.h>

#include "engine/app/GameWindowSDL.h"
#include "engine/app/Message.h"
#include "engine/app/MessageSender.h"
#include "engine/render/BatchEntry.h"
#include "engine/render/DeviceBuffer.h"
#include "engine/render/Graphics.h"
#include "engine/render/ImageData.h"
#include "engine/render/d3d9/RendererD3D.h"
#include "engine/resources/Image.h"
#include "support/OffscreenRenderer.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>

namespace NX2 {
namespace {

// Counts each MSG_FRAME_PRESENTED that passes through postMessage, then hands every message on to
// the base sender so its usual handling still happens; the tests compare presented with the number
// of present calls that should have gone through.
class CountingSender : public MessageSender {
public:
    void postMessage(const Message& message, uint32_t mode) override
    {
        if (message.id == MSG_FRAME_PRESENTED)
            ++presented;
        MessageSender::postMessage(message, mode);
    }
    int presented = 0;
};

// The window and renderer members come from OffscreenRenderer; this fixture adds the counting
// sender and swaps the device factory with useFixture when a test needs particular adapters, modes
// or capabilities.
class RendererD3DTest : public ::testing::Test, protected NX2Test::OffscreenRenderer {
protected:
    void TearDown() override
    {
        // The renderer goes before the window so its device does not outlive the window it was
        // made on; clearing the factory maker afterwards keeps one test's fixture config from
        // reaching the next test's open.
        renderer.reset();
        window.reset();
        gpu::setFactoryMaker({});
    }

    // A renderer on a window of w × h; 0 when init succeeded.
    int32_t open(int w, int h, bool zBuffer = false)
    {
        // Answers init's code: 0 on success, otherwise the number of the step that failed, as
        // listed in InitAnswersTheCodeOfTheStepThatFailed.
        return OffscreenRenderer::open(sender, "renderer test", w, h, zBuffer);
    }

    void useFixture(const gpu::FixtureConfig& config)
    {
        // The config is captured by value, so the caller's copy may go away before open asks the
        // maker for a factory.
        gpu::setFactoryMaker([config] { return gpu::createFixtureFactory(config); });
    }

    // One frame through the back buffer's graphics context: a white clear and a red 10 × 10 square at (0, 0).
    bool drawFrame()
    {
        // As the render task does: the frame ends whatever its start answered.
        std::shared_ptr<Graphics> held = renderer->getGraphics();
        // The shared pointer is held for the whole frame, so the reference stays valid until
        // endFrame returns.
        Graphics& graphics = *held;
        graphics.beginFrame();
        // The colour is pushed and popped around the fill, so the context's colour stack ends each
        // frame as it began.
        graphics.pushColor(Color(0xFFFF0000u));
        graphics.fillRect(RectangleF(0.0f, 0.0f, 10.0f, 10.0f));
        graphics.popColor();
        // The tests present only when this is true, as the render task does; while the device is
        // lost it answers false.
        return graphics.endFrame();
    }

    CountingSender sender;
};

TEST_F(RendererD3DTest, FrameThroughTheGraphicsContextReachesTheLetterboxedBackBuffer)
{
    // A 1280 × 960 area centred in 1280 × 1024 leaves (1024 − 960) / 2 = 32 rows above and below,
    // hence offset Y 32, white rows 32 to 991 and black rows 992 to 1023.
    ASSERT_EQ(open(1280, 1024), 0);
    EXPECT_EQ(renderer->getOffsetX(), 0.0f);
    EXPECT_EQ(renderer->getOffsetY(), 32.0f);
    renderer->getDevice()->clear(gpu::ClearTarget, 0xFFFFFFFFu, 1.0f);
    ASSERT_TRUE(drawFrame());
    renderer->present();
    // present posts exactly one MSG_FRAME_PRESENTED, which the counting sender sees.
    EXPECT_EQ(sender.presented, 1);

    const NX2Test::BackBufferCopy back(*renderer);
    ASSERT_EQ(back.width(), 1280);
    EXPECT_EQ(back.at(500, 0), 0xFF000000u);
    EXPECT_EQ(back.at(500, 31), 0xFF000000u);
    EXPECT_EQ(back.at(500, 32), 0xFFFFFFFFu);
    EXPECT_EQ(back.at(500, 991), 0xFFFFFFFFu);
    EXPECT_EQ(back.at(500, 992), 0xFF000000u);
    EXPECT_EQ(back.at(500, 1023), 0xFF000000u);
    // The square lands at the game area's origin, row 32.
    EXPECT_EQ(back.at(0, 32), 0xFFFF0000u);
    EXPECT_EQ(back.at(9, 41), 0xFFFF0000u);
    EXPECT_EQ(back.at(10, 42), 0xFFFFFFFFu);
}

TEST_F(RendererD3DTest, BarsFollowTheWindowsAspect)
{
    ASSERT_EQ(open(1920, 1080), 0);
    EXPECT_EQ(renderer->getOffsetX(), 0.0f);
    EXPECT_EQ(renderer->getOffsetY(), 0.0f);
    renderer.reset();
    window.reset();

    ASSERT_EQ(open(2000, 720), 0);
    // A 1280-wide area centred in 2000 columns leaves 360 on each side: the game area runs from
    // 360 to 1639 and the right bar starts at 360 + 1280 = 1640.
    EXPECT_EQ(renderer->getOffsetX(), 360.0f);
    renderer->getDevice()->clear(gpu::ClearTarget, 0xFFFFFFFFu, 1.0f);
    ASSERT_TRUE(drawFrame());
    const NX2Test::BackBufferCopy back(*renderer);
    EXPECT_EQ(back.at(359, 300), 0xFF000000u);
    EXPECT_EQ(back.at(360, 0), 0xFFFF0000u);
    EXPECT_EQ(back.at(1639, 300), 0xFFFFFFFFu);
    EXPECT_EQ(back.at(1640, 300), 0xFF000000u);
    EXPECT_EQ(back.at(1999, 300), 0xFF000000u);
}

TEST_F(RendererD3DTest, WholePixelOffsetsAndNoResetWithoutASize)
{
    // 1366 x 768 is a little wider than 16:9: half a pixel on each side stays unshifted.
    ASSERT_EQ(open(1366, 768), 0);
    EXPECT_EQ(renderer->getOffsetX(), 0.0f);

    // Minimised: a window without a size is left alone, then reset once it has one again.
    window->setSize(0, 0);
    renderer->onMessage(Message(MSG_RESIZED));
    // Code 5 answers a reset while the window has no size; the device is left as it was, and the
    // same call succeeds once the size is back.
    EXPECT_EQ(renderer->reset(), 5);
    window->setSize(1366, 768);
    EXPECT_EQ(renderer->reset(), 0);
    ASSERT_TRUE(drawFrame());
    renderer->present();
    // Red at (5, 5) shows that the device drew and presented normally after the delayed reset,
    // with no offset on either axis.
    EXPECT_EQ(NX2Test::BackBufferCopy(*renderer).at(5, 5), 0xFFFF0000u);
}

// A size message resets the device only when the window's size differs from the device's.
TEST_F(RendererD3DTest, ASizeMessageResetsOnlyForANewSize)
{
    ASSERT_EQ(open(800, 600), 0);
    // The counters are held by reference, so each later read sees the device's current values.
    gpu::Counters& counters = renderer->getDevice()->counters();
    renderer->onMessage(Message(MSG_RESIZED));
    // The window still has the device's 800 × 600, so the message causes no reset.
    EXPECT_EQ(counters.resets, 0u);

    window->setSize(1024, 768);
    renderer->onMessage(Message(MSG_RESIZED));
    EXPECT_EQ(counters.resets, 1u);
    ASSERT_TRUE(drawFrame());
    // After the reset, the back buffer takes the window's new width.
    EXPECT_EQ(NX2Test::BackBufferCopy(*renderer).width(), 1024);
    renderer->onMessage(Message(MSG_RESIZED));
    // A repeated message at the same size leaves the count at one.
    EXPECT_EQ(counters.resets, 1u);
}

TEST_F(RendererD3DTest, TheWindowsAdapterWinsOverABetterModeElsewhere)
{
    gpu::FixtureConfig config;
    config.adapters.resize(2);
    config.adapters[0].desktop = {1280, 1024, 60, gpu::Format::X8R8G8B8};
    config.adapters[0].modes = {{1280, 1024, 60, gpu::Format::X8R8G8B8}, {1280, 960, 60, gpu::Format::X8R8G8B8}};
    config.adapters[1].desktop = {800, 600, 60, gpu::Format::X8R8G8B8};
    config.adapters[1].modes = {{800, 600, 60, gpu::Format::X8R8G8B8}};
    // Adapter 0 offers an exact 1280 × 1024 mode, yet the window is on adapter 1, so its 800 × 600
    // desktop mode is chosen; a later reset stays on that adapter.
    config.windowAdapter = 1;
    useFixture(config);
    ASSERT_EQ(open(1280, 1024), 0);
    EXPECT_EQ(renderer->getDisplayMode().adapter, 1);
    EXPECT_EQ(renderer->getDisplayMode().width, 800);
    EXPECT_EQ(renderer->reset(), 0);
    EXPECT_EQ(renderer->getDisplayMode().adapter, 1);
}

TEST_F(RendererD3DTest, StripsFansAndLineStripsDrawEveryPrimitive)
{
    ASSERT_EQ(open(640, 480), 0);
    Graphics& graphics = *renderer->getGraphics();
    ASSERT_TRUE(graphics.beginFrame());
    // Writes the points straight into the shared vertex buffer from the entry's firstVertex; the
    // texture is cleared so the white vertices draw untextured. A failed ASSERT here ends only the
    // lambda, not the test.
    auto add = [&](int32_t kind, int32_t shape, std::initializer_list<std::pair<float, float>> points) {
        BatchEntry& entry = graphics.addBatchEntry(static_cast<uint32_t>(points.size()), 0);
        ASSERT_TRUE(entry.vertexBuffer);
        entry.kind = kind;
        entry.shape = shape;
        entry.texture.reset();
        BufferVertex* out = entry.vertexBuffer->getVertices() + entry.firstVertex;
        for (const auto& [x, y] : points)
            *out++ = {x, y, 0.0f, 0xFFFFFFFFu, 0.0f, 0.0f};
    };
    // Squares of two triangles each; a zigzag of four segments, the last one going down at x = 60.
    add(BatchEntry::KIND_TRIANGLES, BatchEntry::SHAPE_STRIP, {{0, 0}, {20, 0}, {0, 20}, {20, 20}});
    add(BatchEntry::KIND_TRIANGLES, BatchEntry::SHAPE_FAN, {{30, 0}, {50, 0}, {50, 20}, {30, 20}});
    // The line points lie on pixel centres (.5), so each segment lights the row or column it
    // names: y 5.5 lights row 5, where (80, 5) is probed.
    add(BatchEntry::KIND_LINES, BatchEntry::SHAPE_STRIP,
        {{60.5f, 5.5f}, {100.5f, 5.5f}, {100.5f, 15.5f}, {60.5f, 15.5f}, {60.5f, 40.5f}});
    ASSERT_TRUE(graphics.endFrame());

    const NX2Test::BackBufferCopy back(*renderer);
    // Only the colour channels are compared; alpha is masked off.
    auto lit = [&](int x, int y) { return (back.at(x, y) & 0xFFFFFFu) == 0xFFFFFFu; };
    EXPECT_TRUE(lit(15, 4));   // strip, first triangle
    EXPECT_TRUE(lit(4, 15));   // strip, second triangle
    // Fan triangles share the vertex (30, 0): (46, 4) lies in the first, beside the right side,
    // and (34, 15) in the second, below the diagonal y = x − 30, which at x 34 is at y 4.
    EXPECT_TRUE(lit(46, 4));
    EXPECT_TRUE(lit(34, 15));
    EXPECT_TRUE(lit(80, 5));
    EXPECT_TRUE(lit(60, 30));  // the strip's last segment
    // (80, 30) lies on no primitive and must stay dark.
    EXPECT_FALSE(lit(80, 30));
}

TEST_F(RendererD3DTest, AMinimisedFullScreenGameIsResetIntoAWindow)
{
    gpu::FixtureConfig config;
    config.adapters.resize(1);
    useFixture(config);
    ASSERT_EQ(open(640, 480), 0);
    window->setFullscreenFlag(true);
    ASSERT_EQ(renderer->reset(), 0);
    // The full-screen reset gives a non-windowed back buffer 1024 wide under the single default
    // adapter the fixture config builds.
    EXPECT_FALSE(renderer->getDevice()->presentParameters().windowed);
    EXPECT_EQ(renderer->getDevice()->presentParameters().backBufferWidth, 1024);

    window->setMinimised(true);
    // A minimise message on a full-screen game resets it into a window at the window's own 640
    // width, and frames still present afterwards.
    renderer->onMessage(Message(MSG_MINIMIZED));
    EXPECT_TRUE(renderer->getDevice()->presentParameters().windowed);
    EXPECT_EQ(renderer->getDevice()->presentParameters().backBufferWidth, 640);
    ASSERT_TRUE(drawFrame());
    renderer->present();
    EXPECT_EQ(sender.presented, 1);
}

TEST(DisplayModeRanking, FollowsTheRules)
{
    const DisplayMode desktop(1600, 1200, 0, 1);
    const DisplayMode wanted(1024, 768, 0, -1);
    DisplayMode best;
    // The desktop's resolution wins over an exact match of the wanted size.
    ASSERT_TRUE(pickDisplayMode({{1024, 768, 0, 1}, {1600, 1200, 0, 1}, {1280, 1024, 0, 1}}, wanted, &desktop, best));
    // 1600 × 1200 matches the desktop and beats the exact 1024 × 768 request.
    EXPECT_EQ(best.width, 1600);
    // Without a desktop match, a 4:3 desktop and wanted size: the exact wanted size wins.
    const DisplayMode otherDesktop(1400, 1050, 0, 1);
    ASSERT_TRUE(pickDisplayMode({{1280, 960, 0, 1}, {1024, 768, 0, 1}, {800, 600, 0, 1}}, wanted, &otherDesktop, best));
    // No mode equals 1400 × 1050, so the exact 1024 × 768 wins over 1280 × 960 and 800 × 600.
    EXPECT_EQ(best.width, 1024);
    // Other formats and orientations do not take part.
    EXPECT_FALSE(pickDisplayMode({{1024, 768, 0, 2}, {768, 1024, 0, 1}}, wanted, &desktop, best));
    // Among candidates, the wanted adapter wins over a better mode elsewhere.
    ASSERT_TRUE(pickDisplayMode({{1024, 768, 1, 1}, {800, 600, 0, 1}}, wanted, nullptr, best));
    // Adapter 0 is the wanted one, so its 800 × 600 beats the exact size on adapter 1.
    EXPECT_EQ(best.adapter, 0);
    // Equal modes: the earlier stays.
    ASSERT_TRUE(pickDisplayMode({{1024, 768, 0, 1}, {1024, 768, 0, 3}}, wanted, nullptr, best));
    EXPECT_EQ(best.format, 1);

    std::vector<DisplayMode> modes;
    addDisplayMode(modes, {800, 600, 0, 1});
    // An identical mode is not added twice; the one with format 2 differs and is kept, so the list
    // holds 2.
    addDisplayMode(modes, {800, 600, 0, 1});
    addDisplayMode(modes, {800, 600, 0, 2});
    EXPECT_EQ(modes.size(), 2u);
    EXPECT_EQ(DisplayMode(1920, 1080, 0, 1).aspectClass, 2);
    // A mode with zero width falls into class 255.
    EXPECT_EQ(DisplayMode(0, 1080, 0, 1).aspectClass, 255);
}

TEST_F(RendererD3DTest, InitAnswersTheCodeOfTheStepThatFailed)
{
    gpu::FixtureConfig good;
    good.adapters.resize(1);
    struct Case {
        const char* name;
        int32_t code;
        std::function<void(gpu::FixtureConfig&)> spoil;
    };
    const Case cases[] = {
        {"no adapter", 7, [](gpu::FixtureConfig& c) { c.adapters.clear(); }},
        {"desktop mode unreadable", 8, [](gpu::FixtureConfig& c) { c.adapters[0].failDesktopMode = true; }},
        {"no capabilities", 9, [](gpu::FixtureConfig& c) { c.adapters[0].failCaps = true; }},
        {"textures too small", 10, [](gpu::FixtureConfig& c) { c.adapters[0].caps.maxTextureWidth = 512; }},
        {"no mode of the desktop's format", 11, [](gpu::FixtureConfig& c) { c.adapters[0].modes.clear(); }},
        {"identifier unreadable", 12, [](gpu::FixtureConfig& c) { c.adapters[0].failIdentifier = true; }},
        {"device refused", 13, [](gpu::FixtureConfig& c) { c.adapters[0].failCreateDevice = -1; }},
    };
    // Each case spoils a fresh copy of the good config and drops the renderer and window, so a
    // failure in one case cannot carry into the next open.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gpu::FixtureConfig config = good;
        c.spoil(config);
        useFixture(config);
        EXPECT_EQ(open(1024, 768), c.code);
        renderer.reset();
        window.reset();
    }
    // A maker that yields no factory fails before any adapter is looked at, with code 2.
    gpu::setFactoryMaker([] { return static_cast<gpu::Factory*>(nullptr); });
    EXPECT_EQ(open(1024, 768), 2);
    renderer.reset();

    // With no window, init answers 3 and reset answers 14.
    RendererD3D withoutWindow(nullptr, &sender);
    EXPECT_EQ(withoutWindow.init(), 3);
    EXPECT_EQ(withoutWindow.reset(), 14);
}

TEST_F(RendererD3DTest, WithoutDepthBufferBeginSceneClearsNothing)
{
    ASSERT_EQ(open(640, 480, false), 0);
    // Without a depth buffer beginScene must not touch the clear count; with one, it adds exactly
    // one clear.
    const uint64_t clears = renderer->getDevice()->counters().clears;
    renderer->beginScene();
    renderer->endScene();
    EXPECT_EQ(renderer->getDevice()->counters().clears, clears);
    renderer.reset();
    window.reset();

    ASSERT_EQ(open(640, 480, true), 0);
    const uint64_t depthClears = renderer->getDevice()->counters().clears;
    renderer->beginScene();
    renderer->endScene();
    EXPECT_EQ(renderer->getDevice()->counters().clears, depthClears + 1);
}

TEST_F(RendererD3DTest, StateCacheSendsOnlyChanges)
{
    ASSERT_EQ(open(640, 480), 0);
    std::shared_ptr<ImageData> texture = renderer->createImageData("t", 1, 8, 8, true, true);
    ASSERT_TRUE(texture);
    Graphics& graphics = *renderer->getGraphics();
    ASSERT_TRUE(graphics.beginFrame());
    BatchEntry& first = graphics.addBatchEntry(4, 6);
    first.kind = BatchEntry::KIND_TRIANGLES;
    first.blendMode = 1;
    first.setTexture(texture);
    // A value copy is drawn after the frame rather than the reference into the graphics context's
    // batch.
    BatchEntry copy = first;
    graphics.endFrame();

    gpu::Counters& counters = renderer->getDevice()->counters();
    renderer->draw(copy);
    const gpu::Counters afterFirst = counters;
    renderer->draw(copy);
    // The second draw of an identical entry finds every render state and the texture already set
    // and sends nothing.
    EXPECT_EQ(counters.stateChanges, afterFirst.stateChanges);
    EXPECT_EQ(counters.textureBinds, afterFirst.textureBinds);

    // A texture being filled is skipped, not drawn untextured.
    const uint64_t draws = counters.draws;
    // While the texture is locked for writing, the draw is skipped and the draw count stays
    // unchanged.
    ASSERT_TRUE(texture->lock(Lockable::LOCK_WRITE));
    renderer->draw(copy);
    texture->unlock();
    EXPECT_EQ(counters.draws, draws);
}

TEST_F(RendererD3DTest, BufferModeWithoutSeparateAlphaIsPlainBlending)
{
    gpu::FixtureConfig config;
    config.adapters.resize(1);
    config.adapters[0].caps.separateAlphaBlend = false;
    useFixture(config);
    ASSERT_EQ(open(640, 480), 0);
    gpu::Device* device = renderer->getDevice();
    // Without separate alpha blending, mode 6 falls back to source alpha over inverse source
    // alpha; with it, the alpha channel blends by max.
    renderer->setBlendMode(6);
    EXPECT_EQ(device->getRenderState(gpu::RenderState::SeparateAlphaBlendEnable), 0u);
    EXPECT_EQ(device->getRenderState(gpu::RenderState::SrcBlend), gpu::BlendSrcAlpha);
    EXPECT_EQ(device->getRenderState(gpu::RenderState::DestBlend), gpu::BlendInvSrcAlpha);
    renderer.reset();
    window.reset();
    // The empty maker lets the second open use the default factory, which supports separate alpha.
    gpu::setFactoryMaker({});

    ASSERT_EQ(open(640, 480), 0);
    renderer->setBlendMode(6);
    EXPECT_EQ(renderer->getDevice()->getRenderState(gpu::RenderState::SeparateAlphaBlendEnable), 1u);
    EXPECT_EQ(renderer->getDevice()->getRenderState(gpu::RenderState::BlendOpAlpha), gpu::BlendOpMax);
}

TEST_F(RendererD3DTest, ImageDataFitsTheDeviceAndFailsQuietly)
{
    gpu::FixtureConfig config;
    config.adapters.resize(1);
    config.adapters[0].caps.powerOfTwoTextures = true;
    useFixture(config);
    ASSERT_EQ(open(640, 480), 0);
    std::shared_ptr<ImageData> image = renderer->createImageData("a", 1, 300, 200, true, true);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->getWidth(), 300);
    // With power-of-two textures, 300 × 200 rounds up to 512 × 256 while the reported width stays
    // 300.
    EXPECT_EQ(image->getTextureWidth(), 512);
    EXPECT_EQ(image->getTextureHeight(), 256);
    renderer->getDevice()->injectOutOfVideoMemory(1);
    // One injected out-of-memory fault makes this buffer return empty; the next identical request
    // succeeds.
    EXPECT_FALSE(renderer->createImageDataBuffer("b", 64, 64, true, true, true));
    EXPECT_TRUE(renderer->createImageDataBuffer("b", 64, 64, true, true, true));
}

// A cursor kept by the window or an image a script holds can outlive the renderer: it forgets
// the renderer and gives its device objects up with it, so the device does not outlive the window.
TEST_F(RendererD3DTest, ImageDataOutlivingTheRendererLetsTheDeviceGo)
{
    ASSERT_EQ(open(640, 480), 0);
    std::shared_ptr<ImageData> managed = renderer->createImageData("a", 1, 8, 8, true, true);
    std::shared_ptr<ImageData> target = renderer->createImageDataBuffer("b", 8, 8, true, true, true);
    ASSERT_TRUE(managed && target);
    // An added reference, held through the Ref, keeps the device readable after the renderer is
    // reset.
    renderer->getDevice()->addRef();
    gpu::Ref<gpu::Device> device(renderer->getDevice());
    renderer.reset();

    EXPECT_EQ(managed->getRenderer(), nullptr);
    EXPECT_EQ(target->getRenderer(), nullptr);
    // Every pool is empty: both image datas gave up their device objects when the renderer went.
    for (gpu::Pool pool : {gpu::Pool::Default, gpu::Pool::Managed, gpu::Pool::SystemMem})
        EXPECT_EQ(device->liveObjects(pool), 0);
    EXPECT_EQ(target->getTexture(), nullptr);
    EXPECT_FALSE(managed->lock(Lockable::LOCK_READ));
    // The device goes before the window, and the image datas, which no longer hold device objects,
    // may go last.
    device.reset();
    window.reset();
    managed.reset();
    target.reset();
}

TEST_F(RendererD3DTest, LostDeviceSkipsFramesAndRecovers)
{
    ASSERT_EQ(open(640, 480), 0);
    ASSERT_TRUE(drawFrame());
    renderer->present();
    EXPECT_EQ(sender.presented, 1);

    // As the render task does: present what ended well. While lost, nothing is presented,
    // whether the frame had entries or not, and the device comes back.
    renderer->getDevice()->injectDeviceLoss(2);
    // Frame 0 always runs; later frames run only while the device is still lost, so the loop stops
    // once it is back, after at most 4 frames. Even frames draw the square, odd ones end an empty
    // frame.
    for (int frame = 0; frame < 4 && (frame == 0 || renderer->isDeviceLost()); ++frame) {
        if (frame % 2 == 0) {
            if (drawFrame()) {
                renderer->present();
            }
        } else {
            std::shared_ptr<Graphics> graphics = renderer->getGraphics();
            graphics->beginFrame();
            if (graphics->endFrame())
                renderer->present();
        }
        if (frame == 0) {
            EXPECT_TRUE(renderer->isDeviceLost());
        }
    }
    // No frame reached the screen while the device was lost: the count is still the one from
    // before.
    EXPECT_EQ(sender.presented, 1);
    EXPECT_FALSE(renderer->isDeviceLost());
    ASSERT_TRUE(drawFrame());
    renderer->present();
    EXPECT_EQ(sender.presented, 2);
    EXPECT_EQ(NX2Test::BackBufferCopy(*renderer).at(5, 5), 0xFFFF0000u);
}

TEST_F(RendererD3DTest, CustomCursorFrameReachesTheWindow)
{
    ASSERT_EQ(open(640, 480), 0);
    // Two 8 x 8 frames over one texture: red above, blue below.
    std::shared_ptr<ImageData> data = renderer->createImageData("cursor", 0, 8, 16, true, true);
    ASSERT_TRUE(data && data->lock(Lockable::LOCK_WRITE));
    for (int y = 0; y < 16; ++y) {
        // Rows start pitch bytes apart, and the pitch may exceed 8 × 4 bytes, so each row is found
        // from y × pitch.
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(data->getBits()) +
                                                static_cast<ptrdiff_t>(y) * data->getPitch());
        std::fill(row, row + 8, y < 8 ? 0xFFFF0000u : 0xFF0000FFu);
    }
    data->unlock();
    int owner = 0;
    window->setCustomCursor(CURSOR_CUSTOM_FIRST, std::make_shared<Image>(data, 2), {2, 3}, 100);
    // Registers &owner as a listener for the cursor id before updateCursor; the assertion after it
    // checks that the custom cursor is then shown.
    window->listenersFor(CURSOR_CUSTOM_FIRST).push_back(&owner);
    window->updateCursor();
    ASSERT_TRUE(window->isCustomCursorShown());

    auto cursorIs = [&](uint32_t colour) {
        // The device cursor holds one 8 × 8 frame, not the whole texture, with all 64 pixels in
        // the expected colour.
        const gpu::CursorInfo info = renderer->getDevice()->cursor();
        EXPECT_EQ(info.width, 8);
        EXPECT_EQ(info.height, 8);
        EXPECT_EQ(info.hotX, 2);
        EXPECT_EQ(info.hotY, 3);
        ASSERT_EQ(info.pixels.size(), 64u);
        EXPECT_EQ(std::count(info.pixels.begin(), info.pixels.end(), colour), 64);
    };
    // The cursor-changed message makes the renderer copy the current frame to the device cursor;
    // after 100 units the second, blue frame is current.
    renderer->onMessage(Message(MSG_CURSOR_CHANGED));
    cursorIs(0xFFFF0000u);
    window->advanceCustomCursor(100);
    renderer->onMessage(Message(MSG_CURSOR_CHANGED));
    cursorIs(0xFF0000FFu);
    // The frame's end shows it.
    ASSERT_TRUE(drawFrame());
    // The cursor is shown on the device only once a frame has ended.
    EXPECT_TRUE(renderer->getDevice()->cursor().shown);
    // As the application does: the window and its cursor images go before the renderer.
    window.reset();
}

} // namespace
} // namespace NX2
