// The device's objects, states, loss and reset, faults and counters.
#include "GpuFixture.h"
#include "platform/gpu/ZeroedAllocator.h"

#include <cstring>

namespace NX2::gpu::test {
namespace {

using GpuDevice = GpuTest;

// Runs against the real backend's factory, so these are checks on the host display rather than on
// configured values.
TEST_F(GpuDevice, RealAdaptersDescribeTheDisplay)
{
    ASSERT_GE(factory->adapterCount(), 1);
    // The fixture's window sits on adapter 0.
    EXPECT_EQ(factory->adapterOfWindow(native()), 0);
    DisplayMode desktop;
    ASSERT_EQ(factory->adapterDisplayMode(0, desktop), Result::Ok);
    EXPECT_GT(desktop.width, 0);
    EXPECT_EQ(desktop.format, Format::X8R8G8B8);
    ASSERT_GE(factory->adapterModeCount(0, desktop.format), 1);
    DisplayMode first;
    EXPECT_EQ(factory->enumAdapterModes(0, desktop.format, 0, first), Result::Ok);
    // A mode index far past the mode count is refused.
    EXPECT_NE(factory->enumAdapterModes(0, desktop.format, 1000, first), Result::Ok);
    Caps caps;
    ASSERT_EQ(factory->deviceCaps(0, caps), Result::Ok);
    EXPECT_GE(caps.maxTextureWidth, 2048);
    EXPECT_TRUE(caps.separateAlphaBlend);
    // Sizes that are not powers of two are accepted.
    EXPECT_FALSE(caps.powerOfTwoTextures);
    AdapterIdentifier id;
    ASSERT_EQ(factory->adapterIdentifier(0, id), Result::Ok);
    EXPECT_FALSE(id.driver.empty());
    EXPECT_EQ(factory->checkDeviceFormat(0, desktop.format, UsageRenderTarget, ResourceType::Texture,
                                         Format::A8R8G8B8),
              Result::Ok);
    // There is no adapter 7, so the query fails.
    EXPECT_NE(factory->adapterDisplayMode(7, desktop), Result::Ok);
}

TEST_F(GpuDevice, FixtureAdaptersAnswerAsConfiguredAndFailOnRequest)
{
    FixtureConfig config;
    config.adapters.resize(2);
    // Adapter 0 answers deviceCaps with Failed, as checked just below.
    config.adapters[0].failCaps = true;
    config.adapters[1].desktop = {1280, 1024, 60, Format::P8};
    // Two of the three modes are P8, so adapterModeCount(1, P8) is 2 and P8 mode 1 is the
    // 1280×1024 one: modes are counted per format in list order.
    config.adapters[1].modes = {{800, 600, 60, Format::P8}, {1280, 1024, 60, Format::P8}, {640, 480, 60, Format::X8R8G8B8}};
    config.adapters[1].caps.maxTextureWidth = config.adapters[1].caps.maxTextureHeight = 512;
    // The first two createDevice calls on adapter 1 fail and the third succeeds.
    config.adapters[1].failCreateDevice = 2;
    config.windowAdapter = 1;
    Ref<Factory> fixture(createFixtureFactory(config));
    ASSERT_TRUE(fixture);
    EXPECT_EQ(fixture->adapterCount(), 2);
    EXPECT_EQ(fixture->adapterOfWindow(native()), 1);
    Caps caps;
    EXPECT_EQ(fixture->deviceCaps(0, caps), Result::Failed);
    ASSERT_EQ(fixture->deviceCaps(1, caps), Result::Ok);
    EXPECT_EQ(caps.maxTextureWidth, 512);
    EXPECT_EQ(fixture->adapterModeCount(1, Format::P8), 2);
    DisplayMode mode;
    ASSERT_EQ(fixture->enumAdapterModes(1, Format::P8, 1, mode), Result::Ok);
    EXPECT_EQ(mode.width, 1280);

    PresentParameters params;
    params.window = native();
    Ref<Device> made;
    EXPECT_NE(fixture->createDevice(1, params, made.out()), Result::Ok);
    EXPECT_NE(fixture->createDevice(1, params, made.out()), Result::Ok);
    ASSERT_EQ(fixture->createDevice(1, params, made.out()), Result::Ok);
    EXPECT_EQ(made->caps().maxTextureWidth, 512);
    // The device keeps to its adapter's limits.
    Ref<Texture> tooLarge;
    // 1024 exceeds the adapter's configured 512 limit, so the device refuses the texture.
    EXPECT_EQ(made->createTexture(1024, 16, 1, 0, Format::A8R8G8B8, Pool::Managed, tooLarge.out()), Result::InvalidCall);

    // A maker put in place of the real backend answers for createFactory.
    setFactoryMaker([] { return static_cast<Factory*>(nullptr); });
    EXPECT_EQ(createFactory(), nullptr);
    // An empty maker returns createFactory to the real backend.
    setFactoryMaker({});
    Ref<Factory> real(createFactory());
    EXPECT_TRUE(real);

    // Overridden caps replace the configured ones for adapter 1 too: the height limit drops from
    // 512 to 256 and power-of-two sizes become required.
    fixture->overrideCaps(Caps{256, 256, true, true, false, false});
    ASSERT_EQ(fixture->deviceCaps(1, caps), Result::Ok);
    EXPECT_TRUE(caps.powerOfTwoTextures);
    EXPECT_EQ(caps.maxTextureHeight, 256);
}

TEST_F(GpuDevice, ObjectsAreCountedAndAccountedPerPool)
{
    EXPECT_EQ(device->liveObjects(Pool::Default), 2);  // the fixture's vertex and index buffers
    Texture* managed = nullptr;
    // Level count 0 asks for the full chain: 16, 8, 4, 2, 1 gives 5 levels.
    ASSERT_EQ(device->createTexture(16, 16, 0, 0, Format::A8R8G8B8, Pool::Managed, managed), Result::Ok);
    EXPECT_EQ(managed->levelCount(), 5);
    Surface* level = nullptr;
    ASSERT_EQ(managed->getSurfaceLevel(2, level), Result::Ok);
    // Level 2 of a 16-wide texture is 16 >> 2 = 4 wide.
    EXPECT_EQ(level->width(), 4);
    // A level shares its texture's count.
    EXPECT_EQ(managed->addRef(), 3);
    EXPECT_EQ(level->release(), 2);
    EXPECT_EQ(managed->release(), 1);
    EXPECT_EQ(device->liveObjects(Pool::Managed), 1);
    EXPECT_EQ(managed->release(), 0);
    EXPECT_EQ(device->liveObjects(Pool::Managed), 0);

    Surface* system = nullptr;
    ASSERT_EQ(device->createOffscreenPlainSurface(8, 8, Format::X8R8G8B8, Pool::SystemMem, system), Result::Ok);
    EXPECT_EQ(device->liveObjects(Pool::SystemMem), 1);
    EXPECT_EQ(system->release(), 0);
    EXPECT_EQ(device->liveObjects(Pool::SystemMem), 0);

    // A texture given up while bound stays usable until unbound, but no longer counts.
    Texture* bound = nullptr;
    ASSERT_EQ(device->createTexture(4, 4, 1, UsageRenderTarget, Format::A8R8G8B8, Pool::Default, bound), Result::Ok);
    device->setTexture(0, bound);
    EXPECT_EQ(device->liveObjects(Pool::Default), 3);
    // The count reaches 0 and the pool tally drops from 3 to 2 while the texture is still bound to
    // stage 0.
    EXPECT_EQ(bound->release(), 0);
    EXPECT_EQ(device->liveObjects(Pool::Default), 2);
    device->setTexture(0, nullptr);

    // Objects keep their device: it goes when the last of them does.
    Ref<Texture> last;
    ASSERT_EQ(device->createTexture(4, 4, 1, 0, Format::A8R8G8B8, Pool::Managed, last.out()), Result::Ok);
    vertices.reset();
    indices.reset();
    // The device's own reference goes, yet release answers 1 because `last` still holds the
    // device; resetting `last` lets it go.
    EXPECT_EQ(device.detach()->release(), 1);
    last.reset();
}

TEST_F(GpuDevice, InvalidCreationsAreRefused)
{
    Ref<Texture> texture;
    // A zero width is refused.
    EXPECT_EQ(device->createTexture(0, 4, 1, 0, Format::A8R8G8B8, Pool::Managed, texture.out()), Result::InvalidCall);
    // Render targets may not be in the managed pool.
    EXPECT_EQ(device->createTexture(4, 4, 1, UsageRenderTarget, Format::A8R8G8B8, Pool::Managed, texture.out()),
              Result::InvalidCall);
    // A 4×4 chain has only 3 levels (4, 2, 1), so 4 is refused.
    EXPECT_EQ(device->createTexture(4, 4, 4, 0, Format::A8R8G8B8, Pool::Managed, texture.out()), Result::InvalidCall);
    // R5G6B5 is refused for a managed texture, and after all four refusals `texture` is still
    // null.
    EXPECT_EQ(device->createTexture(4, 4, 1, 0, Format::R5G6B5, Pool::Managed, texture.out()), Result::InvalidCall);
    EXPECT_FALSE(texture);
    // A default-pool texture has no memory copy to lock.
    ASSERT_EQ(device->createTexture(4, 4, 1, UsageRenderTarget, Format::A8R8G8B8, Pool::Default, texture.out()),
              Result::Ok);
    LockedRect locked;
    // The refused lock leaves bits null.
    EXPECT_EQ(texture->lockRect(0, locked, nullptr, 0), Result::InvalidCall);
    EXPECT_EQ(locked.bits, nullptr);
}

TEST_F(GpuDevice, StatesStartAtTheirDefaults)
{
    EXPECT_EQ(device->getRenderState(RenderState::ZEnable), 0u);
    // Lighting starts on, which the next test relies on.
    EXPECT_EQ(device->getRenderState(RenderState::Lighting), 1u);
    EXPECT_EQ(device->getRenderState(RenderState::AlphaBlendEnable), 0u);
    EXPECT_EQ(device->getRenderState(RenderState::SrcBlend), BlendOne);
    EXPECT_EQ(device->getRenderState(RenderState::DestBlend), BlendZero);
    EXPECT_EQ(device->getRenderState(RenderState::SeparateAlphaBlendEnable), 0u);
    EXPECT_EQ(device->getRenderState(RenderState::BlendOpAlpha), BlendOpAdd);
    EXPECT_EQ(device->getRenderState(RenderState::CullMode), CullCounterClockwise);
    EXPECT_EQ(device->getSamplerState(0, SamplerState::MagFilter), FilterPoint);
    EXPECT_EQ(device->getSamplerState(0, SamplerState::AddressU), AddressWrap);
    EXPECT_EQ(device->getTextureStageState(0, StageState::ColorOp), OpModulate);
    EXPECT_EQ(device->getTextureStageState(0, StageState::ColorArg1), ArgTexture);
    EXPECT_EQ(device->getTextureStageState(0, StageState::AlphaOp), OpSelectArg1);
    const Viewport viewport = device->getViewport();
    EXPECT_EQ(viewport.width, 64);
    EXPECT_EQ(viewport.height, 64);

    // With the last argument true, the new device starts with ZEnable at 1.
    makeDevice(32, 32, Format::X8R8G8B8, true);
    EXPECT_EQ(device->getRenderState(RenderState::ZEnable), 1u);
}

TEST_F(GpuDevice, LitVerticesWithoutLightsComeOutBlack)
{
    // Forgetting to switch lighting off must show, as it would on the real thing.
    device->setRenderState(RenderState::CullMode, CullNone);
    device->setTextureStageState(0, StageState::ColorOp, OpSelectArg1);
    device->setTextureStageState(0, StageState::ColorArg1, ArgDiffuse);
    device->clear(ClearTarget, 0xFF808080, 1.0f);
    quad(0, 0, 8, 8, 0xFFFFFFFF);
    ASSERT_EQ(flush(), Result::Ok);
    // Index 65 is pixel (1,1); with lighting on and no lights the white vertices give black over
    // the grey clear.
    EXPECT_TRUE(near(readBackBuffer()[65], 0xFF000000, 0));
}

TEST_F(GpuDevice, ClearAndColorFillKeepToTheirAreas)
{
    device->clear(ClearTarget, 0xFF102030, 1.0f);
    ASSERT_EQ(device->setViewport({10, 20, 5, 6, 0, 1}), Result::Ok);
    // This clear reaches only the 5×6 viewport at (10,20): 30 white pixels.
    ASSERT_EQ(device->clear(ClearTarget, 0xFFFFFFFF, 1.0f), Result::Ok);
    Ref<Surface> back;
    ASSERT_EQ(device->getBackBuffer(back.out()), Result::Ok);
    const Rect fill{60, 60, 70, 70};  // runs off the surface: clipped
    // {60,60,70,70} is clipped to 60..63 on a 64-square surface: 4 × 4 = 16 green pixels.
    ASSERT_EQ(device->colorFill(back.get(), &fill, 0xFF00FF00), Result::Ok);
    // 60 + 10 = 70 passes the 64-wide target, so the viewport is refused.
    EXPECT_EQ(device->setViewport({60, 0, 10, 10, 0, 1}), Result::InvalidCall);
    // Clearing depth without a depth buffer is refused.
    EXPECT_EQ(device->clear(ClearZBuffer, 0, 1.0f), Result::InvalidCall);

    std::vector<uint32_t> pixels = read(back.get());
    int white = 0, green = 0;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const uint32_t p = pixels[static_cast<size_t>(y) * 64 + x];
            const bool inViewport = x >= 10 && x < 15 && y >= 20 && y < 26;
            const bool inFill = x >= 60 && y >= 60;
            white += p == 0xFFFFFFFF;
            green += p == 0xFF00FF00;
            if (!inViewport && !inFill) {
                // Outside the viewport and the fill, every pixel keeps the first clear colour.
                ASSERT_EQ(p, 0xFF102030u) << x << "," << y;
            }
        }
    }
    EXPECT_EQ(white, 30);
    EXPECT_EQ(green, 16);

