/*
 * Exercises the renderer's shared behaviour through RecordingRenderer and its in-memory device
 * objects: error texts, the name registry of device objects and its dead entries, image data that
 * outlives its renderer, purging of objects unused for more than 500 ms, fitting texture sizes to
 * power-of-two and square limits, window messages and render targets, the vertex cap, buffer
 * locking rules, and clearing and creating images. Each test builds its own renderer, so registry
 * and timing state never carry over.
 */
#include "support/RecordingRenderer.h"

#include "engine/app/Message.h"
#include "engine/resources/Image.h"
#include "engine/resources/ImageFrame.h"

#include <gtest/gtest.h>

using namespace NX2;
using NX2::testing::MemoryImageData;
using NX2::testing::MemoryTarget;
using NX2::testing::RecordingRenderer;

TEST(Renderer, DescribesDeviceErrors)
{
    EXPECT_EQ(Renderer::describeDeviceError(0), "None.");
    // Codes without a text of their own, 1 and 15 here, fall back to the unknown text.
    EXPECT_EQ(Renderer::describeDeviceError(1), "Unknown error.");
    EXPECT_EQ(Renderer::describeDeviceError(15), "Unknown error.");
    EXPECT_EQ(Renderer::describeDeviceError(3), "No window handle.");
    EXPECT_EQ(Renderer::describeDeviceError(10), "No adapter supports the minimum required texture size (1024x1024).");
}

TEST(Renderer, RegistryIgnoresDeadEntries)
{
    RecordingRenderer renderer;
    auto kept = renderer.createImageData("gfx/a.png", 1, 4, 4, false, true);
    auto gone = renderer.createImageData("gfx/b.png", 1, 4, 4, false, true);
    // Data created with the last argument true is found by its name.
    EXPECT_EQ(renderer.findDeviceObject("gfx/b.png"), gone);
    // The destructor unregisters the object itself.
    gone.reset();
    EXPECT_EQ(renderer.findDeviceObject("gfx/b.png"), nullptr);
    EXPECT_EQ(renderer.registrySize(), 1u);

    // An entry whose object died without unregistering stays until the next unregister.
    auto orphan = renderer.createImageData("gfx/c.png", 1, 4, 4, false, false);
    // orphan was created unregistered, so it is added by hand; the gfx/d.png object has no other
    // owner and dies at once, leaving a dead entry that lookups skip but registrySize still
    // counts.
    renderer.registerDeviceObject(orphan);
    renderer.registerDeviceObject(std::make_shared<MemoryImageData>(nullptr, "gfx/d.png", 1, 1, 1, 1));
    EXPECT_EQ(renderer.registrySize(), 3u);
    EXPECT_EQ(renderer.findDeviceObject("gfx/d.png"), nullptr);
    // Unregistering orphan also sweeps out the dead gfx/d.png entry, leaving only gfx/a.png.
    renderer.unregisterDeviceObject(orphan.get());
    EXPECT_EQ(renderer.registrySize(), 1u);
    EXPECT_EQ(renderer.findDeviceObject("gfx/a.png"), kept);
    // Lookup needs the whole name; a prefix finds nothing.
    EXPECT_EQ(renderer.findDeviceObject("gfx/a.pn"), nullptr);
}

// A cursor kept by the window or an image a script still holds can outlive the renderer.
TEST(Renderer, ImageDataOutlivingItsRendererForgetsIt)
{
    auto renderer = std::make_unique<RecordingRenderer>();
    std::shared_ptr<ImageData> registered = renderer->createImageData("kept", 1, 4, 4, false, true);
    std::shared_ptr<ImageData> loose = renderer->createImageData("loose", 1, 4, 4, false, false);
    EXPECT_EQ(registered->getRenderer(), renderer.get());
    RecordingRenderer other;
    EXPECT_TRUE(registered->isOfRenderer(renderer.get()));
    EXPECT_FALSE(registered->isOfRenderer(&other));
    EXPECT_FALSE(registered->isOfRenderer(nullptr));
    // Destroying the renderer clears the back-reference of each of its images, registered or
    // loose.
    renderer.reset();
    EXPECT_FALSE(registered->isOfRenderer(&other));

    EXPECT_EQ(registered->getRenderer(), nullptr);
    EXPECT_EQ(loose->getRenderer(), nullptr);
    // Still usable as plain pixels, and dying no longer reaches the gone renderer.
    EXPECT_TRUE(registered->clear());
    registered.reset();
    loose.reset();
}

