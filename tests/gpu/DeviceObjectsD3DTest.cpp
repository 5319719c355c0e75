/*
 * Exercises the D3D9 path's device objects, all built on the GPU test fixture's device and a
 * recording renderer. Image buffers pair a render-target texture with a system-memory surface: a
 * test draws into the target with clear, calls endDraw to copy the content down, then drops the
 * surface by a device loss or a purge and checks that getTexture rebuilds it from the copy.
 * Managed images, shared vertex and index buffers and their creation helper are checked for lock
 * behaviour, double release and refusal when lost or out of video memory.
 */
#include "GpuFixture.h"

#include "engine/render/d3d9/DeviceObjectsD3D.h"
#include "support/RecordingRenderer.h"

using namespace NX2;
using namespace NX2::gpu;
using NX2::gpu::test::GpuTest;

namespace {

// Each test gets a fresh device from GpuTest; the recording renderer lives as long as the fixture
// and is emptied in TearDown.
class DeviceObjects : public GpuTest {
protected:
    // A render-target image of w × h with its system-memory copy, as the device renderer makes one.
    std::shared_ptr<ImageDataBufferD3D> makeBuffer(int w, int h)
    {
        Ref<Texture> rt = renderTargetTexture(w, h, Format::A8R8G8B8);
        Ref<Surface> level;
        EXPECT_EQ(rt->getSurfaceLevel(0, level.out()), Result::Ok);
        Surface* system = nullptr;
        // The system-memory surface must match the target's size and format, since it holds the
        // copy that a lost or purged target is rebuilt from.
        EXPECT_EQ(device->createOffscreenPlainSurface(w, h, Format::A8R8G8B8, Pool::SystemMem, system), Result::Ok);
        // Returned as a shared_ptr because registerDeviceObject takes one.
        return std::make_shared<ImageDataBufferD3D>(&renderer, device.get(), "target", level.get(), rt.get(), system,
                                                    w, h, w, h, Format::A8R8G8B8);
    }

    void TearDown() override
    {
        // The renderer's objects are released before the base class's TearDown runs.
        renderer.releaseAll();
        GpuTest::TearDown();
    }

    NX2::testing::RecordingRenderer renderer;
};

} // namespace

TEST_F(DeviceObjects, RenderTargetImageSurvivesALostDevice)
{
    auto buffer = makeBuffer(16, 16);
    ASSERT_TRUE(buffer->prepare());
    ASSERT_EQ(device->setRenderTarget(0, buffer->getSurface()), Result::Ok);
    ASSERT_EQ(device->clear(ClearTarget, 0xFF00FF00u, 0.0f), Result::Ok);
    // Without endDraw the copy would not hold the green clear, and the rebuild below would not
    // show it.
    buffer->endDraw();   // the drawn content goes to system memory

    buffer->onDeviceLost();
    EXPECT_EQ(buffer->getSurface(), nullptr);
    ASSERT_NE(buffer->getTexture(), nullptr);   // rebuilt from the copy
    ASSERT_NE(buffer->getSurface(), nullptr);
    // Index 5 * 16 + 5 = 85 is pixel (5,5) of the 16-wide target.
    EXPECT_TRUE(test::near(read(buffer->getSurface())[5 * 16 + 5], 0xFF00FF00u));

    // Reading and writing keeps the copy; the write reaches the target at the outer unlock.
    ASSERT_TRUE(buffer->lock(Lockable::LOCK_READ | Lockable::LOCK_WRITE));
    // A nested lock; because the outer one asked for reading, the copy keeps its content (bits[0]
    // still green).
    ASSERT_TRUE(buffer->lock(Lockable::LOCK_WRITE));
    auto* bits = static_cast<uint32_t*>(buffer->getBits());
    ASSERT_NE(bits, nullptr);
    EXPECT_TRUE(test::near(bits[0], 0xFF00FF00u));
    bits[0] = 0xFFFF0000u;
    // The inner unlock leaves the target untouched; the line after checks that pixel 0 is still
    // green.
    EXPECT_TRUE(buffer->unlock());
    EXPECT_TRUE(test::near(read(buffer->getSurface())[0], 0xFF00FF00u));
    // Only this outer unlock carries the red write into the target, and afterwards getBits answers
    // null.
    EXPECT_TRUE(buffer->unlock());
    EXPECT_TRUE(test::near(read(buffer->getSurface())[0], 0xFFFF0000u));
    EXPECT_EQ(buffer->getBits(), nullptr);
}

TEST_F(DeviceObjects, AnUnusedRenderTargetImageGivesUpItsSurfaceAtThePurge)
{
    auto buffer = makeBuffer(16, 16);
    renderer.registerDeviceObject(buffer);
    ASSERT_TRUE(buffer->prepare());
    ASSERT_EQ(device->setRenderTarget(0, buffer->getSurface()), Result::Ok);
    ASSERT_EQ(device->clear(ClearTarget, 0xFF0000FFu, 0.0f), Result::Ok);
    buffer->endDraw();
    buffer->setLastUsed(1000);

    // 1500 - 1000 = 500 ms is not past the limit, so the surface stays; at 1501 it is 501 ms and
    // goes.
    renderer.purgeStale(1500);   // not older than 500 ms yet
    EXPECT_NE(buffer->getSurface(), nullptr);
    renderer.purgeStale(1501);
    EXPECT_EQ(buffer->getSurface(), nullptr);
    ASSERT_NE(buffer->getTexture(), nullptr);   // rebuilt from the copy at the next use
    // Pixel (3,3) is index 3 * 16 + 3 = 51.
    EXPECT_TRUE(test::near(read(buffer->getSurface())[3 * 16 + 3], 0xFF0000FFu));

    // A buffer that is gone leaves the purge with nothing to tell.
    buffer.reset();
    renderer.purgeStale(5000);
}

