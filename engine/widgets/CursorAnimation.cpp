/*
 * Advances a cursor's frame index by elapsed milliseconds and returns whichever frame of the held
 * image the index points to.
 */
#include "engine/widgets/CursorAnimation.h"

#include "engine/resources/Image.h"
#include "engine/resources/ImageFrame.h"

#include <algorithm>
#include <utility>

namespace NX2 {

CursorAnimation::CursorAnimation(std::shared_ptr<Image> image, Point_t<uint32_t> hotSpot, int frameTime)
    : hotSpot(hotSpot), frameTime(frameTime), m_image(std::move(image))
{
}

bool CursorAnimation::advance(int ms)
{
    if (frameTime <= 0)
        return false;
    const int frameCount = m_image ? std::max(1, m_image->getFrameCount()) : 1;
    elapsed += ms;
    bool stepped = false;
    // A long gap steps several frames at once: with frameTime 100 and 250 ms pending, two steps
    // leave elapsed at 50.
    while (elapsed >= frameTime) {
        elapsed -= frameTime;
        ++frameIndex;
        if (frameIndex >= frameCount)
            frameIndex = 0;
        stepped = true;
    }
    return stepped;
}

std::shared_ptr<ImageFrame> CursorAnimation::getCurrentFrame() const
{
    return m_image ? m_image->getFrame(frameIndex) : nullptr;
}

} // namespace NX2
