/*
 * Test fixture that opens a hidden 64 × 64 window, creates a device on it, and keeps one dynamic
 * vertex buffer and one index buffer bound for drawing. Tests queue screen-space quads with quad()
 * and draw them with flush(), which fills both buffers and issues one indexed draw. read() copies
 * a render target into a system-memory surface and returns its pixels, and near() compares them
 * with a per-channel tolerance. makeDevice() replaces the device and buffers and restores the
 * stream, index and projection bindings, so it must run before any drawing that depends on a new
 * back buffer size.
 */
#include "GpuFixture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace NX2::gpu::test {

// Row-vector matrix mapping x in 0..width to clip -1..1 and y in 0..height to 1..-1, so y grows
// downward; the translation row adds the half-pixel shift. For width 64 and x = 0.5: 0.5 · 2/64 -
// 1/64 - 1 = -1, the left edge of pixel 0.
Matrix engineProjection(float width, float height)
{
    Matrix m;
    m.m[0][0] = 2.0f / width;
    m.m[1][1] = -2.0f / height;
    m.m[2][2] = 1.0f;
    m.m[3][0] = -0.5f * 2.0f / width - 1.0f;
    m.m[3][1] = -0.5f * (-2.0f / height) + 1.0f;
    m.m[3][3] = 1.0f;
    return m;
}

// Extracts the byte at bit `shift`; for 0xFF3060C0 and shift 16 this is 0x30.
uint8_t channel(uint32_t pixel, int shift)
{
    return static_cast<uint8_t>((pixel >> shift) & 0xFF);
}

::testing::AssertionResult near(uint32_t actual, uint32_t expected, int tolerance)
{
    // Checks each byte from the top one down; the uint8_t values are promoted to int, so a
    // negative difference reaches std::abs intact.
    for (int shift : {24, 16, 8, 0}) {
        if (std::abs(channel(actual, shift) - channel(expected, shift)) > tolerance)
        {
            char text[64];
            std::snprintf(text, sizeof(text), "0x%08X is not 0x%08X", actual, expected);
            return ::testing::AssertionFailure() << text;
        }
    }
    return ::testing::AssertionSuccess();
}

void GpuTest::SetUp()
{
    // The 64 × 64 size matches the back buffer that makeDevice gets below.
    window = platform::Window::create({"gpu test", 64, 64, true, false, true});
    ASSERT_TRUE(window);
    factory = Ref<Factory>(createFactory());
    ASSERT_TRUE(factory);
    makeDevice(64, 64);
}

void GpuTest::TearDown()
{
    vertices.reset();
    indices.reset();
    if (device) {
        // The buffers are dropped first. The device is then detached and released by hand so its
        // returned count can be checked, and 0 means the test left no other reference to it.
        EXPECT_EQ(device.detach()->release(), 0);
    }
    factory.reset();
    window.reset();
}

void GpuTest::makeDevice(int width, int height, Format format, bool depth)
{
    // The old buffers and device are dropped before the new ones are made. An ASSERT failure here
    // returns from this method early, leaving the later members unset.
    vertices.reset();
    indices.reset();
    device.reset();
    PresentParameters params;
    params.backBufferWidth = width;
    params.backBufferHeight = height;
    params.backBufferFormat = format;
    params.autoDepthStencil = depth;
    params.window = native();
    ASSERT_EQ(factory->createDevice(0, params, device.out()), Result::Ok);
    // 4000 vertices at the 24-byte stride, and below 6000 16-bit indices, so both buffers hold
    // 1000 quads: the most one flush may carry.
    ASSERT_EQ(device->createVertexBuffer(4000 * 24, UsageDynamic | UsageWriteOnly, Pool::Default, vertices.out()),
              Result::Ok);
    ASSERT_EQ(device->createIndexBuffer(6000 * 2, UsageDynamic | UsageWriteOnly, Pool::Default, indices.out()),
              Result::Ok);
    device->setStreamSource(vertices.get(), 0, 24);
    device->setIndices(indices.get());
    project(width, height);
}

// `pixels` must hold width · height values in row-major order. They are copied one row at a time
// because locked.pitch can be larger than width · 4.
Ref<Texture> GpuTest::texture(int width, int height, const std::vector<uint32_t>& pixels, Format format, Pool pool)
{
    Ref<Texture> made;
    EXPECT_EQ(device->createTexture(width, height, 1, 0, format, pool, made.out()), Result::Ok);
    LockedRect locked;
    EXPECT_EQ(made->lockRect(0, locked, nullptr, 0), Result::Ok);
    for (int y = 0; y < height; ++y)
        std::memcpy(static_cast<uint8_t*>(locked.bits) + y * locked.pitch, &pixels[static_cast<size_t>(y) * width],
                    static_cast<size_t>(width) * 4);
    EXPECT_EQ(made->unlockRect(0), Result::Ok);
    return made;
}

