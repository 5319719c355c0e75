// The sprite scene drawn straight through the graphics device, with none of the engine above it:
// a full-screen backdrop, then textured, vertex-coloured, alpha-blended 64 × 64 quads at 1024 × 768,
// every fourth turned and every third faded, the pictures taken in turn. The floor an engine
// frame of the same scene is measured against.
#pragma once

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/gpu/Gpu.h"

namespace RawQuads {

using namespace NX2::gpu;

constexpr int screenWidth = 1024;
constexpr int screenHeight = 768;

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

struct Scene {
    int quads = 0;
    int pictures = 1;
    Ref<Texture> textures[3];
    Ref<VertexBuffer> vertices;
    Ref<IndexBuffer> indices;
};

// Vertex 0..3: the backdrop; quad q: vertices 4 + 4q.., indices 6q..
inline void fillQuads(EngineVertex* out, int quads, int frame)
{
    const uint32_t backdrop = 0xFF1A1A26u;
    out[0] = {0, 0, 0, backdrop, 0, 0};
    out[1] = {screenWidth, 0, 0, backdrop, 0, 0};
    out[2] = {screenWidth, screenHeight, 0, backdrop, 0, 0};
    out[3] = {0, screenHeight, 0, backdrop, 0, 0};
    out += 4;
    for (int q = 0; q < quads; ++q) {
        const float cx = static_cast<float>((q * 37) % (screenWidth - 64) + 32);
        const float cy = static_cast<float>((q * 53 + frame) % (screenHeight - 64) + 32);
        const float angle = q % 4 == 0 ? 0.01f * static_cast<float>(q + frame) : 0.0f;
        const float c = std::cos(angle) * 32.0f, s = std::sin(angle) * 32.0f;
        const uint32_t colour = q % 3 == 0 ? 0x80FFFFFFu : 0xFFFFFFFFu;
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int k = 0; k < 4; ++k) {
            const float x = corners[k][0], y = corners[k][1];
            out[q * 4 + k] = {cx + x * c - y * s, cy + x * s + y * c, 0.0f, colour, uv[k][0], uv[k][1]};
        }
    }
}

inline bool make(Device* device, int quads, int pictures, Scene& scene)
{
    scene.quads = quads;
    scene.pictures = pictures;
    for (int p = 0; p < pictures; ++p) {
        if (device->createTexture(64, 64, 1, 0, Format::A8R8G8B8, Pool::Managed, scene.textures[p].out()) != Result::Ok)
            return false;
        LockedRect locked;
        scene.textures[p]->lockRect(0, locked, nullptr, 0);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                static_cast<uint32_t*>(locked.bits)[y * 64 + x] =
                    (static_cast<uint32_t>(255 - std::abs(x - 32) * 6) << 24) | (0x00FFFFFFu >> (p * 8));
        scene.textures[p]->unlockRect(0);
    }
    const int vertexCount = 4 + quads * 4;
    if (device->createVertexBuffer(vertexCount * 24, UsageDynamic | UsageWriteOnly, Pool::Default,
                                   scene.vertices.out()) != Result::Ok ||
        device->createIndexBuffer((6 + quads * 6) * 2, UsageDynamic | UsageWriteOnly, Pool::Default,
                                  scene.indices.out()) != Result::Ok)
        return false;
    return true;
}

// The states the engine's renderer draws sprites with.
inline void setStates(Device* device, Scene& scene)
{
    device->setRenderState(RenderState::Lighting, 0);
    device->setRenderState(RenderState::AlphaBlendEnable, 1);
    device->setRenderState(RenderState::SrcBlend, BlendSrcAlpha);
    device->setRenderState(RenderState::DestBlend, BlendInvSrcAlpha);
    device->setSamplerState(0, SamplerState::MagFilter, FilterLinear);
    device->setSamplerState(0, SamplerState::MinFilter, FilterLinear);
    device->setTextureStageState(0, StageState::AlphaOp, OpModulate);
    device->setTextureStageState(0, StageState::AlphaArg2, ArgDiffuse);
    device->setTransform(TransformKind::World, Matrix::identity());
    device->setTransform(TransformKind::View, Matrix::identity());
    device->setTransform(TransformKind::Projection, projection());
    device->setVertexLayout(VertexLayout::Engine);
    device->setStreamSource(scene.vertices.get(), 0, 24);
    device->setIndices(scene.indices.get());
}

inline void drawFrame(Device* device, Scene& scene, int frame)
{
    device->beginScene();
    device->clear(ClearTarget, 0xFF000000u, 1.0f);
    void* data = nullptr;
    scene.vertices->lock(0, 0, data, LockDiscard);
    fillQuads(static_cast<EngineVertex*>(data), scene.quads, frame);
    scene.vertices->unlock();
    scene.indices->lock(0, 0, data, LockDiscard);
    auto* indices = static_cast<uint16_t*>(data);
    for (int q = 0; q <= scene.quads; ++q) {
        const auto b = static_cast<uint16_t>(q * 4);
        const uint16_t six[] = {b, static_cast<uint16_t>(b + 1), static_cast<uint16_t>(b + 2),
                                b, static_cast<uint16_t>(b + 2), static_cast<uint16_t>(b + 3)};
        std::memcpy(indices + q * 6, six, sizeof(six));
    }
    scene.indices->unlock();

    // The backdrop: untextured, the diffuse colour alone.
    device->setTexture(0, nullptr);
    device->setTextureStageState(0, StageState::ColorOp, OpSelectArg1);
    device->setTextureStageState(0, StageState::ColorArg1, ArgDiffuse);
    device->setTextureStageState(0, StageState::AlphaOp, OpSelectArg1);
    device->setTextureStageState(0, StageState::AlphaArg1, ArgDiffuse);
    device->drawIndexedPrimitive(PrimitiveType::TriangleList, 0, 0, 4, 0, 2);
    device->setTextureStageState(0, StageState::ColorOp, OpModulate);
    device->setTextureStageState(0, StageState::ColorArg1, ArgTexture);
    device->setTextureStageState(0, StageState::AlphaOp, OpModulate);
    device->setTextureStageState(0, StageState::AlphaArg1, ArgTexture);
    if (scene.pictures == 1) {
        device->setTexture(0, scene.textures[0].get());
        device->drawIndexedPrimitive(PrimitiveType::TriangleList, 0, 4, scene.quads * 4, 6, scene.quads * 2);
    } else {
        for (int q = 0; q < scene.quads; ++q) {
            device->setTexture(0, scene.textures[q % scene.pictures].get());
            device->drawIndexedPrimitive(PrimitiveType::TriangleList, 0, 4 + q * 4, 4, 6 + q * 6, 2);
        }
    }
    device->endScene();
    device->present();
}

} // namespace RawQuads