TEST(Renderer, PurgeStaleSparesRecentlyBoundObjects)
{
    RecordingRenderer renderer;
    auto old = std::static_pointer_cast<MemoryImageData>(renderer.createImageData("old", 1, 4, 4, false, true));
    auto bound = std::static_pointer_cast<MemoryImageData>(renderer.createImageData("bound", 1, 4, 4, false, true));
    // At 499 neither object is stale; at 1000 both lose their device data.
    renderer.purgeStale(499);   // nothing is older than 500 ms yet
    EXPECT_EQ(old->deviceLostCount, 0);

    renderer.purgeStale(1000);
    EXPECT_EQ(old->deviceLostCount, 1);
    EXPECT_EQ(bound->deviceLostCount, 1);
    renderer.setTexture(bound);   // stamped with 1000
    EXPECT_EQ(bound->getLastUsed(), 1000u);
    // bound, stamped at 1000, is exactly 500 old at 1500 and kept, but lost at 1501, so only ages
    // above 500 are purged.
    renderer.purgeStale(1500);
    EXPECT_EQ(bound->deviceLostCount, 1);
    EXPECT_EQ(old->deviceLostCount, 2);
    renderer.purgeStale(1501);
    EXPECT_EQ(bound->deviceLostCount, 2);
}

TEST(Renderer, FitsTextureSizes)
{
    struct Case {
        bool powerOfTwo, square;
        int32_t w, h, expectedW, expectedH;
    };
    // 300 × 70 becomes 512 × 128 under power of two, 512 × 512 when also square, and 300 × 300
    // when square alone; 0 × 0 becomes 1 × 1 and 1 × 2 is already a power of two.
    const Case cases[] = {
        {true, true, 300, 70, 512, 512},  {true, false, 300, 70, 512, 128}, {false, true, 300, 70, 300, 300},
        {false, false, 300, 70, 300, 70}, {true, false, 0, 0, 1, 1},        {true, false, 1, 2, 1, 2},
    };
    for (const Case& c : cases) {
        RecordingRenderer renderer;
        renderer.setTextureLimits(c.powerOfTwo, c.square, 4096, 2048);
        int32_t w = c.w, h = c.h;
        renderer.fitTextureSize(w, h);
        EXPECT_EQ(w, c.expectedW) << c.w << "x" << c.h << " pow2 " << c.powerOfTwo << " square " << c.square;
        EXPECT_EQ(h, c.expectedH) << c.w << "x" << c.h << " pow2 " << c.powerOfTwo << " square " << c.square;
    }
    RecordingRenderer renderer;
    renderer.setTextureLimits(false, false, 4096, 2048);
    // Under limits 4096 and 2048, 4096 × 2048 fits while 4096 × 4096 and a width of 4097 do not.
    EXPECT_FALSE(renderer.isTextureSizeSupported(4096, 4096));
    EXPECT_TRUE(renderer.isTextureSizeSupported(4096, 2048));
    EXPECT_FALSE(renderer.isTextureSizeSupported(4097, 16));
}

TEST(Renderer, WindowMessagesAndTargets)
{
    RecordingRenderer renderer;
    renderer.init();
    renderer.onMessage(Message(MSG_MINIMIZED));   // windowed: the device stays
    // Neither minimising a windowed device nor an unhandled message number resets it; a resize
    // does, once.
    renderer.onMessage(Message(530));
    EXPECT_EQ(renderer.resets, 0);
    renderer.onMessage(Message(MSG_RESIZED));
    EXPECT_EQ(renderer.resets, 1);

    // The back buffer applies the transform once without a view-size change, while an image target
    // records its 64 × 32 size.
    renderer.setRenderTarget(renderer.getBackBufferTarget());
    EXPECT_EQ(renderer.transformsApplied, 1);
    EXPECT_TRUE(renderer.viewSizes.empty());
    auto image = std::make_shared<MemoryTarget>(&renderer, 64, 32);
    renderer.setRenderTarget(image);
    ASSERT_EQ(renderer.viewSizes.size(), 1u);
    EXPECT_EQ(renderer.viewSizes[0], std::make_pair(64.0f, 32.0f));

    EXPECT_TRUE(renderer.getGraphics());
    // Without a back buffer no graphics context is given out.
    renderer.setBackBuffer(nullptr);
    EXPECT_FALSE(renderer.getGraphics());
}

TEST(Renderer, VertexCountIsCappedForSixteenBitIndices)
{
    RecordingRenderer renderer;
    EXPECT_EQ(renderer.getVertexCount(), 40000);
    // A request above MAX_VERTICES is cut down to it, while 500 is kept as asked.
    renderer.setVertexCount(100000);
    EXPECT_EQ(renderer.getVertexCount(), Renderer::MAX_VERTICES);
    renderer.setVertexCount(500);
    EXPECT_EQ(renderer.getVertexCount(), 500);
}

