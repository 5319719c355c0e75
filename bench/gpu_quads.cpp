// Frames per second of the graphics device drawing a sprite-heavy frame at 1024 × 768:
// textured, vertex-coloured, alpha-blended 64 × 64 quads, a quarter of them rotated,
// all of one texture and so one draw a frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/gpu/Gpu.h"
#include "platform/window/Window.h"

namespace {

using namespace NX2::gpu;

constexpr int screenWidth = 1024;
constexpr int screenHeight = 768;

Matrix projection()
{
    Matrix m;
    m.m[0][0] = 2.0f / screenWidth;
    m.m[1][1] = -2.0f / screenHeight;
    m.m[2][2] = 1.0f;
    m.m[3][0] = -1.0f / screenWidth - 1.0f;
    m.m[3][1] = 1.0f / screenHeight + 1.0f;
    m.m[3][3] = 1.0f;
    return m;
}

void fillQuads(EngineVertex* out, int quads, int frame)
{
    for (int q = 0; q < quads; ++q) {
        const float cx = static_cast<float>((q * 37) % (screenWidth - 64) + 32);
        const float cy = static_cast<float>((q * 53 + frame) % (screenHeight - 64) + 32);
        const float angle = q % 4 == 0 ? 0.01f * static_cast<float>(q + frame) : 0.0f;
        const float c = std::cos(angle) * 32.0f, s = std::sin(angle) * 32.0f;
        const uint32_t colour = 0xC0000000u | static_cast<uint32_t>((q * 2654435761u) & 0x00FFFFFFu);
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int k = 0; k < 4; ++k) {
            const float x = corners[k][0], y = corners[k][1];
            out[q * 4 + k] = {cx + x * c - y * s, cy + x * s + y * c, 0.0f, colour, uv[k][0], uv[k][1]};
        }
    }
}

void BM_DeviceQuads(benchmark::State& state)
{
    const int quads = static_cast<int>(state.range(0));
    auto window = NX2::platform::Window::create({"bench", screenWidth, screenHeight, true, false, true});
    Ref<Factory> factory(createFactory());
    if (!window || !factory) {
        state.SkipWithError("no display");
        return;
    }
    PresentParameters params;
    params.window = nativeWindow(window->nativeHandle());
    params.backBufferWidth = screenWidth;
    params.backBufferHeight = screenHeight;
    params.vsync = false;
    Ref<Device> device;
    if (factory->createDevice(0, params, device.out()) != Result::Ok) {
        state.SkipWithError("no device");
        return;
    }

    Ref<Texture> texture;
    device->createTexture(64, 64, 1, 0, Format::A8R8G8B8, Pool::Managed, texture.out());
    LockedRect locked;
    texture->lockRect(0, locked, nullptr, 0);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            static_cast<uint32_t*>(locked.bits)[y * 64 + x] =
                (static_cast<uint32_t>(255 - std::abs(x - 32) * 6) << 24) | 0x00FFFFFFu;
    texture->unlockRect(0);

    Ref<VertexBuffer> vertices;
    Ref<IndexBuffer> indices;
    device->createVertexBuffer(quads * 4 * 24, UsageDynamic | UsageWriteOnly, Pool::Default, vertices.out());
    device->createIndexBuffer(quads * 6 * 2, UsageDynamic | UsageWriteOnly, Pool::Default, indices.out());
    void* data = nullptr;
    indices->lock(0, 0, data, LockDiscard);
    for (int q = 0; q < quads; ++q) {
        const auto b = static_cast<uint16_t>(q * 4);
        const uint16_t six[] = {b, static_cast<uint16_t>(b + 1), static_cast<uint16_t>(b + 2),
                                b, static_cast<uint16_t>(b + 2), static_cast<uint16_t>(b + 3)};
        std::memcpy(static_cast<uint16_t*>(data) + q * 6, six, sizeof(six));
    }
    indices->unlock();

    device->setRenderState(RenderState::Lighting, 0);
    device->setRenderState(RenderState::AlphaBlendEnable, 1);
    device->setRenderState(RenderState::SrcBlend, BlendSrcAlpha);
    device->setRenderState(RenderState::DestBlend, BlendInvSrcAlpha);
    device->setSamplerState(0, SamplerState::MagFilter, FilterLinear);
    device->setSamplerState(0, SamplerState::MinFilter, FilterLinear);
    device->setTextureStageState(0, StageState::AlphaOp, OpModulate);
    device->setTextureStageState(0, StageState::AlphaArg2, ArgDiffuse);
    device->setTransform(TransformKind::Projection, projection());
    device->setStreamSource(vertices.get(), 0, 24);
    device->setIndices(indices.get());
    device->setTexture(0, texture.get());

    int frame = 0;
    device->counters() = {};
    for (auto _ : state) {
        device->beginScene();
        device->clear(ClearTarget, 0xFF102040, 1.0f);
        vertices->lock(0, 0, data, LockDiscard);
        fillQuads(static_cast<EngineVertex*>(data), quads, frame++);
        vertices->unlock();
        device->drawIndexedPrimitive(PrimitiveType::TriangleList, 0, 0, quads * 4, 0, quads * 2);
        device->endScene();
        device->present();
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(frame), benchmark::Counter::kIsRate);
    // The whole batch shares one texture: it must reach the driver as one draw.
    state.counters["draws_per_frame"] =
        frame ? static_cast<double>(device->counters().draws) / frame : 0.0;
}

BENCHMARK(BM_DeviceQuads)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // Without a display, draw off-screen (Mesa's software renderer).
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