TEST_F(DeviceObjects, WriteOnlyLockDiscardsTheCopy)
{
    // Write-only maps to a discard lock with or without LOCK_DISCARD; read-write keeps the content
    // (0); read-only adds no dirty update.
    EXPECT_EQ(ImageDataBufferD3D::deviceLockFlags(Lockable::LOCK_WRITE), gpu::LockDiscard);
    EXPECT_EQ(ImageDataBufferD3D::deviceLockFlags(Lockable::LOCK_WRITE | Lockable::LOCK_DISCARD), gpu::LockDiscard);
    EXPECT_EQ(ImageDataBufferD3D::deviceLockFlags(Lockable::LOCK_READ | Lockable::LOCK_WRITE), 0u);
    EXPECT_EQ(ImageDataBufferD3D::deviceLockFlags(Lockable::LOCK_READ), gpu::LockReadOnly | gpu::LockNoDirtyUpdate);
}

TEST_F(DeviceObjects, ManagedImageDataLocksItsTexture)
{
    Ref<Texture> texture;
    ASSERT_EQ(device->createTexture(8, 4, 1, 0, Format::A8R8G8B8, Pool::Managed, texture.out()), Result::Ok);
    // An 8×4 texture whose content is only 6×3.
    auto image = std::make_shared<ImageDataD3D>(&renderer, "managed", texture.get(), 6, 3, 8, 4);
    ASSERT_TRUE(image->clear());
    ASSERT_TRUE(image->lock(Lockable::LOCK_READ));
    const auto* bits = static_cast<const uint32_t*>(image->getBits());
    // Column 6 is the first past the 6-wide content; clear leaves it at 0x00FFFFFF there.
    EXPECT_EQ(bits[6], 0x00FFFFFFu);    // one column beyond the content
    // 8 pixels × 4 bytes = 32 bytes per row.
    EXPECT_EQ(image->getPitch(), 32);
    image->unlock();
    image->releaseResources();
    // A second release must be harmless; afterwards lock fails and the texture is null.
    image->releaseResources();
    EXPECT_FALSE(image->lock(Lockable::LOCK_READ));
    EXPECT_EQ(image->getTexture(), nullptr);
}

TEST_F(DeviceObjects, SharedBuffersLockAndRefuseWhenLost)
{
    {
        VertexBufferD3D vertices(&renderer, device.get(), 100);
        IndexBufferD3D indices(device.get(), 150);
        ASSERT_TRUE(vertices.hasStorage());
        ASSERT_TRUE(indices.hasStorage());
        vertices.setPosition(40);
        ASSERT_TRUE(vertices.lock(Lockable::LOCK_WRITE | Lockable::LOCK_DISCARD));
        // A discarding lock puts the write position back from 40 to 0.
        EXPECT_EQ(vertices.getPosition(), 0);
        EXPECT_NE(vertices.getData(), nullptr);
        ASSERT_TRUE(indices.lock(Lockable::LOCK_WRITE));
        EXPECT_NE(indices.getData(), nullptr);
        EXPECT_TRUE(indices.unlock());
        EXPECT_EQ(indices.getData(), nullptr);
        // Destroyed while locked: unlocked first (the device would refuse a second lock otherwise).
    }
    VertexBufferD3D vertices(&renderer, device.get(), 10);
    // With the renderer reporting a lost device, lock refuses.
    renderer.deviceLost = true;
    EXPECT_FALSE(vertices.lock(Lockable::LOCK_WRITE));
    renderer.deviceLost = false;
    vertices.release();
    vertices.release();
    EXPECT_FALSE(vertices.lock(Lockable::LOCK_WRITE));

    // Only the next creation fails, leaving that buffer without storage and unable to lock.
    device->injectOutOfVideoMemory(1);
    VertexBufferD3D failed(&renderer, device.get(), 10);
    EXPECT_FALSE(failed.hasStorage());
    EXPECT_FALSE(failed.lock(Lockable::LOCK_WRITE));
}

TEST_F(DeviceObjects, SharedBufferCreationReportsFailure)
{
    std::shared_ptr<VertexBufferD3D> vertices;
    std::shared_ptr<IndexBufferD3D> indices;
    EXPECT_TRUE(createSharedBuffers(&renderer, device.get(), 400, vertices, indices));
    // 400 vertices give 600 indices, six for each four vertices.
    EXPECT_EQ(indices->getCapacity(), 600);
    device->injectOutOfVideoMemory(1);
    EXPECT_FALSE(createSharedBuffers(&renderer, device.get(), 400, vertices, indices));
}
