// Reading a window's pixels as the display shows them. Kept apart: the X11 headers define
// macros (None, Status, Bool) that the rest of the layer must not see.
#include <SDL.h>
#include <SDL_syswm.h>

#include <cstdint>
#include <vector>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

namespace NX2::gpu {

namespace {

#if defined(SDL_VIDEO_DRIVER_X11)
int shiftOf(unsigned long mask)
{
    int shift = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

uint32_t scaled(unsigned long pixel, unsigned long mask)
{
    if (!mask)
        return 0;
    const unsigned long value = (pixel & mask) >> shiftOf(mask);
    const unsigned long top = mask >> shiftOf(mask);
    return static_cast<uint32_t>(value * 255 / top);
}
#endif

} // namespace

// Answers false when the window system gives no access to the window's pixels (then GL is read).
bool readWindowFromDisplay(SDL_Window* window, std::vector<uint32_t>& pixels, int width, int height)
{
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    Display* display = info.info.x11.display;
    XSync(display, False);
    XImage* image = XGetImage(display, info.info.x11.window, 0, 0, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!image)
        return false;
    pixels.resize(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            pixels[static_cast<size_t>(y) * width + x] = 0xFF000000u | scaled(p, image->red_mask) << 16 |
                                                         scaled(p, image->green_mask) << 8 |
                                                         scaled(p, image->blue_mask);
        }
    }
    XDestroyImage(image);
    return true;
#else
    (void)window;
    (void)pixels;
    (void)width;
    (void)height;
    return false;
#endif
}

} // namespace NX2::gpu
