/*
 * Opens the device renderer on a new SDL game window and copies what it drew into plain memory for
 * pixel checks. open tears down any earlier renderer, builds the window, and sets vsync, z-buffer
 * and vertex count before calling init, so init starts with those settings. BackBufferCopy locks
 * the back buffer for reading, copies it row by row into a packed array, then unlocks it.
 */
#include "support/OffscreenRenderer.h"

#include "engine/render/ImageData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

namespace NX2Test {

int32_t OffscreenRenderer::open(NX2::MessageSender& sender, const char* title, int width, int height, bool zBuffer,
                                int32_t vertices)
{
    // The old renderer is destroyed before the window is replaced, so it never outlives the window
    // it drew on.
    renderer.reset();
    window = NX2::GameWindowSDL::create(&sender, title, width, height, 1024, 768, 1024, 768);
    renderer = std::make_unique<NX2::RendererD3D>(window.get(), &sender);
    renderer->setVsync(false);
    renderer->setZBuffer(zBuffer);
    renderer->setVertexCount(vertices);
    return renderer->init();
}

BackBufferCopy::BackBufferCopy(NX2::Renderer& renderer)
{
    std::shared_ptr<NX2::ImageData> back = renderer.getBackBuffer();
    if (!back) {
        ADD_FAILURE() << "the renderer has no back buffer";
        return;
    }
    if (!back->lock(NX2::Lockable::LOCK_READ)) {
        ADD_FAILURE() << "the back buffer could not be locked for reading";
        return;
    }
    m_width = back->getWidth();
    m_height = back->getHeight();
    m_pixels.resize(static_cast<size_t>(m_width) * m_height);
    for (int y = 0; y < m_height; ++y) {
        // Rows are stepped by the pitch, which can be larger than width × 4, and only the first
        // width words of each row are copied. For example, width 800 with a pitch of 3328 copies
        // 3200 bytes per row.
        const auto* row = static_cast<const uint8_t*>(back->getBits()) + static_cast<ptrdiff_t>(y) * back->getPitch();
        std::memcpy(&m_pixels[static_cast<size_t>(y) * m_width], row, static_cast<size_t>(m_width) * 4);
    }
    back->unlock();
}

uint32_t BackBufferCopy::at(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        throw std::out_of_range("pixel outside the back buffer copy");
    return m_pixels[static_cast<size_t>(y) * m_width + x];
}

} // namespace NX2Test