    // Setting a render target resets the viewport to the whole target.
    Ref<Texture> target = renderTargetTexture(16, 8, Format::A8R8G8B8);
    Ref<Surface> surface;
    target->getSurfaceLevel(0, surface.out());
    // The 16×8 target replaces the viewport set earlier with its own full size.
    ASSERT_EQ(device->setRenderTarget(0, surface.get()), Result::Ok);
    EXPECT_EQ(device->getViewport().width, 16);
    EXPECT_EQ(device->getViewport().height, 8);
    Ref<Surface> current;
    ASSERT_EQ(device->getRenderTarget(0, current.out()), Result::Ok);
    EXPECT_EQ(current.get(), surface.get());
}

// A back buffer of the window's size is drawn in the window's own framebuffer, whose rows run
// bottom-up; one of another size is a texture. Both show the same picture the same way up.
TEST_F(GpuDevice, BackBuffersInTheWindowAndInATextureDrawAlike)
{
    // 64×64 matches the window and is drawn in its bottom-up framebuffer; 48×40 is drawn in a
    // texture.
    for (const auto& [width, height] : {std::pair{64, 64}, std::pair{48, 40}}) {
        SCOPED_TRACE(width);
        makeDevice(width, height);
        device->setRenderState(RenderState::Lighting, 0);
        device->setTextureStageState(0, StageState::ColorOp, OpSelectArg1);
        device->setTextureStageState(0, StageState::ColorArg1, ArgDiffuse);
        device->clear(ClearTarget, 0x00000000, 1.0f);
        // A red 8×4 quad at the origin: (7,3) is red and (7,4) black, and the bottom-left pixel
        // stays black, so neither path shows the picture flipped.
        quad(0, 0, 8, 4, 0xFFFF0000);
        ASSERT_EQ(flush(), Result::Ok);
        ASSERT_EQ(device->setViewport({10, 20, 6, 4, 0, 1}), Result::Ok);
        ASSERT_EQ(device->clear(ClearTarget, 0xFFFFFFFF, 1.0f), Result::Ok);
        // Projected for the 6×4 viewport, so the quad's coordinates are relative to its top left
        // at (10,20); the 3×1 blue quad covers (10..12,20).
        project(6, 4);
        quad(0, 0, 3, 1, 0xFF0000FF);
        ASSERT_EQ(flush(), Result::Ok);
        Ref<Surface> back;
        ASSERT_EQ(device->getBackBuffer(back.out()), Result::Ok);
        // Covers x 30..33 and y 2..4, so (33,5) is left black.
        const Rect fill{30, 2, 34, 5};
        ASSERT_EQ(device->colorFill(back.get(), &fill, 0xFF00FF00), Result::Ok);
        Ref<Surface> system;
        ASSERT_EQ(device->createOffscreenPlainSurface(2, 2, Format::X8R8G8B8, Pool::SystemMem, system.out()),
                  Result::Ok);
        LockedRect locked;
        ASSERT_EQ(system->lockRect(locked, nullptr, 0), Result::Ok);
        for (int i = 0; i < 4; ++i)
            static_cast<uint32_t*>(locked.bits)[i] = 0x00102030u + static_cast<uint32_t>(i);
        system->unlockRect();
        // The 2×2 source lands at (40,30) row by row: value 1 at (41,30), value 2 at (40,31).
        ASSERT_EQ(device->updateSurface(system.get(), nullptr, back.get(), 40, 30), Result::Ok);

        const std::vector<uint32_t> pixels = read(back.get());
        const auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y * width + x)]; };
        EXPECT_EQ(at(0, 0), 0xFFFF0000u);  // the top left, and alpha reads 1
        EXPECT_EQ(at(7, 3), 0xFFFF0000u);
        EXPECT_EQ(at(7, 4), 0xFF000000u);
        EXPECT_EQ(at(0, height - 1), 0xFF000000u);
        EXPECT_EQ(at(10, 20), 0xFF0000FFu);  // the viewport's own top left
        EXPECT_EQ(at(12, 20), 0xFF0000FFu);
        EXPECT_EQ(at(10, 21), 0xFFFFFFFFu);
        EXPECT_EQ(at(15, 23), 0xFFFFFFFFu);
        EXPECT_EQ(at(15, 24), 0xFF000000u);
        EXPECT_EQ(at(30, 2), 0xFF00FF00u);
        EXPECT_EQ(at(33, 4), 0xFF00FF00u);
        EXPECT_EQ(at(33, 5), 0xFF000000u);
        EXPECT_EQ(at(40, 30), 0xFF102030u);
        EXPECT_EQ(at(41, 30), 0xFF102031u);
        EXPECT_EQ(at(40, 31), 0xFF102032u);
        EXPECT_EQ(at(39, 30), 0xFF000000u);
        ASSERT_EQ(device->present(), Result::Ok);
    }
}

