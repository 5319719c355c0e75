// The sprite scene drawn straight through the graphics device with the least work there is: the
// floor an engine frame of the same scene is measured against. Sprite i of n is a 64 × 64 quad of
// picture i % 4, centred at (x, y) where x moves one pixel a frame; every sprite with i % 16 < 4
// is turned, every third is drawn at alpha 0.5; no backdrop. Per frame the floor writes one vertex
// buffer once (the index buffer never changes), keeps one state set (texture × diffuse colour,
// alpha blending) and makes one draw per run of sprites of one picture. Like the engine's frame it
// clears no colour (a scene draws its own backdrop, and this one has none), so the frames of the
// two pile up alike from the same black start.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/gpu/Gpu.h"

namespace RawQuads {

using namespace NX2::gpu;

constexpr int screenWidth = 1024;
constexpr int screenHeight = 768;
constexpr int pictureSize = 64;
constexpr int pictureCount = 4;
// x runs over [firstX, firstX + xSpan) and starts again.
constexpr int firstX = 32;
constexpr int xSpan = screenWidth - pictureSize + 1;

// Picture p: opaque at its centre, fading towards its left and right edges, a colour of its own
// per picture, so that a wrong picture or a wrong blend shows in the pixels.
inline uint32_t picturePixel(int picture, int x, int y)
{
    const uint32_t alpha = static_cast<uint32_t>(255 - std::abs(x - 32) * 6);
    static constexpr uint32_t colours[pictureCount] = {0xFFFFFF, 0xFF4020, 0x40FF60, 0x6080FF};
    const uint32_t shade = static_cast<uint32_t>(128 + (y & 63) * 2);
    const uint32_t c = colours[picture % pictureCount];
    const uint32_t r = ((c >> 16) & 0xFF) * shade / 255, g = ((c >> 8) & 0xFF) * shade / 255, b = (c & 0xFF) * shade / 255;
    return (alpha << 24) | (r << 16) | (g << 8) | b;
}

inline int pictureOf(int sprite) { return sprite % pictureCount; }
inline bool turned(int sprite) { return sprite % 16 < 4; }
inline bool faded(int sprite) { return sprite % 3 == 0; }
inline float degreesOf(int sprite) { return turned(sprite) ? static_cast<float>(10 + sprite % 70) : 0.0f; }
inline int startX(int sprite) { return firstX + (sprite * 37) % xSpan; }
inline int yOf(int sprite) { return 32 + (sprite * 53) % (screenHeight - pictureSize); }
// Where sprite i stands after `frame` moves.
inline int xAt(int sprite, int frame) { return firstX + (startX(sprite) - firstX + frame) % xSpan; }

struct Scene {
    int quads = 0;
    Ref<Texture> textures[pictureCount];
    Ref<VertexBuffer> vertices;
    Ref<IndexBuffer> indices;
    // Runs of neighbouring sprites of one picture: first sprite, count.
    std::vector<std::pair<int, int>> runs;
};

inline void fillQuads(EngineVertex* out, int quads, int frame)
{
    constexpr float degreesToRadians = 3.14159265358979323846f / 180.0f;
    const float half = pictureSize / 2.0f;
    for (int q = 0; q < quads; ++q) {
        const auto cx = static_cast<float>(xAt(q, frame));
        const auto cy = static_cast<float>(yOf(q));
        const uint32_t colour = faded(q) ? 0x7FFFFFFFu : 0xFFFFFFFFu;
        EngineVertex* v = out + q * 4;
        if (!turned(q)) {
            v[0] = {cx - half, cy - half, 0.0f, colour, 0, 0};
            v[1] = {cx + half, cy - half, 0.0f, colour, 1, 0};
            v[2] = {cx + half, cy + half, 0.0f, colour, 1, 1};
            v[3] = {cx - half, cy + half, 0.0f, colour, 0, 1};
            continue;
        }
        const float angle = degreesOf(q) * degreesToRadians;
        const float c = std::cos(angle) * half, s = std::sin(angle) * half;
        static constexpr float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (int k = 0; k < 4; ++k) {
            const float x = corners[k][0], y = corners[k][1];
            v[k] = {cx + x * c - y * s, cy + x * s + y * c, 0.0f, colour, (x + 1) / 2, (y + 1) / 2};
        }
    }
}

inline bool make(Device* device, int quads, Scene& scene)
{
    scene.quads = quads;
    for (int p = 0; p < pictureCount; ++p) {
        if (device->createTexture(pictureSize, pictureSize, 1, 0, Format::A8R8G8B8, Pool::Managed,
                                  scene.textures[p].out()) != Result::Ok)
            return false;
        LockedRect locked;
        if (scene.textures[p]->lockRect(0, locked, nullptr, 0) != Result::Ok)
            return false;
        for (int y = 0; y < pictureSize; ++y)
            for (int x = 0; x < pictureSize; ++x)
                reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.bits) + y * locked.pitch)[x] =
                    picturePixel(p, x, y);
        scene.textures[p]->unlockRect(0);
    }
    if (device->createVertexBuffer(quads * 4 * 24, UsageDynamic | UsageWriteOnly, Pool::Default,
                                   scene.vertices.out()) != Result::Ok ||
        device->createIndexBuffer(quads * 6 * 2, UsageWriteOnly, Pool::Default, scene.indices.out()) != Result::Ok)
        return false;
    void* data = nullptr;
    if (scene.indices->lock(0, 0, data, 0) != Result::Ok)
        return false;
    auto* indices = static_cast<uint16_t*>(data);
    for (int q = 0; q < quads; ++q) {
        const auto b = static_cast<uint16_t>(q * 4);
        const uint16_t six[] = {b, static_cast<uint16_t>(b + 1), static_cast<uint16_t>(b + 2),
                                b, static_cast<uint16_t>(b + 2), static_cast<uint16_t>(b + 3)};
        std::memcpy(indices + q * 6, six, sizeof(six));
    }
    scene.indices->unlock();
    scene.runs.clear();
    for (int q = 0; q < quads; ++q) {
        if (!scene.runs.empty() && pictureOf(scene.runs.back().first) == pictureOf(q))
            ++scene.runs.back().second;
        else
            scene.runs.emplace_back(q, 1);
    }
    return true;
}

