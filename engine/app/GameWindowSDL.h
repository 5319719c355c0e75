#pragma once
// The game window on the desktop: GameWindow's logic over the platform's SDL window.
// Full-screen switches keep the window (desktop full screen), so an OpenGL context made on it survives.

#include "engine/app/GameWindow.h"

#include <memory>

namespace NX2 {

namespace platform {
class Window;
}

class GameWindowSDL : public GameWindow {
public:
    explicit GameWindowSDL(MessageSender* sender);
    ~GameWindowSDL() override;

    // Makes, shows and returns the window; without a desktop window it has no handle
    // and the caller's later steps fail on their own.
    static std::shared_ptr<GameWindowSDL> create(MessageSender* sender, const utf8string& title, int width,
                                                 int height, int unitWidth, int unitHeight, int builtForWidth,
                                                 int builtForHeight, bool resizable = false);

    void destroyWindow() override;
    void show() override;
    bool createWindow() override;
    void moveWindow() override;
    PixelRect getClientRect() const override;
    void setAcceptFiles(bool accept) override;

    bool dispatchOneEvent() override;
    void raise() override;

    // Whether the windowed frame lets the player resize and maximise it.
    bool isResizable() const;

    // The desktop window, for the graphics device; null without one.
    platform::Window* getPlatformWindow() const { return m_window.get(); }

protected:
    bool hasHandle() const override { return m_window != nullptr; }
    PixelPoint cursorClientPosition() const override;
    void applyCursor(ShownCursor cursor) override;
    void setMouseCapture(bool captured) override;
    void applyMinimised(bool minimised) override;
    bool switchFullscreen(bool fullscreen) override;
    void hideWindow() override;
    void applyTitle() override;

private:
    std::unique_ptr<platform::Window> m_window;
    bool m_resizable = false;
};

} // namespace NX2