TEST_F(GpuDevice, SurfaceAndTextureUpdatesCarryPixels)
{
    Ref<Surface> system;
    ASSERT_EQ(device->createOffscreenPlainSurface(4, 4, Format::A8R8G8B8, Pool::SystemMem, system.out()), Result::Ok);
    LockedRect locked;
    ASSERT_EQ(system->lockRect(locked, nullptr, 0), Result::Ok);
    for (int i = 0; i < 16; ++i)
        static_cast<uint32_t*>(locked.bits)[i] = 0x80000000u | static_cast<uint32_t>(i);
    system->unlockRect();

    Ref<Texture> target = renderTargetTexture(8, 8, Format::A8R8G8B8);
    Ref<Surface> level;
    target->getSurfaceLevel(0, level.out());
    device->colorFill(level.get(), nullptr, 0);
    const Rect part{1, 1, 3, 3};
    // Source pixels (1,1)..(2,2) land at (5,6): source index 5 goes to (5,6) and index 10 to
    // (6,7); (5,5) keeps the zero fill.
    ASSERT_EQ(device->updateSurface(system.get(), &part, level.get(), 5, 6), Result::Ok);
    // The whole 4×4 at (6,6) would run to column 9 of an 8-wide target, so it is refused.
    EXPECT_EQ(device->updateSurface(system.get(), nullptr, level.get(), 6, 6), Result::InvalidCall);
    std::vector<uint32_t> pixels = read(level.get());
    EXPECT_EQ(pixels[6 * 8 + 5], 0x80000005u);
    EXPECT_EQ(pixels[7 * 8 + 6], 0x8000000Au);
    EXPECT_EQ(pixels[5 * 8 + 5], 0u);

    Ref<Texture> source;
    ASSERT_EQ(device->createTexture(8, 8, 1, 0, Format::A8R8G8B8, Pool::SystemMem, source.out()), Result::Ok);
    ASSERT_EQ(source->lockRect(0, locked, nullptr, 0), Result::Ok);
    std::memset(locked.bits, 0x7F, 8 * 8 * 4);
    source->unlockRect(0);
    // The system-memory texture's 0x7F bytes reach the default-pool target; index 63 is its last
    // pixel.
    ASSERT_EQ(device->updateTexture(source.get(), target.get()), Result::Ok);
    EXPECT_EQ(read(level.get())[63], 0x7F7F7F7Fu);
}

