// Kept apart: the X11 headers define macros (None, Status, Bool) that the rest of the layer must
// not see.
#include "platform/window/WindowManager.h"

#include <SDL.h>
#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

namespace NX2::platform {

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {

// Whether the window has the property with `count` items of the type.
bool hasProperty(Display* display, ::Window window, const char* name, Atom type, unsigned long count)
{
    const Atom property = XInternAtom(display, name, True);
    if (property == None)
        return false;
    Atom found = None;
    int format = 0;
    unsigned long items = 0, left = 0;
    unsigned char* data = nullptr;
    const int status =
        XGetWindowProperty(display, window, property, 0, 16, False, type, &found, &format, &items, &left, &data);
    if (data)
        XFree(data);
    return status == Success && found == type && items == count;
}

// The X display of an SDL window; null when it is not on X.
Display* x11DisplayOf(SDL_Window* window, ::Window& xwindow)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return nullptr;
    xwindow = info.info.x11.window;
    return info.info.x11.display;
}

// A window manager of the desktop standard marks the root window with a window of its own.
bool windowManagerClaims(Display* display)
{
    return hasProperty(display, DefaultRootWindow(display), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, 1);
}

} // namespace
#endif

bool windowManagerTakesFullScreen(SDL_Window* window)
{
#if defined(SDL_VIDEO_DRIVER_X11)
    ::Window xwindow = 0;
    Display* display = x11DisplayOf(window, xwindow);
    return !display || windowManagerClaims(display);
#else
    (void)window;
    return true;
#endif
}

void awaitWindowFrame(SDL_Window* window)
{
#if defined(SDL_VIDEO_DRIVER_X11)
    ::Window xwindow = 0;
    Display* display = x11DisplayOf(window, xwindow);
    if (!display || !windowManagerClaims(display))
        return;
    // The manager tells the frame's sides in a property of the window; SDL takes them from the
    // event that announces it, which the reply below has already brought in: one more pump hands
    // it to SDL.
    for (int waited = 0; waited < 1000; waited += 10) {
        if (hasProperty(display, xwindow, "_NET_FRAME_EXTENTS", XA_CARDINAL, 4)) {
            SDL_PumpEvents();
            return;
        }
        SDL_PumpEvents();
        SDL_Delay(10);
    }
#else
    (void)window;
#endif
}

} // namespace NX2::platform