// The texture is created with no contents written.
Ref<Texture> GpuTest::renderTargetTexture(int width, int height, Format format)
{
    Ref<Texture> made;
    EXPECT_EQ(device->createTexture(width, height, 1, UsageRenderTarget, format, Pool::Default, made.out()),
              Result::Ok);
    return made;
}

// Sets source-alpha blending, linear mirrored sampling and diffuse as stage 0's second argument
// with modulated alpha. The colour operation and first arguments are left for each test to set.
void GpuTest::engineStates()
{
    device->setRenderState(RenderState::Lighting, 0);
    device->setRenderState(RenderState::AlphaBlendEnable, 1);
    device->setRenderState(RenderState::SrcBlend, BlendSrcAlpha);
    device->setRenderState(RenderState::DestBlend, BlendInvSrcAlpha);
    device->setSamplerState(0, SamplerState::MagFilter, FilterLinear);
    device->setSamplerState(0, SamplerState::MinFilter, FilterLinear);
    device->setSamplerState(0, SamplerState::AddressU, AddressMirror);
    device->setSamplerState(0, SamplerState::AddressV, AddressMirror);
    device->setTextureStageState(0, StageState::ColorArg2, ArgDiffuse);
    device->setTextureStageState(0, StageState::AlphaArg2, ArgDiffuse);
    device->setTextureStageState(0, StageState::AlphaOp, OpModulate);
}

void GpuTest::project(int width, int height)
{
    device->setTransform(TransformKind::Projection,
                         engineProjection(static_cast<float>(width), static_cast<float>(height)));
}

// The vertices are stored top-left, top-right, bottom-right, bottom-left at z 0, the order that
// flush's index pattern assumes.
void GpuTest::quad(float x, float y, float w, float h, uint32_t colour, float u0, float v0, float u1, float v1)
{
    pending.push_back({x, y, 0, colour, u0, v0});
    pending.push_back({x + w, y, 0, colour, u1, v0});
    pending.push_back({x + w, y + h, 0, colour, u1, v1});
    pending.push_back({x, y + h, 0, colour, u0, v1});
}

Result GpuTest::flush()
{
    void* data = nullptr;
    // Both locks use LockDiscard over the whole buffer, so each flush replaces all earlier
    // contents.
    EXPECT_EQ(vertices->lock(0, 0, data, LockDiscard), Result::Ok);
    std::memcpy(data, pending.data(), pending.size() * sizeof(EngineVertex));
    vertices->unlock();
    EXPECT_EQ(indices->lock(0, 0, data, LockDiscard), Result::Ok);
    auto* out = static_cast<uint16_t*>(data);
    const int quads = static_cast<int>(pending.size() / 4);
    for (int q = 0; q < quads; ++q) {
        // Quad q uses vertices 4q..4q+3 as triangles (b, b+1, b+2) and (b, b+2, b+3); for q = 1
        // the indices are 4 5 6 4 6 7.
        const uint16_t b = static_cast<uint16_t>(q * 4);
        const uint16_t six[] = {b, static_cast<uint16_t>(b + 1), static_cast<uint16_t>(b + 2),
                                b, static_cast<uint16_t>(b + 2), static_cast<uint16_t>(b + 3)};
        std::memcpy(out + q * 6, six, sizeof(six));
    }
    indices->unlock();
    const int count = static_cast<int>(pending.size());
    // `pending` is cleared before the draw, so the next quad() starts a new batch even when
    // drawing fails.
    pending.clear();
    // Passes the vertex count and two triangles per quad, so 3 queued quads draw 12 vertices as 6
    // triangles.
    return device->drawIndexedPrimitive(PrimitiveType::TriangleList, 0, 0, count, 0, quads * 2);
}

// The target is copied into a system-memory surface of its own size and format, which is then
// locked read-only. The result is row-major with width · height entries, so pixel (x, y) is at y ·
// width + x.
std::vector<uint32_t> GpuTest::read(Surface* target)
{
    Ref<Surface> copy;
    EXPECT_EQ(device->createOffscreenPlainSurface(target->width(), target->height(), target->format(),
                                                  Pool::SystemMem, copy.out()),
              Result::Ok);
    EXPECT_EQ(device->getRenderTargetData(target, copy.get()), Result::Ok);
    LockedRect locked;
    EXPECT_EQ(copy->lockRect(locked, nullptr, LockReadOnly), Result::Ok);
    std::vector<uint32_t> pixels(static_cast<size_t>(target->width()) * target->height());
    for (int y = 0; y < target->height(); ++y)
        std::memcpy(&pixels[static_cast<size_t>(y) * target->width()],
                    static_cast<uint8_t*>(locked.bits) + y * locked.pitch, static_cast<size_t>(target->width()) * 4);
    copy->unlockRect();
    return pixels;
}

std::vector<uint32_t> GpuTest::readBackBuffer()
{
    Ref<Surface> back;
    EXPECT_EQ(device->getBackBuffer(back.out()), Result::Ok);
    return read(back.get());
}

} // namespace NX2::gpu::test
