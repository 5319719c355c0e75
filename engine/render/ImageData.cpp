/*
 * Builds image data tied to a renderer and, on destruction, unregisters it from that renderer if
 * the renderer still exists; clear locks for a discarding write, fills the pixels and reports
 * whether the unlock succeeded.
 */
#include "engine/render/ImageData.h"

#include "engine/render/Renderer.h"

#include <cstring>

namespace NX2 {

ImageData::ImageData(Renderer* renderer, const utf8string& name, int32_t width, int32_t height,
                     int32_t textureWidth, int32_t textureHeight)
    : m_width(width), m_height(height), m_textureWidth(textureWidth), m_textureHeight(textureHeight),
      m_renderer(renderer), m_name(name)
{
    // Without a renderer the last-used time stays 0.
    if (renderer)
        m_lastUsed = renderer->getFrameTime();
}

ImageData::~ImageData()
{
    if (Renderer* renderer = m_renderer.get())
        renderer->unregisterDeviceObject(this);
}

bool ImageData::clear()
{
    if (!lock(LOCK_WRITE | LOCK_DISCARD))
        return false;
    auto* bits = static_cast<uint8_t*>(getBits());
    if (bits) {
        // Example: content 100 wide in a 128-wide texture clears 101 columns; at 128 in 128 it
        // clears exactly 128, so the fill never leaves the allocation.
        const int32_t columns = m_width + (m_width < m_textureWidth ? 1 : 0);
        const int32_t rows = m_height + (m_height < m_textureHeight ? 1 : 0);
        for (int32_t row = 0; row < rows; ++row) {
            auto* pixel = reinterpret_cast<uint32_t*>(bits + static_cast<ptrdiff_t>(row) * m_pitch);
            for (int32_t column = 0; column < columns; ++column)
                pixel[column] = 0x00FFFFFFu;
        }
    }
    return unlock();
}

} // namespace NX2
