/*
 * Opens, sizes and closes an SDL window made for OpenGL, for a device that has no game window to
 * draw on. The window is held as the opaque native handle and turned back into SDL's window for
 * each call.
 */
#include "platform/gpu/PlainWindow.h"

#include <cstdio>

#include "platform/gpu/GlDevice.h"

namespace NX2::gpu {

std::unique_ptr<PlainWindow> PlainWindow::open(int width, int height, const std::string& title, bool visible)
{
    if (!startVideo())
        return nullptr;
    SDL_Window* window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                          SDL_WINDOW_OPENGL | (visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN));
    // SDL's own message goes to stderr, and the caller gets null instead of a window.
    if (!window) {
        std::fprintf(stderr, "gpu: no window: %s\n", SDL_GetError());
        return nullptr;
    }
    return std::unique_ptr<PlainWindow>(new PlainWindow(nativeOf(window)));
}

PlainWindow::~PlainWindow()
{
    SDL_DestroyWindow(windowOf(window_));
}

void PlainWindow::resize(int width, int height)
{
    SDL_SetWindowSize(windowOf(window_), width, height);
}

int PlainWindow::width() const
{
    // Each call asks SDL afresh, so the size is whatever the display granted after resize.
    int w = 0, h = 0;
    SDL_GetWindowSize(windowOf(window_), &w, &h);
    return w;
}

int PlainWindow::height() const
{
    int w = 0, h = 0;
    SDL_GetWindowSize(windowOf(window_), &w, &h);
    return h;
}

} // namespace NX2::gpu