// A managed texture holds zeros until written, whether or not it was ever locked: drawn unwritten it
// leaves the target as it was (transparent black), drawn after a write it shows the write, and a
// second write between draws reaches the next draw; a mipmapped one draws from its written level.
TEST_F(GpuDevice, ManagedTexturesDrawZerosUntilWrittenAndEveryWriteAfter)
{
    engineStates();
    project(64, 64);
    device->setTextureStageState(0, StageState::ColorOp, OpModulate);
    device->setTextureStageState(0, StageState::ColorArg1, ArgTexture);
    device->setTextureStageState(0, StageState::AlphaArg1, ArgTexture);
    device->clear(ClearTarget, 0xFF405060, 1.0f);
    Ref<Texture> unwritten;
    ASSERT_EQ(device->createTexture(4, 4, 1, 0, Format::A8R8G8B8, Pool::Managed, unwritten.out()), Result::Ok);
    LockedRect locked;
    // Even locked read-only before any write, the last texel reads zero.
    ASSERT_EQ(unwritten->lockRect(0, locked, nullptr, LockReadOnly), Result::Ok);
    EXPECT_EQ(static_cast<uint32_t*>(locked.bits)[15], 0u);
    unwritten->unlockRect(0);
    device->setTexture(0, unwritten.get());
    quad(0, 0, 16, 16, 0xFFFFFFFF);
    ASSERT_EQ(flush(), Result::Ok);
    // The unwritten texture's transparent black leaves the pixel at the clear colour.
    EXPECT_TRUE(near(readBackBuffer()[8 * 64 + 8], 0xFF405060, 0));

    // Two writes in turn, each followed by a draw, so the second write must reach the second draw.
    for (const uint32_t colour : {0xFF00FF00u, 0xFFFF0000u}) {
        ASSERT_EQ(unwritten->lockRect(0, locked, nullptr, 0), Result::Ok);
        for (int i = 0; i < 16; ++i)
            static_cast<uint32_t*>(locked.bits)[i] = colour;
        unwritten->unlockRect(0);
        device->setTexture(0, unwritten.get());
        quad(0, 0, 16, 16, 0xFFFFFFFF);
        ASSERT_EQ(flush(), Result::Ok);
        EXPECT_TRUE(near(readBackBuffer()[8 * 64 + 8], colour, 0)) << std::hex << colour;
    }

    Ref<Texture> mipmapped;
    ASSERT_EQ(device->createTexture(4, 4, 3, 0, Format::A8R8G8B8, Pool::Managed, mipmapped.out()), Result::Ok);
    for (int level = 0; level < 3; ++level) {
        ASSERT_EQ(mipmapped->lockRect(level, locked, nullptr, 0), Result::Ok);
        // Level sides are 4, 2 and 1.
        const int side = 4 >> level;
        for (int i = 0; i < side * side; ++i)
            static_cast<uint32_t*>(locked.bits)[i] = 0xFF0000FF;
        mipmapped->unlockRect(level);
    }
    device->setTexture(0, mipmapped.get());
    quad(20, 20, 16, 16, 0xFFFFFFFF);
    ASSERT_EQ(flush(), Result::Ok);
    EXPECT_TRUE(near(readBackBuffer()[28 * 64 + 28], 0xFF0000FF, 0));
}

