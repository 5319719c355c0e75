#include "platform/window/Window.h"

#include "platform/window/SdlVideo.h"
#include "platform/window/WindowEvent.h"
#include "platform/window/WindowManager.h"
#include "platform/window/WindowPlacement.h"

#include <SDL.h>

#include <array>
#include <cstdio>
#include <cstring>

namespace NX2::platform {

namespace {

SDL_SystemCursor sdlCursorOf(SystemCursor cursor)
{
    switch (cursor) {
    case SystemCursor::Hand: return SDL_SYSTEM_CURSOR_HAND;
    case SystemCursor::TextBeam: return SDL_SYSTEM_CURSOR_IBEAM;
    case SystemCursor::Wait: return SDL_SYSTEM_CURSOR_WAIT;
    case SystemCursor::ArrowWait: return SDL_SYSTEM_CURSOR_WAITARROW;
    case SystemCursor::NotAllowed: return SDL_SYSTEM_CURSOR_NO;
    default: return SDL_SYSTEM_CURSOR_ARROW;
    }
}

// Drivers without a desktop (the off-screen one the tests draw on): their windows are surfaces of
// any size rather than places on a screen.
bool onDesktop()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0;
}

} // namespace

struct Window::Impl {
    SDL_Window* window = nullptr;
    std::array<SDL_Cursor*, SDL_NUM_SYSTEM_CURSORS> cursors{};
    bool fullscreen = false;
    // Full screen made by placing the window over the display, where no window manager does it;
    // the windowed place and size to go back to.
    bool coversDisplay = false;
    SDL_Rect windowed{0, 0, 0, 0};
    // Set once the window has stood on the desktop in a window: from then on its size and place
    // are the player's.
    bool placed = false;

    void placeOnTheDesktop();
};

void Window::Impl::placeOnTheDesktop()
{
    placed = true;
    if (!onDesktop())
        return;
    // The frame's sides are known once the window manager has framed the shown window.
    awaitWindowFrame(window);
    const int display = SDL_GetWindowDisplayIndex(window);
    SDL_Rect area;
    if (SDL_GetDisplayUsableBounds(display < 0 ? 0 : display, &area) != 0)
        return;
    FrameBorders borders;
    if (SDL_GetWindowBordersSize(window, &borders.top, &borders.left, &borders.bottom, &borders.right) != 0)
        borders = FrameBorders{};
    DesktopRect client;
    SDL_GetWindowPosition(window, &client.x, &client.y);
    SDL_GetWindowSize(window, &client.width, &client.height);
    const DesktopRect chosen = placeOnDesktop({area.x, area.y, area.w, area.h}, borders, client);
    if (chosen == client)
        return;
    if (chosen.width != client.width || chosen.height != client.height)
        SDL_SetWindowSize(window, chosen.width, chosen.height);
    SDL_SetWindowPosition(window, chosen.x, chosen.y);
}

std::unique_ptr<Window> Window::create(const WindowOptions& options)
{
    if (!acquireVideo())
        return nullptr;

    if (options.openGL) {
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
        // No alpha: the window's framebuffer can then be a device's X8 back buffer, whose alpha reads as 1.
        SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
    }
    Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.openGL)
        flags |= SDL_WINDOW_OPENGL;
    if (options.resizable)
        flags |= SDL_WINDOW_RESIZABLE;
    flags |= options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;

    SDL_Window* window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          options.width > 0 ? options.width : 1, options.height > 0 ? options.height : 1,
                                          flags);
    if (!window) {
        std::fprintf(stderr, "Window: could not create the window: %s\n", SDL_GetError());
        releaseVideo();
        return nullptr;
    }
    // Like the desktop's windows, ours take no dropped files until asked to.
    setFileDropAccepted(false);
    auto impl = std::make_unique<Impl>();
    impl->window = window;
    if (!options.hidden)
        impl->placeOnTheDesktop();
    return std::unique_ptr<Window>(new Window(std::move(impl)));
}

