#include "engine/widgets/CursorAnimation.h"

#include <utility>

namespace NX2 {

CursorAnimation::CursorAnimation(std::shared_ptr<Image> image, Point_t<uint32_t> hotSpot, int frameTime, int frameCount)
    : hotSpot(hotSpot), frameTime(frameTime), m_image(std::move(image)), m_frameCount(frameCount)
{
}

bool CursorAnimation::advance(int ms)
{
    if (frameTime <= 0)
        return false;
    elapsed += ms;
    bool stepped = false;
    while (elapsed >= frameTime) {
        elapsed -= frameTime;
        ++frameIndex;
        if (frameIndex >= m_frameCount)
            frameIndex = 0;
        stepped = true;
    }
    return stepped;
}

} // namespace NX2
