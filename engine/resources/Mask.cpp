/*
 * Reads a mask's pixels from an image through ImageLoader and, for the bit kind, packs them to one
 * bit per pixel; bit() then answers for a single pixel of the packed data.
 */
#include "engine/resources/Mask.h"

#include "engine/app/Numeric.h"
#include "engine/resources/ImageLoader.h"
#include "engine/resources/ResourceObject.h"

#include <algorithm>

namespace NX2 {

Mask::Mask(const utf8string& file, int32_t kind)
    : m_file(file)
    , m_kind(kind)
{
}

int32_t Mask::load(float threshold)
{
    if (m_file.empty())
        return ResourceObject::ErrorFileNameEmpty;
    ImageLoader loader(m_file);
    int32_t width = 0, height = 0;
    if (!loader.getSize(width, height))
        return ResourceObject::ErrorUnspecified;
    // One byte per pixel, sized from the reported picture before anything is decoded.
    std::vector<uint8_t> bytes(size_t(width) * size_t(height));
    if (!loader.prepare() || !loader.decodeFirstChannel(width, height, bytes.data()))
        return ResourceObject::ErrorUnspecified;
    // Fields change only after a full decode, so a failed load keeps the previous data and size.
    m_width = width;
    m_height = height;
    m_data = std::move(bytes);
    if (m_kind == Bits)
        alphaToBits(threshold);
    return ResourceObject::ErrorNone;
}

void Mask::alphaToBits(float threshold)
{
    // The threshold is a resource list's: a huge one is held to the byte's range (NaN never gets here).
    const int t = heldToInt(threshold * 255.0f + 0.5f, 0, 255, 128);
    const size_t pixels = size_t(m_width) * size_t(m_height);
    std::vector<uint8_t> bits((pixels + 7) / 8, 0);
    for (size_t n = 0; n < pixels && n < m_data.size(); ++n)
        if (m_data[n] >= t)
            bits[n / 8] |= uint8_t(0x80u >> (n % 8));
    m_data = std::move(bits);
}

bool Mask::bit(int32_t x, int32_t y) const
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return false;
    const size_t n = size_t(y) * size_t(m_width) + size_t(x);
    return n / 8 < m_data.size() && (m_data[n / 8] & (0x80u >> (n % 8))) != 0;
}

} // namespace NX2