// Once drawn, a managed texture's pixels live only in GL: a lock reads them back, a write to part
// of it reaches the next draw beside the untouched rest, an eviction loses nothing, and a cursor
// can still be made from it.
TEST_F(GpuDevice, ManagedTexturesReadTheirPicturesBackFromGlOnceUploaded)
{
    engineStates();
    project(64, 64);
    device->setTextureStageState(0, StageState::ColorOp, OpModulate);
    device->setTextureStageState(0, StageState::ColorArg1, ArgTexture);
    device->setTextureStageState(0, StageState::AlphaArg1, ArgTexture);
    device->clear(ClearTarget, 0xFF000000, 1.0f);
    Ref<Texture> picture;
    ASSERT_EQ(device->createTexture(4, 4, 1, 0, Format::A8R8G8B8, Pool::Managed, picture.out()), Result::Ok);
    LockedRect locked;
    ASSERT_EQ(picture->lockRect(0, locked, nullptr, 0), Result::Ok);
    for (int i = 0; i < 16; ++i)
        static_cast<uint32_t*>(locked.bits)[i] = 0xFF102030u + static_cast<uint32_t>(i);
    picture->unlockRect(0);
    device->setTexture(0, picture.get());
    quad(0, 0, 16, 16, 0xFFFFFFFF);
    ASSERT_EQ(flush(), Result::Ok);

    // After the draw the read-only lock still returns every texel written before it.
    ASSERT_EQ(picture->lockRect(0, locked, nullptr, LockReadOnly), Result::Ok);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(static_cast<uint32_t*>(locked.bits)[i], 0xFF102030u + static_cast<uint32_t>(i)) << i;
    picture->unlockRect(0);

    // The right half turns green; the left half keeps its pixels.
    const Rect right{2, 0, 4, 4};
    ASSERT_EQ(picture->lockRect(0, locked, &right, 0), Result::Ok);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 2; ++x)
            static_cast<uint32_t*>(locked.bits)[y * locked.pitch / 4 + x] = 0xFF00FF00u;
    picture->unlockRect(0);
    device->evictManagedResources();
    device->setTexture(0, picture.get());
    quad(0, 0, 16, 16, 0xFFFFFFFF);
    ASSERT_EQ(flush(), Result::Ok);
    const std::vector<uint32_t> shown = readBackBuffer();
    // Pixel (1,1) of the 16-pixel quad samples texel (0,0), the untouched 0xFF102030.
    EXPECT_TRUE(near(shown[1 * 64 + 1], 0xFF102030u, 0)) << std::hex << shown[1 * 64 + 1];
    // Pixel (13,13) samples texel (3,3), in the green right half.
    EXPECT_TRUE(near(shown[13 * 64 + 13], 0xFF00FF00u, 0)) << std::hex << shown[13 * 64 + 13];
    device->evictManagedResources();
    device->setTexture(0, picture.get());
    quad(20, 0, 16, 16, 0xFFFFFFFF);
    ASSERT_EQ(flush(), Result::Ok);
    // The quad now starts at x 20, so pixel 33 samples texel column (33 - 20) / 4 = 3, still green
    // after a second eviction.
    EXPECT_TRUE(near(readBackBuffer()[13 * 64 + 33], 0xFF00FF00u, 0));

    // A picture of a megabyte and more starts zero as well, and comes back once drawn.
    Ref<Texture> large;
    // 512 × 512 × 4 bytes = 1 MiB.
    ASSERT_EQ(device->createTexture(512, 512, 1, 0, Format::A8R8G8B8, Pool::Managed, large.out()), Result::Ok);
    ASSERT_EQ(large->lockRect(0, locked, nullptr, 0), Result::Ok);
    auto* bits = static_cast<uint32_t*>(locked.bits);
    EXPECT_EQ(bits[0], 0u);
    EXPECT_EQ(bits[512 * 512 - 1], 0u);
    bits[512 * 512 - 1] = 0xFF123456u;
    large->unlockRect(0);
    device->setTexture(0, large.get());
    quad(40, 40, 16, 16, 0xFFFFFFFF);
    ASSERT_EQ(flush(), Result::Ok);
    ASSERT_EQ(large->lockRect(0, locked, nullptr, LockReadOnly), Result::Ok);
    EXPECT_EQ(static_cast<uint32_t*>(locked.bits)[512 * 512 - 1], 0xFF123456u);
    // The texel beside the one written is still zero after the draw.
    EXPECT_EQ(static_cast<uint32_t*>(locked.bits)[512 * 512 - 2], 0u);
    large->unlockRect(0);

    Ref<Surface> surface;
    ASSERT_EQ(picture->getSurfaceLevel(0, surface.out()), Result::Ok);
    ASSERT_EQ(device->setCursorProperties(1, 1, surface.get()), Result::Ok);
    const CursorInfo cursor = device->cursor();
    ASSERT_EQ(cursor.pixels.size(), 16u);
    EXPECT_EQ(cursor.pixels[0], 0xFF102030u);
    // The cursor shows texel (0,0) unchanged and texel (3,0) from the green right half.
    EXPECT_EQ(cursor.pixels[3], 0xFF00FF00u);
}

