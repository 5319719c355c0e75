// A device on a hidden off-screen window, with helpers to draw engine quads and read pixels back.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/gpu/Gpu.h"
#include "platform/window/Window.h"

namespace NX2::gpu::test {

// The projection the renderer uses: a point (x, y) lands on pixel (x - 0.5, y - 0.5).
Matrix engineProjection(float width, float height);

uint8_t channel(uint32_t pixel, int shift);
// Each channel within `tolerance`.
::testing::AssertionResult near(uint32_t actual, uint32_t expected, int tolerance = 1);

class GpuTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A fresh device of the given back buffer; the default one is 64 × 64, X8R8G8B8.
    void makeDevice(int width, int height, Format format = Format::X8R8G8B8, bool depth = false);
    Ref<Texture> texture(int width, int height, const std::vector<uint32_t>& pixels, Format format = Format::A8R8G8B8,
                         Pool pool = Pool::Managed);
    Ref<Texture> renderTargetTexture(int width, int height, Format format);
    // The render states the engine sets for drawing: no lighting, sampler and stage as given.
    void engineStates();
    // Sets the projection for the current target of the given size.
    void project(int width, int height);
    // A quad from (x, y) to (x + w, y + h), clockwise from the top left, one colour, uv 0..1 unless given.
    void quad(float x, float y, float w, float h, uint32_t colour, float u0 = 0, float v0 = 0, float u1 = 1,
              float v1 = 1);
    // Draws every quad added since the last flush as one indexed list.
    Result flush();
    std::vector<uint32_t> read(Surface* target);
    std::vector<uint32_t> readBackBuffer();

    std::unique_ptr<platform::Window> window;
    NativeWindow* native() const { return nativeWindow(window->nativeHandle()); }
    Ref<Factory> factory;
    Ref<Device> device;
    Ref<VertexBuffer> vertices;
    Ref<IndexBuffer> indices;
    std::vector<EngineVertex> pending;
};

} // namespace NX2::gpu::test
