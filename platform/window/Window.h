#pragma once
// The game's one desktop window over SDL2. The engine's window logic sits on top of it
// (engine/app/GameWindow.h); the graphics device makes its OpenGL context on it.
// Video calls belong on the window thread.

#include <cstdint>
#include <memory>
#include <string>

namespace NX2::platform {

struct WindowOptions {
    std::string title;
    int width = 1024;   // client size in pixels
    int height = 768;
    bool openGL = false;     // made OpenGL-capable so the graphics device can draw into it
    bool resizable = false;
    bool hidden = false;     // created without showing; show() later
};

// The system cursors the engine chooses from; Hidden shows none (the engine draws its own).
enum class SystemCursor { Arrow, Hand, TextBeam, Wait, ArrowWait, NotAllowed, Hidden };

class Window {
public:
    // Null (and a log line) when the video system or the window cannot be made.
    static std::unique_ptr<Window> create(const WindowOptions& options);
    ~Window();

    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // SDL's id of the window, carried by its events.
    uint32_t id() const;
    // The SDL_Window, for the graphics device (platform/gpu) only.
    void* nativeHandle() const;

    void setTitle(const std::string& title);
    std::string title() const;

    // The first time the window shows in a window (not full screen) on a desktop, it is made to
    // lie with its frame inside the desktop's usable area (see WindowPlacement.h); after that
    // its size and place are the player's.
    void show();
    void hide();
    void minimise();
    void restore();
    void raise();   // restores a minimised window and brings it to the front

    // Desktop full screen: the window, and any OpenGL context on it, stays the same.
    bool setFullscreen(bool fullscreen);
    bool isFullscreen() const;
    bool isMinimised() const;

    void clientSize(int& width, int& height) const;
    void setClientSize(int width, int height);
    void position(int& x, int& y) const;
    void setPosition(int x, int y);
    void setResizable(bool resizable);
    bool isResizable() const;

    void setCursor(SystemCursor cursor);
    // Keeps mouse events coming while the pointer is outside the window.
    void setMouseCapture(bool captured);
    // The pointer in client pixels (outside the window the values lie outside the client size).
    void cursorPosition(int& x, int& y) const;

private:
    struct Impl;
    explicit Window(std::unique_ptr<Impl> impl);
    void placeFirstWindowed();
    std::unique_ptr<Impl> m_impl;
};

// Size of the primary display's desktop mode; false when no video system is available.
bool primaryScreenSize(int& width, int& height);
// The video driver that shows the primary display's current mode; false when there is none.
bool primaryDisplayDriver(std::string& driver);

} // namespace NX2::platform
