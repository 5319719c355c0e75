#pragma once
// The device renderer on an off-screen game window, and a copy of what it drew, for the tests that
// look at real pixels.

#include "engine/app/GameWindowSDL.h"
#include "engine/render/d3d9/RendererD3D.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace NX2 {
class MessageSender;
class Renderer;
} // namespace NX2

namespace NX2Test {

// A window of width × height pixels showing the 1024 × 768 game area, with the device renderer on
// it as the drawing tests use it: no vsync, room for 400 vertices a batch unless asked for more.
struct OffscreenRenderer {
    // What the renderer's init() answers: 0 when it is ready to draw. An open renderer is closed first.
    int32_t open(NX2::MessageSender& sender, const char* title, int width, int height, bool zBuffer = false,
                 int32_t vertices = 400);

    // Declared in this order so the renderer always goes before its window.
    std::shared_ptr<NX2::GameWindowSDL> window;
    std::unique_ptr<NX2::RendererD3D> renderer;
};

// The renderer's back buffer copied out, one 32-bit word a pixel as the device keeps it. A missing or
// unreadable back buffer is a test failure, and leaves the copy empty.
class BackBufferCopy {
public:
    explicit BackBufferCopy(NX2::Renderer& renderer);

    bool empty() const { return m_pixels.empty(); }
    int width() const { return m_width; }
    int height() const { return m_height; }
    // Throws (failing the test) outside the copy rather than reading past it.
    uint32_t at(int x, int y) const;

private:
    int m_width = 0;
    int m_height = 0;
    std::vector<uint32_t> m_pixels;
};

} // namespace NX2Test
