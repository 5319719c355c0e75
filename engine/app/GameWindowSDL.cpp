#include "engine/app/GameWindowSDL.h"

#include "engine/app/Log.h"
#include "platform/window/Window.h"
#include "platform/window/WindowEvent.h"

namespace NX2 {

namespace {

platform::SystemCursor platformCursorOf(ShownCursor cursor)
{
    switch (cursor) {
    case ShownCursor::Hand: return platform::SystemCursor::Hand;
    case ShownCursor::TextBeam: return platform::SystemCursor::TextBeam;
    case ShownCursor::Wait: return platform::SystemCursor::Wait;
    case ShownCursor::ArrowWait: return platform::SystemCursor::ArrowWait;
    case ShownCursor::NotAllowed: return platform::SystemCursor::NotAllowed;
    case ShownCursor::Hidden: return platform::SystemCursor::Hidden;
    default: return platform::SystemCursor::Arrow;
    }
}

} // namespace

GameWindowSDL::GameWindowSDL(MessageSender* sender) : GameWindow(sender)
{
    int width = 0, height = 0;
    if (platform::primaryScreenSize(width, height))
        setScreenSize(width, height);
}

GameWindowSDL::~GameWindowSDL() = default;

std::shared_ptr<GameWindowSDL> GameWindowSDL::create(MessageSender* sender, const utf8string& title, int width,
                                                     int height, int unitWidth, int unitHeight, int builtForWidth,
                                                     int builtForHeight, bool resizable)
{
    auto window = std::make_shared<GameWindowSDL>(sender);
    window->m_resizable = resizable;
    window->setTitle(title);
    window->setSize(width, height);
    window->setUnitSize(static_cast<float>(unitWidth), static_cast<float>(unitHeight));
    window->setBuiltFor(builtForWidth, builtForHeight);
    window->setFullscreenFlag(false);
    if (!window->createWindow())
        log("GameWindow: no desktop window could be made\n");
    window->show();
    return window;
}

bool GameWindowSDL::createWindow()
{
    platform::WindowOptions options;
    options.title = getTitle().str();
    options.width = m_windowedWidth;
    options.height = m_windowedHeight;
    options.openGL = true;
    options.resizable = m_resizable;
    options.hidden = true;
    m_window = platform::Window::create(options);
    if (m_window && m_fullscreen && !m_window->setFullscreen(true))
        setFullscreenFlag(false);
    // The window sits centred on the screen; remember where, for the plain client rectangle.
    if (m_window)
        m_window->position(m_x, m_y);
    return GameWindow::createWindow();
}

void GameWindowSDL::destroyWindow() { m_window.reset(); }

bool GameWindowSDL::isResizable() const
{
    return m_window ? m_window->isResizable() : m_resizable;
}

void GameWindowSDL::show()
{
    if (!m_window)
        return;
    int width = 0, height = 0;
    m_window->clientSize(width, height);
    m_window->show();
    if (m_fullscreen)
        return;
    // Shown for the first time, the window may have been moved and made smaller to fit the
    // desktop: it returns to that place, and the game area, and the device made for it next,
    // take the size it has now.
    m_window->position(m_x, m_y);
    int shownWidth = 0, shownHeight = 0;
    m_window->clientSize(shownWidth, shownHeight);
    if (shownWidth != width || shownHeight != height)
        updateGameArea();
}

void GameWindowSDL::moveWindow()
{
    if (!m_window || m_fullscreen)
        return;
    m_window->setClientSize(m_windowedWidth, m_windowedHeight);
    m_window->setPosition(m_x, m_y);
}

PixelRect GameWindowSDL::getClientRect() const
{
    if (!m_window)
        return GameWindow::getClientRect();
    PixelRect rect;
    m_window->clientSize(rect.width, rect.height);
    return rect;
}

void GameWindowSDL::setAcceptFiles(bool accept)
{
    platform::setFileDropAccepted(accept);
}

bool GameWindowSDL::dispatchOneEvent()
{
    platform::WindowEvent event;
    if (!platform::pollEvent(event))
        return false;
    if (event.windowId == 0 || (m_window && event.windowId == m_window->id()))
        windowProc(event);
    return true;
}

void GameWindowSDL::raise()
{
    if (!m_window)
        return;
    setMinimised(false);
    m_window->raise();
}

PixelPoint GameWindowSDL::cursorClientPosition() const
{
    PixelPoint point{-1, -1};
    if (m_window)
        m_window->cursorPosition(point.x, point.y);
    return point;
}

void GameWindowSDL::applyCursor(ShownCursor cursor)
{
    // Applied every frame: hiding again while the device cursor is up would make it blink, since
    // the desktop has one pointer for both.
    const bool changed = cursor != m_appliedCursor;
    GameWindow::applyCursor(cursor);
    if (m_window && changed)
        m_window->setCursor(platformCursorOf(cursor));
}

void GameWindowSDL::setMouseCapture(bool captured)
{
    if (m_window)
        m_window->setMouseCapture(captured);
}

void GameWindowSDL::applyMinimised(bool minimised)
{
    if (!m_window)
        return;
    if (minimised)
        m_window->minimise();
    else
        m_window->restore();
}

bool GameWindowSDL::switchFullscreen(bool fullscreen)
{
    if (!m_window)
        return !fullscreen;
    // Back in a window it returns where the player left it.
    if (fullscreen && !m_window->isFullscreen())
        m_window->position(m_x, m_y);
    if (!m_window->setFullscreen(fullscreen))
        return false;
    // Back in a window, the desktop may still report the full-screen size for a while.
    if (!fullscreen)
        moveWindow();
    return true;
}

void GameWindowSDL::hideWindow()
{
    if (m_window)
        m_window->hide();
}

void GameWindowSDL::applyTitle()
{
    if (m_window)
        m_window->setTitle(getTitle().str());
}

} // namespace NX2
