#pragma once
// One engine-drawn mouse cursor: the frames of an image shown one after another at a fixed
// frame time, with a hot spot. The game window keeps them by cursor number (1000 and above)
// and advances the current one every frame; the renderer makes its frame the device's cursor.

#include "engine/render/Geometry.h"

#include <cstdint>
#include <memory>

namespace NX2 {

class Image;
class ImageFrame;

class CursorAnimation {
public:
    CursorAnimation(std::shared_ptr<Image> image, Point_t<uint32_t> hotSpot, int frameTime);

    // Steps one frame per full frame time, wrapping after the image's last frame; answers whether
    // it stepped. A frame time of 0 or less does not animate; a cursor without an image counts
    // as one frame.
    bool advance(int ms);
    // Empty without an image or when the index lies beyond its frames.
    std::shared_ptr<ImageFrame> getCurrentFrame() const;

    const std::shared_ptr<Image>& getImage() const { return m_image; }

    Point_t<uint32_t> hotSpot;
    int frameTime = 0;
    int elapsed = 0;
    int frameIndex = 0;

private:
    std::shared_ptr<Image> m_image;
};

} // namespace NX2