TEST_F(GpuDevice, IndicesOutsideTheBufferOrDeclaredRangeAreRefused)
{
    quad(0, 0, 8, 8, 0xFFFFFFFF);
    ASSERT_EQ(flush(), Result::Ok);
    const uint64_t draws = device->counters().draws;
    // Indices 0..3 are written: declaring vertices 0..2 leaves index 3 outside.
    EXPECT_EQ(device->drawIndexedPrimitive(PrimitiveType::TriangleList, 0, 0, 3, 0, 2), Result::InvalidCall);
    // A range starting at vertex 1 leaves index 0 outside.
    EXPECT_EQ(device->drawIndexedPrimitive(PrimitiveType::TriangleList, 0, 1, 3, 0, 2), Result::InvalidCall);
    // More indices than the buffer holds; a base past the vertex buffer; a range past it.
    EXPECT_EQ(device->drawIndexedPrimitive(PrimitiveType::TriangleList, 0, 0, 4, 5990, 4), Result::InvalidCall);
    // Base 3998 plus indices up to 3 passes the 4000-vertex buffer.
    EXPECT_EQ(device->drawIndexedPrimitive(PrimitiveType::TriangleList, 3998, 0, 4, 0, 2), Result::InvalidCall);
    // One triangle from vertex 3998 needs vertices up to 4000, one past the buffer.
    EXPECT_EQ(device->drawPrimitive(PrimitiveType::TriangleList, 3998, 1), Result::InvalidCall);
    void* data = nullptr;
    indices->lock(0, 2, data, 0);
    static_cast<uint16_t*>(data)[0] = 0xFFFF;
    indices->unlock();
    // Index 0xFFFF points far outside the declared range and the buffer.
    EXPECT_EQ(device->drawIndexedPrimitive(PrimitiveType::TriangleList, 0, 0, 4, 0, 2), Result::InvalidCall);
    // None of the refused calls counted a draw.
    EXPECT_EQ(device->counters().draws, draws);
}

TEST_F(GpuDevice, BackBufferKeepsItsContentAcrossPresents)
{
    engineStates();
    device->clear(ClearTarget, 0xFF000080, 1.0f);
    quad(4, 4, 8, 8, 0xFFFF0000);
    ASSERT_EQ(flush(), Result::Ok);
    ASSERT_EQ(device->present(), Result::Ok);
    quad(20, 4, 8, 8, 0xFF00FF00);
    ASSERT_EQ(flush(), Result::Ok);
    // The first red quad survives the second present, so presenting does not discard the back
    // buffer.
    ASSERT_EQ(device->present(), Result::Ok);
    const std::vector<uint32_t> pixels = readBackBuffer();
    EXPECT_EQ(pixels[6 * 64 + 6], 0xFFFF0000u);
    EXPECT_EQ(pixels[6 * 64 + 22], 0xFF00FF00u);
    EXPECT_EQ(pixels[40 * 64 + 40], 0xFF000080u);
    // What was presented reached the window, top row first.
    std::vector<uint32_t> shown;
    int width = 0, height = 0;
    ASSERT_TRUE(device->readWindow(shown, width, height));
    ASSERT_EQ(width, 64);
    // Alpha is forced to 0xFF before comparing, so only the colour channels of the window are
    // checked.
    EXPECT_TRUE(near(shown[6 * 64 + 6] | 0xFF000000u, 0xFFFF0000, 0));
    EXPECT_TRUE(near(shown[6 * 64 + 22] | 0xFF000000u, 0xFF00FF00, 0));
    EXPECT_EQ(device->counters().presents, 2u);
}