TEST(DeviceBuffer, LockingRules)
{
    {
        NX2::testing::MemoryVertexBuffer buffer(100);
        EXPECT_EQ(buffer.getData(), nullptr);
        // A lock with no access flags fails.
        EXPECT_FALSE(buffer.lock(0));
        buffer.setPosition(40);
        ASSERT_TRUE(buffer.lock(Lockable::LOCK_READ | Lockable::LOCK_WRITE));
        EXPECT_EQ(buffer.getPosition(), 40);   // read+write keeps
        EXPECT_TRUE(buffer.lock(Lockable::LOCK_WRITE));
        EXPECT_EQ(buffer.mapCount, 1);        // nested: locked once
        EXPECT_NE(buffer.getData(), nullptr);
        EXPECT_TRUE(buffer.unlock());
        EXPECT_EQ(buffer.unmapCount, 0);
        EXPECT_TRUE(buffer.unlock());
        EXPECT_EQ(buffer.unmapCount, 1);
        EXPECT_EQ(buffer.getData(), nullptr);

        ASSERT_TRUE(buffer.lock(Lockable::LOCK_WRITE | Lockable::LOCK_DISCARD));
        EXPECT_EQ(buffer.getPosition(), 0);   // a discarding lock starts over
        buffer.unlock();
        ASSERT_TRUE(buffer.lock(Lockable::LOCK_READ));
        // A write lock inside a read lock is refused, while another read lock nests, making the
        // count 2.
        EXPECT_FALSE(buffer.lock(Lockable::LOCK_WRITE));   // no write inside a read lock
        EXPECT_TRUE(buffer.lock(Lockable::LOCK_READ));
        EXPECT_EQ(buffer.getLockCount(), 2);
        // Destroyed while locked: the destructor unlocks.
    }
    NX2::testing::MemoryVertexBuffer released(10);
    released.release();
    // After release no lock succeeds.
    EXPECT_FALSE(released.lock(Lockable::LOCK_WRITE));
}

TEST(DeviceBuffer, DestroyingALockedBufferUnlocksIt)
{
    int unmaps = 0;
    {
        struct Counting : NX2::testing::MemoryVertexBuffer {
            explicit Counting(int* counter) : MemoryVertexBuffer(4), counter(counter) {}
            // Unlocking from this destructor keeps the overridden unmap the one called; two nested
            // locks still unmap once.
            ~Counting() override { unlockForDestruction(); }
            bool unmap() override
            {
                ++*counter;
                return true;
            }
            int* counter;
        } buffer(&unmaps);
        buffer.lock(Lockable::LOCK_WRITE);
        buffer.lock(Lockable::LOCK_WRITE);
    }
    EXPECT_EQ(unmaps, 1);
}

TEST(ImageData, ClearFillsOneColumnAndRowBeyondTheContent)
{
    // 100 × 50 content in a 128 × 64 buffer: clear fills transparent white through column 100 and
    // row 50, and the pixels beyond keep their earlier value.
    MemoryImageData image(nullptr, "x", 100, 50, 128, 64);
    ASSERT_TRUE(image.clear());
    EXPECT_EQ(image.pixels[0], 0x00FFFFFFu);
    EXPECT_EQ(image.pixels[100], 0x00FFFFFFu);           // the extra column
    EXPECT_EQ(image.pixels[101], 0xDEADBEEFu);
    EXPECT_EQ(image.pixels[50 * 128 + 100], 0x00FFFFFFu);  // the extra row
    EXPECT_EQ(image.pixels[51 * 128], 0xDEADBEEFu);
    EXPECT_FALSE(image.isLocked());

    MemoryImageData exact(nullptr, "y", 4, 4, 4, 4);
    ASSERT_TRUE(exact.clear());
    for (uint32_t pixel : exact.pixels)
        EXPECT_EQ(pixel, 0x00FFFFFFu);
}

TEST(Renderer, CreateImageWrapsNewRegisteredDataInOneFrame)
{
    RecordingRenderer renderer;
    // The new data is registered under the image's name and wrapped in one frame of the requested
    // 30 × 20 size.
    auto image = renderer.createImage("Painter background", 1, 30, 20);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->getFrameCount(), 1);
    auto frame = image->getFirstFrame();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->width, 30);
    EXPECT_EQ(frame->height, 20);
    EXPECT_NE(renderer.findDeviceObject("Painter background"), nullptr);
}