inline Matrix projection()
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

// The states the engine's renderer draws textured sprites with, set once.
inline void setStates(Device* device, Scene& scene)
{
    device->setRenderState(RenderState::Lighting, 0);
    device->setRenderState(RenderState::AlphaBlendEnable, 1);
    device->setRenderState(RenderState::SrcBlend, BlendSrcAlpha);
    device->setRenderState(RenderState::DestBlend, BlendInvSrcAlpha);
    device->setSamplerState(0, SamplerState::MagFilter, FilterLinear);
    device->setSamplerState(0, SamplerState::MinFilter, FilterLinear);
    device->setSamplerState(0, SamplerState::AddressU, AddressMirror);
    device->setSamplerState(0, SamplerState::AddressV, AddressMirror);
    device->setTextureStageState(0, StageState::ColorOp, OpModulate);
    device->setTextureStageState(0, StageState::ColorArg1, ArgTexture);
    device->setTextureStageState(0, StageState::ColorArg2, ArgDiffuse);
    device->setTextureStageState(0, StageState::AlphaOp, OpModulate);
    device->setTextureStageState(0, StageState::AlphaArg1, ArgTexture);
    device->setTextureStageState(0, StageState::AlphaArg2, ArgDiffuse);
    device->setTransform(TransformKind::World, Matrix::identity());
    device->setTransform(TransformKind::View, Matrix::identity());
    device->setTransform(TransformKind::Projection, projection());
    device->setVertexLayout(VertexLayout::Engine);
    device->setStreamSource(scene.vertices.get(), 0, 24);
    device->setIndices(scene.indices.get());
}

// The frame after `frame` moves, presented.
inline void drawFrame(Device* device, Scene& scene, int frame)
{
    device->beginScene();
    void* data = nullptr;
    scene.vertices->lock(0, 0, data, LockDiscard);
    fillQuads(static_cast<EngineVertex*>(data), scene.quads, frame);
    scene.vertices->unlock();
    for (const auto& [first, count] : scene.runs) {
        device->setTexture(0, scene.textures[pictureOf(first)].get());
        device->drawIndexedPrimitive(PrimitiveType::TriangleList, 0, first * 4, count * 4, first * 6, count * 2);
    }
    device->endScene();
    device->present();
}

} // namespace RawQuads
