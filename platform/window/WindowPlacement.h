#pragma once
// Where a window stands on the desktop: a plain function of the sizes, so that it is checked
// without a display. The window layer feeds it what SDL reports of the desktop and the frame the
// window manager puts round the window.

namespace NX2::platform {

// A rectangle in desktop pixels.
struct DesktopRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const DesktopRect&, const DesktopRect&) = default;
};

// What the window manager's frame adds round the client area (title bar on top).
struct FrameBorders {
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
};

// The client rectangle for a window whose client stands at `client` (its wanted size), so that
// the window with its frame lies inside the desktop's usable area (the screen less panels and
// docks). A window that lies inside already stays as it is; one that does not is centred in the
// area, shrunk where needed to the largest size of its own shape that fits with its frame.
// Without a usable area or a size the client rectangle is returned as given.
DesktopRect placeOnDesktop(const DesktopRect& usable, const FrameBorders& borders, const DesktopRect& client);

} // namespace NX2::platform
