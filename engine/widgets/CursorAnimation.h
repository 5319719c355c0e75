#pragma once
// One engine-drawn mouse cursor: the frames of an image shown one after another at a fixed
// frame time, with a hot spot. The game window keeps them by cursor number (1000 and above)
// and advances the current one every frame; the renderer shows its frame.

#include "engine/render/Geometry.h"

#include <cstdint>
#include <memory>

namespace NX2 {

class Image;

class CursorAnimation {
public:
    // frameCount: the frames of image; a cursor without an image counts as one frame.
    CursorAnimation(std::shared_ptr<Image> image, Point_t<uint32_t> hotSpot, int frameTime, int frameCount = 1);

    // Steps one frame per full frame time (wrapping after the last); answers whether it stepped.
    // A frame time of 0 or less does not animate.
    bool advance(int ms);

    const std::shared_ptr<Image>& getImage() const { return m_image; }
    int getFrameCount() const { return m_frameCount; }

    Point_t<uint32_t> hotSpot;
    int frameTime = 0;
    int elapsed = 0;
    int frameIndex = 0;

private:
    std::shared_ptr<Image> m_image;
    int m_frameCount = 1;
};

} // namespace NX2
