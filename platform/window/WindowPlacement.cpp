/*
 * Fits a window's client rectangle, with its frame, inside the desktop's usable area. A window
 * that already fits is returned unchanged; otherwise it is shrunk to keep its shape if it is too
 * big, and centred in the room the frame leaves.
 */
#include "platform/window/WindowPlacement.h"

#include <algorithm>
#include <cstdint>

namespace NX2::platform {

DesktopRect placeOnDesktop(const DesktopRect& usable, const FrameBorders& borders, const DesktopRect& client)
{
    if (usable.width <= 0 || usable.height <= 0 || client.width <= 0 || client.height <= 0)
        return client;
    // A frame reported with a negative side has none there.
    const int top = std::max(borders.top, 0);
    const int left = std::max(borders.left, 0);
    const int bottom = std::max(borders.bottom, 0);
    const int right = std::max(borders.right, 0);
    if (client.x - left >= usable.x && client.y - top >= usable.y &&
        client.x + client.width + right <= usable.x + usable.width &&
        client.y + client.height + bottom <= usable.y + usable.height)
        return client;

    // Kept at least 1, so a frame wider than the usable area still leaves a positive size.
    const int roomWidth = std::max(usable.width - left - right, 1);
    const int roomHeight = std::max(usable.height - top - bottom, 1);
    int width = client.width;
    int height = client.height;
    if (width > roomWidth || height > roomHeight) {
        // The side that meets the room first decides; the other follows the window's shape, rounded down.
        const int64_t wide = int64_t{roomWidth} * client.height;
        const int64_t tall = int64_t{roomHeight} * client.width;
        if (wide <= tall) {
            width = roomWidth;
            height = static_cast<int>(std::max<int64_t>(wide / client.width, 1));
        } else {
            height = roomHeight;
            width = static_cast<int>(std::max<int64_t>(tall / client.height, 1));
        }
    }
    return {usable.x + left + (roomWidth - width) / 2, usable.y + top + (roomHeight - height) / 2, width, height};
}

} // namespace NX2::platform
