/*
 * Unpacks an ARGB word, alpha in the top byte, into floats from 0 to 1, keeping the word as given.
 */
#include "engine/render/Color.h"

namespace NX2 {

void Color::setColor32(uint32_t packed)
{
    argb = packed;
    alpha = static_cast<float>((packed >> 24) & 0xFFu) / 255.0f;
    red = static_cast<float>((packed >> 16) & 0xFFu) / 255.0f;
    green = static_cast<float>((packed >> 8) & 0xFFu) / 255.0f;
    blue = static_cast<float>(packed & 0xFFu) / 255.0f;
}

} // namespace NX2