TEST_F(GpuDevice, LostDeviceResetsOnlyWhenDefaultObjectsAreGone)
{
    engineStates();
    Ref<Texture> managed = texture(2, 2, {0xFF112233, 0xFF112233, 0xFF112233, 0xFF112233});
    Ref<Surface> system;
    ASSERT_EQ(device->createOffscreenPlainSurface(2, 2, Format::A8R8G8B8, Pool::SystemMem, system.out()), Result::Ok);
    LockedRect locked;
    system->lockRect(locked, nullptr, 0);
    static_cast<uint32_t*>(locked.bits)[0] = 0xCAFEBABE;
    system->unlockRect();

    device->injectDeviceLoss(2);
    EXPECT_EQ(device->testCooperativeLevel(), Result::DeviceLost);
    EXPECT_EQ(device->present(), Result::DeviceLost);
    EXPECT_EQ(device->reset(device->presentParameters()), Result::DeviceLost);
    EXPECT_EQ(device->testCooperativeLevel(), Result::DeviceLost);
    // present and reset both answer DeviceLost, and testCooperativeLevel turns from DeviceLost to
    // DeviceNotReset only on its second call here.
    EXPECT_EQ(device->testCooperativeLevel(), Result::DeviceNotReset);
    // Drawing while lost succeeds and does nothing.
    device->setTexture(0, managed.get());
    quad(0, 0, 8, 8, 0xFFFFFFFF);
    EXPECT_EQ(flush(), Result::Ok);
    // The present made while lost was not counted.
    EXPECT_EQ(device->counters().presents, 0u);

    // Default-pool buffers and back-buffer references block the reset.
    EXPECT_EQ(device->reset(device->presentParameters()), Result::InvalidCall);
    vertices.reset();
    indices.reset();
    Ref<Surface> back;
    device->getBackBuffer(back.out());
    // The back-buffer reference alone still blocks the reset, and the device stays not-reset.
    EXPECT_EQ(device->reset(device->presentParameters()), Result::InvalidCall);
    EXPECT_EQ(device->testCooperativeLevel(), Result::DeviceNotReset);
    back.reset();
    device->setRenderState(RenderState::SrcBlend, BlendZero);
    PresentParameters bigger = device->presentParameters();
    bigger.backBufferWidth = 48;
    ASSERT_EQ(device->reset(bigger), Result::Ok);
    EXPECT_EQ(device->testCooperativeLevel(), Result::Ok);
    // The reset puts SrcBlend back to its default BlendOne.
    EXPECT_EQ(device->getRenderState(RenderState::SrcBlend), BlendOne);
    EXPECT_EQ(device->getViewport().width, 48);

    // Managed and system-memory content came through.
    ASSERT_EQ(system->lockRect(locked, nullptr, LockReadOnly), Result::Ok);
    EXPECT_EQ(static_cast<uint32_t*>(locked.bits)[0], 0xCAFEBABEu);
    system->unlockRect();
    // Default-pool buffers do not survive the reset and are made again: 4000 vertices of 24 bytes
    // and 6000 16-bit indices.
    ASSERT_EQ(device->createVertexBuffer(4000 * 24, UsageDynamic, Pool::Default, vertices.out()), Result::Ok);
    ASSERT_EQ(device->createIndexBuffer(6000 * 2, UsageDynamic, Pool::Default, indices.out()), Result::Ok);
    device->setStreamSource(vertices.get(), 0, 24);
    device->setIndices(indices.get());
    project(48, 64);
    engineStates();
    device->setTexture(0, managed.get());
    quad(0, 0, 8, 8, 0xFFFFFFFF);
    ASSERT_EQ(flush(), Result::Ok);
    std::vector<uint32_t> pixels = readBackBuffer();
    EXPECT_EQ(pixels.size(), 48u * 64u);
    // With 48-pixel rows, index 48 + 1 is pixel (1,1).
    EXPECT_TRUE(near(pixels[48 + 1], 0xFF112233, 0));
}