Window::Window(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

Window::~Window()
{
    for (SDL_Cursor* cursor : m_impl->cursors)
        if (cursor)
            SDL_FreeCursor(cursor);
    SDL_DestroyWindow(m_impl->window);
    releaseVideo();
}

uint32_t Window::id() const { return SDL_GetWindowID(m_impl->window); }
void* Window::nativeHandle() const { return m_impl->window; }

void Window::setTitle(const std::string& title) { SDL_SetWindowTitle(m_impl->window, title.c_str()); }
std::string Window::title() const { return SDL_GetWindowTitle(m_impl->window); }

void Window::show()
{
    SDL_ShowWindow(m_impl->window);
    // The size the game asked for may not fit a small screen with the window manager's frame round it.
    if (!m_impl->fullscreen)
        placeFirstWindowed();
}
void Window::hide() { SDL_HideWindow(m_impl->window); }
void Window::minimise() { SDL_MinimizeWindow(m_impl->window); }
void Window::restore() { SDL_RestoreWindow(m_impl->window); }

void Window::raise()
{
    if (isMinimised())
        SDL_RestoreWindow(m_impl->window);
    SDL_RaiseWindow(m_impl->window);
}

bool Window::setFullscreen(bool fullscreen)
{
    SDL_Window* window = m_impl->window;
    if (fullscreen && (m_impl->coversDisplay || !windowManagerTakesFullScreen(window))) {
        if (!m_impl->coversDisplay) {
            SDL_GetWindowPosition(window, &m_impl->windowed.x, &m_impl->windowed.y);
            SDL_GetWindowSize(window, &m_impl->windowed.w, &m_impl->windowed.h);
        }
        const int index = SDL_GetWindowDisplayIndex(window);
        SDL_Rect bounds;
        if (SDL_GetDisplayBounds(index < 0 ? 0 : index, &bounds) != 0) {
            std::fprintf(stderr, "Window: could not switch full screen: %s\n", SDL_GetError());
            return false;
        }
        SDL_SetWindowBordered(window, SDL_FALSE);
        SDL_SetWindowPosition(window, bounds.x, bounds.y);
        SDL_SetWindowSize(window, bounds.w, bounds.h);
        m_impl->coversDisplay = true;
        m_impl->fullscreen = true;
        return true;
    }
    if (!fullscreen && m_impl->coversDisplay) {
        SDL_SetWindowBordered(window, SDL_TRUE);
        SDL_SetWindowSize(window, m_impl->windowed.w, m_impl->windowed.h);
        SDL_SetWindowPosition(window, m_impl->windowed.x, m_impl->windowed.y);
        m_impl->coversDisplay = false;
        m_impl->fullscreen = false;
        placeFirstWindowed();
        return true;
    }
    // A maximised window would come back maximised and ask for full screen again.
    if (fullscreen && (SDL_GetWindowFlags(m_impl->window) & SDL_WINDOW_MAXIMIZED))
        SDL_RestoreWindow(m_impl->window);
    if (SDL_SetWindowFullscreen(m_impl->window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        std::fprintf(stderr, "Window: could not switch full screen: %s\n", SDL_GetError());
        return false;
    }
    m_impl->fullscreen = fullscreen;
    if (!fullscreen)
        placeFirstWindowed();
    return true;
}

void Window::placeFirstWindowed()
{
    // A window shown first in full screen meets the desktop when it first comes back to a window.
    if (!m_impl->placed && (SDL_GetWindowFlags(m_impl->window) & SDL_WINDOW_SHOWN))
        m_impl->placeOnTheDesktop();
}

bool Window::isFullscreen() const { return m_impl->fullscreen; }
bool Window::isMinimised() const { return (SDL_GetWindowFlags(m_impl->window) & SDL_WINDOW_MINIMIZED) != 0; }

void Window::clientSize(int& width, int& height) const { SDL_GetWindowSize(m_impl->window, &width, &height); }
void Window::setClientSize(int width, int height) { SDL_SetWindowSize(m_impl->window, width, height); }
void Window::position(int& x, int& y) const { SDL_GetWindowPosition(m_impl->window, &x, &y); }
void Window::setPosition(int x, int y) { SDL_SetWindowPosition(m_impl->window, x, y); }
void Window::setResizable(bool resizable) { SDL_SetWindowResizable(m_impl->window, resizable ? SDL_TRUE : SDL_FALSE); }

void Window::setCursor(SystemCursor cursor)
{
    if (cursor == SystemCursor::Hidden) {
        SDL_ShowCursor(SDL_DISABLE);
        return;
    }
    const SDL_SystemCursor id = sdlCursorOf(cursor);
    SDL_Cursor*& made = m_impl->cursors[id];
    if (!made)
        made = SDL_CreateSystemCursor(id);
    if (made && SDL_GetCursor() != made)
        SDL_SetCursor(made);
    SDL_ShowCursor(SDL_ENABLE);
}

void Window::setMouseCapture(bool captured) { SDL_CaptureMouse(captured ? SDL_TRUE : SDL_FALSE); }

void Window::cursorPosition(int& x, int& y) const
{
    int globalX = 0, globalY = 0, windowX = 0, windowY = 0;
    SDL_GetGlobalMouseState(&globalX, &globalY);
    SDL_GetWindowPosition(m_impl->window, &windowX, &windowY);
    if (SDL_GetMouseFocus() == m_impl->window || (globalX == 0 && globalY == 0)) {
        // Drivers without a global pointer (the off-screen one) only know the focused window's.
        SDL_GetMouseState(&x, &y);
        return;
    }
    x = globalX - windowX;
    y = globalY - windowY;
}

bool primaryScreenSize(int& width, int& height)
{
    if (!acquireVideo())
        return false;
    SDL_DisplayMode mode;
    const bool known = SDL_GetDesktopDisplayMode(0, &mode) == 0;
    if (known) {
        width = mode.w;
        height = mode.h;
    }
    releaseVideo();
    return known;
}

bool primaryDisplayDriver(std::string& driver)
{
    if (!acquireVideo())
        return false;
    SDL_DisplayMode mode;
    const bool shown = SDL_GetNumVideoDisplays() > 0 && SDL_GetCurrentDisplayMode(0, &mode) == 0;
    const char* name = SDL_GetCurrentVideoDriver();
    driver = name ? name : "";
    releaseVideo();
    return shown;
}

bool Window::isResizable() const
{
    return (SDL_GetWindowFlags(m_impl->window) & SDL_WINDOW_RESIZABLE) != 0;
}

} // namespace NX2::platform