TEST_F(GpuDevice, InjectedFaultsFailTheirCallsTheGivenNumberOfTimes)
{
    Ref<Texture> texture;
    // Count 2: the next two managed creations fail and the third succeeds.
    device->injectFault(FaultOp::CreateManagedTexture, 2);
    EXPECT_EQ(device->createTexture(4, 4, 1, 0, Format::A8R8G8B8, Pool::Managed, texture.out()), Result::Failed);
    EXPECT_EQ(device->createTexture(4, 4, 1, 0, Format::A8R8G8B8, Pool::Managed, texture.out()), Result::Failed);
    ASSERT_EQ(device->createTexture(4, 4, 1, 0, Format::A8R8G8B8, Pool::Managed, texture.out()), Result::Ok);

    device->injectOutOfVideoMemory(1);
    Ref<Texture> target;
    EXPECT_EQ(device->createTexture(4, 4, 1, UsageRenderTarget, Format::A8R8G8B8, Pool::Default, target.out()),
              Result::OutOfVideoMemory);
    // The failed creation leaves the target null, and only that one call fails.
    EXPECT_FALSE(target);
    EXPECT_EQ(device->createTexture(4, 4, 1, UsageRenderTarget, Format::A8R8G8B8, Pool::Default, target.out()),
              Result::Ok);

    LockedRect locked;
    device->injectFault(FaultOp::LockTexture, 1);
    EXPECT_EQ(texture->lockRect(0, locked, nullptr, 0), Result::Failed);
    EXPECT_EQ(texture->lockRect(0, locked, nullptr, 0), Result::Ok);
    // The lock that just succeeded is still held, so a second lock is refused.
    EXPECT_EQ(texture->lockRect(0, locked, nullptr, 0), Result::InvalidCall);  // already locked
    device->injectFault(FaultOp::UnlockTexture, 1);
    EXPECT_EQ(texture->unlockRect(0), Result::Failed);

    void* data = nullptr;
    device->injectFault(FaultOp::LockBuffer, 1);
    // The failed lock leaves data null.
    EXPECT_EQ(vertices->lock(0, 0, data, LockDiscard), Result::Failed);
    EXPECT_EQ(data, nullptr);

    // Count -1 fails every call until count 0 turns the fault off.
    device->injectFault(FaultOp::Clear, -1);
    EXPECT_EQ(device->clear(ClearTarget, 0, 1.0f), Result::Failed);
    EXPECT_EQ(device->clear(ClearTarget, 0, 1.0f), Result::Failed);
    device->injectFault(FaultOp::Clear, 0);
    EXPECT_EQ(device->clear(ClearTarget, 0, 1.0f), Result::Ok);
}

TEST_F(GpuDevice, CountersSeeWhatReachesTheDevice)
{
    Counters& counters = device->counters();
    counters = {};
    Ref<Texture> tex = texture(1, 1, {0xFFFFFFFF});
    device->setRenderState(RenderState::AlphaBlendEnable, 1);
    device->setSamplerState(0, SamplerState::MinFilter, FilterLinear);
    device->setTextureStageState(0, StageState::ColorOp, OpModulate);
    device->setTexture(0, tex.get());
    Ref<Surface> back;
    device->getBackBuffer(back.out());
    device->setRenderTarget(0, back.get());
    quad(0, 0, 4, 4, 0xFFFFFFFF);
    quad(8, 0, 4, 4, 0xFFFFFFFF);
    ASSERT_EQ(flush(), Result::Ok);  // one batch, one draw
    device->present();
    // Three state changes: one render state, one sampler state and one stage state.
    EXPECT_EQ(counters.stateChanges, 3u);
    EXPECT_EQ(counters.textureBinds, 1u);
    EXPECT_EQ(counters.renderTargetSwitches, 1u);
    // Both quads go out in one flush, so one draw.
    EXPECT_EQ(counters.draws, 1u);
    EXPECT_EQ(counters.presents, 1u);
}

TEST_F(GpuDevice, CursorComesFromA32BitImageWithItsHotSpot)
{
    Ref<Surface> image;
    ASSERT_EQ(device->createOffscreenPlainSurface(8, 8, Format::A8R8G8B8, Pool::SystemMem, image.out()), Result::Ok);
    LockedRect locked;
    image->lockRect(locked, nullptr, 0);
    // Index 9 is pixel (1,1) of the 8-wide image.
    static_cast<uint32_t*>(locked.bits)[9] = 0xFFFF0000;
    image->unlockRect();
    // A hot spot x of 8 is not inside the 8-wide image, so it is refused.
    EXPECT_EQ(device->setCursorProperties(8, 0, image.get()), Result::InvalidCall);
    ASSERT_EQ(device->setCursorProperties(1, 2, image.get()), Result::Ok);
    // showCursor answers the previous state: hidden here, shown at the later call.
    EXPECT_FALSE(device->showCursor(true));
    const CursorInfo cursor = device->cursor();
    EXPECT_TRUE(cursor.shown);
    EXPECT_EQ(cursor.hotX, 1);
    EXPECT_EQ(cursor.hotY, 2);
    ASSERT_EQ(cursor.pixels.size(), 64u);
    EXPECT_EQ(cursor.pixels[9], 0xFFFF0000u);
    EXPECT_TRUE(device->showCursor(false));
}

// Picture-sized pixel buffers start zeroed and writable, whatever their size against the 2 MiB blocks
// they are mapped in: just over the size that maps them, a little under a whole number of blocks
// (rounded up), exactly such a number, and one byte more than it.
TEST(GpuPixelBuffers, LargeBuffersStartZeroedOnBlockBoundariesAndTakeEveryWrite)
{
    // 3960000 is a little under two 2 MiB blocks (4194304 bytes), 4 MiB is exactly two, and 12 MiB
    // + 4 is one byte... four bytes past six.
    for (const size_t bytes : {size_t(1) << 20, size_t(3960000), size_t(4) << 20, (size_t(12) << 20) + 4}) {
        SCOPED_TRACE(bytes);
        ZeroedAllocator<uint32_t> allocator;
        const size_t count = bytes / sizeof(uint32_t);
        uint32_t* pixels = allocator.allocate(count);
        ASSERT_NE(pixels, nullptr);
        // Every allocation starts on a 2 MiB boundary.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(pixels) % (size_t(2) << 20), 0u);
        size_t nonZero = 0;
        for (size_t i = 0; i < count; ++i)
            nonZero += pixels[i] != 0;
        EXPECT_EQ(nonZero, 0u);
        std::memset(pixels, 0xAB, count * sizeof(uint32_t));
        // The memset reaches the last element, so the whole rounded-up range is writable.
        EXPECT_EQ(pixels[count - 1], 0xABABABABu);
        allocator.deallocate(pixels, count);
    }
}

} // namespace
} // namespace NX2::gpu::test
